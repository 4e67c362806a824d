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

// What the record's numbers are, named as the Spells table names them.
inline int32_t SpellSchool(const Spell& s) { return s.word548; }    // "class": 0 Mind, 1 Body, 2 Soul, 3 Nature
inline int32_t SpellRange(const Spell& s) { return s.word564; }     // "range": 1 touch, 2 ranged
inline int32_t SpellArea(const Spell& s) { return s.word568; }      // "area": not 0 for an area
inline int32_t SpellTargets(const Spell& s) { return s.word576; }   // "ctrgf": bits of whom it may be cast on
inline int32_t SpellCastTime(const Spell& s) { return s.word588; }  // "tcast"
inline bool SpellIsAttack(const Spell& s) { return s.flag; }        // the record's attack word is not 0
inline int32_t SpellRunes(const Spell& s) { return s.word580; }     // "numr"
inline int32_t SpellDamage(const Spell& s) { return s.word584; }    // "dmgr"
inline int32_t SpellStamina(const Spell& s) { return s.word640; }   // "sta"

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
