// Item Search: what every character played here carries, wears and keeps in
// its bank, and what lies in the shared bank of its login account, written
// down as rows of the "Holdings" store; and the search over those rows, in a
// window of its own and on the module's page. What it decides, for the
// module (modules/items/bank_search.cpp) and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/containers.h"
#include "learned/holdings.h"
#include "modules/items/accounts.h"

namespace ashen {
class Module;
}

namespace bank_search {

inline constexpr uint64_t kPassEveryMs = 1500;
// Carried and worn things are read once the character stood this long in the world.
inline constexpr uint64_t kSettleMs = 15000;
inline constexpr size_t kMostKinds = 300;
// An unchanged row's `seen` is brought up to date at most this often.
inline constexpr int64_t kSeenEverySeconds = 600;
// A bank looked into longer ago may hold something else by now.
inline constexpr int64_t kStaleBankSeconds = 1209600;
inline constexpr uint64_t kRefreshEveryMs = 3000;
inline constexpr size_t kTotalLines = 12;

// The last readings of one place.
struct Reading {
    int32_t count = 0;  // passes in a row it was read; 0: not read, or dropped
    std::string current;
    std::string previous;

    void Take(std::string text);
};

// The things text of a place: the names cleaned and grouped as the holdings
// keep them (counts below 1 taken as 1), in lower-cased name order; of more
// than 300 kinds the least valuable go (count times worth, then count), gold
// never.
std::string ThingsText(const std::vector<ashen::game::Item>& items);
// A container's items without its bags: a bag with a window that lists
// things is there through them, one without a window is left out, one whose
// window lists nothing counts as a thing. The order stays.
std::vector<ashen::game::Item> WithoutBags(std::vector<ashen::game::Item> items);

// Writes a row into "Holdings": the same things as the stored row only bring
// its `seen` up to date, at most every 600 seconds and without counting a
// change; anything else is recorded (merged, or added in room of the least
// used row).
void WriteRow(const holdings::Row& row);
// Removes from both stores the shared banks of `server` filed under another
// of the slot names than `account`; answers how many rows went.
size_t DropOtherNames(const std::string& server, const std::string& account,
                      const std::array<std::string, accounts::kSlots>& slots);
// "nothing written down yet", or the numbers of characters and shared banks.
std::string StatusOf(const std::vector<holdings::Row>& rows);

// ---- the search

// One thing of the browsed holder's place.
struct Line {
    std::string name;
    int64_t count = 0;
    double worth = 0.0;  // of one, in gold
};

// The character in play, as the recording knows it.
struct Player {
    bool known = false;
    std::string server;
    std::string character;
};

// The search text, the holder and place browsed, and the lists built from
// them; the window and the page share one.
struct Search {
    char query[96] = {};
    bool really = false;  // unlocks the forget button
    std::string pickServer;
    std::string pickName;
    bool pickShared = false;
    int32_t pickPlace = 0;

    // What the lists were last built from.
    int32_t seenGeneration = 0;
    uint64_t nextRefresh = 0;
    std::string lastQuery;
    int32_t lastSort = 0;
    std::string lastPickServer;
    std::string lastPickName;
    bool lastPickShared = false;
    int32_t lastPickPlace = 0;

    // The rows the holders, the index and the things found were made from:
    // when the store's generation changed or its rows moved, they are made
    // again (the index once there is a query; it reads again only the things
    // texts that changed); a new query searches the index as it is. The
    // 3-second refresh reads again what is shown of a found thing's row
    // beside its things (seen), and the browsed place's row.
    bool rowsKnown = false;
    int32_t rowsGeneration = 0;
    const holdings::Row* rowsAt = nullptr;
    size_t rowCount = 0;
    holdings::ThingIndex index;
    bool indexed = false;
    std::vector<uint32_t> foundHolders;  // each found thing's holder in the index
    std::vector<uint32_t> foundRows;     // each found thing's row

    std::vector<holdings::Holder> holders;
    int32_t serverCount = 0;
    std::vector<holdings::Found> found;
    std::vector<holdings::ThingTotal> totals;
    std::vector<int32_t> places;  // of the pick, ascending
    std::vector<Line> lines;
    int64_t linesSeen = 0;
    double linesWorth = 0.0;
    // The things text and sort the lines were made from.
    std::string linesText;
    int32_t linesSort = 0;

    int32_t builds = 0;  // counts the rebuilds of the holders and what was found, for texts made from them

    // The lists stand for the pick and place as they are now.
    bool BuiltForPick() const;
};

// Brings the lists up to date with the rows when the store's generation, the
// query, the sort (0 name, 1 value), the pick or the place changed, or 3
// seconds passed (`now`: milliseconds since the start); what none of those
// touched is not made again.
void Refresh(Search& search, const std::vector<holdings::Row>& rows, int32_t generation, int32_t sort,
             const Player& player, uint64_t now);
// "Iron Ore: 1,250 on 2 characters and in 1 shared bank".
std::string TotalText(const holdings::ThingTotal& total);
// Who holds a found thing, with the server when there are several, and
// " - you" for the character in play.
std::string WhoText(const holdings::Found& found, bool withServer, const Player& player);
// Removes the picked holder's rows from "Holdings" and "Wealth by day",
// logs the count and empties the pick; answers the count.
size_t Forget(Search& search);

// The search of the item search module; null for any other module. For the
// tests and pictures that put a query in place.
Search* SearchOf(ashen::Module* module);

}  // namespace bank_search
