// Wealth: what every character played here owns, its gold and what its
// things are worth, day by day. The module adds up the holdings that the item
// search keeps ("Holdings") into one day row per character and shared bank
// ("Wealth by day"); its page turns both stores into totals, changes over the
// days, a chart and the most valuable holdings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "learned/holdings.h"

namespace wealth {

// The ways of counting things (the setting `count`).
enum Count : int32_t { kBest = 0, kPaid = 1, kGoldOnly = 2 };

inline constexpr uint64_t kStockEveryMs = 180000;
inline constexpr uint64_t kStockRetryMs = 20000;
// Stock is taken once more this long after the last tick in the world.
inline constexpr uint64_t kLeaveMs = 2000;
inline constexpr uint64_t kFiguresKeptMs = 3000;
inline constexpr size_t kTopMost = 15;
inline constexpr int32_t kChartDays = 180;
// The spans of the changes shown, in days.
inline constexpr std::array<int32_t, 3> kChangeSpans = {1, 7, 30};
// A bank looked into longer ago than this is shown in the warning colour.
inline constexpr int64_t kStaleBankSeconds = 1209600;

// A thing's worth in gold, by its name.
using WorthFunction = double (*)(const std::string& name);

// What merchants were seen paying for the thing, in gold; 0 when no price is
// known. Nothing falls back to the listed value.
double PaidWorth(const std::string& name);
// The worth of the row's things but gold, each count times its worth summed
// in double and cut toward zero at the end, held at the 64-bit limits; 0 for
// no row.
int64_t WorthOf(const holdings::Row* row, WorthFunction worth);
// Days from 1970-01-01 to the local calendar date of the Unix time; whole UTC
// days when the local time cannot be had.
int32_t DayNumber(int64_t unixSeconds);
// Today's day number.
int32_t DayNumber();
// The calendar date a day number names: "2026-03-14".
std::string DateOfDay(int32_t day);

// Records the day row in "Wealth by day": nothing when that holder's row of
// that day holds the same five figures; else added or merged as the store
// does (at 3000 rows the earliest day makes room). True when it changed.
bool RecordDay(const holdings::Day& row);

// The character whose stock is taken: its server and name as the game gave
// them, and the name its shared bank is filed under.
struct Held {
    std::string server;
    std::string character;
    std::string account;
};

// Adds up the held character's carried, worn and bank rows of "Holdings"
// into its day row, and its shared bank's row into the account's, and
// records them for the day of `now` (Unix seconds), each figure held within
// what the day row reads back (0 .. kMostAmount). False, with nothing
// written and `status` unchanged, when none of the character's three rows is
// found; else `status` gets the character's line.
bool TakeStock(const Held& held, int64_t now, std::string& status);

// ---- the page's figures

// One line of a server's table.
struct HolderFigures {
    holdings::Holder holder;
    std::array<bool, 4> found = {};  // a row of each place was found
    int64_t carriedGold = 0;         // carried and worn
    int64_t bankGold = 0;
    double carriedWorth = 0;
    double wornWorth = 0;
    double bankWorth = 0;
    int64_t bankSeen = 0;  // Unix seconds; 0 without a bank row
    double total = 0;      // worn worth only when it counts
};

struct ServerGroup {
    std::string server;  // as its first holder spells it
    std::vector<HolderFigures> lines;
    double total = 0;
};

struct TopHolding {
    std::string name;
    int64_t count = 0;
    double worth = 0;
    std::string holder;  // OwnerText, with the server when there are several
    int32_t place = holdings::kCarried;
};

struct Figures {
    std::vector<ServerGroup> groups;  // by server, holders in Holders order
    std::vector<TopHolding> top;      // most valuable first, at most 15
    double total = 0;
    std::array<bool, 3> changeKnown = {};  // by kChangeSpans
    std::array<int64_t, 3> change = {};
    int32_t firstDay = 0;       // of the chart's first value
    std::vector<float> series;  // a total per day from firstDay to today
};

// The page's figures: the tables and the top list from the holdings rows,
// the changes and the chart from the day rows, things counted the way
// `count` says (wealth::Count) and the worn things in the totals only with
// `countWorn`.
Figures BuildFigures(const std::vector<holdings::Row>& rows, const std::vector<holdings::Day>& days, int32_t count,
                     bool countWorn, int32_t today);
// A change as the page shows it: "+1,234", "0", "-1,234".
std::string ChangeText(int64_t change);
// A bank seen more than 14 days before now (Unix seconds), which may hold
// something else by now.
bool StaleBank(int64_t seen, int64_t now);

}  // namespace wealth
