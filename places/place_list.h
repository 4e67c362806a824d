// Places on the game's maps and the one process-wide list of their providers.
//
// A provider is a fill function that appends its current places, with an
// optional change stamp. The list caches each provider's places and asks it
// again only when its stamp moved or, without a stamp, when its refresh
// interval passed. Readers walk the list with ForEach. Game's thread only:
// nothing here is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"

namespace ashen {
class Module;
}

namespace ashen::places {

// What a place is; see KindName.
enum Kind : int32_t {
    kPlace = 0,
    kSavedPlace = 1,
    kBank = 2,
    kMerchant = 3,
    kStation = 4,
    kPerson = 5,
    kCreatures = 6,
    kRareCreature = 7,
    kResource = 8,
    kSafeSpot = 9,
    kWay = 10,
    kTown = 11,
    kWaypoint = 12,
    kLandmark = 13,
};
inline constexpr int32_t kKindCount = 14;
// Every kind, one bit per kind.
inline constexpr int32_t kAllKinds = 0x3FFF;

// How a place is known; see TrustName.
enum Trust : int32_t {
    kLetYouDown = 0,
    kEstimate = 1,
    kWrittenDown = 2,
    kToldTwice = 3,
    kInOurNotes = 4,
    kSeen = 5,
    kWorked = 6,
    kYours = 7,
};
inline constexpr int32_t kTrustCount = 8;

// The display names, by value.
extern const char* const kKindNames[kKindCount];
extern const char* const kTrustNames[kTrustCount];
// The kind's name; "place" for a value outside the table.
const char* KindName(int32_t kind);
// The trust's name; "" for a value outside the table.
const char* TrustName(int32_t trust);

struct Place {
    int32_t map = -1;  // 0 overworld, 1 underground, ...; -1 no map known
    int32_t x = 0;
    int32_t y = 0;
    std::string name;
    int32_t kind = kPlace;
    std::string source;  // empty: the provider's name is put in
    std::string detail;
    std::string what;
    int32_t trust = kWrittenDown;
    bool standsApart = false;  // a separate spot to stand on is known
    int32_t standX = 0;
    int32_t standY = 0;
    int32_t radius = 0;
    int32_t number = 0;  // within its source; 1 marks a track's first point
    int64_t seen = 0;    // seconds since 1970; 0 unknown
    std::string track;
    bool highlight = false;
    bool closesTrack = false;
};

using FillFunction = std::function<void(std::vector<Place>&)>;
using StampFunction = std::function<int()>;

namespace detail {

// One provider in the list.
struct Entry {
    int32_t id = 0;  // from 1, never reused
    const void* owner = nullptr;
    std::string name;
    int32_t kinds = 0;  // one bit per kind, low 14 bits
    FillFunction fill;
    StampFunction stamp;
    int64_t interval = 0;  // ms between refills without a stamp; 0 fill once
    std::vector<Place> places;
    bool filled = false;
    int lastStamp = 0;
    int64_t lastFill = 0;
};

struct List {
    std::vector<Entry> entries;  // in registration order
    int32_t lastId = 0;
    uint64_t changes = 0;  // see Changes
};

// The one list, made on first use; the first use also hands the module host
// the clean-up that drops a departing module's providers.
List& Global();
// Removes every provider of the module.
void DropModulePlaces(const Module* module);

}  // namespace detail

// The handle of one registered provider; destroying it removes the provider.
// Move-only, so that no copy can remove it; a moved-from handle holds id 0
// and removes nothing.
class Registration {
public:
    Registration() = default;
    Registration(const void* owner, int32_t id) : owner(owner), id(id) {}
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

    const void* owner = nullptr;
    int32_t id = 0;
};

// Adds a provider. A null name counts as an empty one; kinds are cut to
// their low 14 bits.
Registration Register(const void* owner, const char* name, int32_t kinds, FillFunction fill, StampFunction stamp,
                      int64_t interval);

// What a reader asks for; the defaults ask for everything.
struct Query {
    int32_t kinds = kAllKinds;
    int32_t map = -1;      // below 0: any map
    std::string search;    // lower case; found in name, what, detail or source
    std::string source;    // only this provider and places of this source
    int32_t minTrust = 0;
    int32_t radius = -1;   // below 0: no limit; else tiles around (x, y) on `map`
    int32_t x = 0;
    int32_t y = 0;
};

using Visitor = std::function<void(const Place&)>;

// Brings the wanted providers' caches up to date, then visits every place
// that passes the query: provider by provider in registration order, each
// provider's places in their order.
void ForEach(const Query& query, const Visitor& visit);
// Brings the wanted providers' caches up to date, as ForEach does first, and
// visits nothing.
void Refresh(const Query& query);
// Counts every change of the places: a provider added, dropped or refilled.
// A reader that keeps what it found (even pointers to the places) makes it
// again when this moved.
uint64_t Changes();
// The next query refills every provider of that owner.
void MarkStale(const void* owner);

// The field function of a saved place: name, map, x, y, what.
void SavedPlaceFields(record::Fields& fields, Place& place);
// Writes the saved places as the settings list `entry` names: the count
// under its key and ".rows", one key per place, and drops the keys of
// places beyond them.
void SavePlaceList(Config& section, const settings::Entry& entry, std::vector<Place>& places);

}  // namespace ashen::places
