// Learned deaths: every death of a character played here, with its place,
// what killed it, the damage of its last seconds and the user's note; and
// the readers of the damage chat line and of numbers, the pruning of recent
// damage, the text of a place and the tally of killers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace deathlog {

inline constexpr size_t kNoteBytes = 120;
// Recent damage is kept this long (milliseconds).
inline constexpr int64_t kRecentDamageMs = 10000;

struct Death {
    int64_t when = 0;  // Unix seconds; with character and server the key
    std::string server;
    std::string character;  // never empty in a kept row
    int32_t level = 0;
    int32_t map = -1;  // -1 when not known
    int32_t x = 0;
    int32_t y = 0;
    std::string place;  // the map's name at the death
    std::string killer;
    int32_t killer_level = 0;
    int32_t enemies = 0;
    std::string damage;  // the damage of the last ten seconds, as a text
    int32_t conditions = 0;  // 1 poisoned, 2 diseased
    std::string doing;
    int32_t count = 0;  // the server's own count of the character's deaths
    std::string shot;   // the picture taken of it
    std::string note;   // at most kNoteBytes once read back
    int64_t noted = 0;  // when the note was written; the row's newest time
};

// What a damage chat line says.
struct DamageLine {
    std::string caster;
    std::string spell;
    int32_t amount = 0;
};

// One hit the DeathLog module's character took lately.
struct RecentDamage {
    int64_t at = 0;  // milliseconds since start
    // Who cast it, when a damage line said so (for a damage kind, the kind
    // again); else empty.
    std::string caster;
    // What hit: a spell, an attacker's name, or a lower-case damage kind.
    std::string spell;
    int32_t amount = 0;
    bool fromChat = false;  // made from a chat damage line
    bool matched = false;   // a damage line and a combat message told the same hit
};

// One line of the tally of killers.
struct Killer {
    std::string name;
    int32_t level = 0;    // the highest level the killer had
    int32_t deaths = 0;
    int32_t lowest = 0;   // the character's lowest and highest level at those deaths (0: none)
    int32_t highest = 0;
    int64_t last = 0;     // the newest of those deaths
};

void DeathFields(ashen::record::Fields& fields, Death& row);
bool SameDeath(const Death& a, const Death& b);
bool DeathLessUsed(const Death& a, const Death& b);
bool KeepDeath(Death& row);
// Brings the later note, the larger count and the later-sorting picture name.
void MergeTakenDeath(Death& kept, const Death& taken);
ashen::learned::Options<Death> StoreOptions();

}  // namespace deathlog

extern template class ashen::learned::Store<deathlog::Death>;

namespace deathlog {

inline ashen::learned::Store<Death> g_store{StoreOptions()};

// "<caster> casts <spell> on you for <amount> damage...": true when the line
// is one; `line.amount` is set from the digits even when a later test fails.
bool ParseDamageLine(const std::string& text, DamageLine& line);
// At most 9 decimal digits from `position` (advanced past them); false and 0
// when none stands there.
bool ReadNumber(const std::string& text, size_t& position, int32_t& number);
// Keeps the entries of the last 10000 ms (none from after now).
void ForgetOldDamage(std::vector<RecentDamage>& damage, int64_t now);
// "not known" for a map below 0; else the name (or "map N") and " (x, y)".
std::string PlaceText(int32_t map, int32_t x, int32_t y, const std::string& name);
// The killers of the rows (of one character when the name is not empty),
// most deaths first, then the newest.
std::vector<Killer> KillersOf(const std::vector<Death>& rows, const std::string& character);

}  // namespace deathlog
