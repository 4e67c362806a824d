/*
 * Keeps creature records in a map keyed by type id; tests fill it through detail::SetCreature and
 * FindRow reads it.
 */
#include "core/stand_in/lore.h"

#include <map>

namespace ashen::lore {

const char* const g_damageKindNames[kDamageKindCount] = {
    "Normal", "Blunt", "Pierce", "Cut", "Arrow", "Magic Missile", "Nature", "Soul", "Mind", "Body", "Poison", "Disease",
};

std::span<const BuiltInRow> g_bestiary;

namespace {

std::map<int32_t, Creature>& Creatures() {
    static std::map<int32_t, Creature> creatures;
    return creatures;
}

}  // namespace

const Creature* FindRow(int32_t typeId) {
    const auto found = Creatures().find(typeId);
    // An unknown id gets this one shared record, with type id -1 and empty values.
    static const Creature empty;
    return found != Creatures().end() ? &found->second : &empty;
}

namespace detail {

void SetCreature(const Creature& creature) { Creatures()[creature.typeId] = creature; }

void ForgetCreatures() { Creatures().clear(); }

}  // namespace detail

}  // namespace ashen::lore
