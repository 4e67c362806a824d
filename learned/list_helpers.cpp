#include "learned/list_helpers.h"

#include "core/data/tables.h"
#include "core/game/objects.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "learned/pricebook.h"
#include "learned/worldgraph.h"
#include "places/player_map.h"
#include "places/tile.h"

namespace ashen::learned::views {

std::string TimeAgo(int64_t time, int64_t now) {
    if (time <= 0 || now < time) return "-";
    // now >= time > 0: the difference fits.
    const int64_t d = now - time;
    if (d <= 89) return "just now";
    if (d <= 5399) return record::Decimal(d / 60) + " min ago";
    if (d <= 172799) return record::Decimal(d / 3600) + " h ago";
    return record::Decimal(d / 86400) + " days ago";
}

std::string WhereText(int32_t map, int32_t x, int32_t y) {
    std::string head;
    int32_t tile[2] = {0, 0};
    if (game::InWorld() && nav::PlayerTile(tile) && nav::PlayerMap() == map) {
        head = record::Decimal(nav::Distance({tile[0], tile[1]}, {x, y})) + " tiles away";
    } else {
        head = worldgraph::MapNameOf(map);
    }
    return head + " (" + record::Decimal(x) + ", " + record::Decimal(y) + ")";
}

double ItemWorth(const std::string& name) {
    const std::string key = text::Lower(name);
    if (key == "gold") return 1.0;
    const auto& prices = pricebook::PriceIndex();
    const auto price = prices.find(key);
    if (price != prices.end() && price->second.sell / 100.0 > 0) return price->second.sell / 100.0;
    static const std::map<std::string, double> costs = ListedCosts(data::RecordTable(data::kObjectTypes));
    const auto cost = costs.find(key);
    return cost == costs.end() ? 0.0 : cost->second;
}

std::map<std::string, double> ListedCosts(const data::RecordFile& table) {
    std::map<std::string, double> costs;
    std::map<std::string, double> descriptions;
    for (size_t i = 0; i < table.RecordCount(); ++i) {
        const data::Row row = table.Row(static_cast<int32_t>(i));
        const double cost = row.Int("cost", 0);
        const std::string name = text::Lower(row.Text("name"));
        const std::string description = text::Lower(row.Text("desc"));
        if (!name.empty()) costs.emplace(name, cost);
        if (!description.empty()) descriptions.emplace(description, cost);
    }
    for (const auto& [description, cost] : descriptions) costs.emplace(description, cost);
    return costs;
}

}  // namespace ashen::learned::views
