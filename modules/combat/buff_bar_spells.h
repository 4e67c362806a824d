// The spell book window: a chooser of spells that a page draws inside a window
// of its own (the buff bar's page in its pop-up "spell chooser"). It lists the
// spell book, or out of the world every spell of the client's Spells table,
// in a sortable table with a find box and filters, and hands back the spell
// clicked. Beside it the class of a spell read from its text and the amount
// the text names, which the column "Does", the sort and the find use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/game/spells.h"

namespace ashen::spells {

enum Class : int32_t { Heal = 0, HealOverTime = 1, Cure = 2, Raise = 3, Damage = 4, Other = 5 };

// "Heal", "Heal over time", "Cure", "Raise", "Damage", "Other".
const char* ClassWord(Class spellClass);
// "Mind", "Body", "Soul", "Nature"; "-" for any other school.
const char* SchoolWord(int32_t school);

// The class of a spell by the words of its text (its lower-cased description).
Class Classify(const game::Spell& spell);
// The number that the text names before " health" or " damage" (the first
// such); 0 when none.
int32_t AmountOf(const std::string& text);
// The level a spell of that many runes stands for: 0 below 2 runes, else
// runes x 10 - 10.
int32_t LevelOf(int32_t runes);

// The window's own state, shared by every caller for the whole process.
struct ChooserState {
    char find[48] = {};
    int32_t school = -1;  // -1 all
    bool castableOnly = false;
    bool alsoOthers = false;  // also the spells not of the kind asked for
};
inline ChooserState g_chooser;

// The spells to list: the spell book's, in its order (those with a school
// 0..3 and a name); when that leaves none, every such row of the Spells
// table, `fromTable` then set.
std::vector<game::Spell> ListAll(bool& fromTable);

// Kinds of spell a caller asks for.
enum Kind : int32_t { AnySpell = 0, Helping = 1, Attacks = 2 };

// The filter of the list, as the window's controls set it.
struct Filter {
    int32_t kind = AnySpell;
    bool fromTable = false;
    int32_t selected = -1;             // listed even when hidden
    std::function<bool(int32_t)> hide;  // may be empty
    std::function<bool(int32_t)> castable;
    ChooserState state;
};
// The spells that pass, in their order.
std::vector<game::Spell> Filtered(const std::vector<game::Spell>& spells, const Filter& filter);

// The table's columns, in order.
enum Column : int32_t { SpellColumn = 0, SchoolColumn, LevelColumn, RunesColumn, StaminaColumn, DoesColumn, ReachColumn };
struct SortSpec {
    int32_t column = SchoolColumn;
    bool descending = false;
};
// The order of the table: by the sort columns in turn, each ascending or
// descending; ties by level, then by name, ascending whatever the columns say.
bool LessBySpecs(const game::Spell& a, const game::Spell& b, const std::vector<SortSpec>& specs);

// "Heal 30", "Cure", or from the Spells table "30" or "" for the class Other.
std::string DoesText(const game::Spell& spell, bool fromTable);
// "Touch", "Ranged" or "-", then ", area" for an area spell.
std::string ReachText(const game::Spell& spell);

// Draws the window into the current window: -2 nothing chosen this frame,
// -1 the button "Use none", else the number of the spell clicked.
int Chooser(int32_t kind, bool offerNone, int32_t selected, const std::function<bool(int32_t)>& hide);

}  // namespace ashen::spells
