/*
 * Keeps the one process-wide list of place providers and answers queries against it. Register
 * appends an Entry with a fresh id and returns a move-only Registration whose destructor erases
 * that entry. When a module goes, the clean-up that Global hands the host erases every entry the
 * module owns. ForEach first runs Refresh, which refills each asked provider whose cache is out of
 * date, then filters that provider's cached places through Wanted. Every add, drop and refill
 * raises the change counter, so readers that keep pointers into the places know to look again.
 */
#include "places/place_list.h"

#include <utility>

#include "core/host/guard.h"
#include "core/host/tick.h"
#include "core/nav/tile.h"
#include "learned/list_helpers.h"

namespace ashen::places {

// Indexed by Kind value, so the order must follow the enum; KindName falls back to the first
// entry.
const char* const kKindNames[kKindCount] = {
    "place", "saved place", "bank",   "merchant", "station",  "person",   "creatures",
    "rare creature", "resource", "safe spot", "way", "town", "waypoint", "landmark",
};

// Indexed by Trust value; Wanted treats a larger value as more trusted through minTrust, so the
// order matters.
const char* const kTrustNames[kTrustCount] = {
    "let you down", "an estimate", "written down", "told twice", "in our notes", "seen", "worked", "yours",
};

const char* KindName(int32_t kind) { return kind >= 0 && kind < kKindCount ? kKindNames[kind] : kKindNames[0]; }

const char* TrustName(int32_t trust) { return trust >= 0 && trust < kTrustCount ? kTrustNames[trust] : ""; }

namespace {

// Walks from the back so that erasing index i leaves the indexes still to visit in place; each
// erased entry raises the change count by one, so dropping three entries adds 3.
template <typename Match>
void EraseFromLast(detail::List& list, Match match) {
    std::vector<detail::Entry>& entries = list.entries;
    // The test runs before the decrement, so an empty vector makes no pass and i never wraps
    // inside the body.
    for (size_t i = entries.size(); i-- > 0;) {
        if (!match(entries[i])) continue;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        ++list.changes;
    }
}

// The cache stays as it is: filled, and the stamp did not move, or without a
// stamp the interval has not passed (interval 0: never again).
bool CacheCurrent(const detail::Entry& entry, int stamp, uint64_t now) {
    if (!entry.filled) return false;
    // A stamped provider ignores its interval: only an unequal stamp refills it, for example a
    // last stamp of 5 against a current 6.
    if (entry.stamp) return stamp == entry.lastStamp;
    if (entry.interval == 0) return true;
    // With lastFill 1000 and interval 500, a query at 1499 keeps the cache and one at 1500 refills
    // it.
    return now - static_cast<uint64_t>(entry.lastFill) < static_cast<uint64_t>(entry.interval);
}

// Counts a change before refilling even when the same places come back, because the clear destroys
// the old Place objects that readers may point at.
void Refill(detail::Entry& entry, int stamp, uint64_t now) {
    ++detail::Global().changes;
    entry.lastStamp = stamp;
    entry.places.clear();
    // A provider without a fill function ends up filled with no places.
    if (entry.fill) entry.fill(entry.places);
    for (Place& place : entry.places) {
        // Places that leave source empty take the provider's name, so Wanted's source filter and
        // search can match them.
        if (place.source.empty()) place.source = entry.name;
    }
    entry.filled = true;
    entry.lastFill = static_cast<int64_t>(now);
}

// The provider is one the query asks.
bool Asked(const detail::Entry& entry, const Query& query) {
    return (entry.kinds & query.kinds) != 0 && (query.source.empty() || entry.name == query.source);
}

bool Wanted(const Place& place, const Query& query) {
    // The kind is masked to 5 bits to keep the shift defined; a kind of 33 therefore tests the
    // same bit as 1.
    if ((static_cast<uint32_t>(query.kinds) & (1u << (static_cast<uint32_t>(place.kind) & 31u))) == 0) return false;
    if (query.map >= 0 && place.map != query.map) return false;
    if (place.trust < query.minTrust) return false;
    if (!query.source.empty() && place.source != query.source) return false;
    if (query.radius >= 0) {
        // A radius limit needs equal maps even when query.map is -1, so a radius query on map -1
        // matches only places whose map is -1.
        if (place.map != query.map) return false;
        if (nav::Distance({place.x, place.y}, {query.x, query.y}) > query.radius) return false;
    }
    if (query.search.empty()) return true;
    return ContainsLowered(place.name, query.search) || ContainsLowered(place.what, query.search) ||
           ContainsLowered(place.detail, query.search) || ContainsLowered(place.source, query.search);
}

}  // namespace

namespace detail {

// Both statics are built on the first call; the second runs the clean-up registration once, after
// the list exists.
List& Global() {
    static List list;
    static const bool cleanupRegistered = [] {
        internal::RegisterCleanup("dropping a module's places", [](const Module* module) { DropModulePlaces(module); });
        return true;
    }();
    (void)cleanupRegistered;
    return list;
}

void DropModulePlaces(const Module* module) {
    EraseFromLast(Global(), [module](const Entry& e) { return e.owner == module; });
}

}  // namespace detail

// The moved-from handle is left with id 0, so only the new handle erases the entry.
Registration::Registration(Registration&& other) noexcept : owner(other.owner), id(std::exchange(other.id, 0)) {}

Registration& Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // Moving the old contents into a local lets its destructor erase the provider this handle
        // held; the self check keeps self-assignment from erasing its own provider.
        Registration gone(std::move(*this));
        owner = other.owner;
        id = std::exchange(other.id, 0);
    }
    return *this;
}

Registration::~Registration() {
    // Ids start at 1 because lastId is raised before use, so 0 marks an empty handle.
    if (id == 0) return;
    const int32_t mine = id;
    EraseFromLast(detail::Global(), [mine](const detail::Entry& e) { return e.id == mine; });
}

Registration Register(const void* owner, const char* name, int32_t kinds, FillFunction fill, StampFunction stamp,
                      int64_t interval) {
    detail::List& list = detail::Global();
    detail::Entry entry;
    entry.id = ++list.lastId;
    entry.owner = owner;
    entry.name = name ? name : "";
    entry.kinds = kinds & kAllKinds;
    entry.fill = std::move(fill);
    entry.stamp = std::move(stamp);
    entry.interval = interval;
    list.entries.push_back(std::move(entry));
    ++list.changes;
    // The handle carries only owner and id; the entry itself lives in the list.
    return Registration(owner, list.lastId);
}

void ForEach(const Query& query, const Visitor& visit) {
    // The visitor gets references into the cached vectors, which the next refill of that provider
    // replaces.
    Refresh(query);
    for (const detail::Entry& entry : detail::Global().entries) {
        if (!Asked(entry, query)) continue;
        for (const Place& place : entry.places) {
            if (Wanted(place, query)) visit(place);
        }
    }
}

void Refresh(const Query& query) {
    const uint64_t now = sdk::MsSinceStart();
    for (detail::Entry& entry : detail::Global().entries) {
        if (!Asked(entry, query)) continue;
        // The stamp function runs on every query for each asked provider, cached or not.
        const int stamp = entry.stamp ? entry.stamp() : 0;
        if (!CacheCurrent(entry, stamp, now)) Refill(entry, stamp, now);
    }
}

uint64_t Changes() { return detail::Global().changes; }

void MarkStale(const void* owner) {
    for (detail::Entry& entry : detail::Global().entries) {
        // A cleared filled flag fails CacheCurrent whatever the stamp or interval, so even an
        // interval-0 provider is refilled by the next query that asks it.
        if (entry.owner == owner) entry.filled = false;
    }
}

void SavedPlaceFields(record::Fields& fields, Place& place) {
    fields.Text("name", place.name);
    // The range helper works on int64_t, so the map passes through a local and is narrowed back.
    int64_t map = place.map;
    fields.Int64InRange("map", map, -1, 1000000, -1, false);
    place.map = static_cast<int32_t>(map);
    fields.Signed("x", place.x, 0);
    fields.Signed("y", place.y, 0);
    fields.Text("what", place.what);
}

void SavePlaceList(Config& section, const settings::Entry& entry, std::vector<Place>& places) {
    std::vector<std::string> texts;
    texts.reserve(places.size());
    for (Place& place : places) {
        record::Fields writer(record::kWrite);
        // Each place is written through the same field function used for saved places, then its
        // cells are joined into one row text.
        SavedPlaceFields(writer, place);
        texts.push_back(record::Join(writer.m_cells));
    }
    settings::WriteListRows(section, entry.m_key, texts);
}

}  // namespace ashen::places
