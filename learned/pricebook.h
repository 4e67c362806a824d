// The price book: what merchants were seen asking for things and paying for
// them where the merchant is not a known townsperson, the index of the best
// known prices over this book and the townsfolk's wares and takes, and the
// move of older price rows out of the settings section "Price Book".
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/record/fields.h"
#include "learned/store.h"

namespace pricebook {

inline constexpr int64_t kMostPrice = 100000000000;

// Prices in hundredths of gold; 0 when not known. Times in Unix seconds.
struct Entry {
    std::string name;  // as first seen; the key, compared ignoring case
    int64_t buy = 0;   // the lowest asking price seen
    std::string buy_shop;
    int64_t buy_at = 0;
    int64_t sell = 0;  // the highest paying price seen
    std::string sell_shop;
    int64_t sell_at = 0;
};

void EntryFields(ashen::record::Fields& fields, Entry& row);
bool SameEntry(const Entry& kept, const Entry& other);
bool EntryLessUsed(const Entry& a, const Entry& b);
// Keeps the lower asking and the higher paying price; name never changes.
void MergeEntry(Entry& kept, const Entry& incoming);
// Refuses a row without a name or a price; folds the row into the held row
// of the same thing.
bool KeepEntry(Entry& row);
ashen::learned::Options<Entry> StoreOptions();

}  // namespace pricebook

extern template class ashen::learned::Store<pricebook::Entry>;

namespace pricebook {

inline ashen::learned::Store<Entry> g_store{StoreOptions()};

// Notes a price seen in a shop: buying picks the asking side. True when it
// is the first or a better price of that side.
bool NoteOffer(const std::string& name, bool buying, int64_t price, const std::string& shop, int64_t time);
// The best known prices by lower-cased name, rebuilt after either store
// changed; valid until the next call of this or FindPrice.
const std::map<std::string, Entry>& PriceIndex();
const Entry* FindPrice(const std::string& name);
// Merges the rows of the settings section "Price Book" into the store.
void ImportPriceBook();
// Deletes the keys of "Price Book" whose prices the world file already
// holds at least as well.
void ForgetImportedPrices();

}  // namespace pricebook
