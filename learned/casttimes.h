// Learned cast times: how long wind-ups, swings and the gaps between casts
// of one spell take, by kind and name; the running cooldowns (the cast
// overlay's list setting "cooldown"), the wind-ups of other objects in
// progress, and the reader of the chat lines about fizzles, waits and casts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace casttimes {

inline constexpr size_t kMostRecent = 9;
inline constexpr int64_t kMostTimes = 100000000;
inline constexpr int64_t kLongestShortest = 600000;

// Kinds of time (`Timing::what`).
enum What : int32_t { kOwnSpell = 0, kCreatureSpell = 1, kSwing = 2, kRecast = 3, kUnused = 4 };
// What a chat line tells (`ChatLine::kind`).
enum LineKind : int32_t { kNothing = 0, kFizzled = 1, kCastAtYou = 2, kLootWait = 3, kDrinkWait = 4 };

struct Timing {
    int32_t what = kOwnSpell;
    std::string name;   // as first recorded; with `what` the key, ignoring case
    std::string spell;  // for a creature's wind-up: the spell it casts, once known
    int32_t times = 0;
    int32_t shortest = 0;         // milliseconds; 0 until one is measured
    std::vector<int32_t> recent;  // the last measured times, oldest first
    int64_t seen = 0;             // Unix seconds; the row's newest time
};

struct Cooldown {
    std::string name;
    int64_t until = 0;   // Unix milliseconds
    int64_t length = 0;  // milliseconds
};

// One wind-up in progress of another object.
struct Casting {
    int32_t objectId = 0;
    std::string name;
    int64_t started = 0;  // ms since start
    int64_t ended = 0;    // ms since start; 0 while it goes on
};

struct ChatLine {
    int32_t kind = kNothing;
    std::string who;
    std::string spell;
    int32_t seconds = 0;
};

void TimingFields(ashen::record::Fields& fields, Timing& row);
void CooldownFields(ashen::record::Fields& fields, Cooldown& row);
bool SameTiming(const Timing& a, const Timing& b);
bool TimingLessUsed(const Timing& a, const Timing& b);
bool KeepTiming(Timing& row);
// The row measured more often (then later, ...) brings its figures; the kept
// row keeps its name and the smaller measured shortest.
void MergeTakenTiming(Timing& kept, const Timing& taken);
ashen::learned::Options<Timing> StoreOptions();

}  // namespace casttimes

extern template class ashen::learned::Store<casttimes::Timing>;

namespace casttimes {

inline ashen::learned::Store<Timing> g_store{StoreOptions()};

Timing* FindTiming(int32_t what, const std::string& name);
// Records a measured duration (milliseconds) at `now` (Unix milliseconds);
// false when the kind, name or duration is not one to record.
bool RecordTiming(int32_t what, const std::string& name, int64_t duration, const std::string& spell, int64_t now);
// The median of the recent times; 0 without any.
int32_t TypicalTime(const Timing& row);
void NoteCooldown(std::vector<Cooldown>& cooldowns, const std::string& name, int64_t length, int64_t now);
void StartCast(std::vector<Casting>& casts, int32_t objectId, const std::string& name, int64_t now);
void ForgetCasts(std::vector<Casting>& casts, int32_t objectId);
// True, with the part between, when the line begins with the prefix and ends
// with the suffix with at least one byte between them; out is left alone otherwise.
bool Between(const std::string& line, const std::string& prefix, const std::string& suffix, std::string& out);
ChatLine ParseChatLine(const std::string& line);

}  // namespace casttimes
