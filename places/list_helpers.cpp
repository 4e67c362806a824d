/*
 * Draws the Map button of a listed row and, on a click on the player's own map, leaves a request
 * in g_mapRequest for the Map module; it also tests whether a corpse's name can belong to a
 * creature.
 */
#include "places/list_helpers.h"

#include "core/game/objects.h"
#include "core/record/fields.h"
#include "data/monster_tables.h"
#include "core/text/text.h"
#include "learned/worldgraph.h"
#include "places/player_map.h"
#include "places/widgets.h"

namespace ashen::places {

namespace {

// "<x>, <y>" as the map link's tooltips write a tile.
std::string TileText(int32_t x, int32_t y) { return record::Decimal(x) + ", " + record::Decimal(y); }

}  // namespace

void MapLink(int32_t map, const int32_t tile[2], const std::string& text, const char* label) {
    // A negative map gives a greyed button and a tip, and no request.
    if (map < 0) {
        widgets::Button(label, false);
        if (widgets::Hovered()) widgets::Tip("No place is known for this.");
        return;
    }
    // The click counts only if the character is still in the world on that map when the button
    // reports it.
    const auto onMap = [map] { return game::InWorld() && map == nav::PlayerMap(); };
    const bool inWorld = game::InWorld();
    const bool here = inWorld && map == nav::PlayerMap();
    if (widgets::Button(label, here) && onMap()) {
        // Each click overwrites the request, so the last one before the Map module's tick wins.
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

bool CorpseNameMatches(const std::string& corpse, const std::string& creature) {
    // The creature's own name is tested first, so a corpse naming it matches even when it also
    // holds "grave".
    const std::string lowered = text::Lower(corpse);
    if (lowered.find(text::Lower(creature)) != std::string::npos) return true;
    if (lowered.find("grave") != std::string::npos) return false;
    // Rows with a null or empty name are skipped, since an empty name is found in every string.
    for (const lore::BuiltInRow& row : lore::g_bestiary) {
        if (!row.name || !*row.name) continue;
        if (lowered.find(text::Lower(row.name)) != std::string::npos) return false;
    }
    return true;
}

}  // namespace ashen::places
