// Learned holdings: what every character played here held in each place
// (carried, worn, bank, the account's shared bank) when last seen, and its
// wealth day by day; the things text of a holding with its reader and
// builder, and the search, totals, holders, texts and day series over them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace holdings {

inline constexpr int64_t kMostCount = 1000000000000;

enum Place : int32_t { kCarried = 0, kWorn = 1, kBank = 2, kSharedBank = 3 };
// The places' names, by Place.
inline constexpr const char* g_placeNames[] = {"carried", "worn", "bank", "shared bank"};

struct Row {
    std::string server;
    std::string owner;  // the character; for the shared bank, the name it is listed under
    int32_t place = kCarried;
    std::string things;  // "Gold=1520;Arrow=200"
    int64_t seen = 0;    // Unix seconds; the row's newest time
};

struct Day {
    std::string server;
    std::string who;
    bool shared = false;  // a shared bank's row
    int32_t day = 0;      // local days since 1970-01-01
    int64_t gold = 0;
    int64_t things = 0;
    int64_t worn = 0;
    int64_t things_paid = 0;
    int64_t worn_paid = 0;
    int64_t at = 0;  // Unix seconds; the row's newest time
};

struct Thing {
    std::string name;
    int64_t count = 0;
};

// A thing whose name lives elsewhere.
struct ThingView {
    std::string_view name;
    int64_t count = 0;
};

struct Holder {
    std::string server;
    std::string owner;
    bool shared = false;
};

struct Found {
    std::string name;
    int64_t count = 0;
    std::string server;
    std::string owner;
    int32_t place = kCarried;
    int64_t seen = 0;
};

struct ThingTotal {
    std::string name;
    int64_t total = 0;
    int32_t characters = 0;   // distinct characters holding it
    int32_t sharedBanks = 0;  // distinct shared banks holding it
};

struct DayPoint {
    int32_t day = 0;
    int64_t value = 0;
};

// Servers, then holders, equal once lower-cased.
bool SameHolder(const std::string& serverA, const std::string& holderA, const std::string& serverB,
                const std::string& holderB);

void RowFields(ashen::record::Fields& fields, Row& row);
void DayFields(ashen::record::Fields& fields, Day& row);
bool SameRow(const Row& a, const Row& b);
void MergeRow(Row& kept, const Row& recorded);
void MergeTakenRow(Row& kept, const Row& taken);
bool RowLessUsed(const Row& a, const Row& b);
bool KeepRow(Row& row);
bool SameDay(const Day& a, const Day& b);
void MergeDay(Day& kept, const Day& recorded);
void MergeTakenDay(Day& kept, const Day& taken);
bool DayLessUsed(const Day& a, const Day& b);
bool KeepDay(Day& row);
ashen::learned::Options<Day> DayStoreOptions();
ashen::learned::Options<Row> RowStoreOptions();

}  // namespace holdings

extern template class ashen::learned::Store<holdings::Day>;
extern template class ashen::learned::Store<holdings::Row>;

namespace holdings {

inline ashen::learned::Store<Day> g_dayStore{DayStoreOptions()};
inline ashen::learned::Store<Row> g_rowStore{RowStoreOptions()};

std::vector<Thing> ParseThings(const std::string& text);
// The things of a container cleaned of colour codes, leading counts and
// crafters' marks, merged by name ignoring case, in the order of their names.
std::vector<Thing> GroupThings(const std::vector<Thing>& things);
// The same grouping without copying names: each name of the result views
// `things` or `room`, which receives the names that needed cleaning.
std::vector<ThingView> GroupThingViews(const std::vector<ThingView>& things, std::string& room);
int64_t GoldIn(const std::string& text);

// The things of a set of rows by lower-cased name, and the rows' holders:
// made when the rows change, searched as often as the query changes. Rows
// are referred to by their position.
struct ThingIndex {
    struct Entry {
        uint32_t row = 0;
        uint32_t spelling = 0;  // the name as the row writes it
        int64_t count = 0;
    };
    std::vector<Holder> holders;     // as Holders gives them
    std::vector<uint32_t> holderOf;  // each row's place in `holders`
    std::vector<std::string> names;  // distinct, lower-cased, in order; some may be in no row any more
    std::string joined;              // the names in order, each followed by a line break
    std::vector<uint32_t> nameAt;    // where each name starts in `joined`, then its size
    std::vector<std::string> spellings;
    std::vector<Entry> entries;        // in row order
    std::vector<uint32_t> byName;      // the entries name by name, the larger count first, then in row order
    std::vector<uint32_t> firstEntry;  // each name's first place in `byName`, then its size

    // What one making keeps for the next, which reads only the things texts
    // it has not read, and numbers the holders again only when a row's holder
    // changed: the distinct names by number, in the order first read, found
    // by their hashes in an open-addressed table (slots hold a name's number
    // plus one); the spellings of a name chained; each text's things.
    struct Thing {
        uint32_t spelling = 0;
        uint32_t name = 0;  // its distinct name
        int64_t count = 0;
    };
    struct Text {
        std::vector<Thing> things;
        uint32_t making = 0;  // the last making a row had it in
    };
    struct Known {
        std::string keyText;                  // the distinct names, lower-cased
        std::vector<uint32_t> keyAt;          // where each starts in `keyText`, then its end
        std::vector<size_t> hashes;           // of each distinct name
        std::vector<uint32_t> slots;
        std::vector<uint32_t> rank;           // each distinct name's place in `names`
        std::vector<uint32_t> firstSpelling;  // of each distinct name
        std::vector<uint32_t> otherSpelling;  // of each spelling: the next of its name, or none
        size_t held = 0;                      // distinct names in some row
        std::unordered_map<std::string, Text> texts;              // those of the rows
        std::vector<std::pair<const std::string, Text>*> textOf;  // each row's
        uint32_t makings = 0;
        std::vector<Holder> rowHolders;  // each row's server, owner and shared flag, for `holders`
        std::vector<std::pair<int64_t, uint32_t>> byCount;  // room for `byName`: each entry's count negated, the entry
    } known;
};
// Makes the index of `rows` again in `index`, whose room it reuses; things
// texts it read before are not read again.
void IndexThings(const std::vector<Row>& rows, ThingIndex& index);

// The things of the rows that the query's terms (comma list: plain, "word",
// =exact) find, by name, the larger count first.
std::vector<Found> FindThings(const std::vector<Row>& rows, const std::string& query);
// The same over an index of `rows`; an entry of a row past their end is left
// out. `holderOf` (when given) receives each thing's holder in the index.
std::vector<Found> FindThings(const ThingIndex& index, const std::vector<Row>& rows, const std::string& query,
                              std::vector<uint32_t>* holderOf = nullptr);
// The same into `found`, whose room it reuses; `rowOf` (when given)
// receives each thing's row.
void FindThings(const ThingIndex& index, const std::vector<Row>& rows, const std::string& query,
                std::vector<Found>& found, std::vector<uint32_t>* holderOf, std::vector<uint32_t>* rowOf);
std::vector<ThingTotal> TotalsByThing(const std::vector<Found>& found);
// The same with each thing's holder numbered already (equal numbers: the
// same holder).
std::vector<ThingTotal> TotalsByThing(const std::vector<Found>& found, const std::vector<uint32_t>& holderOf);
std::vector<Holder> Holders(const std::vector<Row>& rows);
std::string OwnerText(const Holder& holder, bool withServer);
// "-1,234,567".
std::string GroupedNumber(int64_t number);
// "1,234" of a worth in gold, its fraction cut off toward zero, held at the
// 64-bit limits.
std::string WholeGold(double worth);
// Way 1 counts what merchants paid, way 2 gold alone, any other way the
// things at their worth; the series of each holder by day.
std::map<std::string, std::vector<DayPoint>> DaySeries(const std::vector<Day>& rows, int32_t way, bool countWorn,
                                                       const std::string& server);

}  // namespace holdings
