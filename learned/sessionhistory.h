// Learned play sessions: one stay of one character in the world, with its
// gains and three short lists (what was killed, which skills went up, on
// which maps the time was spent), and the texts the sessions page shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace sessionhistory {

struct Session {
    std::string server;
    std::string character;  // a row without a name is not kept
    int64_t started = 0;    // with character and server the row's key
    int64_t ended = 0;
    int64_t seconds = 0;  // spent in the world
    int32_t level_from = 0;
    int32_t level_to = 0;
    int64_t experience = 0;  // gained; may be negative
    int64_t experience_at = 0;
    int64_t gold_from = 0;
    int64_t gold_to = 0;
    int32_t deaths = 0;
    int32_t kills = 0;
    std::string killed;  // "name count" entries joined by ", "
    std::string skills;  // "name from>to" entries
    std::string maps;    // "name seconds" entries
};

void SessionFields(ashen::record::Fields& fields, Session& row);
bool SameSession(const Session& a, const Session& b);
bool SessionLessUsed(const Session& a, const Session& b);
bool KeepSession(Session& row);
// The taken row replaces the kept one when it ran further.
void MergeTakenSession(Session& kept, const Session& taken);
ashen::learned::Options<Session> StoreOptions();

}  // namespace sessionhistory

extern template class ashen::learned::Store<sessionhistory::Session>;

namespace sessionhistory {

inline ashen::learned::Store<Session> g_store{StoreOptions()};

// "59 s", "59 min", "1 h 01 min".
std::string DurationText(int64_t seconds);
// Decimal with "," between groups of three: "-1,234".
std::string GroupedNumber(int64_t value);
// Commas become blanks; leading and trailing blanks go.
std::string CleanName(const std::string& text);
// The sums of a "killed" or "maps" list by name; malformed entries are skipped.
std::map<std::string, int64_t> ParseCounts(const std::string& list);
// The (from, to) levels of a "skills" list by skill; malformed entries and
// those that did not go up are skipped.
std::map<std::string, std::pair<int32_t, int32_t>> ParseSkills(const std::string& list);
// The maps list, most time first, each with its duration text.
std::string MapsText(const std::string& maps);
// The distinct characters of the rows, in byte order.
std::vector<std::string> CharactersOf(const std::vector<Session>& rows);

}  // namespace sessionhistory
