/*
 * Keeps one shared danger estimate and the verdicts that feed it. Now returns g_estimate and calls
 * Rebuild only when kRebuildEveryMs has passed since the last build. Rebuild resets the estimate,
 * gathers the characters and creatures on the player's map, orders them by tile distance and has
 * Rate fill one Rating for each. A Lookups memo makes each type id and name a single lookup per
 * rebuild. Rate asks Why for reasons under g_rules, and Why also reads DeadlyKinds, which callers
 * fill from JudgeKinds. detail::Forget resets all of this state together.
 */
#include "modules/combat/danger.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/game/player.h"
#include "core/host/tick.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "learned/deathlog.h"
#include "learned/fightrecord.h"

namespace ashen::danger {

namespace {

using record::Decimal;

// Fourteen days of 86400 seconds, compared against ages of deaths in Unix seconds.
constexpr int64_t kTwoWeeksSeconds = 1209600;
constexpr int32_t kDeathsThatCount = 3;

// g_built tells "never built" apart from a build at time 0, so the first Now always rebuilds;
// g_builtAt is in ms since start.
bool g_built = false;
uint64_t g_builtAt = 0;

// `at` lies at most kRecentHitMs before `now`; a time ahead of now does not.
bool Recent(int64_t at, uint64_t now) { return now - static_cast<uint64_t>(at) <= static_cast<uint64_t>(kRecentHitMs); }

// The entry of the id holds a time after `now`.
template <class Map, class Until>
bool Holds(const Map& map, int32_t id, uint64_t now, Until until) {
    const auto found = map.find(id);
    // The time must be strictly after: an entry whose time equals `now` no longer holds.
    return found != map.end() && until(found->second) > static_cast<int64_t>(now);
}

void Add(std::string& text, const std::string& reason) {
    // Reasons are joined by ", ", with no separator before the first one.
    if (!text.empty()) text += ", ";
    text += reason;
}

// The value kept for `key` in `memo` (sorted by key), made by `make` at the
// first ask. Few keys: a search without hashing.
template <class Value, class Make>
Value Memo(std::vector<std::pair<int32_t, Value>>& memo, int32_t key, Make make) {
    // This is a binary search, so `memo` must stay sorted by key, and the positioned insert keeps
    // it sorted. `make` runs only on a miss, and the value is returned by copy, so elements moved
    // by the insert do not affect the caller.
    auto at = std::lower_bound(memo.begin(), memo.end(), key, [](const auto& kept, int32_t k) { return kept.first < k; });
    if (at == memo.end() || at->first != key) at = memo.insert(at, {key, make()});
    return at->second;
}

// What one rebuild looks up once for many objects: type definitions by type
// id, and what is known of a kind by type id and by name. The monster
// knowledge's pointers hold for the rebuild (one data generation).
struct Lookups {
    std::vector<std::pair<int32_t, uintptr_t>> types;
    std::vector<std::pair<int32_t, const lore::Creature*>> byType;
    std::unordered_map<std::string, const lore::Creature*> byName;

    // As game::ObjectType for an object of that type id.
    uintptr_t Type(int32_t typeId) {
        return Memo(types, typeId, [typeId] { return game::TypeDefById(typeId); });
    }
    const lore::Creature* Row(int32_t typeId) {
        return Memo(byType, typeId, [typeId] { return lore::FindRow(typeId); });
    }
    // LoreOf on what was read already: the creature of that type, else of that name.
    const lore::Creature* Lore(int32_t typeId, const std::string& name) {
        const lore::Creature* byTypeId = Row(typeId);
        // A kind found by type id wins. Otherwise the name lookup is cached whatever it returned,
        // so each name is searched only once per rebuild.
        if (byTypeId->known) return byTypeId;
        const auto [at, added] = byName.try_emplace(name, nullptr);
        if (added) at->second = lore::Find(name);
        return at->second;
    }
};

// Rates the object into `r` (a new rating); `type`: its type definition.
void Rate(Rating& r, game::Object object, uintptr_t type, game::Object player, const Estimate& e,
          const Combat& memory, uint64_t now, Lookups& lookups) {
    r.id = static_cast<int32_t>(game::ObjectId(object));
    r.typeId = game::ObjectTypeId(object);
    r.name = game::ObjectName(object);
    r.x = game::ObjectX(object);
    r.y = game::ObjectY(object);
    r.level = game::ObjectLevel(object);
    r.health = game::ObjectHealth(object);
    r.maxHealth = game::ObjectMaxHealth(object);
    r.distance = game::TileDistance(player, object);
    r.reachDistance = game::EdgeDistance(player, object, type);
    r.character = game::ObjectIsCharacter(object);
    if (r.character) {
        // Every character takes the lore kept under type id -1 rather than a kind of its own, and
        // keeps attackable and friendly false.
        r.lore = *lookups.Row(-1);
    } else {
        r.attackable = game::IsAttackable(object, type);
        r.friendly = game::IsFriendly(object);
        r.lore = *lookups.Lore(r.typeId, r.name);
    }
    // game::IsDead's test for a character or creature that is not the player's own.
    r.dead = r.maxHealth > 0 && r.health <= 0;
    // Example: a creature showing level 9 whose lore says 12 gets 12; a lore level of -1, or any
    // character, gives the object's own 9.
    r.levelUsed = r.lore.level >= 0 && !r.character ? r.lore.level : r.level;

    const auto hit = memory.lastHit.find(r.id);
    r.hitMe = hit != memory.lastHit.end() && Recent(hit->second, now);
    // The first and second maps hold plain times, so their accessor is the identity.
    const auto time = [](int64_t until) { return until; };
    r.untilFirst = Holds(memory.untilFirst, r.id, now, time);
    r.untilSecond = Holds(memory.untilSecond, r.id, now, time);
    // The id check stops an object with id 0 from matching the target value 0, which means no
    // target.
    r.myTarget = e.fighting && r.id != 0 && r.id == e.target;
    // Characters end here: they are never an enemy, get no reasons and are never dangerous.
    if (r.character) return;

    if (!r.dead && r.attackable) {
        // A dead or unattackable creature is never an enemy; a friendly one counts as an enemy
        // only while its hit is recent.
        r.enemy = !r.friendly || r.hitMe;
        r.untilRecord = r.enemy && Holds(memory.untilRecords, r.id, now, [](const UntilRecord& u) { return u.until; });
    }
    if (r.attackable) r.reasons = Why(r.lore, e.level, g_rules);
    // Each rating starts as a new Rating, so quiet is false and dangerous simply follows whether
    // there are reasons.
    r.dangerous = !r.reasons.empty() && !r.quiet;
}

void Rebuild(uint64_t now) {
    Estimate& e = g_estimate;
    const size_t lastCount = e.ratings.size();
    // The estimate is reset before the early returns, so outside the world, or without a player
    // object, it stays invalid with no ratings. The old count only sizes the reservations.
    e = Estimate{};
    e.ratings.reserve(lastCount);
    if (!game::InWorld()) return;
    const game::Object player = game::PlayerObject();
    if (!player) return;
    e.valid = true;
    e.playerId = static_cast<int32_t>(game::ObjectId(player));
    e.map = game::ObjectMap(player);
    e.x = game::ObjectX(player);
    e.y = game::ObjectY(player);
    e.level = game::PlayerLevel();
    e.target = static_cast<int32_t>(game::CombatTargetId());
    e.fighting = game::IsFighting();
    const Combat& memory = CombatMemory();
    // Hits from every attacker in the memory count here, including attackers on other maps or out
    // of view.
    e.recentlyHit = std::any_of(memory.lastHit.begin(), memory.lastHit.end(),
                                [now](const auto& hit) { return Recent(hit.second, now); });

    const uint32_t playerId = game::ObjectId(player);
    const uint32_t worldId = game::PlayerId();
    // The objects rated, with their type definitions.
    struct Rated {
        game::Object object;
        uintptr_t type = 0;
    };
    std::vector<Rated> rated;
    rated.reserve(lastCount);
    // Nearest first, equal distances in the client's order: the order is
    // worked out on numbers before any rating is made.
    std::vector<std::pair<int32_t, size_t>> order;
    order.reserve(lastCount);
    Lookups lookups;
    for (const game::Object object : game::AllObjects()) {
        // Skips null objects, objects without flag bit 1, and objects on other maps.
        if (!object || !(game::ObjectFlags(object) & 1u) || game::ObjectMap(object) != e.map) continue;
        const uint32_t id = game::ObjectId(object);
        if (id == playerId || id == worldId) continue;
        const uintptr_t type = lookups.Type(game::ObjectTypeId(object));
        if (!game::ObjectIsCharacter(object) && !game::TypeIsCreature(type)) continue;
        // Sorting (distance, index) pairs orders by distance and then by position in the client's
        // list, so ties keep the client's order without a stable sort.
        order.emplace_back(game::TileDistance(player, object), rated.size());
        rated.push_back({object, type});
    }
    std::sort(order.begin(), order.end());
    // Ratings are default-constructed here and filled in place, which gives Rate the new rating it
    // expects.
    e.ratings.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Rated& object = rated[order[i].second];
        Rate(e.ratings[i], object.object, object.type, player, e, memory, now, lookups);
    }
}

}  // namespace

std::map<std::string, std::string>& DeadlyKinds() {
    static std::map<std::string, std::string> kinds;
    return kinds;
}

Combat& CombatMemory() {
    static Combat memory;
    return memory;
}

const Estimate& Now() {
    const uint64_t now = sdk::MsSinceStart();
    // Unsigned ms: after a build at 1000, a call at 1099 reads the cache and a call at 1100
    // rebuilds.
    if (g_built && now - g_builtAt < kRebuildEveryMs) return g_estimate;
    g_built = true;
    g_builtAt = now;
    Rebuild(now);
    return g_estimate;
}

std::string Why(const lore::Creature& creature, int32_t myLevel, const Rules& rules) {
    std::string reasons;
    const int32_t level = creature.level;
    // Only a creature above a known player level (myLevel > 0) can get a level reason, and it gets
    // at most one of the three.
    if (myLevel > 0 && level > myLevel) {
        // The difference is taken in int64 so it cannot overflow.
        const int64_t gap = int64_t{level} - myLevel;
        const std::string text = "level " + Decimal(level) + " to your " + Decimal(myLevel);
        // Example with the default rules: level 15 against 12 gives gap 3 >= 3, so the plain text
        // is added. At gap 2, foughtGap -1 and a false noHealingPotion add nothing.
        if (rules.cautionLevels && gap >= rules.levelsAbove)
            Add(reasons, text);
        else if (rules.foughtGap >= 0 && gap > rules.foughtGap)
            Add(reasons, text + ", more than is fought for now after repeated deaths");
        else if (rules.noHealingPotion)
            Add(reasons, text + ", and no healing potion is carried");
    }
    const std::map<std::string, std::string>& deadly = DeadlyKinds();
    if (rules.deadlyKinds && !creature.name.empty() && !deadly.empty()) {
        // Keys are lower-cased, as JudgeKinds writes them. An entry with an empty reason adds
        // nothing.
        const auto found = deadly.find(text::Lower(creature.name));
        if (found != deadly.end() && !found->second.empty()) Add(reasons, found->second);
    }
    if (rules.poisonAndDisease && creature.leaveKind != 0) {
        // A kind outside 1..kDamageKindCount-1 still adds the reason, with no kind name after it.
        const bool named = creature.leaveKind >= 1 && creature.leaveKind < lore::kDamageKindCount;
        Add(reasons, std::string("its hits leave ") + (named ? lore::g_damageKindNames[creature.leaveKind] : ""));
    }
    // The boss test needs a built-in row, so a kind known without one is never a boss.
    if (rules.bosses && creature.row && (creature.row->flags & lore::Boss)) Add(reasons, "it is a boss");
    return reasons;
}

const lore::Creature* LoreOf(game::Object object) {
    const lore::Creature* byType = lore::FindRow(game::ObjectTypeId(object));
    // Makes the same choice as Lookups::Lore, without the memo.
    return byType->known ? byType : lore::Find(game::ObjectName(object));
}

std::map<std::string, std::string> JudgeKinds(const std::vector<deathlog::Death>& deaths,
                                              const std::vector<fightrecord::Row>& fights, int32_t level, int64_t now) {
    std::map<std::string, int32_t> counted;
    for (const deathlog::Death& death : deaths) {
        // Deaths with no killer text, or with no time (when < 1), are not counted.
        if (death.killer.empty() || death.when < 1) continue;
        const int64_t age = record::SaturatingSub(now, death.when);
        // Deaths dated after now, or older than two weeks, are skipped.
        if (age < 0 || age > kTwoWeeksSeconds) continue;
        // At player level 20, a death at level 16 is skipped and one at 17 counts. An unknown
        // level on either side keeps the death.
        if (level > 0 && death.level > 0 && death.level < level - 3) continue;
        // Lower-casing merges killer texts that differ only in case.
        ++counted[text::Lower(death.killer)];
    }
    std::map<std::string, std::string> kinds;
    for (const auto& [kind, count] : counted) {
        if (count >= kDeathsThatCount)
            kinds[kind] = "it killed you " + Decimal(count) + " times in the last two weeks";
    }
    for (const fightrecord::Row& row : fights) {
        if (row.by != 0 || !row.name.empty() || row.fights < 5 || row.deaths < 3) continue;
        // Checks for at least one fight lost in five using integers: 3 of 15 gives 300 against 300
        // and passes, while 3 of 16 gives 300 against 320 and is skipped.
        if (int64_t{row.deaths} * 100 < int64_t{row.fights} * 20) continue;
        const std::string kind = text::Lower(row.monster);
        // `counted` holds every kind with even one counting death, so a single recent death is
        // enough here. The fight text then replaces any death-count text.
        if (!counted.count(kind)) continue;
        kinds[kind] = "it killed you in " + Decimal(row.deaths) + " of " + Decimal(row.fights) + " fights";
    }
    return kinds;
}

namespace detail {

void Forget() {
    // With g_built false, the next Now rebuilds at once whatever the time.
    g_built = false;
    g_builtAt = 0;
    g_estimate = Estimate{};
    g_rules = Rules{};
    DeadlyKinds().clear();
    CombatMemory() = Combat{};
}

}  // namespace detail

}  // namespace ashen::danger
