/*
 * Keeps three learned lists in one section. Rare spawns are matched by home tile and kind; each
 * return time runs from a death to the next live sighting. Checks record visits to exact tiles.
 * Spawn places hold a moving mean position bound to their origin. SeenAlive and RecordSpawn edit
 * rows of the global row vectors in place, report each edit through the store's Changed, and
 * RecordSpawn ends by folding one nearby duplicate. Row ids come from g_nextId and live only for
 * the run. FoldNearbyPlace therefore finds its survivor again by id after a drop.
 */
#include "learned/sightings.h"

#include <algorithm>
#include <cmath>

#include "core/text/text.h"
#include "data/spawn_points.h"
#include "learned/store_impl.h"

namespace sightings {

namespace record = ashen::record;
using ashen::nav::Distance;
using ashen::nav::Tile;

namespace {

constexpr int64_t kLatest = record::kLatestTime;
// Highest map index accepted when reading.
constexpr int32_t kMostMap = 1000000;
// Cap on a place's reach, equal to the 20-tile bound SetMean keeps around the origin.
constexpr int32_t kMostReach = 20;

// Later of the last live and last dead sighting; orders rows and decides which copy's position
// wins in MergeRare.
int64_t LastActivity(const Rare& row) { return std::max(row.seen, row.died); }

// Clears the timing lists and the gone flag, so DueText shows nothing for a home shared by several
// monsters, and marks the row changed.
void BecomeSeveral(Rare& row) {
    row.watched.clear();
    row.later.clear();
    row.gone = false;
    row.several = true;
    g_rareStore.Changed(&row, true);
}

// A flag through a step of 0..1.
void Flag(record::Fields& fields, const char* name, bool& flag, int32_t& read) {
    // Writes the flag out as 0 or 1. When reading, the caller turns `read` back into the bool,
    // since the flag itself is not set here.
    read = flag ? 1 : 0;
    fields.IndexUpTo(name, read, 1);
}

// rfind anchored at 0 only tests the prefix.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// std::round rounds halves away from zero, and the result is then saturated into 32 bits.
int32_t Round(double value) { return record::Saturating32(record::SaturatingWhole(std::round(value))); }

// False once x,y have been moved without the mean. Callers then restart from the integer position.
bool MeanAtPosition(const Place& p) { return Round(p.meanX) == p.x && Round(p.meanY) == p.y; }

// Moves the place's mean to (x, y) within 20 tiles of its origin, and its
// position to the mean rounded.
void SetMean(Place& p, double x, double y) {
    // Example: origin 100 and mean 125 gives meanX 120 and x 120.
    p.meanX = std::clamp(x, p.originX - 20.0, p.originX + 20.0);
    p.meanY = std::clamp(y, p.originY - 20.0, p.originY + 20.0);
    p.x = Round(p.meanX);
    p.y = Round(p.meanY);
}

// Callers pass 32-bit counts, so the 64-bit sum cannot overflow before the cap.
int32_t CappedSum(int64_t a, int64_t b, int64_t most) { return static_cast<int32_t>(std::min(a + b, most)); }

// a + b - c, kept within 64 bits.
int64_t Remaining(int64_t a, int64_t b, int64_t c) {
    int64_t sum = 0;
    int64_t out = 0;
    // Any overflow of a+b gives the largest value.
    if (__builtin_add_overflow(a, b, &sum)) return INT64_MAX;
    // Subtracting a negative c overflows upward, a positive c downward.
    if (__builtin_sub_overflow(sum, c, &out)) return c < 0 ? INT64_MAX : INT64_MIN;
    return out;
}

}  // namespace

// ---- shared operations

void SecondsListField(record::Fields& fields, const char* name, std::vector<int32_t>& list) {
    std::string text;
    // Only the write modes fill the text; in read mode Text below fills it instead.
    if (fields.m_mode == record::kWrite || fields.m_mode == record::kWriteShared) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) text += ',';
            text += record::Decimal(list[i]);
        }
    }
    fields.Text(name, text);
    // Modes other than reading end here, with the list left as it was.
    if (fields.m_mode != record::kRead) return;
    list.clear();
    for (std::string& piece : record::SplitPlain(text, ',')) {
        record::Fields one(record::kRead, {std::move(piece)});
        int64_t value = 0;
        one.Count("seconds", value, kMostSeconds, false);
        if (value > 0) AddSeconds(list, static_cast<int32_t>(value));
    }
}

void AddSeconds(std::vector<int32_t>& list, int32_t seconds) {
    if (seconds < 1) return;
    // At eight entries the oldest, at the front, goes first.
    if (list.size() >= kMostMeasured) list.erase(list.begin());
    list.push_back(std::min(seconds, kMostSeconds));
}

int32_t MiddleOf(const std::vector<int32_t>& values) {
    std::vector<int32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    if (n % 2 == 1) return sorted[n / 2];
    // Sums in 64 bits so two large times cannot overflow: {10, 21} gives 15.
    return static_cast<int32_t>((int64_t{sorted[n / 2 - 1]} + sorted[n / 2]) / 2);
}

int32_t MiddleOfAtLeast(const std::vector<int32_t>& values, int32_t least) {
    std::vector<int32_t> kept;
    for (const int32_t value : values) {
        if (value >= least) kept.push_back(value);
    }
    return kept.empty() ? 0 : MiddleOf(kept);
}

std::string AgoText(int64_t s) {
    // 0 and negative spans show as "1 s".
    if (s <= 89) return record::Decimal(std::max<int64_t>(s, 1)) + " s";
    // Minutes are rounded to nearest: 90 gives "2 min", and 7199 gives "120 min".
    if (s <= 7199) return record::Decimal((s + 30) / 60) + " min";
    // Split so that no sum passes the largest value.
    if (s > 172799) return record::Decimal(s / 86400 + (s % 86400 + 43200) / 86400) + " days";
    // 7200 gives "2 h"; 172799 gives "48 h".
    return record::Decimal((s + 1800) / 3600) + " h";
}

const std::map<std::string, std::vector<int32_t>>& SpawnRowsByName() {
    // Built once per table: a test may put another table in place of the built-in one.
    static std::map<std::string, std::vector<int32_t>> index;
    static const ashen::places::SpawnPoint* builtFor = nullptr;
    // A size no table has, so the first call always builds.
    static size_t builtSize = static_cast<size_t>(-1);
    const std::span<const ashen::places::SpawnPoint> table = ashen::places::g_spawnPoints;
    // Rebuilds whenever the table's data pointer or size differs from the last build.
    if (table.data() != builtFor || table.size() != builtSize) {
        index.clear();
        for (size_t i = 0; i < table.size(); ++i) {
            // A row with no creature name is filed under "".
            const char* creature = table[i].creature ? table[i].creature : "";
            index[ashen::text::Lower(creature)].push_back(static_cast<int32_t>(i));
        }
        builtFor = table.data();
        builtSize = table.size();
    }
    return index;
}

// ---- rare spawns

void RareFields(record::Fields& fields, Rare& row) {
    // The order of calls is the cell order: map through kind make the first 11 cells, which is
    // what minCells asks for, and home_x, home_y and several follow.
    fields.IndexUpTo("map", row.map, kMostMap);
    fields.Signed("x", row.x, 0);
    fields.Signed("y", row.y, 0);
    fields.Count32("count", row.count, kMostCount);
    fields.Count32("deaths", row.deaths, kMostCount);
    fields.Count("seen", row.seen, kLatest, true);
    fields.Count("died", row.died, kLatest, true);
    int32_t gone = 0;
    Flag(fields, "gone", row.gone, gone);
    SecondsListField(fields, "watched", row.watched);
    SecondsListField(fields, "later", row.later);
    fields.Text("kind", row.kind);
    // Cells consumed through "kind", compared below to tell older, shorter rows.
    const int32_t takenThroughKind = fields.m_used;
    // The home defaults to the position just read when its cells are absent.
    fields.Signed("home_x", row.homeX, row.x);
    fields.Signed("home_y", row.homeY, row.y);
    int32_t several = 0;
    Flag(fields, "several", row.several, several);
    if (fields.m_mode != record::kRead) return;
    // A row of 12 cells or fewer predates the home: it is its position.
    if (takenThroughKind < 11 || fields.m_used <= 12) {
        row.homeX = row.x;
        row.homeY = row.y;
    }
    // Everything below runs only on reading and derives the fields that are never stored.
    row.kindKey = ashen::text::Lower(row.kind);
    row.several = several != 0;
    // A gone flag survives only with a recorded death time and a single monster.
    row.gone = gone != 0 && row.died > 0 && !row.several;
    if (row.several) {
        row.watched.clear();
        row.later.clear();
    }
}

bool SameRare(const Rare& a, const Rare& b) {
    // Homes within 40 tiles count as the same spawn; keyGroups groups homes by the same 40.
    return a.map == b.map && a.kindKey == b.kindKey && Distance({a.homeX, a.homeY}, {b.homeX, b.homeY}) <= 40;
}

bool RareLessUsed(const Rare& a, const Rare& b) {
    // Rows never seen dead rank as less used than any row with deaths; within each side, older
    // activity ranks lower.
    const bool aDied = a.deaths > 0;
    const bool bDied = b.deaths > 0;
    if (aDied != bDied) return !aDied;
    return LastActivity(a) < LastActivity(b);
}

void MergeRare(Rare& kept, const Rare& incoming) {
    // Only the copy with the later activity supplies position and gone state; the counts and times
    // take the larger of the two.
    if (LastActivity(kept) < LastActivity(incoming)) {
        kept.x = incoming.x;
        kept.y = incoming.y;
        kept.gone = incoming.gone;
    }
    kept.count = std::max(kept.count, incoming.count);
    kept.deaths = std::max(kept.deaths, incoming.deaths);
    kept.seen = std::max(kept.seen, incoming.seen);
    kept.died = std::max(kept.died, incoming.died);
    // The longer list of measured times wins whole; the two are not mixed.
    if (incoming.watched.size() > kept.watched.size()) kept.watched = incoming.watched;
    if (incoming.later.size() > kept.later.size()) kept.later = incoming.later;
    // Several is sticky: either copy having it clears the timings of the kept row.
    if (kept.several || incoming.several) BecomeSeveral(kept);
}

void MarkSeveral(Rare& row) {
    if (!row.several) BecomeSeveral(row);
}

bool KeepRare(Rare& row) {
    if (row.map < 0 || row.kind.empty()) return false;
    // Ids are never stored, so every row read gets a new one from the run counter before it is
    // folded in.
    row.id = g_nextId++;
    ashen::learned::FoldIntoHeld(g_rareStore, row, MergeRare);
    return true;
}

ashen::learned::Options<Rare> RareStoreOptions() {
    ashen::learned::Options<Rare> options;
    options.title = "Sightings";
    options.list = "r";
    options.version = 1;
    options.capacity = 200;
    options.fields = RareFields;
    options.minCells = 11;
    options.sameKey = SameRare;
    options.lessUsed = RareLessUsed;
    options.keep = KeepRare;
    options.mergeTaken = MergeRare;
    // Homes at most 40 tiles apart, of one kind on one map.
    options.keyGroups = [](const Rare& row) {
        return ashen::learned::TileGroups(record::Join({record::Decimal(row.map), row.kindKey}), row.homeX, row.homeY, 40);
    };
    return options;
}

// Takes the nearest home within 40 tiles of this map and kind. When the row was gone, the time
// since its death is recorded in watched or later. Without a match, a row is added with its home
// at the tile. In both cases the row then counts one more sighting, stops being gone and moves to
// the tile.
Rare* SeenAlive(int32_t map, const std::string& kind, Tile tile, int64_t now, bool watched, SeenResult* out) {
    const std::string key = ashen::text::Lower(kind);
    Rare* row = nullptr;
    int64_t nearest = 0;
    for (Rare& r : g_rareRows) {
        if (r.map != map || r.kindKey != key) continue;
        const int64_t d = Distance({r.homeX, r.homeY}, tile);
        // Equal distances keep the first row found.
        if (d > 40 || (row && d >= nearest)) continue;
        row = &r;
        nearest = d;
    }
    SeenResult result;
    if (row) {
        if (row->gone && row->died < now) {
            // Death to now, capped at a year: died 1000 and now 1600 give 600 s.
            const int64_t measured = std::min<int64_t>(Remaining(now, 0, row->died), kMostSeconds);
            AddSeconds(watched ? row->watched : row->later, static_cast<int32_t>(measured));
            result.seconds = static_cast<int32_t>(measured);
        }
    } else {
        Rare fresh;
        fresh.id = g_nextId++;
        fresh.kind = kind;
        fresh.kindKey = key;
        fresh.map = map;
        fresh.homeX = tile.x;
        fresh.homeY = tile.y;
        // AddOrMerge may give null when the list is full; the guard below covers it.
        row = g_rareStore.AddOrMerge(fresh);
        result.created = true;
    }
    if (row) {
        row->count = CappedSum(row->count, 1, kMostCount);
        row->gone = false;
        row->x = tile.x;
        row->y = tile.y;
        row->seen = std::max(row->seen, now);
        g_rareStore.Changed(row, true);
    }
    // `out` is optional; result.seconds stays 0 unless a return time was measured.
    if (out) *out = result;
    return row;
}

Due DueBase(const Rare& row) {
    Due due;
    if (!row.watched.empty()) {
        // The median of the watched returns is preferred.
        due.seconds = MiddleOf(row.watched);
    } else if (!row.later.empty()) {
        // Without watched returns, the shortest later sighting serves as an upper bound, which is
        // why DueText says "due within".
        due.seconds = *std::min_element(row.later.begin(), row.later.end());
        due.fromLater = true;
    }
    return due;
}

int64_t DueAt(const Rare& row) {
    const Due due = DueBase(row);
    if (!row.gone || due.seconds <= 0) return 0;
    // Death time plus expected return, saturated; 0 when the monster is not gone or nothing is
    // measured.
    return Remaining(row.died, due.seconds, 0);
}

std::string DueText(const Rare& row, int64_t now) {
    if (!row.gone) return std::string();
    const Due due = DueBase(row);
    if (due.seconds <= 0) {
        return "not known yet (seen dead " + (row.deaths < 2 ? std::string("once") : record::Decimal(row.deaths) + " times") +
               ")";
    }
    // Example: died 1000, due 600, now 1300 gives 300, so "due in about 5 min".
    const int64_t remaining = Remaining(row.died, due.seconds, now);
    if (remaining <= 0) return "due now";
    return (due.fromLater ? "due within " : "due in about ") + AgoText(remaining);
}

// ---- checked places

void CheckFields(record::Fields& fields, Check& row) {
    fields.IndexUpTo("map", row.map, kMostMap);
    fields.Signed("x", row.x, 0);
    fields.Signed("y", row.y, 0);
    fields.Count32("visits", row.visits, kMostCount);
    // Visits are read first because they cap shown; moving this line above visits would bound it
    // by a stale value.
    fields.Count32("shown", row.shown, std::max(row.visits, 0));
    fields.Count("at", row.at, kLatest, true);
    fields.Text("kind", row.kind);
    if (fields.m_mode != record::kRead) return;
    row.kindKey = ashen::text::Lower(row.kind);
    // True when every visit so far showed the kind.
    row.shownThisVisit = row.shown >= row.visits;
}

bool SameCheck(const Check& a, const Check& b) {
    // Exact tile match; keyText joins the same four fields.
    return a.map == b.map && a.x == b.x && a.y == b.y && a.kindKey == b.kindKey;
}

bool CheckLessUsed(const Check& a, const Check& b) { return a.at < b.at; }

void MergeCheck(Check& kept, const Check& taken) {
    // More visits win; with equal visits, more shown visits win.
    if (taken.visits > kept.visits || (taken.visits == kept.visits && taken.shown > kept.shown)) kept = taken;
}

bool KeepCheck(Check& row) {
    // Rows that were never visited are dropped.
    if (row.map < 0 || row.visits <= 0 || row.kind.empty()) return false;
    ashen::learned::FoldIntoHeld(g_checkStore, row, MergeCheck);
    return true;
}

ashen::learned::Options<Check> CheckStoreOptions() {
    ashen::learned::Options<Check> options;
    options.title = "Sightings";
    options.list = "c";
    options.version = 1;
    options.capacity = 600;
    options.fields = CheckFields;
    options.minCells = 7;
    options.sameKey = SameCheck;
    options.lessUsed = CheckLessUsed;
    options.keep = KeepCheck;
    options.mergeTaken = MergeCheck;
    options.keyText = [](const Check& row) {
        return record::Join({record::Decimal(row.map), record::Decimal(row.x), record::Decimal(row.y), row.kindKey});
    };
    return options;
}

// ---- spawn places

void PlaceFields(record::Fields& fields, Place& row) {
    // Cell order: map through kind make 12 cells, which is what minCells asks for.
    fields.IndexUpTo("map", row.map, kMostMap);
    fields.Signed("x", row.x, 0);
    fields.Signed("y", row.y, 0);
    fields.Signed("origin_x", row.originX, 0);
    fields.Signed("origin_y", row.originY, 0);
    fields.Count32("reach", row.reach, kMostReach);
    fields.Count32("count", row.count, kMostCount);
    fields.Count32("most", row.most, kMostCount);
    fields.Count("since", row.since, kLatest, true);
    fields.Count("seen", row.seen, kLatest, true);
    SecondsListField(fields, "refills", row.refills);
    fields.Text("kind", row.kind);
    if (fields.m_mode != record::kRead) return;
    row.kindKey = ashen::text::Lower(row.kind);
    // A read position is pulled back within 20 tiles of the origin, and the mean starts there, so
    // MeanAtPosition holds.
    row.x = std::clamp(row.x, row.originX - 20, row.originX + 20);
    row.y = std::clamp(row.y, row.originY - 20, row.originY + 20);
    row.meanX = row.x;
    row.meanY = row.y;
}

bool SamePlace(const Place& kept, const Place& other) {
    if (kept.map != other.map || kept.kindKey != other.kindKey) return false;
    if (kept.originX == other.originX && kept.originY == other.originY) return true;
    // Same origin, or positions within 10 tiles; keyGroups below builds a key for each case.
    return Distance({kept.x, kept.y}, {other.x, other.y}) <= 10;
}

bool PlaceLessUsed(const Place& a, const Place& b) {
    // Fewer sightings rank as less used, then the older last sighting.
    if (a.count != b.count) return a.count < b.count;
    return a.seen < b.seen;
}

void MergePlace(Place& kept, const Place& taken) {
    // The busier copy supplies position, mean and origin.
    if (taken.count > kept.count) {
        kept.x = taken.x;
        kept.y = taken.y;
        kept.meanX = taken.meanX;
        kept.meanY = taken.meanY;
        kept.originX = taken.originX;
        kept.originY = taken.originY;
    }
    kept.count = std::max(kept.count, taken.count);
    kept.most = std::max(kept.most, taken.most);
    kept.reach = std::max(kept.reach, taken.reach);
    // A since of 0 means unknown, so the earliest non-zero start is kept.
    if (kept.since == 0) {
        kept.since = taken.since;
    } else if (taken.since != 0) {
        kept.since = std::min(kept.since, taken.since);
    }
    kept.seen = std::max(kept.seen, taken.seen);
    if (kept.refills.size() < taken.refills.size()) kept.refills = taken.refills;
}

bool KeepPlace(Place& row) {
    if (row.map < 0 || row.count <= 0 || row.kind.empty()) return false;
    // Kinds starting with "player_", in any case, are never kept as places.
    if (StartsWith(ashen::text::Lower(row.kind), "player_")) return false;
    row.id = g_nextId++;
    ashen::learned::FoldIntoHeld(g_placeStore, row, MergePlace);
    return true;
}

ashen::learned::Options<Place> PlaceStoreOptions() {
    ashen::learned::Options<Place> options;
    options.title = "Sightings";
    options.list = "p";
    options.version = 1;
    options.capacity = 1500;
    options.fields = PlaceFields;
    options.minCells = 12;
    options.sameKey = SamePlace;
    options.lessUsed = PlaceLessUsed;
    options.keep = KeepPlace;
    options.mergeTaken = MergePlace;
    // Of one kind on one map: one origin, or positions at most 10 tiles apart.
    options.keyGroups = [](const Place& row) {
        const std::string base = record::Join({record::Decimal(row.map), row.kindKey});
        ashen::learned::KeyGroups groups = ashen::learned::TileGroups(base, row.x, row.y, 10);
        // The origin key lets rows with the same origin meet even when their positions lie more
        // than 10 tiles apart.
        groups.own.push_back(record::Join({base, "origin", record::Decimal(row.originX), record::Decimal(row.originY)}));
        return groups;
    };
    return options;
}

// Takes the nearest place within 20 tiles of this map and kind and pulls its mean toward the tile.
// Otherwise a place is added with its origin at the tile. Either way the count and reach grow, and
// a nearby place is then folded in.
Place* RecordSpawn(int32_t map, const std::string& kind, Tile tile, int64_t now, bool* created) {
    const std::string key = ashen::text::Lower(kind);
    Place* place = nullptr;
    int64_t nearest = 0;
    for (Place& p : g_placeRows) {
        if (p.map != map || p.kindKey != key) continue;
        const int64_t d = Distance({p.x, p.y}, tile);
        if (d > 20 || (place && d >= nearest)) continue;
        place = &p;
        nearest = d;
    }
    if (created) *created = place == nullptr;
    if (place) {
        // Weight 1/(count+1), with count capped at 40: count 3 gives 0.25, so a mean of 100 and a
        // tile of 108 move to 102. The cap keeps late sightings moving it by at least 1/41.
        const double w = 1.0 / (std::min(place->count, 40) + 1);
        // When the mean and position disagree, the step starts from the position.
        const bool atMean = MeanAtPosition(*place);
        const double bx = atMean ? place->meanX : place->x;
        const double by = atMean ? place->meanY : place->y;
        SetMean(*place, bx + w * (tile.x - bx), by + w * (tile.y - by));
    } else {
        Place fresh;
        fresh.id = g_nextId++;
        fresh.kind = kind;
        fresh.kindKey = key;
        fresh.map = map;
        // The origin is fixed at the first sighting and bounds every later move.
        fresh.originX = fresh.x = tile.x;
        fresh.originY = fresh.y = tile.y;
        fresh.meanX = tile.x;
        fresh.meanY = tile.y;
        fresh.since = now;
        place = g_placeStore.AddOrMerge(fresh);
        if (!place) return nullptr;
    }
    place->count = CappedSum(place->count, 1, kMostCount);
    // Reach grows to the distance from the new position to this tile, capped at 20.
    place->reach = static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(place->reach, Distance({place->x, place->y}, tile)), kMostReach));
    place->seen = std::max(place->seen, now);
    g_placeStore.Changed(place, true);
    // Every recorded sighting ends with a fold, so the pointer returned may be a different row.
    return FoldNearbyPlace(*place);
}

Place* FoldNearbyPlace(Place& place) {
    Place* other = nullptr;
    for (Place& q : g_placeRows) {
        // Takes the first qualifying place, not the nearest.
        if (q.id == place.id || q.map != place.map || q.kindKey != place.kindKey) continue;
        if (Distance({q.x, q.y}, {place.x, place.y}) > 10) continue;
        other = &q;
        break;
    }
    if (!other) return &place;
    // The survivor has strictly more sightings; on a tie, `place` survives.
    Place& s = other->count > place.count ? *other : place;
    // Copied by value because this row is dropped below and its storage may move.
    const Place a = other->count > place.count ? place : *other;
    int64_t total = int64_t{s.count} + a.count;
    // Guards the division below when both counts are 0.
    if (total <= 0) total = 1;
    const int64_t d = Distance({s.x, s.y}, {a.x, a.y});
    if (!MeanAtPosition(s)) {
        s.meanX = s.x;
        s.meanY = s.y;
    }
    const bool aAtMean = MeanAtPosition(a);
    const double ax = aAtMean ? a.meanX : a.x;
    const double ay = aAtMean ? a.meanY : a.y;
    // Sighting-weighted mean: 3 sightings at 100 and 1 at 104 give 101.
    SetMean(s, (s.count * s.meanX + a.count * ax) / static_cast<double>(total),
            (s.count * s.meanY + a.count * ay) / static_cast<double>(total));
    // Reach covers the absorbed place's reach plus the distance between the two.
    s.reach = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(s.reach, d + a.reach), kMostReach));
    s.count = CappedSum(s.count, a.count, kMostCount);
    s.most = std::max(s.most, a.most);
    if (s.since == 0 || (a.since != 0 && a.since < s.since)) s.since = a.since;
    s.seen = std::max(s.seen, a.seen);
    // The absorbed times are appended, so only the last eight of the combined list remain.
    for (const int32_t refill : a.refills) {
        if (refill > 0) AddSeconds(s.refills, refill);
    }
    // Ids are taken before the drop because row addresses may shift.
    const int32_t survivor = s.id;
    const int32_t absorbed = a.id;
    // The survivor changed; the absorbed row goes, the rows behind it moving up.
    g_placeStore.Changed(&s, false);
    if (ashen::learned::DropRows(g_placeStore, [absorbed](const Place& p) { return p.id == absorbed; }) == 0)
        g_placeStore.CountChange();
    // The survivor is found again by id, since the drop may have moved it.
    for (Place& p : g_placeRows) {
        if (p.id == survivor) return &p;
    }
    return nullptr;
}

std::string PlaceText(const Place& place) {
    const ashen::places::SpawnPoint* landmark = nullptr;
    int64_t nearest = 0;
    for (const ashen::places::SpawnPoint& row : ashen::places::g_spawnPoints) {
        // Only spawn table rows on this map with a non-empty place name serve as landmarks.
        if (row.map != place.map || !row.place || !*row.place) continue;
        const int64_t d = Distance({place.x, place.y}, {row.x, row.y});
        // Within 60 tiles; on equal distances the first row wins.
        if (d >= 61 || (landmark && d >= nearest)) continue;
        landmark = &row;
        nearest = d;
    }
    std::string text = record::Decimal(place.x) + ", " + record::Decimal(place.y);
    if (landmark) text += std::string(" near ") + landmark->place;
    return text;
}

// Settles a listed spawn point: state 1 when a learned place lies within 30 tiles or a check there
// ever showed the kind, and state 2 when the exact tile was checked in more than 2 visits without
// either.
ListedState ListedStatus(int32_t map, const std::string& kind, Tile tile) {
    const std::string key = ashen::text::Lower(kind);
    ListedState listed;
    int64_t nearest = 0;
    for (const Place& p : g_placeRows) {
        if (p.map != map || p.kindKey != key) continue;
        const int64_t d = Distance({p.x, p.y}, tile);
        if (d > 30 || (listed.place && d >= nearest)) continue;
        listed.place = &p;
        nearest = d;
    }
    bool checked = false;
    for (const Check& c : g_checkRows) {
        // Check rows match only on the exact tile.
        if (c.map != map || c.x != tile.x || c.y != tile.y || c.kindKey != key) continue;
        listed.visits = c.visits;
        listed.shown = c.shown;
        checked = true;
        break;
    }
    if (listed.place || listed.shown > 0) {
        listed.state = 1;
    } else if (checked && listed.visits > 2) {
        listed.state = 2;
    }
    return listed;
}

}  // namespace sightings

// Explicit instantiations that pair with the extern templates in the header.
template class ashen::learned::Store<sightings::Rare>;
template class ashen::learned::Store<sightings::Check>;
template class ashen::learned::Store<sightings::Place>;
