// SessionHistory, "Past sessions": records every stay of a character in the
// world into the store "Session History" and shows the sessions on its page.
// No settings, no switch: it records whenever the system runs.
#include "modules/session/session_history.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <functional>

#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/net/message.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/save.h"
#include "core/text/text.h"
#include "places/player_map.h"

namespace pastsessions {

namespace game = ashen::game;
using ashen::text::OneLine;
using sessionhistory::CleanName;
using sessionhistory::g_store;

namespace {

// Opcode of the messages that OnMessage counts as a death; each one also forces a save on the next
// pass.
constexpr uint8_t kDeath = 70;
// Opcode of the combat-text messages: their first byte is the sub-kind and bytes 1 to 3 a
// little-endian object id.
constexpr uint8_t kCombatText = 104;
constexpr uint8_t kNamesCreature = 1;
constexpr uint8_t kNamesCreatureToo = 9;
// The sub-kind that counts a kill. kNamesCreature and kNamesCreatureToo only remember the named
// object for a later kill.
constexpr uint8_t kKill = 7;
constexpr uint8_t kLastSubKind = 9;
// Combat-text messages shorter than this are ignored, even when the id bytes would fit.
constexpr uint32_t kCombatTextBytes = 8;
// Joined stops before passing this length, so the stored killed, maps and skills texts stay within
// 200 characters.
constexpr size_t kMostTextLength = 200;
constexpr size_t kMostSkills = 10;
constexpr size_t kMostKilled = 8;
constexpr size_t kMostMaps = 5;
// ChartRates stops at this many bars.
constexpr size_t kMostChartRates = 40;

// Entries joined by ", " in order until the entry limit or the length limit.
std::string Joined(const std::vector<std::string>& entries, size_t most) {
    std::string text;
    for (size_t i = 0; i < entries.size() && i < most; ++i) {
        // The length counts the ", " separator for every entry but the first. The first entry that
        // would pass kMostTextLength ends the text, so a later, shorter entry is never tried.
        // Example: "Rat 3" then "Bat 2" gives "Rat 3, Bat 2", 12 characters.
        const size_t length = text.size() + (text.empty() ? 0 : 2) + entries[i].size();
        if (length > kMostTextLength) break;
        if (!text.empty()) text += ", ";
        text += entries[i];
    }
    return text;
}

}  // namespace

std::string CountsText(const Counts& counts, size_t most) {
    // Entries with a count of 0 or below, or whose name cleans to empty, are dropped before
    // sorting.
    std::vector<std::pair<std::string, int64_t>> entries;
    for (const auto& [name, count] : counts) {
        const std::string clean = CleanName(name);
        if (count > 0 && !clean.empty()) entries.emplace_back(clean, count);
    }
    // The stable sort is on count alone over a map walked in name order, so equal counts stay in
    // name order: {Ant:2, Bat:2, Rat:5} gives "Rat 5, Ant 2, Bat 2".
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> texts;
    for (const auto& [name, count] : entries) texts.push_back(name + " " + std::to_string(count));
    return Joined(texts, most);
}

std::string SkillsText(const std::map<std::string, int32_t>& start, const std::vector<game::Skill>& skills) {
    struct Rise {
        std::string name;
        int32_t from;
        int32_t to;
    };
    // Keyed by cleaned name, so when two skills clean to the same name only the first one seen is
    // kept.
    std::map<std::string, Rise> risen;
    for (const game::Skill& skill : skills) {
        const std::string name = CleanName(skill.name);
        const auto at = start.find(name);
        // A skill counts only when its start level is known and it has risen since then.
        if (name.empty() || at == start.end() || at->second >= skill.level) continue;
        risen.emplace(name, Rise{name, at->second, skill.level});
    }
    std::vector<Rise> rises;
    for (const auto& [name, rise] : risen) rises.push_back(rise);
    // The largest rise comes first, and equal rises keep name order from the map. Example: start
    // Mining 10, now 13 gives "Mining 10>13".
    std::stable_sort(rises.begin(), rises.end(),
                     [](const Rise& a, const Rise& b) { return a.to - a.from > b.to - b.from; });
    std::vector<std::string> texts;
    for (const Rise& rise : rises)
        texts.push_back(rise.name + " " + std::to_string(rise.from) + ">" + std::to_string(rise.to));
    return Joined(texts, kMostSkills);
}

int FindContinued(const std::vector<Session>& rows, const std::string& character, const std::string& server,
                  int64_t t) {
    // A row qualifies when character and server match exactly, it began no later than t, and t
    // minus its end is at most kContinueWithinSeconds. Example: with t 10 000, a row that ended at
    // 9 500 gives 500 and continues, while one that ended at 9 300 gives 700 and does not.
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Session& row = rows[i];
        if (row.character != character || row.server != server || row.started > t) continue;
        // A row that ended after t gives a negative gap and still qualifies.
        if (ashen::record::SaturatingSub(t, row.ended) > kContinueWithinSeconds) continue;
        // The strict > keeps the earliest stored row among rows with equal end times.
        if (found < 0 || row.ended > rows[static_cast<size_t>(found)].ended) found = static_cast<int>(i);
    }
    return found;
}

// ---- the recorder ---------------------------------------------------------------------

void Recorder::Tick(uint64_t now) {
    // Runs one pass per 1000 ms of the host clock. elapsed is the real time since the previous
    // pass, and 0 on the very first pass.
    if (now < m_nextTick) return;
    const uint64_t elapsed = m_lastTick != 0 ? now - m_lastTick : 0;
    m_lastTick = now;
    m_nextTick = now + 1000;

    std::string name;
    std::string server;
    // Outside the world, name and server stay empty, and an empty name is treated as not in the
    // world.
    if (game::InWorld()) {
        name = game::CharacterName();
        if (!name.empty()) server = game::ServerName();
    }
    if (m_inSession) {
        // The session goes on only for the same character on the same server; any other case
        // closes it below.
        if (!name.empty() && name == m_live.character && server == m_live.server) {
            if (m_arrivedAt == 0) m_arrivedAt = now;
            Update(elapsed, now);
            // SaveLive sets m_nextSave kSaveEveryMs ahead. OnMessage sets it to 0 after a death,
            // so the next pass writes at once.
            if (now >= m_nextSave) SaveLive(now);
            m_status = "recording " + name + ": " + sessionhistory::DurationText(m_live.seconds) + ", " +
                       std::to_string(m_live.kills) + (m_live.kills == 1 ? " kill" : " kills");
            return;
        }
        // The closing write stamps the end time and puts the last figures into the store before
        // the session is dropped.
        SaveLive(now);
        ashen::log::Info("Session History: %s left the world after %s", OneLine(m_live.character).c_str(),
                         sessionhistory::DurationText(m_live.seconds).c_str());
        m_inSession = false;
    }
    // Reached only when not recording. An empty name resets the arrival clock, so each entry into
    // the world waits afresh.
    if (name.empty()) {
        m_arrivedAt = 0;
        m_status = "not in the world";
        return;
    }
    // The first pass in the world only notes the arrival time.
    if (m_arrivedAt == 0) {
        m_arrivedAt = now;
        m_status = "waiting for the character sheet";
        return;
    }
    // Beginning waits kWaitForSheetMs after arrival and for a level above 0, so the start figures
    // come from a loaded character sheet.
    if (now - m_arrivedAt < kWaitForSheetMs || game::PlayerLevel() <= 0) {
        m_status = "waiting for the character sheet";
        return;
    }
    BeginOrContinue(name, server, now);
}

void Recorder::BeginOrContinue(const std::string& name, const std::string& server, uint64_t now) {
    // Continuation is decided in wall-clock Unix seconds, while the pass timers use the host's
    // millisecond clock.
    const int64_t t = ashen::platform::UnixSeconds();
    const int continued = FindContinued(g_store.m_rows, name, server, t);
    // The per-session working state and the sub-second carry are cleared, for a new session and
    // for a continued one.
    m_kills.clear();
    m_mapSeconds.clear();
    m_skillStart.clear();
    m_names.clear();
    m_msCarry = 0;
    // A new session fixes its baselines here: level_from, gold_from and experience_at, against
    // which Update measures.
    if (continued < 0) {
        m_live = Session{};
        m_live.server = server;
        m_live.character = name;
        m_live.started = t;
        m_live.level_from = m_live.level_to = game::PlayerLevel();
        m_live.experience_at = game::PlayerExperience();
        m_live.gold_from = m_live.gold_to = game::GoldCarried();
        ashen::log::Info("Session History: a session of %s began", OneLine(name).c_str());
    } else {
        // A continued session copies the stored row and rebuilds its kill and map counts from the
        // stored texts. Only the entries those texts kept carry on: at most kMostKilled kills and
        // kMostMaps maps. Skill start levels come from the first level of each stored skill.
        m_live = g_store.m_rows[static_cast<size_t>(continued)];
        m_kills = sessionhistory::ParseCounts(m_live.killed);
        m_mapSeconds = sessionhistory::ParseCounts(m_live.maps);
        for (const auto& [skill, levels] : sessionhistory::ParseSkills(m_live.skills)) m_skillStart[skill] = levels.first;
        ashen::log::Info("Session History: going on with the session of %s that began %s", OneLine(name).c_str(),
                         TimeText(m_live.started).c_str());
    }
    // try_emplace keeps the start levels already known and gives each skill not yet known its
    // current level as its start.
    for (const game::Skill& skill : game::Skills(true)) m_skillStart.try_emplace(CleanName(skill.name), skill.level);
    m_inSession = true;
    // Zero forces a skill reading in the Update just below.
    m_nextSkillCheck = 0;
    // Update with 0 elapsed fills the texts, level, experience and gold without adding play time.
    Update(0, now);
    m_live.ended = ashen::platform::UnixSeconds();
    // The row goes into the store at once, so a session shows on the page from its start.
    g_store.AddOrMerge(m_live);
    m_nextSave = now + kSaveEveryMs;
}

void Recorder::Update(uint64_t elapsed, uint64_t now) {
    // Each pass counts at most kMostTickMs, so a stall does not add its whole length as play. The
    // part below a second carries over. Example: a carry of 400 plus 1 700 ms gives 2 100, so 2 s
    // are added and 100 carries.
    const uint64_t played = m_msCarry + std::min(elapsed, kMostTickMs);
    const int64_t seconds = static_cast<int64_t>(played / 1000);
    m_live.seconds += seconds;
    m_msCarry = played % 1000;
    // Map time is credited only in passes that added whole seconds. A map with no name is named
    // "map N" when N is not negative.
    if (seconds > 0) {
        std::string map = CleanName(ashen::nav::MapName());
        const int32_t number = ashen::nav::PlayerMap();
        if (map.empty() && number >= 0) map = "map " + std::to_string(number);
        if (!map.empty()) m_mapSeconds[map] += seconds;
    }
    const int32_t level = game::PlayerLevel();
    // A level of 0 or below means no sheet, so level, experience and gold keep their last
    // readings.
    if (level > 0) {
        m_live.level_to = level;
        const int64_t experience = game::PlayerExperience();
        // Experience is summed as differences between readings, so a continued session adds to its
        // stored total, and a fall in experience lowers it.
        m_live.experience += experience - m_live.experience_at;
        m_live.experience_at = experience;
        m_live.gold_to = game::GoldCarried();
    }
    // Skills are read every kSkillCheckEveryMs. A skill first seen now gets its current level as
    // its start, so it shows only once it rises past that level.
    if (now >= m_nextSkillCheck) {
        m_nextSkillCheck = now + kSkillCheckEveryMs;
        const std::vector<game::Skill> skills = game::Skills(true);
        for (const game::Skill& skill : skills) m_skillStart.try_emplace(CleanName(skill.name), skill.level);
        m_live.skills = SkillsText(m_skillStart, skills);
    }
    // The texts are rebuilt every pass, so any save writes the current counts.
    m_live.killed = CountsText(m_kills, kMostKilled);
    m_live.maps = CountsText(m_mapSeconds, kMostMaps);
}

void Recorder::SaveLive(uint64_t now) {
    // Each write stamps the wall-clock time, so the stored end is the time of the last write.
    m_live.ended = ashen::platform::UnixSeconds();
    g_store.AddOrMerge(m_live);
    m_nextSave = now + kSaveEveryMs;
}

void Recorder::OnMessage(const ashen::net::Message& message) {
    // Messages count only while a session is being recorded.
    if (!m_inSession) return;
    if (message.opcode == kDeath) {
        ++m_live.deaths;
        m_nextSave = 0;
        return;
    }
    if (message.opcode != kCombatText || !message.data || message.size == 0) return;
    const uint8_t kind = message.data[0];
    if (kind > kLastSubKind) return;
    if (kind != kNamesCreature && kind != kNamesCreatureToo && kind != kKill) return;
    if (message.size < kCombatTextBytes) return;
    // The id is little-endian: bytes 0x10 0x27 0x00 give 10 000.
    const int32_t id = message.data[1] | message.data[2] << 8 | message.data[3] << 16;
    const game::Object object = game::ObjectById(static_cast<uint32_t>(id));
    // The naming sub-kinds need the object to exist now. Its name is remembered by id for a kill
    // message that may come after the object is gone.
    if (kind != kKill) {
        if (!object) return;
        // The cache is emptied whole once it holds more than kMostNames entries, so it never grows
        // past kMostNames plus one.
        if (m_names.size() > kMostNames) m_names.clear();
        m_names[id] = game::ObjectName(object);
        return;
    }
    // Every kill counts toward kills, even when no name is found for the per-name counts.
    ++m_live.kills;
    std::string name;
    if (object) {
        name = game::ObjectName(object);
    } else if (const auto known = m_names.find(id); known != m_names.end()) {
        name = known->second;
    }
    m_names.erase(id);
    const std::string clean = CleanName(name);
    // Only kills whose name cleans to non-empty feed the killed text.
    if (!clean.empty()) ++m_kills[clean];
}

void Recorder::OnShutdown(uint64_t now) {
    if (!m_inSession) return;
    // Final figures are taken only if the same character is still in the world; otherwise the row
    // keeps its last readings.
    if (game::InWorld() && game::CharacterName() == m_live.character) Update(0, now);
    SaveLive(now);
    // The true flag saves the store now rather than waiting for its own timing.
    g_store.SaveIfChanged(now, true);
    ashen::settings::SaveAll();
}

// ---- the page's figures ------------------------------------------------------------------

std::vector<Period> Periods(int64_t now) {
    // Used when local time cannot be read: midnight UTC of the Unix time.
    int64_t midnight = now - now % 86400;
    ashen::platform::LocalTime local;
    if (ashen::platform::LocalTimeAt(now, local)) {
        const auto secondsOfDay = [](const ashen::platform::LocalTime& t) {
            return int64_t{t.hour} * 3600 + t.minute * 60 + t.second;
        };
        // Back by the time of day; a change of the clock that day (summer
        // time) is put right by a second look.
        int64_t guess = now - secondsOfDay(local);
        ashen::platform::LocalTime back;
        if (ashen::platform::LocalTimeAt(guess, back)) {
            // Clocks forward an hour at 02:00: at 10:00 local only 9 h have passed, so the guess
            // lands at 23:00 the day before. The day differs, so 86 400 − 82 800 = 3 600 s are
            // added, which reaches midnight. Clocks back an hour: 10:00 local is 11 h in, the
            // guess is 01:00 the same day, and 3 600 s are subtracted.
            if (back.day != local.day)
                guess += 86400 - secondsOfDay(back);
            else
                guess -= secondsOfDay(back);
            // If the second reading fails, the UTC midnight stays.
            midnight = guess;
        }
    }
    // Rolling windows of 7 and 30 days of 86 400 s back from now, not calendar weeks or months.
    return {{"Today", midnight}, {"Last 7 days", now - 604800}, {"Last 30 days", now - 2592000}};
}

void Add(Totals& into, const Totals& more) {
    using ashen::record::SaturatingAdd;
    using ashen::record::Saturating32;
    // Counts are summed in 64 bits and then held to the 32-bit range.
    into.sessions = Saturating32(int64_t{into.sessions} + more.sessions);
    into.seconds = SaturatingAdd(into.seconds, more.seconds);
    into.experience = SaturatingAdd(into.experience, more.experience);
    into.gold = SaturatingAdd(into.gold, more.gold);
    into.deaths = Saturating32(int64_t{into.deaths} + more.deaths);
    into.kills = Saturating32(int64_t{into.kills} + more.kills);
}

Totals Sum(const std::vector<Session>& rows, const std::string& character, int64_t from) {
    Totals totals;
    for (const Session& row : rows) {
        // A session belongs to a period by the time it began, so one that ran past midnight counts
        // wholly for the day it started.
        if (row.started < from || (!character.empty() && row.character != character)) continue;
        // Gold per session is its end figure minus its start figure.
        Add(totals, {1, row.seconds, row.experience, ashen::record::SaturatingAdd(row.gold_to, -row.gold_from),
                     row.deaths, row.kills});
    }
    return totals;
}

int64_t RatePerHour(int64_t value, int64_t seconds) {
    // Zero or negative time gives no rate. Example: 1 200 over 600 s is 1 200 × 3 600 / 600 = 7
    // 200 per hour.
    if (seconds <= 0) return 0;
    // The product is taken in double, so value × 3600 cannot overflow as an integer.
    return ashen::record::SaturatingWhole(static_cast<double>(value) * 3600.0 / static_cast<double>(seconds));
}

std::vector<size_t> SessionsOf(const std::vector<Session>& rows, const std::string& character) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < rows.size(); ++i)
        if (character.empty() || rows[i].character == character) positions.push_back(i);
    // A stable sort, so equal starts keep store order.
    std::stable_sort(positions.begin(), positions.end(),
                     [&rows](size_t a, size_t b) { return rows[a].started > rows[b].started; });
    return positions;
}

std::vector<float> ChartRates(const std::vector<Session>& rows, const std::vector<size_t>& newestFirst) {
    std::vector<float> rates;
    // Rows come newest first, so the cap keeps the latest qualifying sessions. Sessions under
    // kRatedFromSeconds are skipped and do not count toward the cap.
    for (const size_t i : newestFirst) {
        if (rates.size() >= kMostChartRates) break;
        const Session& row = rows[i];
        if (row.seconds < kRatedFromSeconds) continue;
        // Negative rates are drawn as 0.
        rates.push_back(static_cast<float>(std::max<int64_t>(RatePerHour(row.experience, row.seconds), 0)));
    }
    // Reversed so the oldest bar is on the left.
    std::reverse(rates.begin(), rates.end());
    return rates;
}

std::string TimeText(int64_t unixSeconds) {
    ashen::platform::LocalTime local;
    // Times of 0 or below, and times LocalTimeAt cannot convert, show as "-".
    if (unixSeconds <= 0 || !ashen::platform::LocalTimeAt(unixSeconds, local)) return "-";
    return ashen::text::Printed("%02d-%02d %02d:%02d", local.month, local.day, local.hour, local.minute);
}

size_t ForgetSession(const Session& session) {
    // SameSession decides which rows belong to the session; DropRows returns how many it removed.
    const auto same = [&session](const Session& row) { return sessionhistory::SameSession(row, session); };
    return ashen::learned::DropRows(g_store, same);
}

size_t ForgetCharacter(const std::string& character) {
    return ashen::learned::DropRows(g_store, [&character](const Session& row) { return row.character == character; });
}

}  // namespace pastsessions

namespace {

namespace overlay = ashen::overlay;
using pastsessions::Session;
using sessionhistory::g_store;
using sessionhistory::GroupedNumber;

// Colour of the running session's character name in the list.
const ImVec4 kLive(0.55f, 0.85f, 0.55f, 1.0f);

// A rate's cell: grouped, or "-" for a session under five minutes.
void RateCell(int64_t value, int64_t seconds) {
    // The column is taken even for "-", so the row's later cells stay aligned.
    ImGui::TableNextColumn();
    if (seconds >= pastsessions::kRatedFromSeconds)
        ImGui::TextUnformatted(GroupedNumber(pastsessions::RatePerHour(value, seconds)).c_str());
    else
        ImGui::TextDisabled("-");
}

using ashen::overlay::TextCell;

class SessionHistory : public ashen::Module {
public:
    const char* Title() override { return "Past sessions"; }
    const char* Name() override { return "Session History"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 20; }
    const char* Description() override {
        return "Keeps every play session of your characters - time, experience, gold, deaths, kills - and adds them "
               "up by day, week and month.";
    }
    const char* StatusText() override { return m_recorder.m_status.c_str(); }
    int StateNow() override { return m_recorder.m_inSession ? 3 : 2; }
    int RunOrder() override { return 1100; }
    // The recorder runs on the host's milliseconds since start, and all its timers use that clock.
    void OnTick() override { m_recorder.Tick(ashen::sdk::MsSinceStart()); }
    void OnMessage(const ashen::net::Message& message) override { m_recorder.OnMessage(message); }
    void OnShutdown() override { m_recorder.OnShutdown(ashen::sdk::MsSinceStart()); }

    void OnMenu() override {
        overlay::DescriptionLine(
            "Every stay of a character in the world is a session, written down as it goes. A character that is back "
            "within ten minutes - a relog, a new build loaded - goes on with its session. The sessions of all the "
            "characters you play on this computer are listed.");
        if (g_store.m_rows.empty()) {
            ImGui::TextDisabled("No session yet. The first one is written a few seconds after a character enters the "
                                "world.");
            return;
        }
        const std::vector<std::string> characters = sessionhistory::CharactersOf(g_store.m_rows);
        // A filter whose character has no rows left, for example after forgetting them, falls back
        // to everyone.
        if (!m_filter.empty() && std::find(characters.begin(), characters.end(), m_filter) == characters.end())
            m_filter.clear();
        ImGui::SetNextItemWidth(ImGui::GetFontSize() * 14);
        if (overlay::BeginTextCombo("Character", m_filter.empty() ? "everyone" : m_filter)) {
            if (ImGui::Selectable("everyone", m_filter.empty())) m_filter.clear();
            for (size_t i = 0; i < characters.size(); ++i) {
                // Every option has the same "##character" label, so the pushed index keeps their
                // ImGui ids apart.
                ImGui::PushID(static_cast<int>(i));
                if (overlay::TextSelectable("##character", characters[i], characters[i] == m_filter))
                    m_filter = characters[i];
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        DrawTotals(characters);
        DrawChart();
        DrawSessions();
    }

private:
    void TotalsRow(const char* label, const std::string& character, const pastsessions::Totals& t) {
        ImGui::TableNextRow();
        TextCell(label);
        TextCell(character);
        TextCell(std::to_string(t.sessions));
        TextCell(sessionhistory::DurationText(t.seconds));
        TextCell(GroupedNumber(t.experience));
        // Under kRatedFromSeconds the totals show "0" per hour instead of a rate.
        TextCell(t.seconds >= pastsessions::kRatedFromSeconds
                 ? GroupedNumber(pastsessions::RatePerHour(t.experience, t.seconds))
                 : std::string("0"));
        TextCell(GroupedNumber(t.gold));
        TextCell(std::to_string(t.deaths));
        TextCell(std::to_string(t.kills));
    }

    void DrawTotals(const std::vector<std::string>& characters) {
        overlay::SectionHeading("Totals");
        // With no filter, every character gets its own line in each period.
        const std::vector<std::string> listed = m_filter.empty() ? characters : std::vector<std::string>{m_filter};
        struct Line {
            const char* label;
            std::string character;
            pastsessions::Totals totals;
        };
        std::vector<Line> lines;
        for (const pastsessions::Period& period : pastsessions::Periods(ashen::platform::UnixSeconds())) {
            pastsessions::Totals all;
            int drawn = 0;
            for (const std::string& character : listed) {
                const pastsessions::Totals one = pastsessions::Sum(g_store.m_rows, character, period.start);
                if (one.sessions == 0) continue;
                // Only the first character line of a period carries its label; characters with no
                // sessions in the period are left out.
                lines.push_back({drawn == 0 ? period.label : "", character, one});
                ++drawn;
                pastsessions::Add(all, one);
            }
            // A period with no session still gets one row, with "-" and zero figures.
            if (drawn == 0) lines.push_back({period.label, "-", {}});
            // A "together" row appears only when two or more characters had sessions in the
            // period.
            if (drawn >= 2) lines.push_back({"", "together", all});
        }
        // Scrolls sideways, the period and the character held, where the
        // page is narrower than the table.
        constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                          ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollX;
        const ImGuiStyle& style = ImGui::GetStyle();
        // The height covers the header plus each line, each a font height plus its cell padding,
        // and then the scrollbar, so all lines show without vertical scrolling.
        const float height = (static_cast<float>(lines.size()) + 1) * (ImGui::GetFontSize() + 2 * style.CellPadding.y) +
                             style.ScrollbarSize + 2;
        if (!ImGui::BeginTable("totals", 9, flags, ImVec2(0, height))) return;
        ImGui::TableSetupScrollFreeze(2, 0);
        for (const char* name : {"", "Character", "Sessions", "Played", "Experience", "per hour", "Gold", "Deaths",
                                 "Kills"})
            ImGui::TableSetupColumn(name);
        ImGui::TableHeadersRow();
        for (const Line& line : lines) TotalsRow(line.label, line.character, line.totals);
        ImGui::EndTable();
        overlay::HelpMarker(
            "A session counts for the day it began on. Gold is what the character carried at the end less what it "
            "carried at the start, so a trip to the bank shows as gold gone.");
    }

    void DrawChart() {
        const std::vector<float> rates =
            pastsessions::ChartRates(g_store.m_rows, pastsessions::SessionsOf(g_store.m_rows, m_filter));
        // A chart needs at least two bars.
        if (rates.size() < 2) return;
        overlay::SectionHeading("Experience per hour");
        const float best = *std::max_element(rates.begin(), rates.end());
        const float font = ImGui::GetFontSize();
        // A scale maximum of FLT_MAX lets ImGui take the scale from the values when every rate is
        // 0. The width is at most 36 font heights.
        ImGui::PlotHistogram("##rates", rates.data(), static_cast<int>(rates.size()), 0, nullptr, 0.0f,
                             best > 0 ? best : FLT_MAX,
                             ImVec2(std::min(36 * font, ImGui::GetContentRegionAvail().x), 5 * font));
        const std::string most = GroupedNumber(ashen::record::SaturatingWhole(best));
        ImGui::TextDisabled("The last %d sessions of five minutes or more, the newest on the right. The best made %s "
                            "an hour.",
                            static_cast<int>(rates.size()), most.c_str());
    }

    void Tooltip(const Session& row, bool live) {
        // BeginItemTooltip refers to the last item drawn, which is the row's Selectable spanning
        // all columns.
        if (!ImGui::BeginItemTooltip()) return;
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
        ImGui::Text("%s on %s", row.character.c_str(), row.server.empty() ? "an unnamed server" : row.server.c_str());
        // A live session shows "now" as its end, since its stored end is only the time of the last
        // write.
        ImGui::Text("%s to %s, %s in the world", pastsessions::TimeText(row.started).c_str(),
                    live ? "now" : pastsessions::TimeText(row.ended).c_str(),
                    sessionhistory::DurationText(row.seconds).c_str());
        ImGui::Text("Gold: %s at the start, %s at the end", GroupedNumber(row.gold_from).c_str(),
                    GroupedNumber(row.gold_to).c_str());
        if (!row.killed.empty()) ImGui::Text("Killed most: %s", row.killed.c_str());
        if (!row.skills.empty()) ImGui::Text("Skills: %s", row.skills.c_str());
        const std::string where = sessionhistory::MapsText(row.maps);
        if (!where.empty()) ImGui::Text("Where: %s", where.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }

    void DrawSessions() {
        overlay::SectionHeading("Sessions");
        // Positions into g_store.m_rows, newest first.
        const std::vector<size_t> list = pastsessions::SessionsOf(g_store.m_rows, m_filter);
        const pastsessions::Recorder& r = m_recorder;
        bool chosen = false;
        Session forget;
        const float font = ImGui::GetFontSize();
        // At most 24 font heights tall; a shorter list shrinks the table to its rows plus the
        // header.
        const float height = std::min(24 * font, (static_cast<float>(list.size()) + 1.6f) *
                                                     ImGui::GetTextLineHeightWithSpacing());
        constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                          ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
        if (ImGui::BeginTable("sessions", 11, flags, ImVec2(0, height))) {
            ImGui::TableSetupScrollFreeze(0, 1);
            for (const char* name : {"Began", "Character", "Played", "Level", "Experience", "per hour", "Gold",
                                     "per hour", "Deaths", "Kills", ""})
                ImGui::TableSetupColumn(name);
            ImGui::TableHeadersRow();
            // The clipper submits only the visible rows, so a long list costs little per frame.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(list.size()));
            while (clipper.Step()) {
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    const Session& row = g_store.m_rows[list[static_cast<size_t>(i)]];
                    // A row is live when the recorder is in a session and the row is the same
                    // session as m_live.
                    const bool live = r.m_inSession && sessionhistory::SameSession(row, r.m_live);
                    ImGui::PushID(i);
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    // The Selectable spans all columns to give the row a hover target for the
                    // tooltip. AllowOverlap lets the button in the last column still take clicks.
                    ImGui::Selectable(pastsessions::TimeText(row.started).c_str(), false,
                                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap);
                    Tooltip(row, live);
                    ImGui::TableNextColumn();
                    if (live)
                        ImGui::TextColored(kLive, "%s (now)", row.character.c_str());
                    else
                        ImGui::TextUnformatted(row.character.c_str());
                    TextCell(sessionhistory::DurationText(row.seconds));
                    TextCell(row.level_from < row.level_to
                             ? std::to_string(row.level_from) + " > " + std::to_string(row.level_to)
                             : std::to_string(row.level_to));
                    TextCell(GroupedNumber(row.experience));
                    RateCell(row.experience, row.seconds);
                    TextCell(GroupedNumber(row.gold_to - row.gold_from));
                    RateCell(row.gold_to - row.gold_from, row.seconds);
                    TextCell(std::to_string(row.deaths));
                    TextCell(std::to_string(row.kills));
                    ImGui::TableNextColumn();
                    // A click only copies the row. Removal waits until after the table, because
                    // the loop reads rows through store positions that removal would shift.
                    if (ImGui::SmallButton("Forget this session")) {
                        chosen = true;
                        forget = row;
                    }
                    ImGui::PopID();
                }
            }
            ImGui::EndTable();
        }
        overlay::HelpMarker(
            "Point at a session for what was killed most, the skills that rose and the maps it was on. A rate is given "
            "for a session of five minutes or more.");
        if (chosen) {
            // Recording stops before removal, so the next SaveLive cannot write the forgotten row
            // back. The next Tick then begins a session from now, or goes on with another stored
            // row of that character from within kContinueWithinSeconds.
            if (m_recorder.m_inSession && sessionhistory::SameSession(forget, m_recorder.m_live))
                m_recorder.m_inSession = false;
            pastsessions::ForgetSession(forget);
        }
        // Forgetting all sessions is offered only when a character is chosen.
        if (m_filter.empty()) return;
        ImGui::Checkbox("Really", &m_really);
        ImGui::SameLine(0, -1);
        ImGui::BeginDisabled(!m_really);
        // The button is disabled until the box is ticked, and m_really is checked again before
        // anything is removed.
        if (overlay::TextButton("##forget all", "Forget all of " + m_filter) && m_really) {
            if (m_recorder.m_inSession && m_recorder.m_live.character == m_filter) m_recorder.m_inSession = false;
            const size_t removed = pastsessions::ForgetCharacter(m_filter);
            ashen::log::Info("Session History: forgot the %u sessions of %s", static_cast<unsigned>(removed),
                             ashen::text::OneLine(m_filter).c_str());
            // The box is unticked and the filter cleared, so another character needs its own
            // confirmation.
            m_really = false;
            m_filter.clear();
        }
        ImGui::EndDisabled();
        overlay::HelpMarker(
            "Takes every session of this character out of the list. The session that is running starts anew from "
            "now.");
    }

    pastsessions::Recorder m_recorder;
    std::string m_filter;
    bool m_really = false;
};

// Registers the module factory during static initialization.
const bool g_sessionHistoryRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<SessionHistory>, "SessionHistory");
    return true;
}();

}  // namespace
