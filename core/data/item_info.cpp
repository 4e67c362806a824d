/*
 * Caches, per object type id, the kind, purpose, flag bit 3 and slot count of an item's type,
 * emptying the cache whenever the data Generation changes.
 */
#include "core/data/item_info.h"

#include <map>

#include "core/data/records.h"
#include "core/data/tables.h"

namespace ashen::data {

namespace {

struct Cache {
    std::map<int32_t, ItemInfoEntry> entries;
    uint64_t generation = 0;
};

ItemFacts FactsOf(const ItemRecord& record, const game::Item& item) {
    ItemFacts facts;
    facts.name = record.present && !record.displayName.empty() ? record.displayName : item.name;
    facts.family = record.family;
    facts.purpose = record.purpose;
    // A container needs flags bit 0 and at least one slot.
    facts.containerFlag = (record.flags & 1) != 0 && record.slots > 0;
    facts.crafts = CraftsUsing(facts.name);
    return facts;
}

}  // namespace

const ItemInfoEntry& ItemInfo(const game::Item& item) {
    static Cache cache;
    if (cache.generation != Generation()) {
        cache.entries.clear();
        cache.generation = Generation();
    }
    const auto found = cache.entries.find(item.typeId);
    if (found != cache.entries.end()) return found->second;
    // An entry is made once per type id from the first item asked about, so that item's own name
    // stands for every item of a type whose record has no display name.
    const ItemRecord record(item.typeId);
    ItemInfoEntry entry;
    entry.kind = ItemKindOf(FactsOf(record, item));
    entry.purpose = record.purpose;
    entry.flagBit3 = (record.flags & 8) != 0;
    entry.slots = record.slots;
    return cache.entries.emplace(item.typeId, entry).first->second;
}

}  // namespace ashen::data
