// Helpers of the pages that list learned rows: the search test and where a
// price row's merchant stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pricebook {
struct Entry;
}

namespace ashen::places {

// Where a row lies and the text for its map link.
struct LinkTarget {
    int32_t map = -1;  // -1 when no place is known
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
};

// True when the word is empty or the text, lower-cased, contains it. The
// caller passes the word lower-cased.
bool SearchMatches(const char* text, size_t length, const std::string& word);
// The place of the learned merchant trading for gold who offered the row's
// price (its stand when within 6 tiles of where it was seen), with the text
// "<thing> at <merchant>"; map -1 and the thing's name alone otherwise.
LinkTarget MerchantPlace(const pricebook::Entry& entry);

}  // namespace ashen::places
