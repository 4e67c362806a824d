// What the death log decides, apart from its module: the hits of the last
// ten seconds and their damage text, the reading of the server's combat
// texts and of its lines about a death, the tooltip of a death, and the
// page's lists (the deaths of a character, the killers' levels, the places
// deaths gather in, the verdicts' display texts, forgetting a death).
//
// Game's thread only. The rows are the Death Log store's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "learned/deathlog.h"

namespace deathlog {

// The hits kept: those of the last kRecentDamageMs, at most this many.
inline constexpr size_t kMostHits = 48;
// The longest damage text a death row keeps.
inline constexpr size_t kDamageTextMost = 160;

// Drops the hits more than 10 s before `now` (or after it), then the
// oldest while 48 or more remain; appends the hit.
void AddHit(std::vector<RecentDamage>& hits, const RecentDamage& hit, int64_t now);
// The hits of the last 10 s grouped by what hit, newest group last: "Orc 12
// (3 hits), Fireball 40", as many of the newest groups as fit in `limit`.
std::string DamageText(const std::vector<RecentDamage>& hits, int64_t now, size_t limit);

// One combat text of the server (message 104), read.
struct CombatText {
    int32_t kind = -1;  // 2: the player is hit, 4: an object named, 6: damage by kind; -1 unread
    uint32_t id = 0;
    int32_t amount = 0;  // at most 100000000
    int64_t sums[12] = {};  // kind 6: the amounts by damage kind
};
// False for a message too short for its kind or of another kind.
bool ReadCombatText(const unsigned char* data, uint32_t size, CombatText& text);
// The lower-cased name of the damage kind with the largest positive sum (the
// lower kind on a tie); "pain" when no sum is positive.
std::string DamageKindText(const int64_t (&sums)[12]);

// One of the server's chat lines about a death.
struct ServerLine {
    enum Kind : int32_t { None = 0, Count = 1, Tile = 2 };
    int32_t kind = None;
    int32_t count = 0;  // "You have died N time..."
    int32_t x = 0;      // "Your death occurred at X,Y"
    int32_t y = 0;
};
ServerLine ReadServerLine(const std::string& text);

// "%Y-%m-%d %H:%M" of the local time of `when` (Unix seconds); "-" for a
// time of 0 or less or one that cannot be converted.
std::string DeathTimeText(int64_t when);
// The lines of a death's tooltip, in order.
std::vector<std::string> TooltipLines(const Death& death);

// A verdict as the page shows it.
struct Verdict {
    std::string kind;  // the killer text of the kind's first row
    std::string reason;
};
// The killer text of the first row whose lower-cased killer is the kind;
// the kind itself when none is.
std::string KindText(const std::vector<Death>& rows, const std::string& kind);

// The distinct characters of the rows in byte order.
std::vector<std::string> Characters(const std::vector<Death>& rows);
// The row numbers of the character's deaths (every row for ""), newest
// first, equal times in store order.
std::vector<size_t> DeathsOf(const std::vector<Death>& rows, const std::string& character);
// "at level 12", "at levels 10 to 14", or "" when no level was known.
std::string YouWereText(const Killer& killer);

// Deaths within 40 tiles of each other on a map: one place.
struct PlaceGroup {
    int32_t map = -1;
    int32_t x = 0;  // the middle of its deaths
    int32_t y = 0;
    std::string where;  // the place text of its newest death that has one
    int32_t deaths = 0;
    int64_t last = 0;
    std::string mostlyTo;  // the killer there most often (first in byte order on a tie)
    int64_t sumX = 0;
    int64_t sumY = 0;
    int64_t whereAt = 0;
    std::map<std::string, int32_t> killers;
};
inline constexpr int32_t kPlaceReach = 40;
// The places of the character's deaths, most deaths first, then the newest.
std::vector<PlaceGroup> PlaceGroups(const std::vector<Death>& rows, const std::string& character);

// Removes every row with the death's time, character and server, keeping
// the order of the rest; answers how many went.
size_t ForgetDeath(ashen::learned::Store<Death>& store, const Death& death);

}  // namespace deathlog
