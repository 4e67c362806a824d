/*
 * Builds the places of the six built-in providers, each a fill function that appends one Place per
 * row of a table or store, along with the stamp functions the place list compares to decide when
 * to refill. Placed sets the fields every source shares. Each filler then adds what, trust,
 * radius, number, seen and a detail text built from pieces with Append. The spawn-table filler
 * checks each spawn row against the client's encounter cells to choose its trust and wording. A
 * townsperson yields a place as bank, as shop, or both.
 */
#include "places/place_sources.h"

#include <algorithm>
#include <cstdio>

#include "core/data/encounter_table.h"
#include "core/data/tables.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "data/spawn_points.h"
#include "learned/list_helpers.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "places/habitat.h"
#include "places/quest_notes.h"
#include "places/source_registrations.h"

namespace placesources {

namespace places = ashen::places;
using ashen::places::Place;
using ashen::record::Decimal;

namespace {

// Reach in tiles around a spawn point within which an encounter cell is searched.
constexpr int32_t kCheckReach = 32;

// Appends `piece` after `separator` (only when the text is not empty yet).
void Append(std::string& text, const std::string& separator, const std::string& piece) {
    if (!text.empty()) text += separator;
    text += piece;
}

// Turns a null pointer into an empty string, so table rows may leave text fields null.
std::string Text(const char* text) { return text ? text : ""; }

// The key text of a community-map row: without "shop_", blanks for "_".
std::string KeyText(const char* key) {
    std::string text = Text(key);
    // rfind at position 0 tests only a prefix: "shop_fish_seller" becomes "fish seller".
    if (text.rfind("shop_", 0) == 0) text.erase(0, 5);
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

int32_t MarkerKind(const std::string& layer, const std::string& key) {
    if (layer == "shops") return places::kMerchant;
    // Only the key "bank" tells a bank from other service people; any layer not listed becomes a
    // landmark.
    if (layer == "services_npcs") return key == "bank" ? places::kBank : places::kPerson;
    if (layer == "portals" || layer == "undergrounds") return places::kWay;
    if (layer == "cities") return places::kTown;
    return places::kLandmark;
}

// 0 no verdict, 1 the client's data agrees, 2 it does not.
int SpawnVerdict(const places::SpawnPoint& row) {
    const places::HabitatHintIndex& hints = places::HabitatHints();
    const auto named = hints.byName.find(ashen::text::Lower(Text(row.creature)));
    // A name without hints, or whose ids have no known cells, gives no verdict rather than a
    // disagreement.
    if (named == hints.byName.end()) return 0;
    const std::vector<int32_t>& ids = named->second;
    if (std::none_of(ids.begin(), ids.end(), [&hints](int32_t id) { return hints.withCells.count(id) > 0; })) {
        return 0;
    }
    const ashen::data::EncounterTable& table = ashen::data::Encounters();
    // Cells are 16 tiles on a side and the box reaches 32 tiles each way, clamped at 0 below; for
    // x 40 the columns run from 8/16 = 0 to 72/16 = 4, five cells.
    const int32_t firstRow = std::max(row.y - kCheckReach, 0) / 16;
    const int32_t lastRow = (row.y + kCheckReach) / 16;
    const int32_t firstColumn = std::max(row.x - kCheckReach, 0) / 16;
    const int32_t lastColumn = (row.x + kCheckReach) / 16;
    for (int32_t cellRow = firstRow; cellRow <= lastRow; ++cellRow) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            // The cell is looked up by its top-left tile.
            const std::vector<int32_t>& cell = ashen::data::EncounterCell(table, row.map, 16 * column, 16 * cellRow);
            for (const int32_t id : ids) {
                // Any id of the name found in any cell of the box counts as agreement.
                if (std::find(cell.begin(), cell.end(), id) != cell.end()) return 1;
            }
        }
    }
    // Reached only when the creature has cells somewhere but none within the box.
    return 2;
}

std::string SpawnDetail(const places::SpawnPoint& row, int verdict) {
    // The amounts lead, place and area follow after commas, and the verdict comes last after a
    // semicolon.
    std::string detail = Text(row.amounts);
    for (const char* piece : {row.place, row.area}) {
        if (piece && *piece) Append(detail, ", ", piece);
    }
    if (verdict == 1) Append(detail, "; ", "the game's data agrees");
    if (verdict == 2) Append(detail, "; ", "not in the game's data");
    return detail;
}

// A letter from a to z that begins the text or follows a blank, as a capital.
std::string Capitalised(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const bool starts = i == 0 || text[i - 1] == ' ';
        // Only ASCII a to z is raised; other bytes stay as they are.
        if (starts && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
    return text;
}

// Prices are held in hundredths: 1250 gives "12.50" and 300 gives "3".
std::string GoldText(int64_t price) {
    char text[48];
    const long long whole = price / 100;
    const long long hundredths = price % 100;
    if (hundredths != 0) {
        std::snprintf(text, sizeof text, "%lld.%02lld", whole, hundredths);
    } else {
        std::snprintf(text, sizeof text, "%lld", whole);
    }
    return text;
}

std::string Times(int32_t count, const char* one, const char* many) {
    // A count of exactly 1 takes the first suffix; any other count, 0 included, takes the second.
    return Decimal(count) + (count == 1 ? one : many);
}

// A place of a source: its spot, name, kind and source text.
Place Placed(int32_t map, int32_t x, int32_t y, const std::string& name, int32_t kind, const char* source) {
    Place place;
    place.map = map;
    place.x = x;
    place.y = y;
    place.name = name;
    place.kind = kind;
    place.source = source;
    return place;
}

}  // namespace

// Any other letter, including the null used for a missing letter, falls back to an estimate.
int QuestNoteTrust(char letter) {
    switch (letter) {
    case 'a':
        return places::kToldTwice;
    case 'n':
        return places::kInOurNotes;
    case 'w':
        return places::kWrittenDown;
    default:
        return places::kEstimate;
    }
}

void FillQuestNotes(std::vector<Place>& out) {
    for (const places::QuestNote& row : places::g_questNoteRows) {
        Place place = Placed(row.map, row.x, row.y, Text(row.name), places::kPerson, "our notes");
        place.what = place.name;
        place.detail = Text(row.text);
        place.radius = row.radius;
        // A null letter text counts as no letter and so as an estimate.
        place.trust = QuestNoteTrust(row.letter ? row.letter[0] : '\0');
        out.push_back(place);
    }
}

void CommunityMarkerPlaces(const places::CommunityMarker& row, std::vector<Place>& out) {
    Place place;
    place.map = row.map;
    place.name = Text(row.name);
    place.source = "the community map";
    place.trust = places::kWrittenDown;
    place.kind = MarkerKind(Text(row.layer), Text(row.key));
    const std::string key = KeyText(row.key);
    // Only merchants and people get a what text; every kind starts its detail with the key.
    if (place.kind == places::kMerchant || place.kind == places::kPerson) place.what = key;
    place.detail = key;
    for (const char* piece : {row.area, row.region}) {
        const std::string text = Text(piece);
        // Skips an area or region already in the detail or equal to the name, so a town that is
        // its own region is not repeated.
        if (text.empty() || place.detail.find(text) != std::string::npos || text == place.name) continue;
        Append(place.detail, ", ", text);
    }
    // Pushes one copy of the place per point; a row with pointCount 0 adds nothing.
    for (int32_t i = 0; i < row.pointCount; ++i) {
        place.x = row.points[i].x;
        place.y = row.points[i].y;
        out.push_back(place);
    }
}

void FillCommunityMap(std::vector<Place>& out) {
    for (const places::CommunityMarker& row : places::CommunityMarkers()) CommunityMarkerPlaces(row, out);
}

void FillDatabase(std::vector<Place>& out) {
    out.reserve(out.size() + places::g_spawnPoints.size() + places::g_spawnEntrances.size());
    for (const places::SpawnPoint& row : places::g_spawnPoints) {
        // Each row's verdict searches the encounter cells, so a refill costs one box search per
        // spawn row.
        const int verdict = SpawnVerdict(row);
        Place place = Placed(row.map, row.x, row.y, Text(row.creature), places::kCreatures, kSpawnTableSource);
        place.what = place.name;
        // Agreement raises trust to told twice; no verdict and disagreement both stay written down
        // and differ only in the detail.
        place.trust = verdict == 1 ? places::kToldTwice : places::kWrittenDown;
        place.detail = SpawnDetail(row, verdict);
        out.push_back(place);
    }
    for (const places::SpawnEntrance& row : places::g_spawnEntrances) {
        Place place = Placed(row.map, row.x, row.y, Text(row.name), places::kWay, kSpawnTableSource);
        place.detail = Text(row.whereabouts);
        out.push_back(place);
    }
}

void FillSightings(std::vector<Place>& out) {
    for (const sightings::Place& row : sightings::g_placeRows) {
        // The sighting's kind text serves as both the name and what.
        Place place = Placed(row.map, row.x, row.y, row.kind, places::kCreatures, "Spawns Seen");
        place.what = row.kind;
        place.trust = places::kSeen;
        place.radius = row.reach;
        place.number = row.id;
        place.seen = row.seen;
        place.detail = Decimal(row.count) + " seen here, " + Decimal(row.most) + " at once at the most";
        out.push_back(place);
    }
}

void FillStations(std::vector<Place>& out) {
    for (const stations::Station& row : stations::g_rows) {
        Place place = Placed(row.map, row.x, row.y, row.name, places::kStation, "Stations");
        place.what = row.kind;
        place.trust = places::kSeen;
        // Stations get a fixed radius of 3 tiles.
        place.radius = 3;
        place.number = row.number;
        place.seen = row.seen;
        place.detail = Capitalised(row.kind);
        // A single recorded miss is enough to add the warning.
        if (row.missed >= 1) place.detail += "; not there the last time somebody went";
        out.push_back(place);
    }
}

Place TownsfolkPlace(const townsfolk::Person& person, bool asBank) {
    Place place = Placed(person.map, person.x, person.y, person.name, asBank ? places::kBank : places::kMerchant,
                         "Shops and Banks");
    place.what = person.name;
    const int32_t opened = asBank ? person.bankOpened : person.shopOpened;
    // More than one refusal overrides the openings; otherwise any opening at all makes the place
    // worked instead of seen.
    if (person.refused > 1) {
        place.trust = places::kLetYouDown;
    } else {
        place.trust = opened <= 0 ? places::kSeen : places::kWorked;
    }
    // Without a stand spot nearby, the person's own tile is the spot and the radius widens to 3;
    // standsApart then only reports whether the two spots differ.
    const bool standNear = ashen::learned::views::StandSpotNear(person);
    place.standX = standNear ? person.standX : person.x;
    place.standY = standNear ? person.standY : person.y;
    place.radius = standNear ? 1 : 3;
    place.standsApart = place.standX != person.x || place.standY != person.y;
    place.number = person.serial;
    place.seen = person.seen;

    place.detail = person.type;
    if (asBank) {
        Append(place.detail, "; ",
               opened <= 0 ? "only seen, never asked" : "the bank opened here " + Times(opened, " time", " times"));
    } else {
        // A positive waresAt gives the shop's name and ware count; otherwise the detail says the
        // shop was never looked into.
        if (person.waresAt > 0) {
            const int32_t wares = static_cast<int32_t>(person.wares.size());
            Append(place.detail, "; ",
                   (person.shop.empty() ? std::string("a shop") : person.shop) + " with " +
                       Times(wares, " thing for sale", " things for sale"));
        } else {
            Append(place.detail, "; ", "its shop was never looked into");
        }
        // Every ware is listed after that, even when waresAt is not positive.
        for (const townsfolk::Ware& ware : person.wares) {
            place.detail += "; sells " + ware.name + " for " + GoldText(ware.price);
        }
    }
    if (person.refused > 1) place.detail += "; opened nothing the last " + Decimal(person.refused) + " times";
    return place;
}

void FillTownsfolk(std::vector<Place>& out) {
    for (const townsfolk::Person& person : townsfolk::g_people) {
        // A person who is both banker and merchant gives two places on the same tile.
        if (person.isBanker) out.push_back(TownsfolkPlace(person, true));
        if (person.isMerchant) out.push_back(TownsfolkPlace(person, false));
    }
}

// Never changes, so the fixed tables are filled once and later only after MarkStale.
int FixedTableStamp() { return 1; }

int DatabaseStamp() { return static_cast<int>(ashen::data::Generation() + 1); }

int SightingsStamp() {
    // Summed in uint32_t so overflow wraps instead of being undefined; a moved generation in any
    // one of the three stores changes the sum and refills the provider.
    const uint32_t sum = static_cast<uint32_t>(sightings::g_rareStore.Generation()) +
                         static_cast<uint32_t>(sightings::g_checkStore.Generation()) +
                         static_cast<uint32_t>(sightings::g_placeStore.Generation());
    return static_cast<int>(sum);
}

int StationsStamp() { return stations::g_store.Generation(); }

int TownsfolkStamp() { return townsfolk::g_store.Generation(); }

}  // namespace placesources
