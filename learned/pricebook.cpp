/*
 * Keeps the price book store and the merged view of best prices. TakeBuy and TakeSell are the
 * single pair of rules used when merging rows, when NoteOffer judges an offer and when PriceIndex
 * builds its index, so all three agree on which price wins. PriceIndex folds this store's rows and
 * the gold merchants' wares and takes into one map keyed by lower-cased name, rebuilt only when
 * either store's generation moves. The older settings section is merged in by ImportPriceBook, and
 * ForgetImportedPrices removes a key there only when the world file holds the held row's written
 * line and that row's prices cover the old ones.
 */
#include "learned/pricebook.h"

#include <algorithm>
#include <vector>

#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "core/text/text.h"
#include "learned/store_impl.h"
#include "learned/townsfolk.h"

namespace pricebook {

namespace record = ashen::record;

namespace {

constexpr char kOldSection[] = "Price Book";

// One side of a price row: the price, where and when it was seen.
struct Side {
    int64_t price = 0;
    std::string shop;
    int64_t at = 0;
};

// The sides are copies, so a side taken before a merge still shows the prices from before it.
Side BuySide(const Entry& e) { return {e.buy, e.buy_shop, e.buy_at}; }
Side SellSide(const Entry& e) { return {e.sell, e.sell_shop, e.sell_at}; }

// The buy rule: an asking price replaces none, a higher one, or an equal one
// no newer.
void TakeBuy(Entry& e, int64_t price, const std::string& shop, int64_t at) {
    // With a held asking price of 500 at time 10, 400 replaces it, 500 at time 20 replaces it with
    // its newer shop and time, and 600 does not.
    if (e.buy <= 0 || price < e.buy || (price == e.buy && at >= e.buy_at)) {
        e.buy = price;
        e.buy_shop = shop;
        e.buy_at = at;
    }
}

// The sell rule: a paying price replaces none, a lower one, or an equal one
// no newer.
void TakeSell(Entry& e, int64_t price, const std::string& shop, int64_t at) {
    if (e.sell <= 0 || price > e.sell || (price == e.sell && at >= e.sell_at)) {
        e.sell = price;
        e.sell_shop = shop;
        e.sell_at = at;
    }
}

// Same key rule as the store, first match wins.
const Entry* FirstSame(const Entry& row) {
    for (const Entry& held : g_store.m_rows) {
        if (SameEntry(held, row)) return &held;
    }
    return nullptr;
}

// A row read from an old key's seven cells; an empty name becomes the key.
// False when the value has fewer than seven cells.
bool ReadOldRow(const std::string& key, const std::string& value, Entry& row) {
    // Seven cells in EntryFields order: name, buy, buy_at, buy_shop, sell, sell_at, sell_shop.
    std::vector<std::string> cells = record::SplitPlain(value, '|');
    if (cells.size() < 7) return false;
    record::Fields fields(record::kRead, std::move(cells));
    EntryFields(fields, row);
    if (row.name.empty()) row.name = key;
    return true;
}

}  // namespace

void EntryFields(record::Fields& fields, Entry& row) {
    fields.Text("name", row.name);
    fields.Count("buy", row.buy, kMostPrice, false);
    fields.Time("buy_at", row.buy_at);
    fields.Text("buy_shop", row.buy_shop);
    fields.Count("sell", row.sell, kMostPrice, false);
    fields.Time("sell_at", row.sell_at);
    fields.Text("sell_shop", row.sell_shop);
}

bool SameEntry(const Entry& kept, const Entry& other) {
    return kept.name.size() == other.name.size() && ashen::text::Lower(kept.name) == ashen::text::Lower(other.name);
}

bool EntryLessUsed(const Entry& a, const Entry& b) {
    return std::max(a.buy_at, a.sell_at) < std::max(b.buy_at, b.sell_at);
}

// A side the incoming row lacks (price 0) leaves the kept side untouched.
void MergeEntry(Entry& kept, const Entry& incoming) {
    if (incoming.buy > 0) TakeBuy(kept, incoming.buy, incoming.buy_shop, incoming.buy_at);
    if (incoming.sell > 0) TakeSell(kept, incoming.sell, incoming.sell_shop, incoming.sell_at);
}

bool KeepEntry(Entry& row) {
    if (row.name.empty() || (row.buy <= 0 && row.sell <= 0)) return false;
    ashen::learned::FoldIntoHeld(g_store, row, MergeEntry);
    return true;
}

ashen::learned::Options<Entry> StoreOptions() {
    ashen::learned::Options<Entry> options;
    options.title = "Prices of unknown origin";
    options.list = "p";
    options.version = 1;
    options.capacity = 2000;
    options.fields = EntryFields;
    // Seven cells, matching the fields EntryFields visits.
    options.minCells = 7;
    options.sameKey = SameEntry;
    options.mergeRecorded = MergeEntry;
    options.lessUsed = EntryLessUsed;
    options.keep = KeepEntry;
    options.mergeTaken = MergeEntry;
    options.keyText = [](const Entry& row) { return ashen::text::Lower(row.name); };
    return options;
}

bool NoteOffer(const std::string& name, bool buying, int64_t price, const std::string& shop, int64_t time) {
    if (name.empty() || price <= 0) return false;
    Entry offer;
    offer.name = name;
    if (buying) {
        offer.buy = price;
        offer.buy_shop = shop;
        offer.buy_at = time;
    } else {
        offer.sell = price;
        offer.sell_shop = shop;
        offer.sell_at = time;
    }
    // The side is taken before AddOrMerge changes the held row, so the verdict compares with the
    // old price: held asking price 500, offer 450 gives true, offer 500 gives false though it may
    // refresh shop and time.
    const Entry* held = FirstSame(offer);
    const Side before = held ? (buying ? BuySide(*held) : SellSide(*held)) : Side{};
    g_store.AddOrMerge(offer);
    if (before.price <= 0) return true;
    // The verdict looks only at this store, not at the townsfolk prices the index also holds.
    return buying ? price < before.price : price > before.price;
}

const std::map<std::string, Entry>& PriceIndex() {
    static std::map<std::string, Entry> index;
    static int32_t priceGeneration = -1;
    static int32_t townsfolkGeneration = -1;
    if (g_store.Generation() == priceGeneration && townsfolk::g_store.Generation() == townsfolkGeneration) return index;
    index.clear();
    // Keyed by the lower-cased name; the shown name is the first spelling that reached the entry.
    const auto entryFor = [](const std::string& name) -> Entry& {
        Entry& entry = index[ashen::text::Lower(name)];
        if (entry.name.empty()) entry.name = name;
        return entry;
    };
    for (const Entry& row : g_store.m_rows) {
        if (row.name.empty()) continue;
        if (row.buy > 0) TakeBuy(entryFor(row.name), row.buy, row.buy_shop, row.buy_at);
        if (row.sell > 0) TakeSell(entryFor(row.name), row.sell, row.sell_shop, row.sell_at);
    }
    for (const townsfolk::Person& person : townsfolk::g_store.m_rows) {
        // Only merchants trading for gold count; a merchant without a shop name is listed by their
        // own name.
        if (!person.isMerchant || !person.forGold) continue;
        const std::string& shop = person.shop.empty() ? person.name : person.shop;
        for (const townsfolk::Ware& ware : person.wares) {
            // Wares are what the merchant asks, so they go to the buy side stamped with waresAt;
            // takes are what it pays, on the sell side stamped with seen.
            if (!ware.name.empty() && ware.price > 0) TakeBuy(entryFor(ware.name), ware.price, shop, person.waresAt);
        }
        for (const townsfolk::Ware& take : person.takes) {
            if (!take.name.empty() && take.price > 0) TakeSell(entryFor(take.name), take.price, shop, person.seen);
        }
    }
    // Generations are recorded after the build, so the next call rebuilds only if either store has
    // changed since.
    priceGeneration = g_store.Generation();
    townsfolkGeneration = townsfolk::g_store.Generation();
    return index;
}

const Entry* FindPrice(const std::string& name) {
    const std::map<std::string, Entry>& index = PriceIndex();
    // The pointer points into the static index and so lives only until a later call rebuilds it.
    const auto it = index.find(ashen::text::Lower(name));
    return it == index.end() ? nullptr : &it->second;
}

void ImportPriceBook() {
    const ashen::Config old(kOldSection);
    for (const std::string& key : old.Keys()) {
        Entry row;
        if (!ReadOldRow(key, old.Text(key.c_str(), std::string()), row)) continue;
        if (row.name.empty()) continue;
        if (row.buy <= 0 && row.sell <= 0) continue;
        g_store.AddOrMerge(row);
    }
}

void ForgetImportedPrices() {
    // A store of a later row format is not written in this session: its file
    // proves nothing about this build's rows.
    if (g_store.m_readOnly || g_store.m_readOnlySeen) return;
    const ashen::Config old(kOldSection);
    const std::vector<std::string> keys = old.Keys();
    if (keys.empty()) return;
    std::string world;
    // Takes the world file's "[Prices of unknown origin]" section, up to the next line that begins
    // with '['.
    ashen::platform::ReadWhole(ashen::settings::WorldFile(), world);
    const size_t begin = world.find("[Prices of unknown origin]");
    if (begin == std::string::npos) return;
    const size_t end = world.find("\n[", begin);
    const std::string section = world.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    for (const std::string& key : keys) {
        Entry row;
        if (!ReadOldRow(key, old.Text(key.c_str(), std::string()), row)) continue;
        const Entry* held = FirstSame(row);
        if (!held) continue;
        // A copy, since EntryFields visits a row it may change; the written line is the held row
        // as it would be saved now.
        Entry copy = *held;
        record::Fields written(record::kWrite);
        EntryFields(written, copy);
        const std::string line = " = " + record::Join(written.m_cells);
        // The line must end with "\n" or "\r\n", so a line for the same name with other values
        // does not match.
        if (section.find(line + "\n") == std::string::npos && section.find(line + "\r\n") == std::string::npos) continue;
        // Old buy 500 is covered by a held buy of 450 but not by a held buy of 0; a side the old
        // row lacks is always covered.
        const bool buyCovered = row.buy <= 0 || (held->buy > 0 && held->buy <= row.buy);
        const bool sellCovered = row.sell <= 0 || (held->sell > 0 && held->sell >= row.sell);
        if (buyCovered && sellCovered) old.Remove(key.c_str());
    }
}

}  // namespace pricebook

// Compiles Store<Entry> here, pairing with the extern declaration in the header.
template class ashen::learned::Store<pricebook::Entry>;
