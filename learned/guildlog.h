// Learned guild rows: what happened in the player's guild (the events) and
// who belongs to it (the members); the texts of events, the events of a rank
// change and of the guild's state, an event applied to a member, and the
// lines of the guild log file "Tarnwick.guild.log".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace guildlog {

inline constexpr size_t kLongestWas = 500;  // "was" and "now" of an event
inline constexpr size_t kLongestNote = 120;
// Events whose times lie at most this far apart (seconds) can be the same.
inline constexpr int64_t kSameEventSeconds = 30;

enum Kind : int32_t {
    kWatchBegan = 0,
    kCameOnline = 1,
    kWentOffline = 2,
    kJoined = 3,
    kLeft = 4,
    kPromoted = 5,
    kDemoted = 6,
    kMessageChanged = 7,
    kLevelChanged = 8,
};

struct Event {
    std::string server;
    std::string guild;
    int64_t at = 0;  // Unix seconds
    int32_t kind = kWatchBegan;
    std::string name;  // the member concerned; empty for kinds 0, 7 and 8
    int32_t from = 0;  // rank or level before
    int32_t to = 0;    // rank or level after
    std::string was;
    std::string now;
    bool missed = false;  // inferred later, not seen as it happened
};

struct Member {
    std::string server;
    std::string guild;
    std::string name;
    int32_t rank = 0;  // a lower number is a higher rank
    int64_t first = 0;
    int64_t seen = 0;
    int64_t online = 0;
    int64_t offline = 0;
    int64_t left = 0;  // 0 while a member
    bool mine = false;
    std::string note;
    int64_t noted = 0;
};

// What the roster module last knew of a guild.
struct GuildState {
    bool watching = false;
    int32_t level = 0;
    std::string motd;
};

// One line of the guild log file.
struct Line {
    int64_t at = 0;
    std::string server;
    std::string guild;
    std::string text;
};

void EventFields(ashen::record::Fields& fields, Event& row);
void MemberFields(ashen::record::Fields& fields, Member& row);
bool SameEvent(const Event& a, const Event& b);
// The earlier time, an event seen as it happened winning over a missed one.
void MergeEvent(Event& kept, const Event& taken);
bool EventLessUsed(const Event& a, const Event& b);
bool KeepEvent(Event& row);
bool SameMember(const Member& a, const Member& b);
// The recorded row replaces the kept one whole.
void MergeMember(Member& kept, const Member& recorded);
void MergeTakenMember(Member& kept, const Member& taken);
// Members who left first, then unmarked ones, each the oldest seen first.
bool MemberLessUsed(const Member& a, const Member& b);
bool KeepMember(Member& row);
ashen::learned::Options<Event> EventStoreOptions();
ashen::learned::Options<Member> MemberStoreOptions();

}  // namespace guildlog

extern template class ashen::learned::Store<guildlog::Event>;
extern template class ashen::learned::Store<guildlog::Member>;

namespace guildlog {

inline ashen::learned::Store<Event> g_eventStore{EventStoreOptions()};
inline ashen::learned::Store<Member> g_memberStore{MemberStoreOptions()};

std::string EventText(const Event& event);
// Up to `most` texts of the events (watch starts left out), ", and N more".
std::string EventsText(const std::vector<Event>& events, uint32_t most);
Event MakeEvent(const std::string& server, const std::string& guild, int32_t kind, int64_t at, const std::string& name);
// The promotion or demotion of a member between two (different) ranks.
Event RankEvent(const std::string& server, const std::string& guild, const std::string& name, int32_t before,
                int32_t after, const std::map<int32_t, std::string>& rankNames, int64_t at);
// The guild-wide events that the new level and message bring to the state.
std::vector<Event> GuildEvents(const std::string& server, const std::string& guild, const GuildState& state,
                               int32_t level, const std::string& motd, int64_t at);
// The member as the event leaves it; an empty member for a guild-wide event.
Member ApplyEvent(const Member* member, const Event& event);
// Appends the line unless one of the last six repeats it within 2 seconds;
// keeps at most `most` lines.
bool NoteLine(std::vector<Line>& lines, const Line& line, uint32_t most);
// "YYYY-MM-DD hh:mm:ss<TAB>server<TAB>guild<TAB>text" in local time, without a line end.
std::string LogLine(const Line& line);

}  // namespace guildlog
