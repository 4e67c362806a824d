// Guild roster: what the game's own guild window forgets. Once a second the
// GuildRoster module reads the player's guild; after the member list stood
// still for 5 s, and then at most every 10 s, it merges the list into one
// "Guild Members" row per member, records who joined, left or changed rank
// and the guild's level and message of the day as "Guild Events", follows
// the server's member messages as they come, and keeps the guild channel in
// memory and in "Tarnwick.guild.log" beside the game. Its page shows the
// roster, the activity, who has gone quiet, the channel and the notices.
//
// `Roster` holds the module's state and its decisions; the module (in the
// source file) adds its identity, settings and drawing. Game's thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/game/guild.h"
#include "learned/guildlog.h"

namespace ashen {
class Module;
namespace net {
struct Message;
struct GuildMemberUpdate;
}
}  // namespace ashen

namespace guildlog {

// The guild log, a bare name like every other file of the system: it lies in
// the current folder, the game's.
inline constexpr const char* kGuildLogFile = "Tarnwick.guild.log";
inline constexpr uint32_t kMostChatLines = 400;
// How much of the guild log's end is read back.
inline constexpr int64_t kLogTailBytes = 98304;
// A time later than any stored one (the start of 2100).
inline constexpr int64_t kLaterThanAll = 4102444800;
inline constexpr uint64_t kTickEveryMs = 1000;
// The member count must stand still this long before a merge.
inline constexpr uint64_t kSteadyMs = 5000;
inline constexpr uint64_t kMergeEveryMs = 10000;
// A member's row is rewritten at the latest when its times moved this far.
inline constexpr int64_t kRewriteSeconds = 59;
inline constexpr uint32_t kMostActivityRows = 300;

// ---- member rows and texts ---------------------------------------------------------
// The first "Guild Members" row of that name, server and guild (ignoring
// case); null when none. Good until the store next changes.
const Member* FindMember(const std::string& server, const std::string& guild, const std::string& name);
// Adds the row to "Guild Members", or the first row of the same member takes
// all its fields; at 600 rows the least used one makes room.
void RememberMember(const Member& row);
// Rank numbers to names in the game's order, a later name of a number
// replacing an earlier one.
std::map<int32_t, std::string> RankNames(const std::vector<ashen::game::GuildRank>& ranks);
// "YYYY-MM-DD" of the local time; "1900-01-00" when it cannot be had.
std::string DateText(int64_t unixSeconds);
// "YYYY-MM-DD hh:mm:ss" of the local time, likewise.
std::string TimeText(int64_t unixSeconds);
// True when the filter (lower-cased by the caller) is empty or the text,
// lower-cased, holds it.
bool ContainsText(const std::string& text, const std::string& lowerFilter);
// Without any '@': the game's chat reads '@' as the start of a colour code.
std::string StripAtSigns(std::string text);
// A line of the game's chat as the guild channel keeps it: colour codes
// removed, TAB, CR and LF made blanks, no blanks at the end.
std::string ChannelText(const std::string& said);
// The game's own notice of a member coming, going or changing rank, which
// the member messages tell already (a member's chat line has a ':').
bool IsMemberNotice(const std::string& text);
// The lines of guild log text: each "time<TAB>server<TAB>guild<TAB>text",
// its time read as local time; lines that do not read are skipped, repeats
// are kept once, the newest `most` kept.
std::vector<Line> ReadLogText(const std::string& text, uint32_t most);
// The lines of the log file's end: its last kLogTailBytes bytes, without the
// part of a line they begin in. False when it cannot be read.
bool ReadLogTail(const std::string& path, std::vector<Line>& lines);
// "since you were last here: " and what the events tell.
std::string SinceLastHereText(const std::vector<Event>& events);

// ---- the page's decisions ---------------------------------------------------------
enum Column : int32_t { kByName = 0, kByRank, kByOnline, kByLastSeen, kByMet, kByNote, kColumns };

// One line of the roster view: a member of the game's list with what is
// stored of it and where it was last met in the world.
struct RosterLine {
    uint32_t id = 0;
    std::string name;
    std::string key;  // the name lower-cased
    int32_t rank = 0;
    bool online = false;
    bool known = false;    // a stored row of the guild has the key
    int64_t lastSeen = 0;  // the later of the row's online and offline times
    int64_t first = 0;
    int64_t left = 0;
    bool mine = false;
    std::string note;
    int32_t level = 0;  // from "Known Players"
    int32_t map = -1;
    int64_t met = 0;
};

// Line a before line b in the roster table's order.
bool RosterBefore(const RosterLine& a, const RosterLine& b, int32_t column, bool descending);
void SortRoster(std::vector<RosterLine>& lines, int32_t column, bool descending);
// The lines of the members of the game's list, with the stored rows of the
// guild (the later of two rows of one name wins) and the first "Known
// Players" row of each name; in the game's order.
std::vector<RosterLine> BuildRosterLines(const std::vector<ashen::game::GuildMember>& members,
                                         const std::string& server, const std::string& guild);
// The lines of members not seen online for more than `days` days (neither
// online, nor left, nor one of the user's own), the longest quiet first,
// then those never seen online, the oldest in the roster first.
std::vector<RosterLine> QuietLines(const std::vector<RosterLine>& lines, int64_t now, int32_t days);
// The earliest `first` above 0 of the guild's stored rows; 0 when none.
int64_t WatchedSince(const std::string& server, const std::string& guild);
// The "This session: ..." text of the guild's experience an hour and the
// time to its next level.
std::string HourlyText(uint64_t now, uint64_t startAt, int64_t startExperience, int64_t experience, int64_t toNext);
// "%d min", "%d h %02d min" or "%d days" for that many hours.
std::string DurationText(double hours);
// The word of an event kind on the activity tab.
const char* KindWord(int32_t kind);
// The events the activity tab lists, newest first: of the guild (all while
// `guild` is empty), of `kind` (below 0: any) and whose name holds the
// filter (lower-cased).
std::vector<const Event*> ActivityEvents(const std::string& server, const std::string& guild, int32_t kind,
                                         const std::string& lowerFilter);

// ---- the module's state -------------------------------------------------------------
struct RosterEntry {
    std::string name;
    int32_t rank = 0;
    bool online = false;
};

class Roster {
public:
    virtual ~Roster() = default;

    // The pass of the tick, at most once a second.
    void Tick();
    // Merges the game's list into the member rows; `first` after entering
    // the world.
    void Merge(const std::vector<ashen::game::GuildMember>& list, bool first);
    // Stores the event, applies it to the member's row and tells it unless
    // it was known already or `quiet`.
    void RecordEvent(const Event& event, bool quiet);
    // Records what changed in the guild's level and message of the day.
    std::vector<Event> CheckGuildState(bool quiet);
    // "Guild: " and the text, as a notice and in the game's chat.
    void Tell(const std::string& text);
    // Reads the guild log's end into m_chat, once a session: the file
    // writer reads it after the lines it still has to append, and a later
    // call takes what it read.
    void LoadChatLog();
    // A server message: member, message of the day or chat line.
    void HandleMessage(const ashen::net::Message& message);
    // Rebuilds m_lines when due (a second after the last build, or asked).
    void RefreshRoster();

    // Settings.
    int m_quietDays = 30;
    char m_announce[240] = {};
    bool m_tellJoins = false;
    bool m_tellMotd = true;
    bool m_onlineOnly = false;

    std::string m_server;
    std::string m_guild;
    std::map<uint32_t, RosterEntry> m_roster;
    int32_t m_memberCount = 0;
    uint64_t m_countChangedAt = 0;
    bool m_merged = false;
    bool m_rosterRead = false;
    uint64_t m_nextTick = 0;
    uint64_t m_nextMerge = 0;
    std::vector<Event> m_sinceLastHere;
    int64_t m_sessionStartExperience = 0;
    uint64_t m_sessionStartAt = 0;
    std::string m_status = "not in the world";
    std::vector<Line> m_chat;
    bool m_chatLoaded = false;
    // The read of the guild log handed to the file writer; null when none
    // is under way.
    struct ChatRead {
        std::mutex lock;
        bool done = false;
        bool read = false;
        std::vector<Line> lines;
    };
    std::shared_ptr<ChatRead> m_chatRead;

    // The page.
    int32_t m_shownChatLines = 0;
    std::vector<RosterLine> m_lines;
    std::vector<size_t> m_shownLines;  // the page's rows: lines passing its filters
    std::string m_cellText;
    uint64_t m_linesBuiltAt = 0;
    int32_t m_sortColumn = kByOnline;
    bool m_sortDescending = false;
    std::string m_selected;
    char m_rosterFilter[48] = {};
    char m_note[121] = {};
    int32_t m_kind = -1;
    char m_activityFilter[48] = {};
    char m_chatSearch[64] = {};

private:
    void OnMember(const ashen::net::GuildMemberUpdate& update);
    void OnChat(const std::string& said);
};

// The hosted GuildRoster module's state; null for any other module.
Roster* RosterOf(ashen::Module* module);

}  // namespace guildlog
