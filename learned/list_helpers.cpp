/*
 * Helpers for list views: a case-insensitive substring search, the merchant who offered a
 * price-book row, short "how long ago" and "where" texts, and an item's worth in gold. The worth
 * comes from the price book's selling price, or else from the costs in the object table, which
 * ListedCosts builds by name and then by description.
 */
#include "learned/list_helpers.h"

#include <cctype>

#include "core/data/tables.h"
#include "core/game/objects.h"
#include "core/nav/player_tile.h"
#include "core/nav/tile.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "learned/worldgraph.h"

namespace ashen::places {

namespace {

// The person offered the row's price: the take of that name pays the
// selling price, or the cheapest ware of that name asks the buying price.
bool Offered(const townsfolk::Person& person, const pricebook::Entry& entry, const std::string& lowerName) {
    // A positive selling price means the row records what a merchant paid. The first take with
    // that lower-cased name decides, and its price must equal the row's price exactly.
    if (entry.sell > 0) {
        for (const townsfolk::Ware& take : person.takes) {
            if (text::Lower(take.name) == lowerName) return take.price == entry.sell;
        }
        return false;
    }
    // Otherwise the lower-cased name goes to CheapestWare as an "=" term, and the ware found must
    // ask exactly the buying price.
    const townsfolk::Ware* ware = townsfolk::CheapestWare(person, {"=" + lowerName});
    return ware && ware->price == entry.buy;
}

}  // namespace

// Only `text` is lowered, so `word` must already be lower-case. An empty word matches even a null
// text. For example, "Gold Ring" contains "ring".
bool ContainsLowered(const char* text, size_t length, const std::string& word) {
    if (word.empty()) return true;
    if (!text || length < word.size()) return false;
    // The length check above keeps this from wrapping below zero.
    const size_t last = length - word.size();
    for (size_t start = 0; start <= last; ++start) {
        size_t i = 0;
        while (i < word.size() &&
               static_cast<char>(std::tolower(static_cast<unsigned char>(text[start + i]))) == word[i]) {
            ++i;
        }
        if (i == word.size()) return true;
    }
    return false;
}

bool SearchMatches(const char* text, size_t length, const std::string& word) {
    return word.empty() || ContainsLowered(text, length, word);
}

// The first for-gold person whose shop title, or name when the shop is empty, equals the row's
// merchant and who offered the price is used. With no such person, the target keeps only the
// item's name.
LinkTarget MerchantPlace(const pricebook::Entry& entry) {
    LinkTarget target;
    target.text = entry.name;
    const std::string& merchant = entry.sell > 0 ? entry.sell_shop : entry.buy_shop;
    const std::string lowerName = text::Lower(entry.name);
    for (const townsfolk::Person& person : townsfolk::g_store.m_rows) {
        if (!person.forGold) continue;
        const std::string& title = person.shop.empty() ? person.name : person.shop;
        if (title != merchant || !Offered(person, entry, lowerName)) continue;
        target.map = person.map;
        // The stand spot is used only when it is known and within 6 tiles of the person.
        const bool atStand = learned::views::StandSpotNear(person);
        target.x = atStand ? person.standX : person.x;
        target.y = atStand ? person.standY : person.y;
        target.text = entry.name + " at " + person.name;
        break;
    }
    return target;
}

}  // namespace ashen::places

namespace ashen::learned::views {

bool StandSpotNear(const townsfolk::Person& person) {
    return person.standKnown && nav::Distance({person.standX, person.standY}, {person.x, person.y}) <= 6;
}

std::string TimeAgo(int64_t time, int64_t now) {
    // Unknown times (zero or negative) and times later than `now` give "-".
    if (time <= 0 || now < time) return "-";
    // now >= time > 0: the difference fits.
    const int64_t d = now - time;
    // Each unit is cut off toward zero. For example, 5399 s gives 89 min, 172799 s gives 47 h, and
    // 172800 s gives 2 days.
    if (d <= 89) return "just now";
    if (d <= 5399) return record::Decimal(d / 60) + " min ago";
    if (d <= 172799) return record::Decimal(d / 3600) + " h ago";
    return record::Decimal(d / 86400) + " days ago";
}

std::string WhereText(int32_t map, int32_t x, int32_t y) {
    std::string head;
    int32_t tile[2] = {0, 0};
    // A distance is given only when the player is in the world on the same map. Otherwise the
    // map's name is used.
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
    // Book prices are hundredths, so they are divided by 100. A zero or negative price falls
    // through to the listed costs, which are read once on the first call.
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
    // A description is added only where no name already holds that key. For any duplicate, emplace
    // keeps the first record.
    for (const auto& [description, cost] : descriptions) costs.emplace(description, cost);
    return costs;
}

}  // namespace ashen::learned::views
