/*
 * Keeps the learned bankers and merchants in a Store, and supplies the store's rules for them.
 * Those rules cover how a row is written and read, when two rows are one person (same map and
 * name, within 12 tiles), how rows rank by use, which rows are kept, and how two rows of one
 * person merge. NotePerson is the entry point for a fresh sighting: it updates the nearest
 * matching row or adds one through the store. KindOf sorts a type or name into banker or merchant,
 * and CheapestWare searches a person's wares. The file ends with the explicit instantiation that
 * the header's extern template declaration relies on.
 */
#include "learned/townsfolk.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/nav/tile.h"
#include "core/text/text.h"
#include "learned/row_text.h"
#include "learned/store_impl.h"

namespace townsfolk {

namespace record = ashen::record;

namespace {

// Bounds for every coordinate and count read back. Both lie well inside 32 bits, so the narrowing
// in Wide keeps the value.
constexpr int64_t kMostCoordinate = 1000000;
constexpr int64_t kMostCount = 100000000;

// A 32-bit field through the 64-bit step.
void Wide(record::Fields& fields, const char* name, int32_t& value, int64_t lowest, int64_t highest) {
    int64_t wide = value;
    fields.Int64InRange(name, wide, lowest, highest, 0, false);
    value = static_cast<int32_t>(wide);
}

// Packs seven booleans into bits 1 to 64. forGold is stored inverted, so a gold-trading person has
// bit 32 clear. Example: a banker who sells for gold, with a known stand, gives 1|2|8 = 11.
int64_t FlagsOf(const Person& p) {
    return (p.standKnown ? 1 : 0) | (p.isBanker ? 2 : 0) | (p.isMerchant ? 4 : 0) | (p.sells ? 8 : 0) |
           (p.buys ? 16 : 0) | (p.forGold ? 0 : 32) | (p.refusing ? 64 : 0);
}

// Exact inverse of FlagsOf, including the inverted bit 32 for forGold.
void SetFlags(Person& p, int64_t flags) {
    p.standKnown = (flags & 1) != 0;
    p.isBanker = (flags & 2) != 0;
    p.isMerchant = (flags & 4) != 0;
    p.sells = (flags & 8) != 0;
    p.buys = (flags & 16) != 0;
    p.forGold = (flags & 32) == 0;
    p.refusing = (flags & 64) != 0;
}

int32_t Opens(const Person& p) { return p.bankOpened + p.shopOpened; }

int64_t Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) { return ashen::nav::Distance({ax, ay}, {bx, by}); }

// Keeps the first room entries and logs how many were dropped. Example: 170 wares against room 150
// logs 20 overflow rows and keeps 150.
void Cut(std::vector<Ware>& list, size_t room, const char* what) {
    if (list.size() <= room) return;
    ashen::log::Info("Knowledge: %s held %u rows, with room for %u; %u overflow rows were left out", what,
                     static_cast<unsigned>(list.size()), static_cast<unsigned>(room),
                     static_cast<unsigned>(list.size() - room));
    list.resize(room);
}

// A prefix test on the lowercased text: rfind anchored at position 0 matches only at the start.
bool StartsWithDead(const std::string& text) { return ashen::text::Lower(text).rfind("dead ", 0) == 0; }

}  // namespace

void PersonFields(record::Fields& fields, Person& person) {
    Wide(fields, "map", person.map, -1, kMostCoordinate);
    Wide(fields, "x", person.x, -kMostCoordinate, kMostCoordinate);
    Wide(fields, "y", person.y, -kMostCoordinate, kMostCoordinate);
    Wide(fields, "stand_x", person.standX, -kMostCoordinate, kMostCoordinate);
    Wide(fields, "stand_y", person.standY, -kMostCoordinate, kMostCoordinate);
    // The seven booleans travel as one "flags" number. On write it is built from them; on read the
    // number read back is unpacked into them.
    int64_t flags = FlagsOf(person);
    fields.Int64InRange("flags", flags, 0, kMostCount, 0, false);
    if (fields.m_mode == record::kRead) SetFlags(person, flags);
    Wide(fields, "bank_opened", person.bankOpened, 0, kMostCount);
    Wide(fields, "shop_opened", person.shopOpened, 0, kMostCount);
    Wide(fields, "refused", person.refused, 0, kMostCount);
    fields.Time("seen", person.seen);
    fields.Time("wares_at", person.waresAt);
    fields.Text("type", person.type);
    fields.Text("name", person.name);
    fields.Text("shop", person.shop);
    Wide(fields, "currency", person.currency, 0, kMostCount);
    // Wares and takes are stored as nested-list text in the extra fields "w" and "t". The text is
    // built only when writing, and parsed back into the lists only after a read has filled it.
    const bool writing = fields.m_mode == record::kWrite || fields.m_mode == record::kWriteShared;
    std::string wares = writing ? record::NestedListText(person.wares, WareFields) : std::string();
    std::string takes = writing ? record::NestedListText(person.takes, WareFields) : std::string();
    fields.Extra("w", wares);
    fields.Extra("t", takes);
    if (fields.m_mode == record::kRead) {
        ReadWares(wares, person.wares, false);
        ReadWares(takes, person.takes, true);
    }
}

bool SamePerson(const Person& a, const Person& b) {
    return a.map == b.map && a.name == b.name && Distance(a.x, a.y, b.x, b.y) <= 12;
}

// A person who never opened the bank or shop ranks below one who did, whatever the times. Among
// persons alike in that, the older seen time ranks lower.
bool PersonLessUsed(const Person& a, const Person& b) {
    const bool aOpened = Opens(a) > 0;
    const bool bOpened = Opens(b) > 0;
    if (aOpened != bOpened) return !aOpened;
    return a.seen < b.seen;
}

bool KeepPerson(Person& person) {
    if (person.name.empty()) return false;
    if (!person.isBanker && !person.isMerchant) return false;
    Cut(person.wares, kMostWares, "merchant wares");
    Cut(person.takes, kMostTakes, "merchant takes");
    // Each kept row takes the next serial. NotePerson draws from the same counter, so no two rows
    // share a serial within the run.
    person.serial = g_nextSerial++;
    g_store.CountChange();
    return true;
}

// The more recently seen row becomes the base and keeps kept's serial; the other row then fills
// in. Example: kept seen 100 and taken seen 200 makes kept a copy of taken, and other holds the
// old kept. The shop details come as one group from whichever row read its wares later. Takes come
// from the longer list. The banker and merchant flags are ORed, the open counts take the larger
// value, and the stand is taken only when the base lacks one.
void MergePerson(Person& kept, const Person& taken) {
    Person other;
    if (kept.seen < taken.seen) {
        other = kept;
        const int32_t serial = kept.serial;
        kept = taken;
        kept.serial = serial;
    } else {
        other = taken;
    }
    Person& b = kept;
    const Person& o = other;
    if (b.waresAt < o.waresAt) {
        b.shop = o.shop;
        b.sells = o.sells;
        b.buys = o.buys;
        b.forGold = o.forGold;
        b.currency = o.currency;
        b.waresAt = o.waresAt;
        b.wares = o.wares;
    }
    if (b.takes.size() < o.takes.size()) b.takes = o.takes;
    b.isBanker = b.isBanker || o.isBanker;
    b.isMerchant = b.isMerchant || o.isMerchant;
    // Refusal carries over only when the base opened no more times than the refusing row. Example:
    // base opened 2 times and other 3 times, with other refusing, makes the base refusing and
    // gives it the larger refused count.
    if (o.refusing && Opens(b) <= Opens(o)) {
        b.refusing = true;
        b.refused = std::max(b.refused, o.refused);
    }
    b.bankOpened = std::max(b.bankOpened, o.bankOpened);
    b.shopOpened = std::max(b.shopOpened, o.shopOpened);
    if (!b.standKnown && o.standKnown) {
        b.standKnown = true;
        b.standX = o.standX;
        b.standY = o.standY;
    }
}

ashen::learned::Options<Person> StoreOptions() {
    ashen::learned::Options<Person> options;
    options.title = "Townsfolk";
    options.list = "p";
    options.version = 1;
    // Capacity 500 matches the 500 rows reserved for g_people in the header.
    options.capacity = 500;
    options.fields = PersonFields;
    options.minCells = 14;
    options.sameKey = SamePerson;
    options.lessUsed = PersonLessUsed;
    options.keep = KeepPerson;
    options.mergeTaken = MergePerson;
    // Of one name on one map, at most 12 tiles apart.
    options.keyGroups = [](const Person& row) {
        return ashen::learned::TileGroups(record::Join({record::Decimal(row.map), row.name}), row.x, row.y, 12);
    };
    return options;
}

// Searches every row of the same map and name within 12 tiles for the nearest one. A later row at
// the same distance does not replace an earlier one, so the first found wins ties. When no row is
// near, a fresh row gets the next serial and goes through AddOrMerge, and a null result is passed
// back. A new row or a changed type is reported with Changed(row, true), and a mere move or newer
// sighting with Changed(row, false). seen never moves backwards.
Person* NotePerson(int32_t map, const std::string& name, const std::string& type, int32_t x, int32_t y,
                   int64_t when) {
    Person* row = nullptr;
    int64_t nearest = 0;
    for (Person& person : g_people) {
        if (person.map != map || person.name != name) continue;
        const int64_t d = Distance(person.x, person.y, x, y);
        if (d > 12 || (row && d >= nearest)) continue;
        row = &person;
        nearest = d;
    }
    if (!row) {
        Person fresh;
        fresh.serial = g_nextSerial++;
        fresh.name = name;
        fresh.map = map;
        fresh.x = x;
        fresh.y = y;
        row = g_store.AddOrMerge(fresh);
        if (!row) return nullptr;
        g_store.Changed(row, true);
    }
    if (!type.empty() && type != row->type) {
        g_store.Changed(row, true);
    } else if (row->x != x || row->y != y || row->seen < when) {
        g_store.Changed(row, false);
    }
    row->x = x;
    row->y = y;
    if (!type.empty()) row->type = type;
    row->seen = std::max(row->seen, when);
    return row;
}

// A "dead " prefix on either text gives 0 at once. The type name is tried first, banker before
// merchant, and the name is tried only when the type name matches neither. Example: type "Town
// Banker" gives 1; an empty type with the name "Old Merchant" gives 2.
int32_t KindOf(const std::string& typeName, const std::string& name) {
    if (StartsWithDead(typeName) || StartsWithDead(name)) return 0;
    using ashen::text::MatchesWords;
    if (!typeName.empty()) {
        if (MatchesWords(typeName, g_bankerKinds, ashen::text::Anywhere)) return 1;
        if (MatchesWords(typeName, g_merchantKinds, ashen::text::Anywhere)) return 2;
    }
    if (name.empty()) return 0;
    if (MatchesWords(name, g_bankerKinds, ashen::text::Anywhere)) return 1;
    if (MatchesWords(name, g_merchantKinds, ashen::text::Anywhere)) return 2;
    return 0;
}

const Ware* CheapestWare(const Person& person, const std::vector<std::string>& patterns) {
    // Patterns are parsed once, before the ware loop, and a pattern whose lowercased word comes
    // out empty is dropped. No patterns, or only empty ones, therefore match nothing and give
    // null.
    std::vector<ashen::text::Word> words;
    for (const std::string& pattern : patterns) {
        ashen::text::Word word = ashen::text::ParseWord(pattern, ashen::text::Anywhere);
        if (!word.lower.empty()) words.push_back(std::move(word));
    }
    const Ware* best = nullptr;
    for (const Ware& ware : person.wares) {
        const std::string lower = ashen::text::Lower(ware.name);
        const bool matches = std::any_of(words.begin(), words.end(), [&](const ashen::text::Word& word) {
            return ashen::text::MatchesWord(lower, word);
        });
        // The strict < keeps the first ware among those of equal lowest price.
        if (matches && (!best || ware.price < best->price)) best = &ware;
    }
    return best;
}

}  // namespace townsfolk

// Explicit instantiation paired with the header's extern template, so that other files do not
// instantiate the Store themselves.
template class ashen::learned::Store<townsfolk::Person>;
