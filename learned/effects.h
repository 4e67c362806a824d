// Effects on the character: the reader of the chat lines about them, the
// active effects (the buff bar's list setting "on"), the matching of an
// ending effect to an active one, and the learned lengths of effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace effects {

inline constexpr int64_t kLongestLength = 21600000;  // six hours, in milliseconds

// What a chat line tells (`LineEvent::what`).
enum What : int32_t { kNothing = 0, kBegan = 1, kEnded = 2, kFizzled = 3, kAlreadyOn = 4, kAteFood = 5 };
// Kinds of effect. Kinds 0 and 1 are buffs, the others were done to the
// character; only the game's own weight flag tells kEncumbered.
enum Kind : int32_t { kSpell = 0, kFood = 1, kRoot = 2, kPoison = 3, kDisease = 4, kSlow = 5, kEncumbered = 6 };

// The board holds at most this many effects.
inline constexpr size_t kMostActive = 64;
// A buff cast this recently may still be taken back by a line saying it failed.
inline constexpr int64_t kPendingMs = 4000;
// Two reports of one effect begun within this time are one begin.
inline constexpr int64_t kSameBeginMs = 5000;

struct LineEvent {
    int32_t what = kNothing;
    int32_t kind = kSpell;
    std::string name;
    std::string by;      // who or what caused it
    std::string detail;  // a remark the line adds
};

struct Active {
    int32_t kind = kSpell;
    std::string name;
    std::string by;
    std::string detail;
    int64_t since = 0;    // Unix milliseconds
    int64_t noticed = 0;  // Unix milliseconds; stands in for `since` when that is 0
    int64_t until = 0;    // Unix milliseconds; 0: no expected end
    bool told = false;    // the user was warned that it runs out
    bool fromGame = false;  // the game's own state flag holds it on; copied, never stored
};

struct Length {
    std::string name;  // the key, compared ignoring case
    int32_t times = 0;
    int32_t shortest = 0;  // milliseconds
    int32_t longest = 0;
    int32_t average = 0;
    int64_t seen = 0;  // Unix seconds; the row's newest time
};

// A buff cast in the last kPendingMs, with the row as it stood before.
struct Pending {
    std::string name;
    int64_t at = 0;       // Unix milliseconds
    bool hadRow = false;  // the buff was on the board when the cast came
    Active before;        // the row as it was; empty without one
};

// The effects on the character, in the order they were added, and the buff
// casts that may still be taken back.
struct Board {
    std::vector<Active> active;
    std::vector<Pending> pending;
};

struct Ended {
    bool found = false;
    int64_t lasted = -1;  // milliseconds; -1 when it cannot be told
    std::string text;     // KindText of the ended effect
};

LineEvent MakeLineEvent(int32_t what, int32_t kind, std::string name, std::string by, std::string detail);

void ActiveFields(ashen::record::Fields& fields, Active& row);
void LengthFields(ashen::record::Fields& fields, Length& row);
bool SameLength(const Length& a, const Length& b);
// The row measured more often (then newer, then longer on average, ...) brings its figures.
void MergeTakenLength(Length& kept, const Length& taken);
bool LengthLessUsed(const Length& a, const Length& b);
bool KeepLength(Length& row);
ashen::learned::Options<Length> StoreOptions();

}  // namespace effects

extern template class ashen::learned::Store<effects::Length>;

namespace effects {

inline ashen::learned::Store<Length> g_store{StoreOptions()};

LineEvent ParseChatLine(const std::string& line);
Board& TheBoard();
// Takes the active effect that an ending of this kind, name and cause ends
// out of the list.
Ended EndActive(std::vector<Active>& active, int32_t kind, const std::string& name, const std::string& by,
                int64_t now);
// Removes the effects noticed first (the first of equal ones) until at most
// `most` are left.
void KeepAtMost(std::vector<Active>& active, size_t most);
// An effect began: merged into the row of the same effect begun at most
// kSameBeginMs before, else that row (or a new one) starts afresh. A buff cast
// is kept pending for Undo. `length` > 0 gives the row its end.
void Note(Board& board, int32_t kind, const std::string& name, const std::string& by, const std::string& detail,
          int64_t now, int64_t length);
// The latest pending cast of the buff did not take (fizzled), or found the
// buff already on: its row goes back to how it was.
void Undo(Board& board, const std::string& name, int64_t now, bool alreadyOn);
// The kept length of an effect of that name (ignoring case); null when none.
Length* FindLength(const std::string& name);
// A spell's name, "Food", or the kind's word with " from " and the cause.
std::string KindText(const Active& effect);
// The same into `out`, whose room is reused.
void KindText(const Active& effect, std::string& out);
// "m:ss", or "h:mm:ss" from one hour on.
std::string ClockText(int64_t ms);

}  // namespace effects
