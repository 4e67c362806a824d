// The danger estimate: every character and creature on the player's map,
// rated nearest first, with why it may be dangerous to this player. One
// shared estimate, rebuilt at most every 100 ms by whichever reader asks
// first (Now): the target frame, the death log's tick, the markers. Beside
// it the rules the Markers module fills, the deadly kinds the death log
// writes, and the record of recent combat that the readers consult.
//
// Game's thread only; nothing here has a lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/lore/lore.h"

namespace deathlog {
struct Death;
}
namespace fightrecord {
struct Row;
}

namespace ashen::danger {

// One object on the player's map.
struct Rating {
    int32_t id = 0;
    int32_t typeId = 0;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;  // the object's own level
    int32_t health = 0;
    int32_t maxHealth = 0;
    int32_t distance = 0;       // tiles from the player, the larger axis
    int32_t reachDistance = 0;  // that less the object's reach
    bool character = false;
    bool attackable = false;  // never for a character
    bool friendly = false;    // never for a character
    bool dead = false;
    // What is known of its kind, held by value: a rating stays whole when
    // the monster knowledge drops its caches at a new client data
    // generation. `lore.row` points into the built-in tables, which stay.
    lore::Creature lore;
    int32_t levelUsed = 0;  // the kind's level when known (not for characters), else `level`
    bool enemy = false;
    bool hitMe = false;        // it hit the player within 8 seconds
    bool untilRecord = false;  // an enemy whose record in the combat memory still holds
    bool myTarget = false;     // the player fights it
    bool untilFirst = false;
    bool untilSecond = false;
    bool quiet = false;  // its reasons do not count; the estimate leaves it false
    std::string reasons;  // empty when nothing makes it dangerous
    bool dangerous = false;
};

struct Estimate {
    bool valid = false;  // in the world, the player's object found
    int32_t playerId = 0;
    int32_t map = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    bool fighting = false;
    int32_t target = 0;  // the combat target's id, 0 none
    bool recentlyHit = false;
    std::vector<Rating> ratings;  // nearest first; equal distances in the client's order
};

// What makes a creature dangerous. The Markers module copies its settings
// into the first four; nothing changes the last three.
struct Rules {
    int32_t levelsAbove = 3;
    bool poisonAndDisease = true;
    bool bosses = true;
    bool cautionLevels = true;
    bool deadlyKinds = true;
    int32_t foughtGap = -1;  // -1: off
    bool noHealingPotion = false;
};

// A mark on an object that holds until a time (ms since start).
struct UntilRecord {
    int64_t until = 0;
};

// Recent combat, times in ms since start. Nothing in the system fills it
// yet; whoever does keeps these forms.
struct Combat {
    int32_t lastAttacker = 0;  // 0: none
    int64_t lastAttackedAt = 0;
    std::map<int32_t, int64_t> lastHit;  // attacker id to its latest hit on the player
    std::map<int32_t, int64_t> untilFirst;
    std::map<int32_t, int64_t> untilSecond;
    std::map<int32_t, UntilRecord> untilRecords;
};

// How long a hit counts as recent.
inline constexpr int64_t kRecentHitMs = 7999;
// The least time between two rebuilds.
inline constexpr uint64_t kRebuildEveryMs = 100;

inline Estimate g_estimate;
inline Rules g_rules;
// Lower-cased creature name to why that kind counts as deadly; written by
// the death log's verdicts, read by Why.
std::map<std::string, std::string>& DeadlyKinds();
Combat& CombatMemory();

// The estimate, rebuilt first when the last rebuild lies 100 ms or more
// back (or never happened). Good until the next rebuild.
const Estimate& Now();
// Why the creature is dangerous to a player of that level under the rules,
// reasons joined by ", "; empty when nothing applies.
std::string Why(const lore::Creature& creature, int32_t myLevel, const Rules& rules);
// What is known of the object's kind: by its type id when that is known,
// else by its display name. Points into the monster knowledge's caches.
const lore::Creature* LoreOf(game::Object object);

// The kinds that keep killing the player, lower-cased killer text to the
// reason: three deaths in the last two weeks (`now`, Unix seconds) at a
// level near the player's (`level`), or a fight record of one fight in five
// lost over five fights or more for a kind that killed lately.
std::map<std::string, std::string> JudgeKinds(const std::vector<deathlog::Death>& deaths,
                                              const std::vector<fightrecord::Row>& fights, int32_t level, int64_t now);

namespace detail {
// The estimate, the rules, the deadly kinds and the combat memory as at the
// library's start.
void Forget();
}  // namespace detail

}  // namespace ashen::danger
