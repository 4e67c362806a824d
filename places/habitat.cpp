/*
 * Draws creature habitat hints from the client's Encounters table, where each cell of 16 x 16
 * tiles lists creature ids, and joins them to the community-map rows. TilesWithin is the one cell
 * query; HabitatIdsNear, HabitatIdsNearMarker and the landmark index all go through it. Two
 * function-local caches, the landmark index and the name index, are rebuilt when the client-data
 * generation changes; the landmark index is also rebuilt when the marker table changes. The
 * drawing functions list a creature's landmarks, nearest to the player first when on the same map,
 * and fill a landmark's tooltip with its texts and nearby creatures.
 */
#include "places/habitat.h"

#include <imgui.h>

#include <algorithm>
#include <unordered_set>

#include "core/data/tables.h"
#include "core/game/objects.h"
#include "core/nav/tile.h"
#include "core/record/fields.h"
#include "core/lore/lore.h"
#include "core/text/text.h"
#include "places/list_helpers.h"
#include "places/player_map.h"
#include "places/widgets.h"

namespace ashen::places {

namespace {

using record::Decimal;

// Landmarks DrawLandmarksNearHabitat lists before it notes how many there are in all.
constexpr size_t kMostListed = 12;
// Creatures a tooltip lists before its "... and N more" line.
constexpr size_t kMostCreatures = 8;
// Sort key of a hit off the player's map, so such hits come after hits on that map that are nearer
// than this, keeping table order among themselves.
constexpr int64_t kOffMap = 1000000;

// The landmark index: creature id to the points of rows near its habitat,
// for one client-data generation and one marker table.
struct LandmarkIndex {
    int64_t generation = -1;
    // The table's address and row count identify the marker table, so a table swapped in through
    // UseMarkers also forces a rebuild.
    const CommunityMarker* table = nullptr;
    size_t rows = 0;
    // Each creature's hits run in table order, then point order. A point is listed once per
    // creature, because TilesWithin gives each id once.
    std::map<int32_t, std::vector<LandmarkHit>> byCreature;
};

LandmarkIndex& CurrentLandmarks() {
    static LandmarkIndex index;
    const int64_t generation = static_cast<int64_t>(data::Generation());
    const std::span<const CommunityMarker> rows = CommunityMarkers();
    // Still current only while generation, table address and row count all match; otherwise the
    // whole index is rebuilt.
    if (index.generation == generation && index.table == rows.data() && index.rows == rows.size()) return index;
    index.generation = generation;
    index.table = rows.data();
    index.rows = rows.size();
    index.byCreature.clear();
    const data::EncounterTable& encounters = data::Encounters();
    for (const CommunityMarker& row : rows) {
        for (int32_t i = 0; i < row.pointCount; ++i) {
            const MarkerPoint& p = row.points[i];
            // A point is near a creature when any cell that overlaps the square of kHabitatReach
            // tiles around it holds that creature.
            for (const int32_t id : TilesWithin(encounters, row.map, p.x, p.y, kHabitatReach)) {
                index.byCreature[id].push_back({&row, p.x, p.y});
            }
        }
    }
    return index;
}

// Any map other than 0 is called underground.
const char* MapSide(int32_t map) { return map != 0 ? "underground" : "overworld"; }

// An address counts only when it is non-null, non-empty and not just "#".
bool HasAddress(const char* address) { return address && *address && std::string(address) != "#"; }

void DrawCreature(int32_t id) {
    // A nameless creature is shown as "Unknown creature"; the resistance line follows only when
    // resistances are known and at least one is non-zero.
    const lore::Creature* creature = lore::FindRow(id);
    const std::string name = creature->name.empty() ? "Unknown creature" : creature->name;
    ImGui::TextWrapped("%s: %s", name.c_str(), creature->Summary().c_str());
    if (!creature->resistKnown) return;
    const std::string resistances = ResistanceLine(creature->resist);
    if (!resistances.empty()) widgets::NoteLine(resistances);
}

}  // namespace

std::vector<int32_t> TilesWithin(const data::EncounterTable& table, int32_t map, int32_t x, int32_t y,
                                 int32_t radius) {
    const data::EncounterMap* entry = data::FindMap(table, map);
    // Cells are 16 tiles wide, so a tile's cell column is x >> 4 and its cell row is y >> 4.
    if (!entry || x < 0 || y < 0 || radius < 0) return {};
    const int64_t width = entry->width;
    const int64_t height = entry->height;
    // A spot outside the map's width * 16 by height * 16 tiles, or a map without cells, gives
    // nothing.
    if (x >= width * 16 || y >= height * 16 || entry->cells.empty()) return {};
    // The square is clamped to the map before shifting. Example: x 40 with radius 32 covers tiles
    // 8 to 72, so columns 0 to 4, then capped at width - 1.
    const int64_t firstColumn = std::max<int64_t>(0, int64_t{x} - radius) >> 4;
    const int64_t lastColumn = std::min<int64_t>(width - 1, (int64_t{x} + radius) >> 4);
    const int64_t firstRow = std::max<int64_t>(0, int64_t{y} - radius) >> 4;
    const int64_t lastRow = std::min<int64_t>(height - 1, (int64_t{y} + radius) >> 4);
    std::set<int32_t> ids;
    // Cell keys are row * width + column in ascending order, so the walk starts at the first cell
    // of firstRow and stops past lastRow. Cells of those rows outside the column range are passed
    // over.
    for (auto cell = entry->cells.lower_bound(static_cast<int32_t>(firstRow * width)); cell != entry->cells.end();
         ++cell) {
        const int64_t index = cell->first;
        if (index / width > lastRow) break;
        const int64_t column = index % width;
        if (column >= firstColumn && column <= lastColumn) ids.insert(cell->second.begin(), cell->second.end());
    }
    // The set gives ids in ascending order, each once.
    return std::vector<int32_t>(ids.begin(), ids.end());
}

std::vector<int32_t> HabitatIdsNear(int32_t map, int32_t x, int32_t y, int32_t radius) {
    return TilesWithin(data::Encounters(), map, x, y, radius);
}

std::vector<int32_t> HabitatIdsNearMarker(const CommunityMarker& row) {
    const data::EncounterTable& encounters = data::Encounters();
    // The set merges the ids of all points, so an id near several points appears once.
    std::set<int32_t> ids;
    for (int32_t i = 0; i < row.pointCount; ++i) {
        const std::vector<int32_t> near = TilesWithin(encounters, row.map, row.points[i].x, row.points[i].y,
                                                      kHabitatReach);
        ids.insert(near.begin(), near.end());
    }
    return std::vector<int32_t>(ids.begin(), ids.end());
}

std::vector<LandmarkHit> LandmarksNear(int32_t creature, const MarkerFilter& filter, unsigned limit) {
    std::vector<LandmarkHit> hits;
    if (limit == 0 || creature < 0) return hits;
    const LandmarkIndex& index = CurrentLandmarks();
    const auto listed = index.byCreature.find(creature);
    if (listed == index.byCreature.end()) return hits;
    // An empty query with the table size as limit gives every row that passes the filter, with
    // none cut off.
    const std::vector<const CommunityMarker*> passing =
        SearchCommunityMarkers("", filter, static_cast<unsigned>(CommunityMarkers().size()));
    // A set of row addresses, so each hit is tested for membership without a scan.
    const std::unordered_set<const CommunityMarker*> wanted(passing.begin(), passing.end());
    for (const LandmarkHit& hit : listed->second) {
        // Hits keep the index's table order and stop at limit.
        if (hits.size() >= limit) break;
        if (wanted.count(hit.marker)) hits.push_back(hit);
    }
    return hits;
}

const HabitatHintIndex& HabitatHints() {
    static HabitatHintIndex index;
    const int64_t generation = static_cast<int64_t>(data::Generation());
    // The same generation as at the last build returns the cached index.
    if (index.generation == generation) return index;
    index.generation = generation;
    index.byName.clear();
    index.withCells.clear();
    const data::RecordFile& types = data::RecordTable(data::kObjectTypes);
    const int32_t count = static_cast<int32_t>(types.RecordCount());
    for (int32_t i = 0; i < count; ++i) {
        const data::Row row = types.Row(i);
        // Only records whose "fam" field is 2 are indexed; a record without the field reads -1 and
        // is skipped.
        if (row.Int("fam", -1) != 2) continue;
        // A record is found by its name and by its description. The find below skips a repeat, so
        // a record whose name equals its description is listed once.
        for (const char* field : {"name", "desc"}) {
            const std::string text = row.Text(field);
            if (text.empty()) continue;
            // Keys are lower-cased; the ids are record indices in the object-type table.
            std::vector<int32_t>& ids = index.byName[text::Lower(text)];
            if (std::find(ids.begin(), ids.end(), i) == ids.end()) ids.push_back(i);
        }
    }
    // withCells gathers every id that occurs in any cell of any map.
    for (const data::EncounterMap& map : data::Encounters().maps) {
        for (const auto& [cell, ids] : map.cells) index.withCells.insert(ids.begin(), ids.end());
    }
    return index;
}

std::string ResistanceLine(const int32_t (&resist)[12]) {
    std::string text;
    // Kind 0 is never listed; kinds run up to lore::kDamageKindCount - 1.
    for (int32_t kind = 1; kind < lore::kDamageKindCount; ++kind) {
        if (resist[kind] == 0) continue;
        if (!text.empty()) text += ", ";
        text += Decimal(resist[kind]) + "% " + lore::g_damageKindNames[kind];
    }
    return text;
}

void DrawLandmarksNearHabitat(int32_t creature) {
    if (creature < 0) return;
    if (!ImGui::CollapsingHeader("Map landmarks near its habitat")) return;
    // static_cast<unsigned>(-1) is the largest unsigned value, so no hit is cut off before
    // sorting.
    std::vector<LandmarkHit> hits = LandmarksNear(creature, MarkerFilter{}, static_cast<unsigned>(-1));
    int32_t here[2] = {0, 0};
    // Out of the world, or with no known player tile, playerMap is -1, so every hit takes kOffMap
    // and keeps its table order.
    const int32_t playerMap = game::InWorld() && nav::PlayerTile(here) ? nav::PlayerMap() : -1;
    const auto key = [&](const LandmarkHit& hit) {
        return hit.marker->map == playerMap ? nav::Distance({hit.x, hit.y}, {here[0], here[1]}) : kOffMap;
    };
    // The stable sort keeps table order among hits with equal distance.
    std::stable_sort(hits.begin(), hits.end(),
                     [&key](const LandmarkHit& a, const LandmarkHit& b) { return key(a) < key(b); });
    widgets::NoteLine("Client habitat hints within " + Decimal(kHabitatReach) + " tiles of a community landmark.");
    if (hits.empty()) {
        widgets::NoteLine("No matching landmarks; client habitat data may be unavailable or omit this creature.");
        return;
    }
    for (size_t i = 0; i < hits.size() && i < kMostListed; ++i) {
        const LandmarkHit& hit = hits[i];
        const CommunityMarker& row = *hit.marker;
        // The index as ID keeps the Map buttons of rows with the same name apart as widgets.
        ImGui::PushID(static_cast<int>(i));
        const int32_t tile[2] = {hit.x, hit.y};
        MapLink(row.map, tile, row.name, "Map");
        ImGui::SameLine();
        ImGui::Text("%s (%s, %d, %d)", row.name, MapSide(row.map), hit.x, hit.y);
        // Hovering the text line shows the landmark's tooltip.
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            DrawMarkerTooltip(row);
            ImGui::EndTooltip();
        }
        ImGui::PopID();
    }
    if (hits.size() > kMostListed) {
        widgets::NoteLine("Showing the first " + Decimal(kMostListed) + " of " +
                          Decimal(static_cast<int64_t>(hits.size())) + " landmarks.");
    }
}

void DrawMarkerTooltip(const CommunityMarker& row) {
    // Text wraps at 32 font sizes.
    ImGui::PushTextWrapPos(32.0f * ImGui::GetFontSize());
    ImGui::TextUnformatted(row.title);
    widgets::NoteLine(std::string("Community map / ") + (row.map == 0 ? "overworld" : "underground"));
    // The description is shown only when it is non-empty and not the stock sentence.
    if (*row.description && row.placeholder == 0) ImGui::TextUnformatted(row.description);
    if (*row.details) ImGui::TextUnformatted(row.details);
    if (*row.bonus) ImGui::TextUnformatted(row.bonus);
    if (*row.currency) ImGui::Text("Currency: %s", row.currency);
    for (int32_t i = 0; i < row.featureCount; ++i) {
        const MarkerFeature& f = row.features[i];
        // The colon is printed only when the feature has a description.
        ImGui::Text("%s%s%s", f.name, *f.description ? ": " : "", f.description);
    }
    for (int32_t i = 0; i < row.questCount; ++i) {
        ImGui::Text("Quest: %s\n%s", row.quests[i].name, row.quests[i].address);
    }
    for (int32_t i = 0; i < row.linkCount; ++i) {
        if (HasAddress(row.links[i].address)) ImGui::Text("%s\n%s", row.links[i].label, row.links[i].address);
    }
    // Creatures within the same kHabitatReach tiles of the row's points that the landmark index
    // uses.
    const std::vector<int32_t> ids = HabitatIdsNearMarker(row);
    if (!ids.empty()) {
        ImGui::Separator();
        widgets::NoteLine("Creature habitat within " + Decimal(kHabitatReach) + " tiles (client data)");
        for (size_t i = 0; i < ids.size() && i < kMostCreatures; ++i) DrawCreature(ids[i]);
        if (ids.size() > kMostCreatures) {
            widgets::NoteLine("... and " + Decimal(static_cast<int64_t>(ids.size() - kMostCreatures)) + " more");
        }
    }
    ImGui::PopTextWrapPos();
}

}  // namespace ashen::places
