/*
 * Turns the player's hits into kill counts and corpse contents in the Drop Rates store. OnMessage
 * notes each non-character target the player hits in m_kills, with a name and a position. OnTick
 * runs Pass every kPassMs. Pass turns a vanished or dead target into a Death, pairs that Death
 * with a newly seen corpse of a matching name within kPairTiles, and counts the kill once.
 * ReadCorpses collects the items of a paired corpse while its container window is open.
 * FinishCorpse writes them after kReadForMs, or when the corpse leaves view. m_handled keeps late
 * hits on a dead target from starting a new mark.
 */
#include "modules/bestiary/drops_recorder.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/type_defs.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/nav/tile.h"
#include "core/net/decoders.h"
#include "core/net/message.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "learned/droprates.h"
#include "modules/bestiary/knowledge.h"
#include "places/list_helpers.h"

namespace game = ashen::game;

namespace drops {

// Both bits must be set: 0x30 or 0x31 passes, while 0x10 or 0x20 alone does not.
bool CountsAsLoot(uint32_t typeFlags) { return (typeFlags & 0x30u) == 0x30u; }

// Things are joined with ", " in the vector's order, and a count below 2 prints the name alone, so
// counts 3 and 1 give "3 A, B".
std::string LootText(const std::vector<droprates::Looted>& things) {
    if (things.empty()) return "nothing";
    std::string text;
    for (const droprates::Looted& thing : things) {
        if (!text.empty()) text += ", ";
        if (thing.count >= 2) text += std::to_string(thing.count) + " ";
        text += ashen::text::ShortName(thing.name);
    }
    return text;
}

// Sums in 64 bits across all rows; an empty vector gives "0 kills, 0 corpses read".
std::string StatusOf(const std::vector<droprates::Monster>& rows) {
    int64_t kills = 0;
    int64_t corpses = 0;
    for (const droprates::Monster& row : rows) {
        kills += row.kills;
        corpses += row.corpses;
    }
    return std::to_string(kills) + " kills, " + std::to_string(corpses) + " corpses read";
}

}  // namespace drops

namespace {

// Milliseconds since start; every mark time, deadline and pass time in the recorder uses this
// clock.
int64_t NowMs() { return static_cast<int64_t>(ashen::sdk::MsSinceStart()); }

// Pass uses this flag to tell a body the client still shows from a target that has vanished.
bool InUse(game::Object object) { return (game::ObjectFlags(object) & game::kFlagListed) != 0; }

// Function-local static: the single recorder is built on first use and shared by Instance and
// detail::Forget.
DropsRecorder& TheDropsRecorder() {
    static DropsRecorder recorder;
    return recorder;
}

}  // namespace

ashen::Module* DropsRecorder::Instance() { return &TheDropsRecorder(); }

// Beyond clearing ForgetAll's pending state, this turns recording back on and sets m_nextPass to 0
// so the next tick runs a full pass at once. It also empties the status text until UpdateStatus
// runs again.
void drops::detail::Forget() {
    DropsRecorder& recorder = TheDropsRecorder();
    recorder.ForgetAll();
    recorder.m_record = true;
    recorder.m_nextPass = 0;
    recorder.m_status.clear();
}

const char* DropsRecorder::Description() {
    return "Counts what the monsters you kill leave behind: how often each thing drops, and what a kill is worth.";
}

// Recording defaults to on when the key is absent, and any nonzero value turns it on. The status
// is rebuilt from the store right away.
void DropsRecorder::OnLoad(ashen::Config& section) {
    m_record = section.Int("record", 1) != 0;
    UpdateStatus();
}

void DropsRecorder::OnSave(ashen::Config& section) { section.SetInt("record", m_record ? 1 : 0); }

void DropsRecorder::OnMenu() { Knowledge::DropsPage(); }

void DropsRecorder::UpdateStatus() { m_status = drops::StatusOf(droprates::g_monsters); }

// Adds one kill, capped at kMostCount through 64-bit arithmetic so the int32 field cannot wrap; at
// the cap the count stays put. The seen time only moves forward. If FindOrAddMonster yields null
// nothing is stored, but the status is still refreshed.
void DropsRecorder::CountKill(const std::string& name) {
    const int64_t unix = ashen::platform::UnixSeconds();
    if (droprates::Monster* row = droprates::FindOrAddMonster(name)) {
        row->kills = static_cast<int32_t>(std::min<int64_t>(droprates::kMostCount, int64_t{row->kills} + 1));
        row->seen = std::max(row->seen, unix);
        droprates::g_store.Changed(row, true);
    }
    UpdateStatus();
}

// With m_seenAll false, the next pass marks every corpse already in view as done, so things seen
// before tracking resumed are never recorded.
void DropsRecorder::ForgetAll() {
    m_kills.clear();
    m_deaths.clear();
    m_corpses.clear();
    m_creatures.clear();
    m_handled.clear();
    m_seenAll = false;
}

void DropsRecorder::OnMessage(const ashen::net::Message& message) {
    if (!m_record) return;
    // The player's own death drops pending hits, so those targets are not later taken as kills
    // when they vanish within kDeathWithinMs.
    if (message.opcode == ashen::net::opcode::Death) {
        m_kills.clear();
        return;
    }
    ashen::net::CombatEvent event;
    if (!ashen::net::ReadCombatEvent(message, event)) return;
    if (event.kind != ashen::net::CombatEvent::PlayerHits || event.target == 0 || !game::InWorld()) return;
    const int64_t now = NowMs();
    const uint32_t id = event.target;
    const auto handled = m_handled.find(id);
    // A target whose death was noted less than kHandledMs ago is ignored, so a late hit message on
    // its body does not start a fresh mark.
    if (handled != m_handled.end() && now < handled->second) return;

    // Each hit refreshes the same mark's time. The name and position come from the live object or,
    // when it is out of view, from the last creature sighting.
    auto [entry, added] = m_kills.try_emplace(id);
    Mark& mark = entry->second;
    mark.at = now;
    if (const game::Object object = game::ObjectById(id)) {
        if (game::ObjectIsCharacter(object)) {
            m_kills.erase(entry);
            return;
        }
        mark.name = game::ObjectName(object);
        mark.map = game::ObjectMap(object);
        mark.x = game::ObjectX(object);
        mark.y = game::ObjectY(object);
    } else if (const auto seen = m_creatures.find(id); seen != m_creatures.end()) {
        mark.name = seen->second.name;
        mark.map = seen->second.map;
        mark.x = seen->second.x;
        mark.y = seen->second.y;
    }
    // A target with no known name could never pair with a corpse, so its mark is dropped. A mark
    // that already held a name keeps it.
    if (mark.name.empty()) m_kills.erase(entry);
}

// Between full passes only open corpses are read, and only while some paired corpse is unfinished,
// so a container window is read every tick rather than every kPassMs.
void DropsRecorder::OnTick() {
    const int64_t now = NowMs();
    if (!m_record) {
        ForgetAll();
        return;
    }
    if (now < m_nextPass) {
        const bool waiting = std::any_of(m_corpses.begin(), m_corpses.end(), [](const auto& entry) {
            return !entry.second.name.empty() && !entry.second.done;
        });
        if (!waiting) return;
        if (!game::InWorld())
            ForgetAll();
        else
            ReadCorpses(now);
        return;
    }
    if (!game::InWorld()) {
        ForgetAll();
        return;
    }
    // Reading comes before Pass, so a corpse that leaves view during this pass has its last
    // contents collected before Pass finishes it.
    ReadCorpses(now);
    m_nextPass = now + drops::kPassMs;
    Pass(now);
}

// Queues the death for pairing and ignores further hits on the id for kHandledMs.
void DropsRecorder::NoteDeath(uint32_t id, const Mark& mark, int64_t now, bool counted) {
    m_deaths.push_back(Death{mark.name, mark.map, mark.x, mark.y, now, counted});
    m_handled[id] = now + drops::kHandledMs;
}

void DropsRecorder::Pass(int64_t now) {
    // The monsters hit: dead, vanished, alive or lost.
    for (auto it = m_kills.begin(); it != m_kills.end();) {
        const uint32_t id = it->first;
        Mark& mark = it->second;
        const int64_t age = now - mark.at;
        const game::Object object = game::ObjectById(id);
        bool remove = false;
        // A vanished target counts as dead only if its last hit was within kDeathWithinMs. Its
        // kill is counted later, when a corpse pairs with it.
        if (!object) {
            if (age <= drops::kDeathWithinMs) NoteDeath(id, mark, now, false);
            remove = true;
        } else if (InUse(object) && !game::IsDead(object)) {
            mark.map = game::ObjectMap(object);
            mark.x = game::ObjectX(object);
            mark.y = game::ObjectY(object);
            remove = age > drops::kForgetHitMs;
        } else {
            remove = true;
            if (age <= drops::kDeathWithinMs) {
                // A body the client still shows is counted at once.
                const bool body = InUse(object);
                if (body) CountKill(mark.name);
                NoteDeath(id, mark, now, body);
            }
        }
        it = remove ? m_kills.erase(it) : std::next(it);
    }
    // Deaths left unpaired for more than kHandledMs are dropped; an uncounted one is then never
    // counted.
    m_deaths.erase(std::remove_if(m_deaths.begin(), m_deaths.end(),
                                  [now](const Death& d) { return now - d.when > drops::kHandledMs; }),
                   m_deaths.end());

    // Without a player object, the pairing and every cleanup below are skipped for this pass.
    const game::Object player = game::PlayerObject();
    if (!player) return;
    const int32_t here = game::ObjectMap(player);
    for (const game::Object object : game::AllObjects()) {
        if (!object || !InUse(object) || game::ObjectMap(object) != here) continue;
        const uint32_t id = game::ObjectId(object);
        const ashen::nav::Tile tile{game::ObjectX(object), game::ObjectY(object)};
        // Creatures in view are kept for OnMessage's fallback, and the first name seen is kept.
        if (game::ObjectIsCreature(object) && !game::ObjectIsCharacter(object)) {
            auto [entry, added] = m_creatures.try_emplace(id);
            Mark& creature = entry->second;
            if (added) creature.map = -1;
            if (creature.name.empty()) creature.name = game::ObjectName(object);
            creature.map = here;
            creature.x = tile.x;
            creature.y = tile.y;
            creature.at = now;
            continue;
        }
        if (!game::ObjectTypeFlag21(object)) continue;
        auto [entry, added] = m_corpses.try_emplace(id);
        Corpse& corpse = entry->second;
        if (added) {
            corpse.found = now;
            // Whatever lay there before the first pass is never read.
            corpse.done = !m_seenAll;
        }
        // A corpse that is done or already paired is not paired again.
        if (corpse.done || !corpse.name.empty()) continue;
        const std::string name = game::ObjectName(object);
        // Takes the nearest death on this map within kPairWithinMs and kPairTiles whose name fits.
        // Only a strictly closer death replaces the best, so on a tie the earlier one wins. For
        // example, with matches at distances 2 and 1, the one at 1 pairs.
        auto best = m_deaths.end();
        int64_t bestDistance = 0;
        for (auto d = m_deaths.begin(); d != m_deaths.end(); ++d) {
            if (d->map != here || now - d->when > drops::kPairWithinMs) continue;
            const int64_t distance = ashen::nav::Distance({d->x, d->y}, tile);
            if (distance > drops::kPairTiles || !ashen::places::CorpseNameMatches(name, d->name)) continue;
            if (best == m_deaths.end() || distance < bestDistance) {
                best = d;
                bestDistance = distance;
            }
        }
        // A corpse that finds no death is given up kGiveUpCorpseMs after it was first seen.
        if (best == m_deaths.end()) {
            if (now - corpse.found > drops::kGiveUpCorpseMs) corpse.done = true;
            continue;
        }
        corpse.name = best->name;
        // Counting here covers a target that vanished before its body was seen. Erasing the death
        // stops it from pairing with a second corpse.
        if (!best->counted) CountKill(best->name);
        m_deaths.erase(best);
    }
    m_seenAll = true;

    // A corpse that has left view is recorded if its window was ever opened and it is unfinished;
    // either way it is dropped.
    for (auto it = m_corpses.begin(); it != m_corpses.end();) {
        const game::Object object = game::ObjectById(it->first);
        if (object && InUse(object)) {
            ++it;
            continue;
        }
        if (!it->second.done && it->second.opened != 0) FinishCorpse(it->second);
        it = m_corpses.erase(it);
    }
    // Creatures unseen for longer than kCreatureKeptMs are forgotten, and ignore deadlines that
    // have passed are removed.
    for (auto it = m_creatures.begin(); it != m_creatures.end();)
        it = now - it->second.at > drops::kCreatureKeptMs ? m_creatures.erase(it) : std::next(it);
    for (auto it = m_handled.begin(); it != m_handled.end();)
        it = now >= it->second ? m_handled.erase(it) : std::next(it);
}

// Only paired, unfinished corpses with an open container window are read. The first such read
// starts the kReadForMs clock.
void DropsRecorder::ReadCorpses(int64_t now) {
    for (auto& [id, corpse] : m_corpses) {
        if (corpse.name.empty() || corpse.done || !game::ContainerWindowOpen(id)) continue;
        if (corpse.opened == 0) corpse.opened = now;
        for (const game::Item& item : game::ContainerItems(id)) {
            game::TypeDefinition definition;
            // A thing whose type definition cannot be read is kept; one whose flags fail
            // CountsAsLoot is skipped.
            if (game::ReadTypeDefinition(item.typeId, definition) && !drops::CountsAsLoot(definition.flags)) continue;
            // Keyed by the item's object id, so rereading the window each tick never adds a thing
            // twice. The count keeps the highest value seen and is at least 1.
            Loot& loot = corpse.things[item.objectId];
            loot.name = item.name;
            loot.count = std::max({loot.count, item.count, 1});
        }
        if (now - corpse.opened >= drops::kReadForMs) FinishCorpse(corpse);
    }
}

// Marks the corpse done first, so neither ReadCorpses nor Pass records it again. An empty corpse
// is still recorded, and is logged as "nothing".
void DropsRecorder::FinishCorpse(Corpse& corpse) {
    corpse.done = true;
    std::vector<droprates::Looted> things;
    things.reserve(corpse.things.size());
    for (const auto& [id, loot] : corpse.things) things.push_back({loot.name, loot.count});
    droprates::RecordCorpse(corpse.name, things, ashen::platform::UnixSeconds());
    ashen::log::Info("Drops: %s left %s", ashen::text::LogName(corpse.name).c_str(),
                     ashen::text::OneLine(drops::LootText(things)).c_str());
    UpdateStatus();
}
