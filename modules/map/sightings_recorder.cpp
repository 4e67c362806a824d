/*
 * Watches the objects around the player each step and turns them into learned records: spawn
 * places and the most of a kind standing at each, the seconds a place takes to refill after the
 * last one in view died, visits to the database's listed spawn points and whether their creature
 * was there, and the sightings and deaths of watched rare monsters. OnTick drives everything: it
 * throttles itself, checks the player is still in the same area, passes each creature to
 * NoteMonster and each corpse to matching, then prunes its maps. NoteMonster hands living
 * creatures to WatchStep, which links watched ones to a rare row through Link; deaths go through
 * NoteDeath. Leaving the world, changing map or jumping calls Reset, which drops all per-area
 * state but keeps the ids left behind in m_goneIds.
 */
#include "modules/map/sightings_recorder.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/lore/lore.h"
#include "core/nav/tile.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "data/monster_tables.h"
#include "data/spawn_points.h"
#include "learned/townsfolk.h"
#include "learned/worldgraph.h"
#include "modules/bestiary/knowledge.h"
#include "modules/session/notices.h"
#include "places/list_helpers.h"

namespace ashen::sightings_recorder {

// Counts every place row, and the kinds without repeats by kindKey. For example, three places of
// two kinds give "3 places of 2 kinds of monster".
std::string StatusText(const std::vector<sightings::Place>& places) {
    std::set<std::string> kinds;
    for (const sightings::Place& place : places) kinds.insert(place.kindKey);
    const size_t n = places.size();
    const size_t k = kinds.size();
    return std::to_string(n) + (n == 1 ? " place of " : " places of ") + std::to_string(k) +
           (k == 1 ? " kind of monster" : " kinds of monster");
}

// Refill measurements under 10 seconds are left out of the middle value. With no measurement left
// the result is 0, so the log reads "middle 0 s".
int32_t RefillMiddle(const std::vector<int32_t>& refills) {
    std::vector<int32_t> values;
    for (const int32_t v : refills)
        if (v >= 10) values.push_back(v);
    return values.empty() ? 0 : sightings::MiddleOf(values);
}

// A gap of zero or less seconds leaves out the "after it died" part. back chooses "it was back"
// for a rare whose death was watched here, else "found again".
std::string LinkText(const std::string& kind, int32_t distance, int32_t x, int32_t y, int32_t seconds, bool back) {
    std::string text = kind + " is in view, " + std::to_string(distance) + " tiles away at " + std::to_string(x) +
                       ", " + std::to_string(y);
    if (seconds > 0)
        text += (back ? "; it was back " : "; found again ") + sightings::AgoText(seconds) + " after it died";
    return text;
}

// A boss is watched whenever bosses are on. Any creature is also watched when its kind or its own
// name contains one of the user's words anywhere.
bool Watched(const sightings::RareWatchSettings& watch, bool boss, const std::string& kind, const std::string& name) {
    return (boss && watch.bosses) || text::MatchesWords(kind, watch.names, text::Anywhere) ||
           text::MatchesWords(name, watch.names, text::Anywhere);
}

}  // namespace ashen::sightings_recorder

namespace {

using namespace ashen;
namespace sr = ashen::sightings_recorder;

// Caps on the sizes of m_inView, m_corpses and m_walkedOut.
constexpr size_t kMostInView = 300;
// Past this many gone ids, those older than kGoneForgetMs are dropped, and if that is not enough
// all of them are.
constexpr size_t kMostGoneIds = 1000;
constexpr size_t kMostAnnounced = 1000;
// An id that comes back within this time is not recorded as a spawn again.
constexpr int64_t kGoneForgetMs = 600000;
// How long a living creature may go unseen before it leaves m_inView.
constexpr int64_t kMissingMs = 10000;
// How long a creature that left view alive still blocks the refill timing of its kind.
constexpr int64_t kWalkedOutMs = 120000;
// The least time between two announcements of the same rare, unless a time to come back is known.
constexpr int64_t kAnnounceAgainMs = 600000;

using nav::Chebyshev;

// Id 0 means "not linked", so it never matches a row. The pointer points into g_rareRows.
sightings::Rare* RareById(int32_t id) {
    if (id == 0) return nullptr;
    for (sightings::Rare& row : sightings::g_rareRows)
        if (row.id == id) return &row;
    return nullptr;
}

// The listed spawn points by map, in table order; built again when a test
// puts another table in place.
const std::map<int32_t, std::vector<int32_t>>& ListedByMap() {
    // The index keeps positions into g_spawnPoints, grouped by map. builtSize starts at the
    // largest size_t so that the first call always builds it.
    static std::map<int32_t, std::vector<int32_t>> index;
    static const places::SpawnPoint* builtFor = nullptr;
    static size_t builtSize = static_cast<size_t>(-1);
    const std::span<const places::SpawnPoint> table = places::g_spawnPoints;
    if (table.data() != builtFor || table.size() != builtSize) {
        index.clear();
        for (size_t i = 0; i < table.size(); ++i) index[table[i].map].push_back(static_cast<int32_t>(i));
        builtFor = table.data();
        builtSize = table.size();
    }
    return index;
}

// One instance lives in TheSightingsModule. Every per-area field is cleared by Reset, and Forget
// puts all fields back to their defaults.
class SightingsModule final : public Module {
public:
    // A creature in view, keyed by object id. rareId links it to a rare row, and namesGeneration
    // is the watch generation that link was decided for. dead stops further updates until the
    // entry is pruned.
    struct InView {
        std::string name;
        std::string kind;
        std::string lowerKind;
        int32_t x = 0;
        int32_t y = 0;
        int64_t lastSeen = 0;
        bool boss = false;
        int32_t rareId = 0;
        int32_t namesGeneration = 0;
        bool dead = false;
    };
    // A corpse in view. handled means it has been matched to a death, or was never meant to be.
    struct Corpse {
        std::string name;
        int32_t x = 0;
        int32_t y = 0;
        int64_t firstSeen = 0;
        int64_t lastSeen = 0;
        bool handled = false;
    };
    // When the last one of a kind in view died, and where the player stood when that was settled.
    // It is used to time the next spawn of that kind.
    struct LastDeath {
        int64_t time = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    // A creature that left view alive. While it is kept, a death of its kind starts no refill
    // timing, because that creature could come back into view and be taken for a new spawn.
    struct WalkedOut {
        std::string lowerKind;
        int64_t lastSeen = 0;
    };
    // One visit to a listed spawn point. It records when the visit began and whether it was
    // already credited as seen or as missed.
    struct ListedNear {
        int64_t noted = 0;
        bool seenCredited = false;
        bool missCredited = false;
    };

    const char* Title() override { return "Spawns Seen"; }
    const char* Name() override { return "Spawns Seen"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 50; }
    const char* Description() override {
        return "Remembers where the monsters you walk past were standing, so the hunt can go by what you saw "
               "yourself.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    // 3 when recording and 1 when not. The rare watch can keep the module working even while this
    // reads off.
    int StateNow() override { return m_record ? 3 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_record; }
    void Switch(bool on) override { m_record = on; }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    void OnTick() override;
    void OnMenu() override;

    // Assigning a new default object resets every field, m_onlyUnlisted included, which points
    // back at the global again.
    void Forget() { *this = SightingsModule(); }

private:
    void Reset();
    void UpdateStatus();
    void NoteMonster(game::Object object, int64_t now);
    void NoteDeath(uint32_t id, InView& entry, int64_t time);
    void WatchStep(InView& entry, int64_t now);
    sightings::Rare* Link(InView& entry, int64_t now);
    void Several(sightings::Rare& row);
    void CheckListed(int64_t now);
    void NoteCheck(int32_t map, const std::string& name, int32_t x, int32_t y, bool shown, int64_t unixNow);

    bool m_record = true;
    // Points at the shared flag so that the menu checkbox edits that flag directly.
    bool* m_onlyUnlisted = &sightings::g_onlyUnlisted;
    int64_t m_nextTick = 0;
    int64_t m_nextCheck = 0;
    bool m_havePosition = false;
    int64_t m_lastStep = 0;
    bool m_firstPassDone = false;
    bool m_sameTile = false;
    bool m_nearlyStill = false;
    int32_t m_map = -1;
    // The highest object id seen this session. It is used only in the log line for fresh spawns.
    int32_t m_highestId = 0;
    int32_t m_freshSpawns = 0;
    int32_t m_freshWithHighestId = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    std::map<uint32_t, InView> m_inView;
    std::map<uint32_t, Corpse> m_corpses;
    std::map<uint32_t, int64_t> m_goneIds;
    std::map<std::string, int64_t> m_pendingDeaths;
    std::map<std::string, LastDeath> m_lastDeaths;
    std::map<uint32_t, WalkedOut> m_walkedOut;
    std::map<int32_t, ListedNear> m_listedNear;
    // Ids of rare rows that died while the player was here. When one of them is seen again near
    // the player, it counts as "back".
    std::set<int32_t> m_rareDeathsHere;
    // When each rare row was last announced, in ms since start. This map survives Reset.
    std::map<int32_t, int64_t> m_rareAnnounced;
    int32_t m_statusStamp = 0;
    std::string m_status;
};

void SightingsModule::OnLoad(Config& section) {
    // A missing "record" key gives 1, so recording is on by default.
    m_record = section.Int("record", 1) != 0;
    *m_onlyUnlisted = section.Int("only_unlisted", 0) != 0;
    // Drops the per-area state, so loaded settings start from a fresh look around.
    if (m_havePosition) Reset();
    // Clearing the stamp makes the next UpdateStatus compare the store generations against 0.
    m_statusStamp = 0;
    UpdateStatus();
}

void SightingsModule::OnSave(Config& section) {
    section.SetInt("record", m_record ? 1 : 0);
    section.SetInt("only_unlisted", *m_onlyUnlisted ? 1 : 0);
}

void SightingsModule::OnMenu() {
    ImGui::Checkbox("Only what the database lacks", m_onlyUnlisted);
    Knowledge::SpawnsPage();
}

void SightingsModule::Reset() {
    m_havePosition = false;
    m_firstPassDone = false;
    // Ids in view are remembered as gone, with the time they were last seen. If they are met again
    // within kGoneForgetMs, they are not recorded as new spawns.
    for (const auto& [id, entry] : m_inView) m_goneIds[id] = entry.lastSeen;
    m_inView.clear();
    m_corpses.clear();
    m_lastDeaths.clear();
    m_pendingDeaths.clear();
    m_walkedOut.clear();
    m_listedNear.clear();
    m_rareDeathsHere.clear();
    // No rare can stay marked in view once the entries that set the mark are gone.
    for (sightings::Rare& row : sightings::g_rareRows) row.inView = false;
}

void SightingsModule::UpdateStatus() {
    // The sum of the three store generations changes whenever any store changes. The status text
    // itself counts only the places.
    const int32_t stamp = sightings::g_placeStore.Generation() + sightings::g_checkStore.Generation() +
                          sightings::g_rareStore.Generation();
    if (stamp == m_statusStamp) return;
    m_statusStamp = stamp;
    m_status = sr::StatusText(sightings::g_placeRows);
}

void SightingsModule::OnTick() {
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    if (now < m_nextTick) return;
    m_nextTick = now + sr::kStepEveryMs;
    // The step runs only if recording or the rare watch is on, and the player is in the world.
    // Otherwise all per-area state is dropped once.
    if (!((m_record || sightings::g_rareWatch.watch) && game::InWorld())) {
        if (m_havePosition) Reset();
        return;
    }
    const game::Object me = game::PlayerObject();
    if (!me) {
        UpdateStatus();
        return;
    }
    const int32_t map = game::ObjectMap(me);
    const int32_t x = game::ObjectX(me);
    const int32_t y = game::ObjectY(me);
    const int32_t moved = Chebyshev(x, y, m_x, m_y);
    // The step counts as the same area only on the same map, with at most 20 tiles moved and at
    // most 2 s since the last step. A teleport, a map change or a pause resets everything. For
    // example, moving 1 tile makes the player nearly still but not on the same tile.
    if (m_havePosition && map == m_map && moved <= 20 && now - m_lastStep <= 2000) {
        m_sameTile = moved == 0;
        m_nearlyStill = moved <= 1;
    } else {
        if (m_havePosition) Reset();
        m_sameTile = false;
        m_nearlyStill = false;
    }
    m_lastStep = now;
    m_havePosition = true;
    m_map = map;
    m_x = x;
    m_y = y;
    // Cleared before the scan. WatchStep marks again every rare seen in this step, and a second
    // mark in the same step shows there are several.
    for (sightings::Rare& row : sightings::g_rareRows) row.inView = false;

    const uint32_t myId = game::ObjectId(me);
    for (const game::Object object : game::AllObjects()) {
        // Only objects with flag bit 1 on the player's map are looked at.
        if ((game::ObjectFlags(object) & 1u) == 0 || game::ObjectMap(object) != map) continue;
        const uint32_t id = game::ObjectId(object);
        if (id == myId) continue;
        if (game::ObjectIsCreature(object) && !game::ObjectIsCharacter(object)) {
            NoteMonster(object, now);
        } else if (game::ObjectTypeFlag21(object)) {
            const auto found = m_corpses.find(id);
            if (found != m_corpses.end()) {
                found->second.lastSeen = now;
            } else if (m_corpses.size() < kMostInView) {
                Corpse corpse{game::ObjectName(object), game::ObjectX(object), game::ObjectY(object), now, now};
                // Corpses already there on the first pass are never matched. If the player stands
                // on the same tile, any new corpse is tried. Otherwise only corpses within 7 tiles
                // are tried.
                corpse.handled = !m_firstPassDone ? true
                                 : m_sameTile     ? false
                                                  : Chebyshev(corpse.x, corpse.y, x, y) > 7;
                m_corpses.emplace(id, std::move(corpse));
            }
        }
    }
    m_firstPassDone = true;

    for (auto& [corpseId, corpse] : m_corpses) {
        if (corpse.handled) continue;
        uint32_t bestId = 0;
        int32_t best = 0;
        for (const auto& [id, entry] : m_inView) {
            // A creature that died becomes a corpse, so only living entries that went unseen in
            // this step are tried. They must have been seen within the last 8 s, and the nearest
            // one within 2 tiles whose name fits the corpse wins.
            if (entry.dead || entry.lastSeen == now || now - entry.lastSeen > 8000) continue;
            const int32_t d = Chebyshev(entry.x, entry.y, corpse.x, corpse.y);
            if (d > 2 || !places::CorpseNameMatches(corpse.name, entry.name) || (bestId != 0 && d >= best)) continue;
            bestId = id;
            best = d;
        }
        if (bestId != 0) {
            InView& entry = m_inView[bestId];
            // The death is dated to when the creature was last seen alive, not to now.
            NoteDeath(bestId, entry, entry.lastSeen);
            corpse.handled = true;
        } else if (now - corpse.firstSeen > 2000) {
            corpse.handled = true;
        }
    }

    for (auto it = m_inView.begin(); it != m_inView.end();) {
        const InView& entry = it->second;
        // Entries seen in this step stay. Living ones also stay while they have been missing for
        // no more than kMissingMs. Dead ones go at the first step in which they are unseen.
        if (entry.lastSeen == now || (!entry.dead && now - entry.lastSeen <= kMissingMs)) {
            ++it;
            continue;
        }
        if (!entry.dead && m_record && m_walkedOut.size() < kMostInView)
            m_walkedOut[it->first] = {entry.lowerKind, entry.lastSeen};
        m_goneIds[it->first] = entry.lastSeen;
        it = m_inView.erase(it);
    }
    // Corpses out of view are forgotten. A corpse that comes back into view is a new corpse, and
    // on a later pass it may be matched.
    std::erase_if(m_corpses, [now](const auto& c) { return c.second.lastSeen != now; });
    if (m_goneIds.size() > kMostGoneIds) {
        std::erase_if(m_goneIds, [now](const auto& g) { return now - g.second > kGoneForgetMs; });
        if (m_goneIds.size() > kMostGoneIds) m_goneIds.clear();
    }
    std::erase_if(m_rareDeathsHere, [&](int32_t id) {
        const sightings::Rare* row = RareById(id);
        // A death stays "here" only while the player is on its map and within 10 tiles of its
        // home.
        return !row || row->map != map || Chebyshev(row->homeX, row->homeY, x, y) > 10;
    });

    // With the rare watch alone, the recording state is cleared each step and nothing more is
    // done.
    if (!m_record) {
        m_lastDeaths.clear();
        m_pendingDeaths.clear();
        m_walkedOut.clear();
        m_listedNear.clear();
        UpdateStatus();
        return;
    }
    std::erase_if(m_walkedOut, [now](const auto& w) { return now - w.second.lastSeen > kWalkedOutMs; });
    // A pending death of a kind waits while some others of that kind are only missing and none was
    // seen in this step. For example, one missing and none seen keeps waiting. One seen in this
    // step settles the death without timing, and none at all starts the timing unless one of that
    // kind walked out.
    for (auto it = m_pendingDeaths.begin(); it != m_pendingDeaths.end();) {
        int inStep = 0;
        int missing = 0;
        for (const auto& [id, entry] : m_inView) {
            if (entry.dead || entry.lowerKind != it->first) continue;
            (entry.lastSeen == now ? inStep : missing) += 1;
        }
        if (inStep == 0 && missing > 0) {
            ++it;
            continue;
        }
        const bool walkedOut = std::any_of(m_walkedOut.begin(), m_walkedOut.end(),
                                           [&](const auto& w) { return w.second.lowerKind == it->first; });
        // The timing starts only when no other of the kind is left around. Then the next one to
        // appear should be a spawn.
        if (inStep == 0 && !walkedOut) m_lastDeaths[it->first] = {it->second, x, y};
        it = m_pendingDeaths.erase(it);
    }
    // A timing is dropped once the player is more than 10 tiles from where it was started.
    std::erase_if(m_lastDeaths, [&](const auto& d) { return Chebyshev(d.second.x, d.second.y, x, y) > 10; });
    for (sightings::Place& place : sightings::g_placeRows) {
        // Only places within 34 tiles of the player are counted. They count the living ones of
        // their kind seen in this step within 20 tiles.
        if (place.map != map || Chebyshev(place.x, place.y, x, y) > 34) continue;
        int32_t count = 0;
        for (const auto& [id, entry] : m_inView)
            if (!entry.dead && entry.lastSeen == now && entry.lowerKind == place.kindKey &&
                Chebyshev(entry.x, entry.y, place.x, place.y) <= 20)
                ++count;
        if (count > place.most) {
            // The row is marked changed before its most is raised.
            sightings::g_placeStore.Changed(&place, true);
            place.most = count;
        }
    }
    if (now >= m_nextCheck) {
        m_nextCheck = now + sr::kCheckEveryMs;
        CheckListed(now);
    }
    UpdateStatus();
}

void SightingsModule::NoteMonster(game::Object object, int64_t now) {
    const uint32_t id = game::ObjectId(object);
    auto it = m_inView.find(id);
    if (it == m_inView.end()) {
        // New entries are refused once the map is full, and also for anything not attackable,
        // anything without a name, player objects, and townsfolk.
        if (m_inView.size() >= kMostInView || !game::IsAttackable(object)) return;
        const std::string name = game::ObjectName(object);
        if (name.empty() || text::Lower(name).rfind("player_", 0) == 0) return;
        if (townsfolk::KindOf(game::ObjectTypeName(object), name) != 0) return;
        const lore::Creature* creature = lore::FindRow(game::ObjectTypeId(object));
        // The lore row is first looked up by type id, then by name if that found nothing known.
        // The code reads creature without a null check in both cases.
        if (!creature->known) creature = lore::Find(name);
        InView entry;
        entry.name = name;
        entry.kind = creature->row && creature->row->name ? std::string(creature->row->name) : name;
        entry.lowerKind = text::Lower(entry.kind);
        entry.x = game::ObjectX(object);
        entry.y = game::ObjectY(object);
        entry.lastSeen = now;
        entry.boss = creature->row && (creature->row->flags & lore::Boss) != 0;
        it = m_inView.emplace(id, std::move(entry)).first;
        // The creature is back in view, so it no longer blocks the timing of its kind.
        m_walkedOut.erase(id);
        const InView& added = it->second;
        if (m_record) {
            bool fresh = false;
            bool record = true;
            const auto gone = m_goneIds.find(id);
            const int32_t distance = Chebyshev(added.x, added.y, m_x, m_y);
            if (gone != m_goneIds.end()) {
                // An id met again is recorded only if it has been gone at least kGoneForgetMs.
                record = now - gone->second >= kGoneForgetMs;
            } else {
                // A new id counts as fresh only after the first pass, while the player is nearly
                // still, and within 11 tiles. That is where a creature appears by spawning rather
                // than by walking into view.
                fresh = m_firstPassDone && m_nearlyStill && distance <= 11;
            }
            if (fresh) {
                const bool highest = static_cast<int32_t>(id) > m_highestId;
                ++m_freshSpawns;
                if (highest) ++m_freshWithHighestId;
                const std::string which = highest ? std::string("above every creature's seen so far")
                                                  : "below the highest seen, " + std::to_string(m_highestId);
                log::Info("Spawns Seen: %s appeared at %d, %d, %d tiles off (id %d, %s; %d of %d spawns this session "
                          "had the highest id yet)",
                          text::LogName(added.name).c_str(), added.x, added.y, distance, static_cast<int>(id),
                          which.c_str(), m_freshWithHighestId, m_freshSpawns);
            }
            if (record) {
                bool created = false;
                const sightings::Place* place = sightings::RecordSpawn(m_map, added.kind, {added.x, added.y},
                                                                       platform::UnixSeconds(), &created);
                if (place && created) {
                    bool listed = false;
                    const auto rows = sightings::SpawnRowsByName().find(place->kindKey);
                    if (rows != sightings::SpawnRowsByName().end()) {
                        // The place counts as listed when the database has a point of the same
                        // kind on the same map within 30 tiles.
                        for (const int32_t row : rows->second) {
                            const places::SpawnPoint& point = places::g_spawnPoints[static_cast<size_t>(row)];
                            if (point.map == place->map && Chebyshev(point.x, point.y, place->x, place->y) <= 30)
                                listed = true;
                        }
                    }
                    log::Info("Spawns Seen: %s at %d, %d on %s%s", text::LogName(added.kind).c_str(), place->x,
                              place->y, text::OneLine(worldgraph::MapNameOf(m_map)).c_str(),
                              listed ? "" : " - the database lists none there");
                }
            }
            const auto last = m_lastDeaths.find(added.lowerKind);
            if (last != m_lastDeaths.end()) {
                const int64_t died = last->second.time;
                // The timing is used up by the first new one of the kind, even when that one is
                // not fresh.
                m_lastDeaths.erase(last);
                if (fresh) {
                    sightings::Place* place = nullptr;
                    int32_t best = 0;
                    for (sightings::Place& p : sightings::g_placeRows) {
                        if (p.map != m_map || p.kindKey != added.lowerKind) continue;
                        const int32_t d = Chebyshev(p.x, p.y, added.x, added.y);
                        // The measurement goes to the nearest place of the kind within 20 tiles of
                        // where the new one stands.
                        if (d > 20 || (place && d >= best)) continue;
                        place = &p;
                        best = d;
                    }
                    // For example, a death at 100000 ms and an appearance at 190500 ms give 90 s.
                    // The value is capped at kMostSeconds before it is added.
                    const int64_t seconds = (added.lastSeen - died) / 1000;
                    if (place && seconds > 0) {
                        sightings::g_placeStore.Changed(place, true);
                        sightings::AddSeconds(place->refills, static_cast<int32_t>(std::min<int64_t>(
                                                                  seconds, sightings::kMostSeconds)));
                        log::Info("Spawns Seen: %s at %d, %d - a new one appeared %d s after the last one in view "
                                  "died (%d measured, middle %d s)",
                                  text::LogName(added.kind).c_str(), place->x, place->y, static_cast<int>(seconds),
                                  static_cast<int>(place->refills.size()), sr::RefillMiddle(place->refills));
                    }
                }
            }
        }
    }
    m_highestId = std::max(m_highestId, static_cast<int32_t>(id));
    InView& entry = it->second;
    // Once dead, an entry keeps its last position and time until the pruning drops it.
    if (entry.dead) return;
    entry.x = game::ObjectX(object);
    entry.y = game::ObjectY(object);
    entry.lastSeen = now;
    if (game::IsDead(object)) {
        NoteDeath(id, entry, now);
        return;
    }
    WatchStep(entry, now);
}

void SightingsModule::WatchStep(InView& entry, int64_t now) {
    sightings::Rare* row = nullptr;
    // The watch is checked again only when the watch generation changes. Between changes, the
    // stored link is reused, and 0 means not watched or not linkable.
    if (entry.namesGeneration != sightings::g_rareWatchGeneration) {
        entry.namesGeneration = sightings::g_rareWatchGeneration;
        if (!sightings::g_rareWatch.watch ||
            !sr::Watched(sightings::g_rareWatch, entry.boss, entry.kind, entry.name)) {
            entry.rareId = 0;
            return;
        }
        row = RareById(entry.rareId);
        if (!row) row = Link(entry, now);
    } else {
        row = RareById(entry.rareId);
    }
    if (!row) return;
    // Another entry already marked this row in this step, so there is more than one of it.
    if (row->inView) Several(*row);
    const int64_t unixNow = platform::UnixSeconds();
    // The row is marked changed only if its position, its seen time or its gone flag actually
    // changes.
    if (row->x != entry.x || row->y != entry.y || row->seen < unixNow || row->gone)
        sightings::g_rareStore.Changed(row, true);
    row->gone = false;
    row->inView = true;
    row->x = entry.x;
    row->y = entry.y;
    row->seen = std::max(row->seen, unixNow);
}

sightings::Rare* SightingsModule::Link(InView& entry, int64_t now) {
    const sightings::Rare* candidate = nullptr;
    int32_t best = 0;
    for (const sightings::Rare& row : sightings::g_rareRows) {
        if (row.map != m_map || row.kindKey != entry.lowerKind) continue;
        const int32_t d = Chebyshev(row.homeX, row.homeY, entry.x, entry.y);
        // The candidate is the nearest rare row of the same kind on this map whose home is within
        // 40 tiles.
        if (d > 40 || (candidate && d >= best)) continue;
        candidate = &row;
        best = d;
    }
    const int32_t distance = Chebyshev(entry.x, entry.y, m_x, m_y);
    // It counts as back only if its death was watched here and it appears within 7 tiles of the
    // player.
    const bool back = candidate && m_rareDeathsHere.count(candidate->id) != 0 && distance <= 7;
    sightings::SeenResult seen;
    sightings::Rare* row =
        sightings::SeenAlive(m_map, entry.kind, {entry.x, entry.y}, platform::UnixSeconds(), back, &seen);
    if (!row) return nullptr;
    entry.rareId = row->id;
    // After its return it is no longer waiting here, so it cannot count as back twice.
    m_rareDeathsHere.erase(row->id);
    const std::string text = sr::LinkText(row->kind, distance, entry.x, entry.y, seen.seconds, back);
    if (m_rareAnnounced.size() > kMostAnnounced)
        std::erase_if(m_rareAnnounced, [now](const auto& a) { return now - a.second > kAnnounceAgainMs; });
    const auto told = m_rareAnnounced.find(row->id);
    const int64_t t = told == m_rareAnnounced.end() ? 0 : told->second;
    // It is announced the first time, after kAnnounceAgainMs, or whenever a time since its death
    // is known. Otherwise only a newly made row is logged, and no notice is posted.
    if (t == 0 || now - t > kAnnounceAgainMs || seen.seconds > 0) {
        log::Info("Rare Watch: %s", text::OneLine(text).c_str());
        m_rareAnnounced[row->id] = now;
        if (sightings::g_rareWatch.tellSeen) notices::Post("Rare Watch: " + text);
    } else if (seen.created) {
        log::Info("Rare Watch: %s", text::OneLine(text).c_str());
    }
    return row;
}

void SightingsModule::Several(sightings::Rare& row) {
    // A row already marked several is left alone, so this runs at most once for each row.
    if (row.several) return;
    sightings::MarkSeveral(row);
    m_rareDeathsHere.erase(row.id);
    log::Info("Rare Watch: more than one %s at %d, %d on %s - they are several, and no time to come back is taken for "
              "them",
              text::LogName(row.kind).c_str(), row.homeX, row.homeY,
              text::OneLine(worldgraph::MapNameOf(m_map)).c_str());
}

void SightingsModule::NoteDeath(uint32_t id, InView& entry, int64_t time) {
    entry.dead = true;
    if (m_record) {
        // One pending death is kept per kind, with the latest time.
        auto [pending, added] = m_pendingDeaths.try_emplace(entry.lowerKind, time);
        if (!added) pending->second = std::max(pending->second, time);
    }
    sightings::Rare* row = RareById(entry.rareId);
    if (!row) return;
    for (const auto& [otherId, other] : m_inView) {
        if (otherId == id || other.dead || other.rareId != entry.rareId) continue;
        // Another living entry linked to the same row was seen up to 800 ms before this death.
        // That means two of them stood at once.
        if (other.lastSeen > time || time - other.lastSeen > 800) continue;
        Several(*row);
        break;
    }
    const int64_t unixNow = platform::UnixSeconds();
    sightings::g_rareStore.Changed(row, true);
    // The death count saturates at kMostCount.
    row->deaths = std::min(row->deaths, sightings::kMostCount - 1) + 1;
    row->died = unixNow;
    // Rows marked several are never set gone and are never waited for here.
    row->gone = !row->several;
    if (row->several) return;
    m_rareDeathsHere.insert(row->id);
    log::Info("Rare Watch: %s died at %d, %d on %s; %s", text::LogName(row->kind).c_str(), entry.x, entry.y,
              text::LogName(worldgraph::MapNameOf(m_map)).c_str(), sightings::DueText(*row, unixNow).c_str());
}

void SightingsModule::CheckListed(int64_t now) {
    const auto& byMap = ListedByMap();
    const auto points = byMap.find(m_map);
    if (points == byMap.end()) return;
    for (const int32_t index : points->second) {
        const places::SpawnPoint& point = places::g_spawnPoints[static_cast<size_t>(index)];
        const int32_t d = Chebyshev(point.x, point.y, m_x, m_y);
        auto near = m_listedNear.find(index);
        if (near == m_listedNear.end()) {
            // A visit starts within 8 tiles and ends beyond 14 tiles. The gap keeps the player
            // from flicking in and out of a visit at the edge.
            if (d > 8) continue;
            near = m_listedNear.emplace(index, ListedNear{now, false, false}).first;
        } else if (d > 14) {
            m_listedNear.erase(near);
            continue;
        }
        ListedNear& visit = near->second;
        // A visit older than 10 min starts again with nothing credited.
        if (now - visit.noted >= 600000) {
            visit = {now, false, false};
        } else if (visit.seenCredited) {
            continue;
        }
        const std::string name = point.creature ? point.creature : "";
        const std::string lower = text::Lower(name);
        // The point's creature must be seen in this step, alive, by kind or by name, within 30
        // tiles of the point.
        const bool seen = std::any_of(m_inView.begin(), m_inView.end(), [&](const auto& e) {
            const InView& entry = e.second;
            return !entry.dead && entry.lastSeen == now &&
                   (entry.lowerKind == lower || text::Lower(entry.name) == lower) &&
                   Chebyshev(entry.x, entry.y, point.x, point.y) <= 30;
        });
        const int64_t unixNow = platform::UnixSeconds();
        if (seen) {
            NoteCheck(m_map, name, point.x, point.y, true, unixNow);
            visit.seenCredited = true;
            continue;
        }
        // A miss is credited once for each visit, and only after 30 s near the point. A sighting
        // later in the same visit can still be credited as seen.
        if (visit.missCredited || now - visit.noted < 30000) continue;
        visit.missCredited = true;
        const std::string amounts = point.amounts ? point.amounts : "";
        const lore::Creature* creature = lore::Find(name);
        // Bosses, by the point's amounts text or by the lore flag, are never counted as missed.
        if (text::Lower(amounts).find("boss") != std::string::npos ||
            (creature->row && (creature->row->flags & lore::Boss) != 0))
            continue;
        const uint32_t before = sightings::ListedStatus(m_map, name, {point.x, point.y}).state;
        NoteCheck(m_map, name, point.x, point.y, false, unixNow);
        const sightings::ListedState after = sightings::ListedStatus(m_map, name, {point.x, point.y});
        if (after.state == 2 && before != 2)
            log::Info("Spawns Seen: no %s at %s (%d, %d) in %d visits; the hunt tries that place after the others",
                      name.c_str(), point.place ? point.place : "", point.x, point.y, after.visits);
    }
}

void SightingsModule::NoteCheck(int32_t map, const std::string& name, int32_t x, int32_t y, bool shown, int64_t unixNow) {
    const std::string lower = text::Lower(name);
    sightings::Check* row = nullptr;
    // There is no break, so with several matching rows the last one is used.
    for (sightings::Check& c : sightings::g_checkRows)
        if (c.map == map && c.x == x && c.y == y && c.kindKey == lower) row = &c;
    if (!row) {
        sightings::Check fresh;
        fresh.kind = name;
        fresh.kindKey = lower;
        fresh.map = map;
        fresh.x = x;
        fresh.y = y;
        row = sightings::g_checkStore.AddOrMerge(fresh);
        if (!row) return;
    }
    sightings::g_checkStore.Changed(row, true);
    // A new visit begins if the row has none yet or its last one began at least 600 s ago. A miss
    // only counts the visit.
    if (row->visits == 0 || record::SaturatingSub(unixNow, row->at) >= 600) {
        row->visits = std::min(row->visits, sightings::kMostCount - 1) + 1;
        row->at = unixNow;
        row->shownThisVisit = false;
        if (!shown) return;
    } else if (!shown || row->shownThisVisit) {
        return;
    }
    row->shownThisVisit = true;
    // shown rises once for each visit and never above visits. For example, a miss then a sighting
    // within 600 s gives visits 1 and shown 1.
    row->shown = std::min(row->visits, row->shown + 1);
}

SightingsModule& TheSightingsModule() {
    // A function-local static, so the module is built on first use.
    static SightingsModule recorder;
    return recorder;
}

}  // namespace

Module& SightingsRecorder::Instance() { return TheSightingsModule(); }

// Gives the one instance its default state again.
void ashen::sightings_recorder::detail::Forget() { TheSightingsModule().Forget(); }
