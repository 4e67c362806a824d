// Small helpers of the pages that list learned rows: how long ago a time
// was, where a place lies from the player, what a thing is worth in gold
// with the table of the client's listed costs behind it, the search test,
// and where a price row's merchant stands. The row-pointer lists of the
// pages are `RowPointers` (learned/views.h); the map button of a row is
// places/list_helpers.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/data/record_file.h"

namespace pricebook {
struct Entry;
}
namespace townsfolk {
struct Person;
}

namespace ashen::places {

// Where a row lies and the text for its map link.
struct LinkTarget {
    int32_t map = -1;  // -1 when no place is known
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
};

// The text, lower-cased byte by byte, contains the word; an empty word is
// in every text.
bool ContainsLowered(const char* text, size_t length, const std::string& word);
inline bool ContainsLowered(const std::string& text, const std::string& word) {
    return ContainsLowered(text.data(), text.size(), word);
}
// True when the word is empty or the text, lower-cased, contains it. The
// caller passes the word lower-cased.
bool SearchMatches(const char* text, size_t length, const std::string& word);
// The place of the learned merchant trading for gold who offered the row's
// price (its stand when within 6 tiles of where it was seen), with the text
// "<thing> at <merchant>"; map -1 and the thing's name alone otherwise.
LinkTarget MerchantPlace(const pricebook::Entry& entry);

}  // namespace ashen::places

namespace ashen::learned::views {

// The person's stand spot is known and lies within 6 tiles of where the
// person was seen.
bool StandSpotNear(const townsfolk::Person& person);

// "just now", "N min ago", "N h ago", "N days ago"; "-" for a time unset or
// in the future. Both in Unix seconds.
std::string TimeAgo(int64_t time, int64_t now);
// "N tiles away (x, y)" on the player's map while in the world, else the
// map's name and " (x, y)".
std::string WhereText(int32_t map, int32_t x, int32_t y);
// Gold is worth 1; else the price a merchant was seen paying, else the
// client's listed cost; 0 when none is known.
double ItemWorth(const std::string& name);
// Lower-cased names, then descriptions no record bears as its name, to the
// listed cost of their first record.
std::map<std::string, double> ListedCosts(const data::RecordFile& table);

}  // namespace ashen::learned::views
