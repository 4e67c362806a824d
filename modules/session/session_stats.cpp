// SessionStats, "This session": follows the present session of one character
// and carries the skill goals. Its switch shows the small "Session" window.
#include "modules/session/session_stats.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "core/files/writer.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/shop.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/net/message.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/worldgraph.h"
#include "modules/session/session_stats_goals.h"
#include "places/player_map.h"

namespace sessionstats {

namespace game = ashen::game;
using ashen::text::Printed;

namespace {

// Rates are 0 up to 0.003 h, about 11 s, so the first seconds of a session do not give huge
// per-hour figures.
constexpr double kYoungHours = 0.003;
// PlaceText cuts its text to this length with CutAt; activity lines are cut to kActivityLineMost.
constexpr size_t kPlaceMost = 159;
constexpr size_t kActivityLineMost = 599;
// The small window lists at most this many items, and kWindowSkills skills.
constexpr size_t kWindowItems = 3;
constexpr size_t kWindowSkills = 3;
constexpr uint8_t kDeathOpcode = 0x46;
// X position of the note column in the full time split.
constexpr float kNoteAt = 250;
using ashen::overlay::kGreen;

// The bank counts as open when either of its two container windows is shown.
bool BankOpen() { return game::ContainerWindowShown(kBankWindow) || game::ContainerWindowShown(kSecondBankWindow); }

// On failure, tile is left as it was and false is returned.
bool ReadTile(Tile& tile) {
    int32_t at[2] = {0, 0};
    if (!ashen::nav::PlayerTile(at)) return false;
    tile = {at[0], at[1]};
    return true;
}

// Cut toward zero, and callers make sure total is above 0. Example: 1 of 3 gives 33.
long long Percent(int64_t part, int64_t total) { return static_cast<long long>(part * 100 / total); }

void Line(const std::string& text) { ImGui::TextUnformatted(text.c_str()); }

// The counts by name of the backpack's contents, read once, and the worn
// things: a bag with a window is there through what is in it, one whose
// window lists nothing counts as a thing. `openKey` gets the key of the
// open bags.
Counts CountCarried(const std::vector<game::Item>& contents, uint32_t* openKey) {
    Counts carried;
    uint32_t key = 1;
    for (const game::Item& item : contents) {
        // A container whose window lists something is skipped, so its items count only through
        // their own entries in contents. Only a container whose window lists nothing counts as one
        // thing.
        if (game::ObjectIsContainer(game::ObjectById(item.objectId))) {
            // Each open bag folds its id into the key as key × 31 + id, in backpack order with
            // unsigned wrap, starting from 1. A different set of open bags gives a different key,
            // barring collisions.
            if (game::ContainerWindowOpen(item.objectId)) key = key * 31 + item.objectId;
            if (!game::ContainerWindowEmpty(item.objectId)) continue;
        }
        carried[item.name] += item.count;
    }
    // Worn items are counted with the carried ones, so putting one on or taking one off is neither
    // a gain nor a loss.
    for (const game::Item& item : game::EquippedItems()) carried[item.name] += item.count;
    if (openKey) *openKey = key;
    return carried;
}

}  // namespace

Counts CarriedItems() {
    const uint32_t backpack = game::PlayerObjectId();
    // No player object id means nothing is carried.
    if (backpack == 0) return Counts();
    return CountCarried(game::ContainerContents(backpack, 3), nullptr);
}

void Tick(Session& s, int64_t now) {
    // Outside the world the session is left as it is, neither ended nor advanced.
    if (!game::InWorld()) return;
    const std::string name = game::CharacterName();
    if (s.running && name == s.character) {
        // Experience and level are read every tick; gold and the full pass only every
        // kPassEveryMs.
        s.experience = game::PlayerExperience();
        s.level = game::PlayerLevel();
        if (now >= s.nextPass) {
            s.nextPass = now + kPassEveryMs;
            s.gold = game::GoldCarried();
            Pass(s, now);
        }
        return;
    }
    // In any other case, with no session running or another character, a new session begins.
    // BeginSession logs the old one first, while s.character still holds the old name.
    BeginSession(s, now);
    s.character = name;
    s.experience = game::PlayerExperience();
    s.gold = game::GoldCarried();
    s.level = game::PlayerLevel();
}

void BeginSession(Session& s, int64_t now) {
    if (s.running && now - s.started >= kLoggedFromMs) WriteSessionLog(s, now);
    // running follows InWorld, so a Reset outside the world leaves no session running.
    s.running = game::InWorld();
    s.started = now;
    s.experienceAtStart = game::PlayerExperience();
    s.levelAtStart = game::PlayerLevel();
    s.goldAtStart = game::GoldCarried();
    s.deaths = 0;
    s.tallies.clear();
    // The carried baseline is read now, so whatever the character brings into the session is not
    // counted as a gain.
    s.carried = CarriedItems();
    // Each pass adds one to exactly one of these four counters.
    s.working = s.walking = s.atBankOrMerchant = s.idle = 0;
    s.trips = 0;
    s.wasAtBankOrMerchant = false;
    s.lastActive = now;
    ReadTile(s.lastTile);
    s.skillsAtStart.clear();
    // Skill starts are keyed by skill index and hold both level and experience.
    for (const game::Skill& skill : game::Skills(true))
        s.skillsAtStart.try_emplace(skill.index, SkillAtStart{skill.level, skill.experience});
}

void Pass(Session& s, int64_t now) {
    const bool bank = BankOpen();
    const bool shop = game::ShopOpen();
    // The backpack read once for the counts and the open bags' key.
    uint32_t key = 1;
    const uint32_t backpack = game::PlayerObjectId();
    // key stays 1 when there is no backpack.
    Counts carried = backpack == 0 ? Counts() : CountCarried(game::ContainerContents(backpack, 3), &key);

    // The second in which a bag window opens or closes counts nothing.
    if (static_cast<int32_t>(key) != s.openContainersKey) {
        // The baseline is replaced by this reading, so items that a bag window now shows or hides
        // make no rise or fall.
        s.openContainersKey = static_cast<int32_t>(key);
        s.carried = carried;
    }

    bool cameIn = false;
    for (const auto& [name, count] : carried) {
        if (name.empty()) continue;
        const auto before = s.carried.find(name);
        // An item missing from the baseline counts as 0.
        const int64_t rise = count - (before == s.carried.end() ? 0 : before->second);
        if (rise <= 0) continue;
        // The tally entry is made before the bank check, so an item taken out of the bank appears
        // in the table with nothing gained.
        ItemTally& tally = s.tallies[name];
        if (bank) continue;  // taken out of the bank
        tally.gained += rise;
        cameIn = true;
    }
    for (const auto& [name, count] : s.carried) {
        if (name.empty()) continue;
        const auto after = carried.find(name);
        const int64_t fall = count - (after == carried.end() ? 0 : after->second);
        if (fall <= 0) continue;
        ItemTally& tally = s.tallies[name];
        (bank ? tally.banked : shop ? tally.sold : tally.used) += fall;
    }
    // This reading becomes the next pass's baseline.
    s.carried = std::move(carried);

    const bool atBankOrMerchant = game::ShopOpen() || BankOpen();
    // A trip counts on each pass where the bank or a shop is open after a pass with neither open.
    if (atBankOrMerchant && !s.wasAtBankOrMerchant) ++s.trips;
    s.wasAtBankOrMerchant = atBankOrMerchant;

    Tile tile;
    ReadTile(tile);
    const bool moved = !(tile == s.lastTile);
    s.lastTile = tile;

    // The first case that holds decides which counter rises: an item gain or an experience change,
    // fighting, moving (at bank or shop, or walking), standing at bank or shop, within
    // kWorkingForMs of the last activity, and otherwise idle.
    if (cameIn || s.experience != s.lastExperience) {
        s.lastExperience = s.experience;
        ++s.working;
        s.lastActive = now;
    } else if (game::IsFighting()) {
        ++s.working;
        s.lastActive = now;
    } else if (moved) {
        s.lastActive = now;
        ++(atBankOrMerchant ? s.atBankOrMerchant : s.walking);
    } else if (atBankOrMerchant) {
        s.lastActive = now;
        ++s.atBankOrMerchant;
    } else if (now - s.lastActive <= kWorkingForMs) {
        ++s.working;
    } else {
        ++s.idle;
    }
    // The activity log is checked on every pass, after the counters.
    NoteActivity(s);
}

std::string PlaceText() {
    Tile tile;
    if (!ReadTile(tile)) return "an unknown place";
    // The text is "x, y on" followed by the worldgraph name of the player's map.
    std::string place = Printed("%d, %d on %s", tile.x, tile.y, worldgraph::MapNameOf(ashen::nav::PlayerMap()).c_str());
    place.resize(ashen::text::CutAt(place, kPlaceMost));
    return place;
}

void NoteActivity(Session& s) {
    std::string text;
    // Fighting wins over shop and bank; the first case that holds sets the text.
    if (game::IsFighting()) {
        const game::Object target = game::ObjectById(game::CombatTargetId());
        text = target ? "fighting " + game::ObjectName(target) : "in the attack stance";
    } else if (game::ShopOpen()) {
        const std::string shop = game::ShopName();
        text = "at " + (shop.empty() ? std::string("a merchant") : shop);
    } else if (BankOpen()) {
        text = "at the bank";
    } else {
        text = "playing";
    }
    // Only a change of activity writes a line, so the log holds transitions.
    if (text == s.activity) return;
    s.activity = text;
    const ashen::platform::LocalTime local = ashen::platform::Now();
    std::string line = Printed("%02d:%02d:%02d  %s  [at %s]", local.hour, local.minute, local.second, text.c_str(),
                              PlaceText().c_str());
    line.resize(ashen::text::CutAt(line, kActivityLineMost));
    // The newest line goes first; beyond kMostActivityLines the oldest is dropped.
    s.activityLog.push_front(std::move(line));
    if (s.activityLog.size() > kMostActivityLines) s.activityLog.pop_back();
}

void NoteDeath(Session& s) {
    // Deaths while no session is running are not counted.
    if (s.running) ++s.deaths;
}

void EndOfRun(const Session& s, int64_t now) {
    // Sessions shorter than kLoggedFromMs are not written.
    if (s.running && now - s.started >= kLoggedFromMs) WriteSessionLog(s, now);
}

// ---- texts ---------------------------------------------------------------------------

double HoursOf(const Session& s, int64_t now) { return static_cast<double>(now - s.started) / 3600000.0; }

// Example: 50 over 0.5 h gives 100 per hour.
double Rate(int64_t value, double hours) { return hours > kYoungHours ? static_cast<double>(value) / hours : 0.0; }

std::string LogText(const Session& s, const ashen::platform::LocalTime& local, int64_t now) {
    const char* end = ashen::text::kLineEnd;
    const double hours = HoursOf(s, now);
    std::string text = Printed("%04d-%02d-%02d %02d:%02d  %s  %.2f h  exp %+lld  gold %+lld  levels %+lld  deaths %d",
                              local.year, local.month, local.day, local.hour, local.minute,
                              ashen::text::LogName(s.character).c_str(), hours,
                              static_cast<long long>(s.experience - s.experienceAtStart),
                              static_cast<long long>(s.gold - s.goldAtStart),
                              static_cast<long long>(int64_t{s.level} - s.levelAtStart), s.deaths);
    text += end;
    // Time at the bank or a merchant is in the total but gets no percentage of its own. A total of
    // 0 becomes 1, so every percentage is 0.
    int64_t total = s.working + s.walking + s.atBankOrMerchant + s.idle;
    if (total <= 0) total = 1;
    text += Printed("    time: working %lld%%, walking %lld%%, idle %lld%%; trips to the bank or a merchant %d",
                   Percent(s.working, total), Percent(s.walking, total), Percent(s.idle, total), s.trips);
    text += end;
    // One line per item, in name order as the map holds them.
    for (const auto& [name, tally] : s.tallies) {
        text += Printed("    %-28s gained %lld (%.0f/h), banked %lld, sold %lld, used %lld",
                       ashen::text::LogName(name).c_str(), static_cast<long long>(tally.gained),
                       Rate(tally.gained, hours), static_cast<long long>(tally.banked),
                       static_cast<long long>(tally.sold), static_cast<long long>(tally.used));
        text += end;
    }
    return text;
}

void WriteSessionLog(const Session& s, int64_t now) {
    // The text is appended to kLogFile, stamped with the local time now.
    ashen::files::Append(kLogFile, LogText(s, ashen::platform::Now(), now));
}

std::string DurationText(int64_t ms) {
    if (ms < 0) return "-";
    // Rounded to the nearest second; anything under 60 s shows at least "1 s".
    const long long s = (ms + 500) / 1000;
    if (s < 60) return Printed("%lld s", std::max(s, 1LL));
    // Under an hour shows rounded minutes: 90 s gives (90 + 30) / 60 = 2 min.
    if (s < 3600) return Printed("%lld min", (s + 30) / 60);
    // From 3 600 000 s, which is 1 000 h, a fixed text is shown.
    if (s >= 3600000) return "over 999 h";
    // Hours and minutes come from ms plus half a second: 5 430 000 ms gives "1 h 30 min".
    const long long rounded = ms + 500;
    return Printed("%lld h %02lld min", rounded / 3600000, rounded / 60000 % 60);
}

std::string HoursText(double hours) {
    // The negated test also turns NaN into "-".
    if (!(hours >= 0)) return "-";
    if (hours > 999) return "over 999 h";
    // Rounded to the nearest minute, with at least "1 min" under an hour: 1.5 h gives 90 minutes,
    // "1 h 30 min".
    const int minutes = static_cast<int>(hours * 60 + 0.5);
    if (minutes >= 60) return Printed("%d h %02d min", minutes / 60, minutes % 60);
    return Printed("%d min", std::max(minutes, 1));
}

std::string GroupedNumber(int64_t value) { return ashen::text::GroupedDigits(value); }

std::string LevelText(int32_t level, int32_t gained) {
    if (gained <= 0) return std::to_string(level);
    // A level of 13 with 3 gained gives "13 (10+3)".
    return Printed("%d (%lld+%d)", level, static_cast<long long>(int64_t{level} - gained), gained);
}

std::vector<SkillGain> SkillGains(const Session& s, const std::vector<game::Skill>& skills, double hours) {
    std::vector<SkillGain> gains;
    for (const game::Skill& skill : skills) {
        const auto start = s.skillsAtStart.find(skill.index);
        // Skills with no start reading, such as those first seen after the session began, are left
        // out.
        if (start == s.skillsAtStart.end()) continue;
        SkillGain gain;
        gain.name = skill.name;
        gain.level = skill.level;
        gain.levelsGained = ashen::record::Saturating32(int64_t{skill.level} - start->second.level);
        gain.experienceGained = skill.experience - start->second.experience;
        // Only skills that gained experience or levels are listed.
        if (gain.experienceGained <= 0 && gain.levelsGained <= 0) continue;
        gain.perHour = Rate(gain.experienceGained, hours);
        // toNextLevel is 0 when there is no next level, and the table then shows "max".
        gain.toNextLevel = skill.nextLevelExperience > 0 ? skill.nextLevelExperience - skill.experience : 0;
        gains.push_back(std::move(gain));
    }
    // Most experience gained first; ties keep the order of the skills.
    std::stable_sort(gains.begin(), gains.end(),
                     [](const SkillGain& a, const SkillGain& b) { return a.experienceGained > b.experienceGained; });
    return gains;
}

std::vector<std::pair<int64_t, std::string>> TopGains(const Session& s, size_t most) {
    std::vector<std::pair<int64_t, std::string>> gains;
    for (const auto& [name, tally] : s.tallies)
        if (tally.gained > 0) gains.emplace_back(tally.gained, name);
    std::sort(gains.begin(), gains.end(), [](const auto& a, const auto& b) {
        // Ties in count are broken by name, later names first.
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    if (gains.size() > most) gains.resize(most);
    return gains;
}

// ---- drawing --------------------------------------------------------------------------

namespace {

// "Next in ..." of a skill's row: the time to its next level at its pace.
std::string NextLevelIn(const SkillGain& gain) {
    // No time is given when there is no next level or the pace is 1 per hour or less. Example: 1
    // 000 to go at 2 000 per hour is 1 800 000 ms, "30 min".
    if (gain.toNextLevel <= 0 || gain.perHour <= 1.0) return std::string();
    const double ms = static_cast<double>(gain.toNextLevel) / gain.perHour * 3600000.0;
    return DurationText(ashen::record::SaturatingWhole(ms));
}

void TimeSplit(const Session& s, bool full) {
    const int64_t total = s.working + s.walking + s.atBankOrMerchant + s.idle;
    if (total <= 0) return;
    if (!full) {
        // The compact line folds time at the bank or a merchant into walking.
        Line(Printed("Working %d%%  walking %d%%  idle %d%%", static_cast<int>(Percent(s.working, total)),
                    static_cast<int>(Percent(s.walking + s.atBankOrMerchant, total)),
                    static_cast<int>(Percent(s.idle, total))));
        return;
    }
    ashen::overlay::SectionHeading("How the time was spent");
    // The full split has no row for time at the bank or a merchant, so its percentages can add to
    // under 100. The counters are shown as minutes and seconds.
    const struct {
        const char* label;
        int64_t seconds;
        const char* note;
    } rows[] = {{"Working", s.working, "gaining items or experience, or fighting"},
                {"Walking", s.walking, "on the move"},
                {"Idle", s.idle, "standing still with nothing coming in for over 10 s"}};
    for (const auto& row : rows) {
        Line(Printed("%-9s %3d%%  %3dm %02ds", row.label, static_cast<int>(Percent(row.seconds, total)),
                    static_cast<int>(row.seconds / 60), static_cast<int>(row.seconds % 60)));
        ImGui::SameLine(kNoteAt);
        ImGui::TextDisabled("%s", row.note);
    }
    Line(Printed("%d trips to the bank or a merchant", s.trips));
}

void ItemsTable(const Session& s, double hours) {
    ashen::overlay::SectionHeading("Items");
    if (s.tallies.empty()) {
        ImGui::TextDisabled("nothing has come in or gone out yet");
        return;
    }
    std::vector<std::pair<std::string, ItemTally>> rows(s.tallies.begin(), s.tallies.end());
    // Sorted by items gained, most first; ties keep name order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.gained > b.second.gained; });
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("items", 6, flags)) return;
    ImGui::TableSetupColumn("Item", ImGuiTableColumnFlags_WidthStretch, 2.5f);
    for (const char* name : {"Gained", "Per hour", "Banked", "Sold", "Used / lost"}) ImGui::TableSetupColumn(name);
    ImGui::TableHeadersRow();
    for (const auto& [name, tally] : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        Line(name);
        ImGui::TableNextColumn();
        Line(Printed("%lld", static_cast<long long>(tally.gained)));
        ImGui::TableNextColumn();
        Line(Printed("%.0f", Rate(tally.gained, hours)));
        for (const int64_t count : {tally.banked, tally.sold, tally.used}) {
            ImGui::TableNextColumn();
            Line(Printed("%lld", static_cast<long long>(count)));
        }
    }
    ImGui::EndTable();
}

void SkillsTable(const std::vector<SkillGain>& gains) {
    ashen::overlay::SectionHeading("Skill gains this session");
    if (gains.empty()) {
        ImGui::TextDisabled("no skill has gained experience yet");
        return;
    }
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("skills", 6, flags)) return;
    ImGui::TableSetupColumn("Skill", ImGuiTableColumnFlags_WidthStretch);
    for (const char* name : {"Level", "Exp gained", "Per hour", "To next level", "Next level in"})
        ImGui::TableSetupColumn(name);
    ImGui::TableHeadersRow();
    for (const SkillGain& gain : gains) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        Line(gain.name);
        ImGui::TableNextColumn();
        Line(LevelText(gain.level, gain.levelsGained));
        ImGui::TableNextColumn();
        Line(GroupedNumber(gain.experienceGained));
        ImGui::TableNextColumn();
        Line(GroupedNumber(ashen::record::SaturatingWhole(gain.perHour)));
        ImGui::TableNextColumn();
        if (gain.toNextLevel > 0)
            Line(GroupedNumber(gain.toNextLevel));
        else
            ImGui::TextDisabled("max");
        ImGui::TableNextColumn();
        const std::string next = NextLevelIn(gain);
        if (next.empty())
            ImGui::TextDisabled("-");
        else
            Line(next);
    }
    ImGui::EndTable();
    ashen::overlay::DescriptionLine(
        "Level reads \"13 (10+3)\": 13 now, 10 when the session began, 3 gained. The time to the next level goes by "
        "what the skill gained per hour over the whole session.");
}

}  // namespace

void DrawSession(const Session& s, bool full, int64_t now) {
    if (!s.running || !game::InWorld()) {
        ImGui::TextDisabled("not in the world");
        return;
    }
    const int64_t elapsed = now - s.started;
    const double hours = HoursOf(s, now);
    // While the session is young, hours and minutes show 0 and no next-level time is given.
    const bool young = hours <= kYoungHours;
    // Experience and gold are read fresh here, not taken from the session's last pass.
    const int64_t exp = game::PlayerExperience() - s.experienceAtStart;
    const int64_t gold = game::GoldCarried() - s.goldAtStart;
    Line(Printed("Time      %02d:%02d:%02d", young ? 0 : static_cast<int>(elapsed / 3600000),
                young ? 0 : static_cast<int>(elapsed / 60000 % 60), static_cast<int>(elapsed / 1000 % 60)));
    Line(Printed("Exp       %lld  (%.0f / hour)", static_cast<long long>(exp), Rate(exp, hours)));
    if (!young) {
        const double rate = Rate(exp, hours);
        const int64_t left = game::ExperienceToNextLevel();
        if (rate > 1.0 && left > 0) {
            // Minutes to the next level at the session's pace: 3 000 left at 6 000 per hour gives
            // 30, shown as "0h 30m".
            const int64_t minutes = ashen::record::SaturatingWhole(static_cast<double>(left) / rate * 60);
            Line(Printed("Next lvl  in about %lldh %02lldm", static_cast<long long>(minutes / 60),
                        static_cast<long long>(minutes % 60)));
        }
    }
    const int32_t level = game::PlayerLevel();
    // The level line shows only when the level has changed.
    if (level != s.levelAtStart)
        Line(Printed("Level     %d (%d+%lld)", level, s.levelAtStart,
                     static_cast<long long>(int64_t{level} - s.levelAtStart)));
    Line(Printed("Gold      %+lld  (%.0f / hour)", static_cast<long long>(gold), Rate(gold, hours)));
    Line(Printed("Deaths    %d", s.deaths));
    ImGui::TextColored(kGreen, "Now: %s", ashen::text::ShortName(s.activity).c_str());
    Line("At        " + PlaceText());
    TimeSplit(s, full);

    if (full && ImGui::CollapsingHeader("What it has been doing"))
        for (const std::string& line : s.activityLog) Line(line);

    const std::vector<SkillGain> gains = SkillGains(s, game::Skills(true), hours);
    // The compact window shows the top kWindowItems items and kWindowSkills skills and stops
    // there; the full page shows both tables instead.
    if (!full) {
        for (const auto& [gained, name] : TopGains(s, kWindowItems))
            Line(Printed("%-10.10s +%lld  (%.0f / hour)", name.c_str(), static_cast<long long>(gained),
                        Rate(gained, hours)));
        for (size_t i = 0; i < gains.size() && i < kWindowSkills; ++i) {
            const SkillGain& gain = gains[i];
            const std::string next = NextLevelIn(gain);
            Line(Printed("%s %s  +%s exp  (%.0f / hour)%s", gain.name.c_str(),
                        LevelText(gain.level, gain.levelsGained).c_str(), GroupedNumber(gain.experienceGained).c_str(),
                        gain.perHour, next.empty() ? "" : ("  next in " + next).c_str()));
        }
        return;
    }
    ItemsTable(s, hours);
    SkillsTable(gains);
}

}  // namespace sessionstats

namespace {

namespace game = ashen::game;

class SessionStats : public ashen::Module {
public:
    const char* Title() override { return "This session"; }
    const char* Name() override { return "Session"; }
    const char* FormerNames() override { return "Skill Goals"; }
    int Kind() override { return 2; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 10; }
    const char* Description() override { return "What this session earned and how its skills are progressing."; }
    const char* StatusText() override { return m_skills.m_status.c_str(); }
    int StateNow() override { return 2; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_window; }
    void Switch(bool on) override { m_window = on; }
    int RunOrder() override { return 1100; }
    void Declare(ashen::settings::Schema& schema) override {
        // The "window" setting keeps the switch across runs.
        schema.OnOff("window", m_window);
        m_skills.Declare(schema);
    }
    void OnLoad(ashen::Config&) override { m_skills.OnLoad(); }

    void OnTick() override {
        const int64_t now = Now();
        // The skill goals and the session share the host's millisecond clock from Now().
        m_skills.Steps(static_cast<uint64_t>(now));
        sessionstats::Tick(m_session, now);
    }
    void OnMessage(const ashen::net::Message& message) override {
        // NoteDeath ignores this message when no session is running.
        if (message.opcode == 0x46) sessionstats::NoteDeath(m_session);
    }
    // Writes the running session's log entry if the session ran long enough.
    void OnShutdown() override { sessionstats::EndOfRun(m_session, Now()); }

    void OnMenu() override {
        // Reset logs the current session when it is long enough, then starts a new one from now.
        if (ImGui::Button("Reset")) sessionstats::BeginSession(m_session, Now());
        ImGui::Separator();
        sessionstats::DrawSession(m_session, true, Now());
        m_skills.DrawPage(static_cast<uint64_t>(Now()));
    }

    void OnDraw() override {
        // The window shows only when switched on and in the world; its close button clears
        // m_window through the pointer.
        if (!m_window || !game::InWorld()) return;
        ImGui::SetNextWindowBgAlpha(0.55f);
        constexpr ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing;
        if (ImGui::Begin("Session", &m_window, flags)) sessionstats::DrawSession(m_session, false, Now());
        ImGui::End();
    }

private:
    static int64_t Now() { return static_cast<int64_t>(ashen::sdk::MsSinceStart()); }

    skillgoals::Skills m_skills;
    bool m_window = false;
    sessionstats::Session m_session;
};

// Registers the module factory during static initialization.
const bool g_sessionStatsRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<SessionStats>, "SessionStats");
    return true;
}();

}  // namespace
