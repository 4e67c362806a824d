#include "places/list_helpers.h"

#include <vector>

#include "core/game/objects.h"
#include "data/monster_tables.h"
#include "core/text/text.h"
#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "learned/worldgraph.h"
#include "places/place_list.h"
#include "places/place_sources.h"
#include "places/player_map.h"
#include "places/widgets.h"

namespace ashen::places {

namespace {

// "<x>, <y>" as the map link's tooltips write a tile.
std::string TileText(int32_t x, int32_t y) { return record::Decimal(x) + ", " + record::Decimal(y); }

// The person offered the row's price: the take of that name pays the
// selling price, or the cheapest ware of that name asks the buying price.
bool Offered(const townsfolk::Person& person, const pricebook::Entry& entry, const std::string& lowerName) {
    if (entry.sell > 0) {
        for (const townsfolk::Ware& take : person.takes) {
            if (text::Lower(take.name) == lowerName) return take.price == entry.sell;
        }
        return false;
    }
    const townsfolk::Ware* ware = townsfolk::CheapestWare(person, {"=" + lowerName});
    return ware && ware->price == entry.buy;
}

}  // namespace

void MapLink(int32_t map, const int32_t tile[2], const std::string& text, const char* label) {
    if (map < 0) {
        widgets::Button(label, false);
        if (widgets::Hovered()) widgets::Tip("No place is known for this.");
        return;
    }
    const auto onMap = [map] { return game::InWorld() && map == nav::PlayerMap(); };
    const bool inWorld = game::InWorld();
    const bool here = inWorld && map == nav::PlayerMap();
    if (widgets::Button(label, here) && onMap()) {
        g_mapRequest.pending = true;
        g_mapRequest.map = map;
        g_mapRequest.x = tile[0];
        g_mapRequest.y = tile[1];
        g_mapRequest.label = text;
    }
    if (!widgets::Hovered()) return;
    const std::string where = TileText(tile[0], tile[1]);
    if (!inWorld) {
        widgets::Tip(where + " on " + worldgraph::MapNameOf(map) + ". The map shows where you are: log in first.");
    } else if (here) {
        widgets::Tip("Open the map on " + where + ", with a ring round it.");
    } else {
        widgets::Tip(where + " on " + worldgraph::MapNameOf(map) +
                     " - not the map you are on, which is the one the map window can show.");
    }
}

bool SearchMatches(const char* text, size_t length, const std::string& word) {
    return word.empty() || ContainsLowered(text, length, word);
}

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
        const bool atStand = placesources::StandSpotNear(person);
        target.x = atStand ? person.standX : person.x;
        target.y = atStand ? person.standY : person.y;
        target.text = entry.name + " at " + person.name;
        break;
    }
    return target;
}

bool CorpseNameMatches(const std::string& corpse, const std::string& creature) {
    const std::string lowered = text::Lower(corpse);
    if (lowered.find(text::Lower(creature)) != std::string::npos) return true;
    if (lowered.find("grave") != std::string::npos) return false;
    for (const lore::BuiltInRow& row : lore::g_bestiary) {
        if (!row.name || !*row.name) continue;
        if (lowered.find(text::Lower(row.name)) != std::string::npos) return false;
    }
    return true;
}

}  // namespace ashen::places
