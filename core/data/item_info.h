// Item information: the kind, purpose, flag bit 3 and slots of an item's
// type, classified once per type id and kept until the data generation
// changes. Game thread only.
#pragma once

#include <cstdint>

#include "core/data/item_kinds.h"
#include "core/game/containers.h"

namespace ashen::data {

struct ItemInfoEntry {
    int32_t kind = kKindOther;
    int32_t purpose = 0;     // the type's "o_purp"
    bool flagBit3 = false;   // bit 3 (8) of the type's "flags"
    int32_t slots = 0;       // the type's "slots"
};

// The entry of the item's type id, classified from the type's display name
// (the item's own name when the type has none), family, purpose, container
// flag and crafts; valid until the data generation changes.
const ItemInfoEntry& ItemInfo(const game::Item& item);

}  // namespace ashen::data
