/*
 * Describes, parses and formats recorded play sessions for a store of at most 500 rows.
 * SessionFields maps each row to its cells in a fixed order. SameSession and keyText pick out one
 * row by start time, character and server. MergeTakenSession settles which of two copies of a
 * session survives. The text helpers turn the "killed", "skills" and "maps" lists, written as
 * comma-separated "name value" entries, into sums and display strings.
 */
#include "learned/sessionhistory.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/text/text.h"
#include "learned/store_impl.h"

namespace sessionhistory {

namespace record = ashen::record;

namespace {

// Upper bound handed to every time field below.
constexpr int64_t kLatest = record::kLatestTime;
// Bound for experience and gold amounts (10^12), used both as a count limit and, negated, as the
// lowest experience.
constexpr int64_t kMostMoney = 1000000000000;

// False on an empty range, so an entry such as "Wolf " with nothing after the blank is rejected.
bool AllDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Digits only (checked by the caller), saturating at the type's largest value.
int64_t Digits64(const std::string& digits) {
    int64_t value = 0;
    // The parsed value is left in `value`; callers have already checked that the text is all
    // digits.
    record::LeadingInt64(digits, value);
    return value;
}

int32_t Digits32(const std::string& digits) {
    // Narrows with a clamp rather than a cast, so "99999999999" gives INT32_MAX instead of a
    // wrapped number.
    return static_cast<int32_t>(std::min<int64_t>(Digits64(digits), INT32_MAX));
}

// The entries of a list, cut at every comma and cleaned.
std::vector<std::string> Entries(const std::string& list) {
    std::vector<std::string> entries;
    // Each piece goes through CleanName, so "Wolf 3, Bat 2" yields "Wolf 3" and "Bat 2"; an empty
    // piece becomes "" and fails the callers' checks.
    for (const std::string& piece : record::SplitPlain(list, ',')) entries.push_back(CleanName(piece));
    return entries;
}

}  // namespace

// The order of these calls is the cell order of a row: the first 13 cells run from started through
// character, which is what StoreOptions' minCells asks for.
void SessionFields(record::Fields& fields, Session& row) {
    fields.Count("started", row.started, kLatest, false);
    fields.Count("ended", row.ended, kLatest, true);
    fields.Count("seconds", row.seconds, kLatest, false);
    fields.Count32("level_from", row.level_from, 10000);
    fields.Count32("level_to", row.level_to, 10000);
    // The only signed field: experience may be lost, so it ranges over ±kMostMoney with 0 as
    // default.
    fields.Int64InRange("experience", row.experience, -kMostMoney, kMostMoney, 0, false);
    fields.Count("experience_at", row.experience_at, kMostMoney, false);
    fields.Count("gold_from", row.gold_from, kMostMoney, false);
    fields.Count("gold_to", row.gold_to, kMostMoney, false);
    fields.Count32("deaths", row.deaths, 100000000);
    fields.Count32("kills", row.kills, 100000000);
    fields.Text("server", row.server);
    fields.Text("character", row.character);
    fields.Text("killed", row.killed);
    fields.Text("skills", row.skills);
    fields.Text("maps", row.maps);
}

// The row key; keyText in StoreOptions joins these same three fields and must stay in step with
// it.
bool SameSession(const Session& a, const Session& b) {
    return a.started == b.started && a.character == b.character && a.server == b.server;
}

// The session that started earliest ranks as least used.
bool SessionLessUsed(const Session& a, const Session& b) { return a.started < b.started; }

// Drops rows with no character name or no start time.
bool KeepSession(Session& row) { return !row.character.empty() && row.started > 0; }

// Compares the later end first, then the longer time in the world, then more kills, then more
// experience. Example: both ended at 100, seconds 50 kept against 60 taken, so taken replaces
// kept. When all four are equal, kept stays.
void MergeTakenSession(Session& kept, const Session& taken) {
    bool replace;
    if (kept.ended != taken.ended) {
        replace = taken.ended > kept.ended;
    } else if (kept.seconds != taken.seconds) {
        replace = taken.seconds > kept.seconds;
    } else if (kept.kills != taken.kills) {
        replace = taken.kills > kept.kills;
    } else {
        replace = taken.experience > kept.experience;
    }
    if (replace) kept = taken;
}

ashen::learned::Options<Session> StoreOptions() {
    ashen::learned::Options<Session> options;
    options.title = "Session History";
    options.list = "s";
    options.version = 1;
    options.capacity = 500;
    options.fields = SessionFields;
    options.minCells = 13;
    options.sameKey = SameSession;
    // A recorded row overwrites the kept one whole, with no field-by-field choice.
    options.mergeRecorded = [](Session& kept, const Session& recorded) { kept = recorded; };
    options.lessUsed = SessionLessUsed;
    options.keep = KeepSession;
    options.mergeTaken = MergeTakenSession;
    options.keyText = [](const Session& row) { return record::Join({record::Decimal(row.started), row.character, row.server}); };
    return options;
}

// Every value below 60, negatives included, shows as seconds clamped at 0; 7325 gives "2 h 02
// min", with minutes padded to two digits.
std::string DurationText(int64_t v) {
    char text[64];
    if (v < 60) {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(std::max<int64_t>(v, 0)));
    } else if (v < 3600) {
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(v / 60));
    } else {
        std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(v / 3600),
                      static_cast<long long>(v % 3600 / 60));
    }
    return text;
}

std::string GroupedNumber(int64_t value) { return ashen::text::GroupedDigits(value); }

std::string CleanName(const std::string& text) {
    std::string name = text;
    // Commas would split the name as a list entry, so they become blanks first.
    std::replace(name.begin(), name.end(), ',', ' ');
    const size_t end = name.find_last_not_of(' ');
    // An all-blank name gives "". Only ' ' is trimmed, not tabs.
    if (end == std::string::npos) return std::string();
    name.erase(end + 1);
    name.erase(0, name.find_first_not_of(' '));
    return name;
}

// The count is the text after the last blank, so names may hold blanks. Example: "Old Wolf 3, Old
// Wolf 2, Bat x" gives {Old Wolf: 5}, and "Bat x" is skipped.
std::map<std::string, int64_t> ParseCounts(const std::string& list) {
    std::map<std::string, int64_t> sums;
    for (const std::string& entry : Entries(list)) {
        const size_t blank = entry.rfind(' ');
        if (blank == std::string::npos || !AllDigits(entry, blank + 1, entry.size())) continue;
        const std::string name = CleanName(entry.substr(0, blank));
        const int64_t number = Digits64(entry.substr(blank + 1));
        // Zero counts and entries with no name left after cleaning add nothing.
        if (name.empty() || number <= 0) continue;
        int64_t& sum = sums[name];
        // Repeated names are summed, saturating instead of overflowing.
        sum = ashen::record::SaturatingAdd(sum, number);
    }
    return sums;
}

std::map<std::string, std::pair<int32_t, int32_t>> ParseSkills(const std::string& list) {
    std::map<std::string, std::pair<int32_t, int32_t>> skills;
    for (const std::string& entry : Entries(list)) {
        const size_t blank = entry.rfind(' ');
        const size_t arrow = entry.rfind('>');
        // Needs a blank, a '>', and at least one character between the blank and the '>'. "Sword
        // 3>5" passes; "Sword >5" does not.
        if (blank == std::string::npos || arrow == std::string::npos || arrow < blank + 2) continue;
        if (!AllDigits(entry, blank + 1, arrow) || !AllDigits(entry, arrow + 1, entry.size())) continue;
        const std::string name = CleanName(entry.substr(0, blank));
        const int32_t from = Digits32(entry.substr(blank + 1, arrow - blank - 1));
        const int32_t to = Digits32(entry.substr(arrow + 1));
        if (name.empty() || from >= to) continue;
        // A repeated skill keeps its last valid entry rather than adding up.
        skills[name] = {from, to};
    }
    return skills;
}

std::string MapsText(const std::string& maps) {
    const std::map<std::string, int64_t> sums = ParseCounts(maps);
    std::vector<std::pair<std::string, int64_t>> entries(sums.begin(), sums.end());
    // Most seconds first; stable, so equal times keep the map's name order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [name, seconds] : entries) {
        if (!text.empty()) text += ", ";
        text += name + " " + DurationText(seconds);
    }
    return text;
}

std::vector<std::string> CharactersOf(const std::vector<Session>& rows) {
    std::set<std::string> names;
    // A std::set removes repeats and sorts by byte order.
    for (const Session& row : rows) names.insert(row.character);
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace sessionhistory

// Explicit instantiation that pairs with the extern template in the header.
template class ashen::learned::Store<sessionhistory::Session>;
