// Stand-in for the monster knowledge, which is not built yet: what the place
// helpers read of a creature kind and of the built-in bestiary. The real
// subsystem takes its place behind the same names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ashen::lore {

inline constexpr int32_t kDamageKindCount = 12;
extern const char* const g_damageKindNames[kDamageKindCount];

// What is known of one creature kind.
struct Creature {
    int32_t typeId = -1;
    bool resistKnown = false;
    int32_t resist[kDamageKindCount] = {};  // percent, by damage kind
    std::string name;                       // may be empty
    std::string summary;

    // The creature in one line; empty when nothing is known.
    std::string Summary() const { return summary; }
};

// A row of the built-in bestiary table.
struct BuiltInRow {
    const char* name;
};

// The built-in bestiary (empty in the stand-in); tests put rows in place.
extern std::span<const BuiltInRow> g_bestiary;

// The record of that creature kind; never null. An id nothing is known of
// gives a record of empty values.
const Creature* FindRow(int32_t typeId);

namespace detail {
// What FindRow answers for the record's type id, until forgotten.
void SetCreature(const Creature& creature);
void ForgetCreatures();
}  // namespace detail

}  // namespace ashen::lore
