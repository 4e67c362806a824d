// Learned crafting stations: anvils, forges, wells and the like that the
// player walked past, by kind, name, place and the time last seen; and the
// tick box with which a page puts names into a comma list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace stations {

struct Station {
    int32_t number = 0;  // running number of the run; never stored
    std::string kind;    // lower case, an entry of the kinds list
    std::string name;
    int32_t map = -1;
    int32_t x = 0;
    int32_t y = 0;
    int64_t seen = 0;
    int32_t missed = 0;  // 1 when the last trip to its place did not find it
};

inline constexpr char kDefaultKinds[] =
    "Anvil, Forge, Furnace, Smelter, Oven, Campfire, Cauldron, Loom, Spinning Wheel, Mill, Tanning Vat, "
    "Leather Workbench, Runecrafting Table, Well";
// Names that are no station, whatever kind they name.
inline constexpr char kNoStation[] = "Deed, Burned, Dry Well";

void StationFields(ashen::record::Fields& fields, Station& row);
bool SameStation(const Station& a, const Station& b);
bool StationLessUsed(const Station& a, const Station& b);
// Refuses a row off the maps or without a kind; gives the row its number.
bool KeepStation(Station& row);
ashen::learned::Options<Station> StoreOptions();

}  // namespace stations

extern template class ashen::learned::Store<stations::Station>;

namespace stations {

inline ashen::learned::Store<Station> g_store{StoreOptions()};
inline std::vector<Station>& g_rows = ashen::learned::ReservedRows(g_store, 800);
inline std::string g_kinds = kDefaultKinds;
inline int32_t g_nextNumber = 0;

// The station kind of a thing by its name, then its type's key name; empty
// when it is no station.
std::string KindOf(const std::string& name, const std::string& typeName);
// Refreshes the station of this kind within 3 tiles, or adds one; true when
// a row was added.
bool Record(int32_t map, const std::string& kind, const std::string& name, int32_t x, int32_t y, int64_t when);
// One Dear ImGui tick box for a name in a comma list, known by the name
// (pushed as an ID of its own); true when a click changed the list. A change that would make the list reach `limit`
// characters is dropped.
bool NameTickBox(const std::string& name, const char* hint, std::string& list, size_t limit);

}  // namespace stations
