// The player's spells in the client's spell book block: spell records by
// number, the known spells, the rune bar and the cast under way; and the two
// questions only the client's own code answers: whether a spell can be cast
// now and whether a spell's wind-up is shown.
//
// Game's thread only. The spell records are read also outside the world; the
// rune bar and the cast only while InWorld.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

// A spell record; the numbers are the client's, copied as they are.
struct Spell {
    int32_t number = 0;
    std::string name;
    std::string description;
    int32_t word548 = 0;
    int32_t word564 = 0;
    int32_t word568 = 0;
    int32_t word576 = 0;
    int32_t word588 = 0;
    bool flag = false;  // +628
    int32_t word580 = 0;
    int32_t word584 = 0;
    int32_t word640 = 0;
    int32_t word632 = 0;
    int32_t word556 = 0;
    int32_t word560 = 0;
    int32_t word572 = 0;
    int32_t word636 = 0;
    int32_t word552 = 0;
};

struct RuneSlot {
    int32_t slot = 0;  // 1..9
    int32_t typeId = 0;
    int32_t count = 0;
};

// Fills spell `number`; false for a number outside 1..511, without a spell
// book, or for a record without a name.
bool SpellInfo(int32_t number, Spell& spell);
// Every named spell, numbers ascending.
std::vector<Spell> KnownSpells();
// The slots 1..9 that hold a rune, in slot order.
std::vector<RuneSlot> RuneBar();
int32_t RuneBarSlots();
// The spell being cast (1..511) while the client waits for its target; -1 otherwise.
int32_t CastingSpell();
bool SpellInProgress();
// Asks the client whether spell `number` can be cast now.
bool SpellCanCast(int32_t number);
// Asks the client whether it shows a spell's wind-up.
bool SpellWindupShown();

}  // namespace ashen::game
