// What is known of a kind of creature: the game's own creature record (the
// Object types table of the client's data) merged with the built-in bestiary
// row of the same name, which fills what the game's record does not state.
// Looked up by name or by object type id and cached; every cache is dropped
// when the client data generation changes.
//
// Keeping a creature: the pointers Find and FindRow hand out point into the
// caches and die at the first Find, FindRow or RowOf that meets a new data
// generation. Use one within the call that asked for it (a frame, a tick);
// to keep a creature longer, keep a copy of the record (Creature is a plain
// value) or its name or type id, and look it up again when needed.
//
// Game's thread only; the caches have no lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/monster_tables.h"

namespace ashen::lore {

struct Creature {
    int32_t typeId = -1;  // record number in the Object types table; -1 when the game has none
    bool inData = false;  // the game's data has a creature record for it
    bool resistKnown = false;
    int32_t resist[kDamageKindCount] = {};  // whole percent by DamageKind; negative is a weakness
    bool berserker = false;                 // "n_bezerker"
    int32_t creatureType = 0;               // "n_ctype"
    bool known = false;                     // the game's data or the bestiary knows it
    std::string name;                       // the game's display text, else the name asked for
    int32_t level = -1;
    int32_t minHealth = 0;
    int32_t maxHealth = 0;
    int32_t damageKind = -1;  // what its hits deal ("n_dtype"); 0 or less: not stated
    int32_t leaveKind = 0;    // what its hits leave ("n_dtype_dot"); 0: nothing
    const BuiltInRow* row = nullptr;  // its bestiary row

    // The creature in one line ("level 12, 30-40 health, hits with Blunt and
    // leaves Poison"); empty when nothing is known.
    std::string Summary() const;
};

// The creature of that name, ignoring case; never null. Cached by the
// lower-cased name: the first caller's spelling stays the record's name when
// the game has no record of it.
const Creature* Find(std::string_view name);
// The creature of that object type id; never null. -1 gives empty values.
const Creature* FindRow(int32_t typeId);
// The type id of the creature record bearing that name or description,
// ignoring case (the first record that bears it); -1 when none does.
int32_t RowOf(std::string_view name);
// Builds the record afresh, without the caches.
Creature Make(int32_t typeId, std::string_view name);

}  // namespace ashen::lore
