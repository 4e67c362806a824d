// Learned sightings: three lists sharing the section "Sightings" of the world
// file. "r" holds rare monster spawns with their return times, "c" the listed
// spawn points that the player went to check, "p" the spawn places where
// creatures of a kind were seen standing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/nav/tile.h"
#include "core/record/fields.h"
#include "learned/store.h"

namespace sightings {

// Measured times are kept up to a year, the last eight of a list.
inline constexpr int32_t kMostSeconds = 31536000;
inline constexpr size_t kMostMeasured = 8;
inline constexpr int32_t kMostCount = 1000000000;

// ---- rare spawns ("r")

struct Rare {
    int32_t id = 0;  // number of the row within this run; never stored
    std::string kind;
    std::string kindKey;  // kind lower-cased; never stored
    int32_t map = 0;
    int32_t x = 0;  // where it was last seen alive
    int32_t y = 0;
    int32_t homeX = 0;  // where it was first seen; never moves
    int32_t homeY = 0;
    int32_t count = 0;   // times seen alive
    int32_t deaths = 0;  // times seen dead
    int64_t seen = 0;
    int64_t died = 0;
    bool gone = false;     // seen dead and not alive since
    bool several = false;  // more than one lives at this home; for good
    std::vector<int32_t> watched;  // death to a return that was watched
    std::vector<int32_t> later;    // death to the first sighting after it
    bool inView = false;           // kept for this run by the watching modules
};

struct SeenResult {
    bool created = false;
    int32_t seconds = 0;  // the return time this sighting measured; 0 when none
};

// The expected return time and whether it rests on the later sightings only.
struct Due {
    int32_t seconds = 0;
    bool fromLater = false;
};

void RareFields(ashen::record::Fields& fields, Rare& row);
bool SameRare(const Rare& a, const Rare& b);
bool RareLessUsed(const Rare& a, const Rare& b);
bool KeepRare(Rare& row);
void MergeRare(Rare& kept, const Rare& incoming);
void MarkSeveral(Rare& row);
ashen::learned::Options<Rare> RareStoreOptions();

// ---- checked places ("c") and spawn places ("p")

struct Check {
    std::string kind;
    std::string kindKey;  // never stored
    int32_t map = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t visits = 0;
    int32_t shown = 0;  // visits in which the kind was there
    int64_t at = 0;     // when the last visit began
    bool shownThisVisit = false;  // never stored
};

struct Place {
    int32_t id = 0;  // never stored
    std::string kind;
    std::string kindKey;  // never stored
    int32_t map = 0;
    int32_t x = 0;  // the mean position rounded
    int32_t y = 0;
    double meanX = 0.0;  // never stored; the position when read
    double meanY = 0.0;
    int32_t originX = 0;  // the first sighting; the position stays within 20 tiles of it
    int32_t originY = 0;
    int32_t reach = 0;
    int32_t count = 0;
    int32_t most = 0;  // the most seen at once
    int64_t since = 0;
    int64_t seen = 0;
    std::vector<int32_t> refills;
};

struct ListedState {
    uint32_t state = 0;  // 0 nothing settled, 1 confirmed, 2 visited 3 times or more and never shown
    const Place* place = nullptr;
    int32_t visits = 0;
    int32_t shown = 0;
};

void CheckFields(ashen::record::Fields& fields, Check& row);
void PlaceFields(ashen::record::Fields& fields, Place& row);
bool SameCheck(const Check& a, const Check& b);
bool SamePlace(const Place& kept, const Place& other);
bool CheckLessUsed(const Check& a, const Check& b);
bool PlaceLessUsed(const Place& a, const Place& b);
bool KeepCheck(Check& row);
bool KeepPlace(Place& row);
void MergeCheck(Check& kept, const Check& taken);
void MergePlace(Place& kept, const Place& taken);
ashen::learned::Options<Check> CheckStoreOptions();
ashen::learned::Options<Place> PlaceStoreOptions();

// ---- the stores and the row counter

inline int32_t g_nextId = 1;

// ---- what the rare watch watches, shared by RareWatch (which owns and
// edits it) and the sightings recorder (which reads it)

struct RareWatchSettings {
    bool watch = true;
    bool bosses = true;
    std::string names;  // comma-separated kind words
    bool tellSeen = true;
};
inline RareWatchSettings g_rareWatch;
// Counted up whenever the watch list may have changed. A monster newly in
// view starts from 0, so with this first value its watched state is worked
// out at its first watch step, before RareWatch has loaded its settings.
inline constexpr int32_t kFirstRareWatchGeneration = 1;
inline int32_t g_rareWatchGeneration = kFirstRareWatchGeneration;
// The Knowledge spawns page lists only places the built-in table lacks.
inline bool g_onlyUnlisted = false;

}  // namespace sightings

extern template class ashen::learned::Store<sightings::Rare>;
extern template class ashen::learned::Store<sightings::Check>;
extern template class ashen::learned::Store<sightings::Place>;

namespace sightings {

inline ashen::learned::Store<Rare> g_rareStore{RareStoreOptions()};
inline std::vector<Rare>& g_rareRows = ashen::learned::ReservedRows(g_rareStore, 200);
inline ashen::learned::Store<Check> g_checkStore{CheckStoreOptions()};
inline std::vector<Check>& g_checkRows = ashen::learned::ReservedRows(g_checkStore, 600);
inline ashen::learned::Store<Place> g_placeStore{PlaceStoreOptions()};
inline std::vector<Place>& g_placeRows = ashen::learned::ReservedRows(g_placeStore, 1500);

// ---- shared operations

// The cell of a list of seconds: the values joined by ",".
void SecondsListField(ashen::record::Fields& fields, const char* name, std::vector<int32_t>& list);
// Appends one measured time (capped at a year) after dropping the oldest of
// a full list; a time below 1 changes nothing.
void AddSeconds(std::vector<int32_t>& list, int32_t seconds);
// The middle of the sorted values; for an even count the mean of the two
// middle ones, the fraction dropped. The list must not be empty.
int32_t MiddleOf(const std::vector<int32_t>& values);
// The middle of the values at or above `least` (MiddleOf); 0 when none is.
int32_t MiddleOfAtLeast(const std::vector<int32_t>& values, int32_t least);
// A time span: "45 s", "12 min", "3 h", "2 days".
std::string AgoText(int64_t seconds);
// The built-in spawn table's row numbers by lower-cased creature name.
const std::map<std::string, std::vector<int32_t>>& SpawnRowsByName();

// ---- rare spawns at work

// Records a live sighting: the row of that spawn, found by its home within
// 40 tiles or added. Null only when the list has no room.
Rare* SeenAlive(int32_t map, const std::string& kind, ashen::nav::Tile tile, int64_t now, bool watched,
                SeenResult* out);
Due DueBase(const Rare& row);
// When the monster is due; 0 without a prediction.
int64_t DueAt(const Rare& row);
std::string DueText(const Rare& row, int64_t now);

// ---- spawn places at work

// Records one sighting into the spawn places: the place that holds it
// afterwards; created tells whether no place of the kind stood within 20
// tiles. Null only when the list has no room.
Place* RecordSpawn(int32_t map, const std::string& kind, ashen::nav::Tile tile, int64_t now, bool* created);
// Folds one other place of the same map and kind within 10 tiles into
// whichever of the two has more sightings; gives the place that remains.
Place* FoldNearbyPlace(Place& place);
// "x, y", and " near " a landmark of the spawn table within 60 tiles.
std::string PlaceText(const Place& place);
ListedState ListedStatus(int32_t map, const std::string& kind, ashen::nav::Tile tile);

}  // namespace sightings
