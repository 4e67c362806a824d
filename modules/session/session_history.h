// Past sessions ("Session History"): every stay of a character in the world
// as one row of the learned store "Session History", written when it begins
// and every minute while it runs; a character back within 600 s goes on with
// its session. The page adds the sessions up by day, week and month, charts
// the experience per hour and lists them with a way to forget them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/game/skills.h"
#include "learned/sessionhistory.h"

namespace ashen::net {
struct Message;
}

namespace pastsessions {

using sessionhistory::Session;
using Counts = std::map<std::string, int64_t>;

inline constexpr int64_t kContinueWithinSeconds = 600;
inline constexpr uint64_t kWaitForSheetMs = 5000;
inline constexpr uint64_t kSaveEveryMs = 60000;
inline constexpr uint64_t kSkillCheckEveryMs = 15000;
inline constexpr uint64_t kMostTickMs = 30000;
inline constexpr int64_t kRatedFromSeconds = 300;
inline constexpr size_t kMostNames = 256;

// "name count" entries of the counts above 0, most first (ties in name
// order), at most `most` of them and 200 characters.
std::string CountsText(const Counts& counts, size_t most);
// "name from>to" entries of the skills that rose since `start` (levels by
// cleaned name), most risen first, at most 10 and 200 characters.
std::string SkillsText(const std::map<std::string, int32_t>& start, const std::vector<ashen::game::Skill>& skills);
// The stored session that `character` on `server` goes on with at Unix time
// `t`: begun by then and ended at most 600 s before, the latest ended (the
// first of equal ones); -1 when none.
int FindContinued(const std::vector<Session>& rows, const std::string& character, const std::string& server,
                  int64_t t);

// The live session and what the module keeps of it.
class Recorder {
public:
    // The session rules, at most once a second.
    void Tick(uint64_t now);
    // The live session's measures after `elapsed` ms of play.
    void Update(uint64_t elapsed, uint64_t now);
    // Writes the live session into the store.
    void SaveLive(uint64_t now);
    void OnMessage(const ashen::net::Message& message);
    // The running session written once more and the store saved at once.
    void OnShutdown(uint64_t now);

    bool m_inSession = false;
    Session m_live;
    Counts m_kills;
    Counts m_mapSeconds;
    std::map<std::string, int32_t> m_skillStart;
    std::map<int32_t, std::string> m_names;
    uint64_t m_arrivedAt = 0;
    uint64_t m_lastTick = 0;
    uint64_t m_nextTick = 0;
    uint64_t m_nextSave = 0;
    uint64_t m_nextSkillCheck = 0;
    uint64_t m_msCarry = 0;
    std::string m_status = "not in the world";

private:
    void BeginOrContinue(const std::string& name, const std::string& server, uint64_t now);
};

// ---- the page's figures -----------------------------------------------------------
struct Totals {
    int32_t sessions = 0;
    int64_t seconds = 0;
    int64_t experience = 0;
    int64_t gold = 0;
    int32_t deaths = 0;
    int32_t kills = 0;
};

struct Period {
    const char* label;
    int64_t start;  // Unix seconds
};
// "Today" from local midnight, "Last 7 days", "Last 30 days".
std::vector<Period> Periods(int64_t now);
// `more` added into `into`, each figure held at its limits.
void Add(Totals& into, const Totals& more);
// The sessions begun at or after `from`, of `character` (any server; empty:
// everyone).
Totals Sum(const std::vector<Session>& rows, const std::string& character, int64_t from);
// value x 3600 / seconds, cut toward zero.
int64_t RatePerHour(int64_t value, int64_t seconds);
// Positions of the character's sessions (everyone's for an empty name),
// newest begun first; equal starts in store order.
std::vector<size_t> SessionsOf(const std::vector<Session>& rows, const std::string& character);
// The chart's bars: the experience rates of the last 40 sessions of five
// minutes or more (negative ones as 0), oldest first.
std::vector<float> ChartRates(const std::vector<Session>& rows, const std::vector<size_t>& newestFirst);
// "%m-%d %H:%M" in local time; "-" for 0 or less or a time without one.
std::string TimeText(int64_t unixSeconds);
// Remove from the store the rows of the session's start, character and
// server, or every row of the character; a change of the store is counted
// when any went. The number removed.
size_t ForgetSession(const Session& session);
size_t ForgetCharacter(const std::string& character);

}  // namespace pastsessions
