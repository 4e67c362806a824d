// This session ("Session"): the present play session of one character - its
// length, the experience, gold and levels gained, the deaths, what came into
// the bags and went out of them, how the time was spent, the trips to a bank
// or a merchant, the skills that gained - shown in the small "Session" window
// and on the page, and appended to "Tarnwick.sessions.log" when it ends. The
// skill goals share the module (session_stats_goals.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/game/skills.h"
#include "core/platform/platform.h"

namespace sessionstats {

inline constexpr const char* kLogFile = "Tarnwick.sessions.log";
inline constexpr int64_t kLoggedFromMs = 60000;
inline constexpr int64_t kPassEveryMs = 1000;
inline constexpr int64_t kWorkingForMs = 10000;
inline constexpr size_t kMostActivityLines = 80;
// The two container windows that belong to no object: the bank's.
inline constexpr uint32_t kBankWindow = 2000000000;
inline constexpr uint32_t kSecondBankWindow = 2000000001;

struct SkillAtStart {
    int32_t level = 0;
    int64_t experience = 0;
};

// One item name's movements during the session.
struct ItemTally {
    int64_t gained = 0;  // came in while no bank window was open
    int64_t banked = 0;  // went out while a bank window was open
    int64_t sold = 0;    // went out at a shop, no bank window open
    int64_t used = 0;    // went out elsewhere: used up, dropped or lost
};

struct Tile {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Tile&) const = default;
};

using Counts = std::map<std::string, int64_t>;

// The session and what the module keeps between its passes. Times are ms
// since start.
struct Session {
    bool running = false;
    std::string character;
    int64_t started = 0;
    int64_t experienceAtStart = 0;
    int32_t levelAtStart = 0;
    int64_t goldAtStart = 0;
    int64_t experience = 0;  // read on every tick while the character is in the world
    int64_t gold = 0;        // read at each pass: counting it walks every carried thing
    int32_t level = 0;
    int32_t deaths = 0;
    std::map<int32_t, SkillAtStart> skillsAtStart;
    std::string activity = "starting";
    std::deque<std::string> activityLog;  // newest first
    std::map<std::string, ItemTally> tallies;
    Counts carried;  // at the last pass
    int64_t working = 0;  // seconds
    int64_t walking = 0;
    int64_t atBankOrMerchant = 0;
    int64_t idle = 0;
    int32_t trips = 0;
    bool wasAtBankOrMerchant = false;
    int32_t openContainersKey = 0;
    int64_t nextPass = 0;
    int64_t lastActive = 0;
    int64_t lastExperience = 0;
    Tile lastTile;
};

// One skill's gains, made afresh for each drawing.
struct SkillGain {
    std::string name;
    int32_t level = 0;
    int32_t levelsGained = 0;
    int64_t experienceGained = 0;
    double perHour = 0;       // 0 while the session is 0.003 h or younger
    int64_t toNextLevel = 0;  // 0 when the game gives no next level
};

// ---- the session's steps, over the game's readers ----------------------------
// What the player carries by name: the backpack's items down to open bags
// (bags left out unless their window is open and empty), then the worn ones.
Counts CarriedItems();
// The tick after the skill goals: follows the character in the world, begins
// a session for a new one, and runs the pass once a second.
void Tick(Session& session, int64_t now);
// Ends the running session (written to the sessions log when it lasted 60 s
// or more) and begins one for whoever is in the world.
void BeginSession(Session& session, int64_t now);
// The per-second pass: what came in and went out, trips, the time split, the
// activity.
void Pass(Session& session, int64_t now);
void NoteActivity(Session& session);
// A "Death" message.
void NoteDeath(Session& session);
// At the shutdown: the running session is written when it lasted 60 s.
void EndOfRun(const Session& session, int64_t now);

// ---- texts -----------------------------------------------------------------------
// The sessions log's lines for the session at `now`, written at `local`.
std::string LogText(const Session& session, const ashen::platform::LocalTime& local, int64_t now);
// Appends the session to "Tarnwick.sessions.log" beside the game, through the
// file writer.
void WriteSessionLog(const Session& session, int64_t now);
// The session's hours; rates use them only above 0.003.
double HoursOf(const Session& session, int64_t now);
double Rate(int64_t value, double hours);
// "59 s", "1 min", "1 h 00 min", "over 999 h"; "-" below 0.
std::string DurationText(int64_t ms);
// "1 min", "59 min", "1 h 00 min", "over 999 h"; "-" below 0.
std::string HoursText(double hours);
std::string GroupedNumber(int64_t value);
// "13 (10+3)": 13 now, 10 at the start, 3 gained.
std::string LevelText(int32_t level, int32_t gained);
// "x, y on map name" (at most 159 characters), or "an unknown place".
std::string PlaceText();
// The skills that gained since the start, most experience first.
std::vector<SkillGain> SkillGains(const Session& session, const std::vector<ashen::game::Skill>& skills, double hours);
// The tallies that gained, most first, equal ones by name from the last.
std::vector<std::pair<int64_t, std::string>> TopGains(const Session& session, size_t most);

// The session in its compact form (the window) or its full form (the page).
void DrawSession(const Session& session, bool full, int64_t now);

}  // namespace sessionstats
