// DeathLog: writes down every death of the character played, from the
// server's "Death" message, with the last live situation, the hits of the
// last ten seconds and what was hitting at the end; completes it from the
// server's own lines about the death; every 30 seconds judges which kinds of
// creature keep killing the player and hands them to the danger estimate;
// lists the deaths on its page. Its decisions are in death_log.h.
#include "modules/combat/death_log.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/chat/chat.h"
#include "core/game/bars.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/lore/lore.h"
#include "core/net/decoders.h"
#include "core/net/message.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/deathlog.h"
#include "learned/fightrecord.h"
#include "learned/list_helpers.h"
#include "modules/combat/danger.h"
#include "places/list_helpers.h"
#include "places/player_map.h"

namespace ashen {

namespace {

using deathlog::Death;
using deathlog::RecentDamage;
using record::Decimal;

// OnTick does its work at most every 250 ms of time since start.
constexpr int64_t kTickEveryMs = 250;
constexpr int64_t kVerdictsEveryMs = 30000;
// After a death the next verdicts come within a second, unless they are already due sooner.
constexpr int64_t kVerdictsAfterDeathMs = 1000;
// A second Death message for the same character within this many ms of the last one is taken as a
// repeat.
constexpr int64_t kDuplicateDeathMs = 2999;
// How long a recorded death waits for the server's count and tile lines.
constexpr int64_t kPendingMs = 20000;
constexpr int64_t kFreshMs = 3000;
// A combat text and a chat line for the same hit are paired only within this window.
constexpr int64_t kMatchMs = 1500;
// The combat memory's last attacker names the killer only if it attacked within this many ms.
constexpr int64_t kAttackerMs = 14999;
// Once the id-to-name cache holds more than this many names, it is emptied whole.
constexpr size_t kMostNames = 256;
// The upper bound for a killer's stored level.
constexpr int32_t kMostLevel = 10000;
constexpr size_t kMostRowsShown = 12;
// One byte more than the note's limit, for the terminating null that InputText needs.
constexpr size_t kNoteBuffer = deathlog::kNoteBytes + 1;
constexpr const char* kOutOfSight = "something out of sight";

// Chat types of the server's lines.
constexpr uint8_t kDamageLineType = 8;
// These chat channels carry the lines that NoteServerLine reads; channel 8 carries damage lines
// instead.
bool DeathLineType(uint8_t type) { return type == 0 || type == 11 || type == 13; }

// `at` lies 0..`most` ms before `now`.
bool Within(int64_t at, int64_t now, int64_t most) {
    // The difference is unsigned, so a time after `now` wraps to a huge value and fails. Example:
    // now 10000, at 9000, most 1500 gives 1000, which passes.
    return static_cast<uint64_t>(now) - static_cast<uint64_t>(at) <= static_cast<uint64_t>(most);
}

// A time a line was noted is fresh for a death when it lies no more than
// 3000 ms before it, or after it.
bool Fresh(int64_t at, int64_t deathAt) { return at != 0 && at >= deathAt - kFreshMs; }

// The message handlers fill m_hits and m_names as combat text and chat lines arrive, and the tick
// keeps m_last as the last live situation. RecordDeath turns both into a Death in
// deathlog::g_store and leaves it pending. Server lines arriving up to 20 s later can then
// complete it through CompletePending.
class DeathLog final : public Module {
public:
    const char* Title() override { return "Deaths"; }
    const char* Name() override { return "Death Log"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 30; }
    const char* Description() override {
        return "Writes down every death - where, what was hitting you, the last damage, what you were doing - and "
               "shows what and where kills you most.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return m_last.known ? 3 : 2; }
    void Declare(settings::Schema& schema) override {
        // PassVerdicts reads this: when it is off, the next verdicts clear every deadly kind from
        // the danger estimate.
        schema.OnOff("deadly_kinds", m_deadlyKinds).Label("A kind that keeps killing me counts as dangerous");
    }
    int RunOrder() override { return 1100; }
    void OnTick() override;
    void OnMessage(const net::Message& message) override;
    void OnMenu() override;

private:
    // The player's last live situation.
    struct Snapshot {
        bool known = false;
        int32_t map = -1;
        int32_t x = 0;
        int32_t y = 0;
        std::string place;
        int32_t level = 0;
        // Ailment bits, OR-ed with the live ones into the death's conditions.
        int32_t ailments = 0;
        std::string doing;
        // The number of enemies in the danger estimate at the time of the snapshot.
        int32_t enemies = 0;
    };

    void RecordDeath(int64_t now);
    // What was hitting the player at the end, and its level.
    void FindKiller(int64_t now, Death& row);
    void NoteCombatText(const net::Message& message, int64_t now);
    void NoteDamageLine(const std::string& text, int64_t now);
    void NoteServerLine(const std::string& text, int64_t now);
    void CompletePending(int64_t now);
    void TakeSnapshot(int64_t now);
    void PassVerdicts();
    std::string NameOf(uint32_t id);

    void DrawCharacterChoice(const std::vector<Death>& rows);
    void DrawKillers(const std::vector<Death>& rows, int64_t now);
    void DrawPlaces(const std::vector<Death>& rows, int64_t now);
    void DeathsTable();
    static void DrawDeathTooltip(const Death& death);

    Snapshot m_last;
    // Recent hits, newest last, from both combat text and chat lines. They are emptied at each
    // death and when the player leaves the world.
    std::vector<RecentDamage> m_hits;
    // Maps an id to its last seen name, so an attacker that has gone out of view can still be
    // named.
    std::map<int32_t, std::string> m_names;
    // The server's latest death count and the ms since start when it was noted; 0 means never
    // noted.
    int32_t m_serverCount = 0;
    int64_t m_serverCountAt = 0;
    // The death tile from the server's line, with the time it was noted.
    int32_t m_deathX = 0;
    int32_t m_deathY = 0;
    int64_t m_deathXYAt = 0;
    // The recorded death that may still take the server's lines. It holds the death's store key
    // (server, character, Unix-second time), the ms since start when it was recorded, and whether
    // the snapshot gave it a place.
    bool m_pending = false;
    std::string m_pendingServer;
    std::string m_pendingCharacter;
    int64_t m_pendingWhen = 0;
    int64_t m_pendingAt = 0;
    bool m_pendingHadPlace = false;
    int64_t m_nextTick = 0;
    // Starts at 0, so the first tick passes verdicts.
    int64_t m_nextVerdicts = 0;
    bool m_deadlyKinds = true;
    // The list the page shows under "Counted as dangerous now", copied from the table that
    // PassVerdicts hands over.
    std::vector<deathlog::Verdict> m_verdicts;
    // The page's character filter; empty means everyone.
    std::string m_character;
    std::string m_status = "not in the world";
};

// ---- recording

void DeathLog::OnTick() {
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    if (now < m_nextTick) return;
    // The next due time is set before the work and counted from now, so a slow tick does not queue
    // catch-up ticks.
    m_nextTick = now + kTickEveryMs;
    // Completion runs every tick, so a pending death also expires when no new server line arrives.
    CompletePending(now);
    if (now >= m_nextVerdicts) {
        m_nextVerdicts = now + kVerdictsEveryMs;
        PassVerdicts();
    }
    // The snapshot comes last; it calls danger::Now, which may rebuild the estimate.
    TakeSnapshot(now);
}

void DeathLog::OnMessage(const net::Message& message) {
    // Outside the world every message is ignored, including Death messages.
    if (!game::InWorld()) return;
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    if (message.opcode == net::opcode::Death) {
        RecordDeath(now);
        return;
    }
    if (message.opcode == net::opcode::CombatText) {
        NoteCombatText(message, now);
        return;
    }
    // Any other message is tried as a chat line, and one that does not read as a chat line is
    // dropped.
    net::Say2Line line;
    if (!net::ReadSay2(message, line)) return;
    // Colour codes are stripped before the text is parsed.
    const std::string text = game::StripColourCodes(line.text);
    if (line.channel == kDamageLineType)
        NoteDamageLine(text, now);
    else if (DeathLineType(line.channel))
        NoteServerLine(text, now);
}

void DeathLog::RecordDeath(int64_t now) {
    const std::string character = game::CharacterName();
    if (character.empty()) return;
    // Repeat guard: the same character, still pending, within 2999 ms of the last record.
    if (m_pending && m_pendingCharacter == character && now - m_pendingAt <= kDuplicateDeathMs) return;

    Death row;
    // The stored time is in Unix seconds, while every time this class keeps is in ms since start.
    row.when = platform::UnixSeconds();
    row.server = game::ServerName();
    row.character = character;
    row.level = m_last.known && m_last.level > 0 ? m_last.level : game::PlayerLevel();
    int32_t tile[2] = {0, 0};
    // The last live place wins. Without a snapshot the current tile is used, and with neither the
    // row keeps Death's defaults.
    if (m_last.known) {
        row.map = m_last.map;
        row.x = m_last.x;
        row.y = m_last.y;
        row.place = m_last.place;
    } else if (nav::PlayerTile(tile)) {
        row.map = nav::PlayerMap();
        row.x = tile[0];
        row.y = tile[1];
        row.place = nav::MapName();
    }
    FindKiller(now, row);
    row.enemies = m_last.enemies;
    // Only the newest hits, up to kDamageTextMost of them, become the damage text.
    row.damage = deathlog::DamageText(m_hits, now, deathlog::kDamageTextMost);
    // Conditions seen either at the last live moment or now.
    row.conditions = m_last.ailments | static_cast<int32_t>(game::PlayerAilments());
    row.doing = m_last.doing;

    m_pending = true;
    m_pendingServer = row.server;
    m_pendingCharacter = row.character;
    m_pendingWhen = row.when;
    m_pendingAt = now;
    // When the snapshot gave no place, CompletePending may use the server's tile instead.
    m_pendingHadPlace = m_last.known;

    const std::string killer = text::OneLine(row.killer);
    const std::string damage = text::OneLine(row.damage);
    log::Info("Death Log: %s died at %s%s%s%s%s", text::OneLine(row.character).c_str(),
              text::OneLine(deathlog::PlaceText(row.map, row.x, row.y, row.place)).c_str(),
              killer.empty() ? "" : ", last hit by ", killer.c_str(), damage.empty() ? "" : "; last damage: ",
              damage.c_str());
    deathlog::g_store.AddOrMerge(row);

    // min keeps an earlier schedule: verdicts due in 20 s move to 1 s, and verdicts due in 0.5 s
    // stay.
    m_nextVerdicts = std::min(m_nextVerdicts, now + kVerdictsAfterDeathMs);
    m_hits.clear();
    // Clearing the hits and the snapshot keeps them out of the next death; the snapshot stays
    // unknown until the next live tick.
    m_last = Snapshot{};
    // Completes the death at once from server lines that came before the Death message, which
    // Fresh accepts up to 3000 ms back.
    CompletePending(now);
}

void DeathLog::FindKiller(int64_t now, Death& row) {
    int32_t level = 0;
    const danger::Combat& memory = danger::CombatMemory();
    // Example: attacked at 100000 ms, a death at 114999 passes and one at 115000 does not.
    if (memory.lastAttacker != 0 && Within(memory.lastAttackedAt, now, kAttackerMs)) {
        const game::Object attacker = game::ObjectById(static_cast<uint32_t>(memory.lastAttacker));
        if (attacker) {
            row.killer = game::ObjectName(attacker);
            const lore::Creature* kind = danger::LoreOf(attacker);
            // Uses the kind's level when the kind is known, else the level the object shows.
            level = kind->known ? kind->level : game::ObjectLevel(attacker);
        } else if (const auto named = m_names.find(memory.lastAttacker); named != m_names.end()) {
            row.killer = named->second;
        }
    }
    // Without an attacker, the newest hit within kRecentDamageMs names the killer.
    if (row.killer.empty() && !m_hits.empty() && Within(m_hits.back().at, now, deathlog::kRecentDamageMs)) {
        const RecentDamage& newest = m_hits.back();
        row.killer = newest.caster.empty() ? newest.spell : newest.caster;
    }
    // A level that is still unknown is looked up by the killer text.
    if (level <= 0 && !row.killer.empty()) {
        const lore::Creature* kind = lore::Find(row.killer);
        if (kind->known) level = kind->level;
    }
    row.killer_level = std::clamp(level, 0, kMostLevel);
}

std::string DeathLog::NameOf(uint32_t id) {
    const int32_t key = static_cast<int32_t>(id);
    const game::Object object = game::ObjectById(id);
    if (object) {
        // The cap is checked before storing, so the map can hold one name over kMostNames; all
        // names are dropped at once.
        if (m_names.size() > kMostNames) m_names.clear();
        // Each call made while the object is in view refreshes its name.
        return m_names[key] = game::ObjectName(object);
    }
    const auto named = m_names.find(key);
    return named != m_names.end() ? named->second : kOutOfSight;
}

void DeathLog::NoteCombatText(const net::Message& message, int64_t now) {
    deathlog::CombatText combat;
    if (!deathlog::ReadCombatText(message.data, message.size, combat)) return;
    // Kind 4 only refreshes the name cached for its id.
    if (combat.kind == 4) {
        NameOf(combat.id);
        return;
    }
    if (combat.kind == 6) {
        // Kind 6 carries no source, so its damage kind text stands in both name fields.
        const std::string kind = deathlog::DamageKindText(combat.sums);
        deathlog::AddHit(m_hits, {now, kind, kind, combat.amount, false, false}, now);
        return;
    }
    const std::string name = NameOf(combat.id);
    // Searches newest first and stops at the first hit older than kMatchMs. A hit already written
    // from a chat line with the same name and amount is marked matched rather than written twice.
    for (auto hit = m_hits.rbegin(); hit != m_hits.rend() && Within(hit->at, now, kMatchMs); ++hit) {
        if (hit->fromChat && !hit->matched && hit->caster == name && hit->amount == combat.amount) {
            hit->matched = true;
            return;
        }
    }
    deathlog::AddHit(m_hits, {now, "", name, combat.amount, false, false}, now);
}

void DeathLog::NoteDamageLine(const std::string& text, int64_t now) {
    deathlog::DamageLine line;
    // Lines that do not parse as damage are ignored.
    if (!deathlog::ParseDamageLine(text, line)) return;
    // Looks back over the same window for an unnamed combat-text hit with the same amount. A match
    // takes the line's names and is marked matched, so the hit is kept once.
    for (auto hit = m_hits.rbegin(); hit != m_hits.rend() && Within(hit->at, now, kMatchMs); ++hit) {
        if (!hit->fromChat && hit->caster.empty() && hit->spell == line.caster && hit->amount == line.amount) {
            hit->spell = line.spell;
            hit->caster = line.caster;
            hit->fromChat = true;
            hit->matched = true;
            return;
        }
    }
    deathlog::AddHit(m_hits, {now, line.caster, line.spell, line.amount, true, false}, now);
}

void DeathLog::NoteServerLine(const std::string& text, int64_t now) {
    const deathlog::ServerLine line = deathlog::ReadServerLine(text);
    // Only count and tile lines are kept and used to complete the pending death; any other line
    // stops here.
    if (line.kind == deathlog::ServerLine::Count) {
        m_serverCount = line.count;
        m_serverCountAt = now;
    } else if (line.kind == deathlog::ServerLine::Tile) {
        m_deathX = line.x;
        m_deathY = line.y;
        m_deathXYAt = now;
    } else {
        return;
    }
    CompletePending(now);
}

void DeathLog::CompletePending(int64_t now) {
    if (!m_pending) return;
    // After 20 s the death is given up and the server notes are cleared, so they cannot attach to
    // a later death.
    if (now - m_pendingAt > kPendingMs) {
        m_pending = false;
        m_serverCount = 0;
        m_serverCountAt = 0;
        m_deathX = 0;
        m_deathY = 0;
        m_deathXYAt = 0;
        return;
    }
    Death key;
    key.when = m_pendingWhen;
    key.character = m_pendingCharacter;
    key.server = m_pendingServer;
    std::vector<Death>& rows = deathlog::g_store.m_rows;
    // The row is found by SameDeath against the pending key; if it is no longer in the store,
    // there is nothing to complete.
    const auto row = std::find_if(rows.begin(), rows.end(), [&key](const Death& d) { return deathlog::SameDeath(d, key); });
    if (row == rows.end()) {
        m_pending = false;
        return;
    }
    bool changed = false;
    // Example: a death recorded at 50000 ms takes a count noted at 47000 or later, but not one
    // noted at 46000. A time of 0, meaning never noted, is never fresh.
    if (Fresh(m_serverCountAt, m_pendingAt) && row->count != m_serverCount) {
        row->count = m_serverCount;
        changed = true;
    }
    // The server's tile replaces the place only when the snapshot gave none.
    if (Fresh(m_deathXYAt, m_pendingAt) && !m_pendingHadPlace && (row->x != m_deathX || row->y != m_deathY)) {
        row->x = m_deathX;
        row->y = m_deathY;
        changed = true;
    }
    // The store is told of a change only when a value actually changed.
    if (changed) deathlog::g_store.Changed(&*row, true);
}

void DeathLog::TakeSnapshot(int64_t now) {
    int32_t tile[2] = {0, 0};
    // Leaving the world drops the snapshot, the hits and the names, so none of them carries into
    // the next session.
    if (!game::InWorld() || !nav::PlayerTile(tile)) {
        m_last = Snapshot{};
        m_hits.clear();
        m_names.clear();
        m_status = "not in the world";
        return;
    }
    const size_t count = deathlog::g_store.m_rows.size();
    m_status = Decimal(static_cast<int64_t>(count)) + (count == 1 ? " death" : " deaths") + " written down";
    game::Bars bars;
    game::PlayerBars(bars);
    // While the player is dead, the last live snapshot is kept rather than overwritten.
    if (game::PlayerIsDead() || bars.health <= 0) return;
    m_last.known = true;
    m_last.map = nav::PlayerMap();
    m_last.x = tile[0];
    m_last.y = tile[1];
    m_last.place = nav::MapName();
    m_last.level = game::PlayerLevel();
    m_last.ailments = static_cast<int32_t>(game::PlayerAilments());
    m_last.doing = sdk::detail::Shared().ChosenActivity(static_cast<uint64_t>(now));
    const std::vector<danger::Rating>& ratings = danger::Now().ratings;
    m_last.enemies =
        static_cast<int32_t>(std::count_if(ratings.begin(), ratings.end(), [](const danger::Rating& r) { return r.enemy; }));
}

void DeathLog::PassVerdicts() {
    std::map<std::string, std::string> kinds;
    // With the setting off, or outside the world, the verdict is empty, so every held kind is
    // dropped.
    if (m_deadlyKinds && game::InWorld())
        kinds = danger::JudgeKinds(deathlog::g_store.m_rows, fightrecord::g_store.m_rows, game::PlayerLevel(),
                                   platform::UnixSeconds());
    std::map<std::string, std::string>& held = danger::DeadlyKinds();
    const std::vector<Death>& rows = deathlog::g_store.m_rows;
    // Only kinds that are new, or whose reason changed, are logged.
    for (const auto& [kind, reason] : kinds) {
        const auto found = held.find(kind);
        if (found == held.end() || found->second != reason)
            log::Info("Death Log: %s counts as dangerous: %s", text::OneLine(deathlog::KindText(rows, kind)).c_str(),
                      reason.c_str());
    }
    for (const auto& [kind, reason] : held) {
        if (!kinds.count(kind))
            log::Info("Death Log: %s no longer counts as dangerous", text::OneLine(deathlog::KindText(rows, kind)).c_str());
    }
    // The new table replaces all of DeadlyKinds, which danger::Why reads.
    held = kinds;
    m_verdicts.clear();
    // KindText gives each lower-cased kind a display text taken from the deaths.
    for (const auto& [kind, reason] : kinds) m_verdicts.push_back({deathlog::KindText(rows, kind), reason});
}

// ---- the page

constexpr ImGuiTableFlags kListFlags =
    ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;

void Headers(const std::vector<const char*>& columns) {
    for (const char* column : columns) ImGui::TableSetupColumn(column);
    ImGui::TableHeadersRow();
}

// A text from the game as a cell, or a greyed stand-in when it is empty.
void TextOr(const std::string& text, const char* instead) {
    if (text.empty())
        ImGui::TextDisabled("%s", instead);
    else
        ImGui::TextUnformatted(text.c_str());
}

// 1 gives "1 time" and 3 gives "3 times".
std::string Times(int32_t count) { return Decimal(count) + (count == 1 ? " time" : " times"); }

void DeathLog::OnMenu() {
    // The section shows only while the danger estimate holds deadly kinds.
    if (!danger::DeadlyKinds().empty()) {
        overlay::SectionHeading("Counted as dangerous now");
        for (const deathlog::Verdict& verdict : m_verdicts)
            ImGui::BulletText("%s: %s", verdict.kind.c_str(), verdict.reason.c_str());
    }
    overlay::DescriptionLine(
        "Every death is written down as it happens: where you stood, what was hitting you, the last damage you took "
        "and what the character was doing. The deaths of all the characters you play on this computer are listed.");
    const std::vector<Death>& rows = deathlog::g_store.m_rows;
    if (rows.empty()) {
        ImGui::TextDisabled("No death yet.");
        return;
    }
    // Unix seconds, the same unit as the deaths' times.
    const int64_t now = platform::UnixSeconds();
    DrawCharacterChoice(rows);
    DrawKillers(rows, now);
    DrawPlaces(rows, now);
    DeathsTable();
}

void DeathLog::DrawCharacterChoice(const std::vector<Death>& rows) {
    const std::vector<std::string> names = deathlog::Characters(rows);
    // binary_search needs names sorted. A chosen character who is no longer among the deaths falls
    // back to everyone.
    if (!m_character.empty() && !std::binary_search(names.begin(), names.end(), m_character)) m_character.clear();
    ImGui::SetNextItemWidth(14 * ImGui::GetFontSize());
    if (!overlay::BeginTextCombo("Character", m_character.empty() ? "everyone" : m_character)) return;
    if (ImGui::Selectable("everyone", m_character.empty())) m_character.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        // The labels are hidden, so the index gives each selectable a distinct id.
        ImGui::PushID(static_cast<int>(i));
        if (overlay::TextSelectable("##character", names[i], names[i] == m_character)) m_character = names[i];
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void DeathLog::DrawKillers(const std::vector<Death>& rows, int64_t now) {
    overlay::SectionHeading("What killed");
    const std::vector<deathlog::Killer> killers = deathlog::KillersOf(rows, m_character);
    if (ImGui::BeginTable("killers", 5, kListFlags)) {
        Headers({"Hitting you at the end", "Its level", "Deaths", "You were", "Last"});
        // Shows at most kMostRowsShown rows; the rest are counted below the table.
        for (size_t i = 0; i < killers.size() && i < kMostRowsShown; ++i) {
            const deathlog::Killer& killer = killers[i];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            TextOr(killer.name, "nothing seen");
            ImGui::TableNextColumn();
            // A level of 0 means unknown and shows as "-".
            if (killer.level > 0)
                ImGui::Text("%d", killer.level);
            else
                ImGui::TextDisabled("-");
            ImGui::TableNextColumn();
            ImGui::Text("%d", killer.deaths);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(deathlog::YouWereText(killer).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(learned::views::TimeAgo(killer.last, now).c_str());
        }
        ImGui::EndTable();
    }
    if (killers.size() > kMostRowsShown)
        ImGui::TextDisabled("... and %d more, each with fewer deaths.", static_cast<int>(killers.size() - kMostRowsShown));
}

void DeathLog::DrawPlaces(const std::vector<Death>& rows, int64_t now) {
    overlay::SectionHeading("Where");
    const std::vector<deathlog::PlaceGroup> groups = deathlog::PlaceGroups(rows, m_character);
    if (groups.empty()) {
        ImGui::TextDisabled("No death here knows where it was.");
        return;
    }
    if (ImGui::BeginTable("places", 5, kListFlags)) {
        Headers({"Place", "Deaths", "Mostly to", "Last", ""});
        for (size_t i = 0; i < groups.size() && i < kMostRowsShown; ++i) {
            const deathlog::PlaceGroup& place = groups[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(deathlog::PlaceText(place.map, place.x, place.y, place.where).c_str());
            ImGui::TableNextColumn();
            ImGui::Text("%d", place.deaths);
            ImGui::TableNextColumn();
            TextOr(place.mostlyTo, "-");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(learned::views::TimeAgo(place.last, now).c_str());
            ImGui::TableNextColumn();
            const int32_t tile[2] = {place.x, place.y};
            places::MapLink(place.map, tile, "where you died " + Times(place.deaths), "Map");
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    overlay::HelpMarker("Deaths within 40 tiles of each other on a map are one place, shown by the middle of them.");
}

void DeathLog::DeathsTable() {
    overlay::SectionHeading("Deaths");
    // Not const, because a note edited in place is written back to the store row.
    std::vector<Death>& rows = deathlog::g_store.m_rows;
    const std::vector<size_t> shown = deathlog::DeathsOf(rows, m_character);
    const int64_t now = platform::UnixSeconds();
    // Example: 3 deaths, a 20 px row and a 14 px scroll bar give 4.6 × 20 + 14 = 106 px; long
    // lists stop at 26 font heights.
    const float rowHeight = ImGui::GetFrameHeightWithSpacing();
    // Seven fitted columns are wider than the page: the table also scrolls
    // sideways, under the time of each death, with room for that scroll bar.
    const float height = std::min((static_cast<float>(shown.size()) + 1.6f) * rowHeight +
                                      ImGui::GetStyle().ScrollbarSize,
                                  26 * ImGui::GetFontSize());
    // A Forget click is only remembered here, with a copy of the death, and applied after the
    // table, so the rows do not change while the clipper still indexes them.
    bool forget = false;
    Death forgotten;
    if (ImGui::BeginTable("deaths", 7, kListFlags | ImGuiTableFlags_ScrollY | ImGuiTableFlags_ScrollX,
                          ImVec2(0, height))) {
        // Keeps the time column and the header row in view while scrolling.
        ImGui::TableSetupScrollFreeze(1, 1);
        Headers({"When", "Character", "Where", "Hitting you", "Last damage", "Note", ""});
        ImGuiListClipper clipper;
        // Only the visible rows are drawn.
        clipper.Begin(static_cast<int>(shown.size()), rowHeight);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                Death& death = rows[shown[static_cast<size_t>(i)]];
                // The row index gives the note field and the buttons distinct ids.
                ImGui::PushID(i);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(learned::views::TimeAgo(death.when, now).c_str());
                if (ImGui::IsItemHovered()) DrawDeathTooltip(death);
                ImGui::TableNextColumn();
                if (death.level > 0)
                    ImGui::Text("%s (%d)", text::ShortName(death.character).c_str(), death.level);
                else
                    ImGui::TextUnformatted(death.character.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(deathlog::PlaceText(death.map, death.x, death.y, death.place).c_str());
                ImGui::TableNextColumn();
                if (death.killer.empty())
                    ImGui::TextDisabled("nothing seen");
                else if (death.killer_level > 0)
                    ImGui::Text("%s (%d)", text::ShortName(death.killer).c_str(), death.killer_level);
                else
                    ImGui::TextUnformatted(death.killer.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(death.damage.c_str());
                if (ImGui::IsItemHovered()) DrawDeathTooltip(death);
                ImGui::TableNextColumn();
                // Copying at most kNoteBytes into a zeroed buffer one byte longer keeps it
                // null-terminated.
                char note[kNoteBuffer] = {};
                death.note.copy(note, deathlog::kNoteBytes);
                ImGui::SetNextItemWidth(14 * ImGui::GetFontSize());
                // Returns true on each edit; the note, its time in Unix seconds and the store
                // change are written then.
                if (ImGui::InputText("##note", note, sizeof note)) {
                    death.note = note;
                    death.noted = now;
                    deathlog::g_store.Changed(&death, true);
                }
                ImGui::TableNextColumn();
                const int32_t tile[2] = {death.x, death.y};
                places::MapLink(death.map, tile, "where " + death.character + " died", "Show on map");
                ImGui::SameLine();
                if (ImGui::SmallButton("Forget")) {
                    forget = true;
                    forgotten = death;
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    overlay::HelpMarker(
        "Point at a death's time or damage for all of it: the enemies in view, poison or disease, what the character "
        "was doing, the server's own count and the picture, when the Screenshots page took one.");
    if (forget) deathlog::ForgetDeath(deathlog::g_store, forgotten);
}

void DeathLog::DrawDeathTooltip(const Death& death) {
    if (!ImGui::BeginTooltip()) return;
    ImGui::PushTextWrapPos(32 * ImGui::GetFontSize());
    for (const std::string& line : deathlog::TooltipLines(death)) ImGui::TextUnformatted(line.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Registers the module's factory during static initialisation.
const bool g_deathLogRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<DeathLog>, "DeathLog");
    return true;
}();

}  // namespace

}  // namespace ashen
