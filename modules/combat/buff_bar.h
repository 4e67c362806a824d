// The buff bar's decisions: what the spells of the spell book buff, which
// wanted buffs are missing, the lengths it learns, the half-second update of
// the effects on the character (expiry, the game's condition flags, the chat
// warnings, the status text), the wanted list's normal form and the rows the
// bar shows. The module (modules/combat/buff_bar.cpp) reads the game, keeps the
// settings and draws; the effects board and its begins and undos are
// learned/effects.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/game/spells.h"
#include "learned/effects.h"
#include "learned/name_index.h"

namespace buffbar {

// ---- spells and the wanted list

// What a spell of the spell book buffs.
struct SpellBuff {
    bool givesBuff = false;
    int32_t seconds = 0;  // the longest duration its text names; 0 when it names none
    std::string detail;   // what it buffs, in the bar's words: "Strength +10, movement speed"
};

// What a spell's text says it buffs. A text that speaks of an enemy, of
// reducing, sapping or removing buffs nothing; an attack gives no buff.
SpellBuff ReadSpellBuff(const std::string& text, bool attack);
// The facts of every spell by lower-cased name, in the spells' order: a later
// spell of a name replaces an earlier one.
std::map<std::string, SpellBuff> ReadSpellFacts(const std::vector<ashen::game::Spell>& spells);

// The entries of the wanted list (a word list: "=Bless", "\"Shield\"",
// "Might") that no buff on the board meets, each as its entry's own text
// without its marks, in the list's order. Food meets none.
std::vector<std::string> MissingWanted(const std::string& wanted, const std::vector<effects::Active>& active);

// The wanted list holds at most this many characters.
inline constexpr size_t kWantedMost = 255;
// The wanted list's words joined by ", ", with the spell's name added unless a
// word equal to it (ignoring case) is there; cut to kWantedMost characters.
std::string AddWanted(const std::string& wanted, const std::string& name);

// ---- lengths

inline constexpr int64_t kShortestLength = 300;  // milliseconds; effects::kLongestLength is the longest
// One measured length of the effect recorded in "Effect Lengths"
// (effects::g_store); lengths outside 300 ms .. 6 h and empty names are not.
void LearnLength(const std::string& name, int64_t length, int64_t now);

// ---- the half-second update

// The game's condition bits.
enum Condition : uint32_t { kPoisoned = 1, kDiseased = 2, kEncumbered = 4 };

// What the update reads of the game.
struct Reading {
    std::string character;    // empty: no character in play
    bool dead = false;
    uint32_t conditions = 0;  // Condition bits
};

// What the update keeps from one run to the next.
struct Watch {
    std::string character;  // whose effects the board holds (a setting)
    bool flagsKnown = false;
    uint32_t lastFlags = 0;
};

// The chat warning: given only while the bar is on and the warning asked for.
struct Warning {
    bool on = false;
    int32_t seconds = 0;  // warn below this many seconds left; 0 none
};

struct Outcome {
    std::vector<std::string> lines;  // for the game's chat
    std::string status;
};

// Brings the board up to date at `now` (Unix ms): a new character empties it,
// death ends what was done to the player, the condition flags hold their
// rows on and end them (learning their lengths), rows expire; buffs about to
// end are told once; and the status text.
Outcome Update(effects::Board& board, Watch& watch, const Reading& reading, const Warning& warning,
               const std::string& wanted, int64_t now);

// "1 buff on", "0 buffs on, 2 done to you", "3 buffs on, 1 missing".
std::string StatusText(int buffs, int done, int missing);

// ---- the bar

struct BarSettings {
    bool showBuffs = true;
    bool showHarm = true;
    int32_t withinMinutes = 0;
    int32_t warnSeconds = 60;
    bool growUp = false;
    bool tooltips = true;  // false: Row::tooltip left empty (Tooltip makes the one hovered)
};

// One line of the bar.
struct Row {
    std::string label;
    std::string time;
    std::string tooltip;
    float fill = 0.0f;
    std::array<float, 4> colour{};  // red, green, blue, alpha
    bool blink = false;
    bool missing = false;  // a wanted buff that is not on
    bool harmful = false;
    int64_t left = -1;  // ms; -1 unknown
    int32_t effect = -1;  // its place in the board's list; -1 for a missing wanted buff
};

// How the bar knows the effect's time left (`length`: its learned length, or
// none), and who cast a buff.
std::string Tooltip(const effects::Active& effect, const effects::Length* length);

// The learned lengths by name, for a lookup each bar row each frame (see
// ashen::learned::NameIndex).
class LengthIndex {
public:
    // As effects::FindLength.
    const effects::Length* Find(const std::string& name);
    // The length of the effect's KindText, the text made in room kept here.
    const effects::Length* FindFor(const effects::Active& effect);

private:
    ashen::learned::NameIndex<effects::Length> m_index{[](const effects::Length& row) { return &row.name; }};
    std::string m_text;
};

// The bar's rows at `now` (Unix ms): the effects shown, harm first, then by
// the least time left, unknown times last; then the missing wanted buffs;
// all reversed when the bar grows up. Lengths are looked up through `lengths`
// when given, else in the store.
std::vector<Row> BarRows(const std::vector<effects::Active>& active, const std::vector<std::string>& missing,
                         const BarSettings& settings, int64_t now, LengthIndex* lengths = nullptr);
// The same into `rows`, whose rows and texts are reused: a bar drawn each
// frame allocates nothing once they have grown.
void FillBarRows(std::vector<Row>& rows, const std::vector<effects::Active>& active,
                 const std::vector<std::string>& missing, const BarSettings& settings, int64_t now,
                 LengthIndex* lengths = nullptr);

}  // namespace buffbar
