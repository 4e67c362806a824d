/*
 * Turns what is seen of a guild into event rows and member rows, and keeps both in stores.
 * GuildEvents and RankEvent make events, ApplyEvent folds an event into a member, and EventText
 * and EventsText word them. Rows taken from elsewhere are merged by MergeEvent and
 * MergeTakenMember, which decide from the rows' times and contents rather than from which row came
 * first. Events are keyed per 30-second window, with the windows on either side as near keys,
 * because SameEvent accepts times up to kSameEventSeconds apart. NoteLine drops near repeats of
 * guild log lines, and LogLine formats one line as tab-separated cells.
 */
#include "learned/guildlog.h"

#include <algorithm>
#include <cstdio>

#include "core/platform/platform.h"
#include "core/text/text.h"
#include "learned/store_impl.h"

namespace guildlog {

namespace record = ashen::record;

namespace {

constexpr int64_t kMostRank = 255;
// The last lines that a new line of the guild log is compared with, and how
// close in time a repeat lies (seconds).
constexpr size_t kRepeatLines = 6;
constexpr int64_t kRepeatSeconds = 2;

// |a - b| <= most without overflow.
bool Within(int64_t a, int64_t b, int64_t most) {
    // Takes the gap in unsigned arithmetic so it cannot overflow: for a = INT64_MAX and b = -1 the
    // gap is 2^63, which int64 cannot hold but uint64 can.
    const uint64_t d = a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                             : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
    return d <= static_cast<uint64_t>(most);
}

std::string RankName(const std::map<int32_t, std::string>& names, int32_t rank) {
    const auto it = names.find(rank);
    // A rank with no name, or with an empty one, reads as its number, so rank 3 reads as "rank 3".
    if (it != names.end() && !it->second.empty()) return it->second;
    return "rank " + record::Decimal(rank);
}

// A cell of a log line: tabs and line breaks as blanks, no blanks at the end.
std::string LogCell(std::string text) {
    for (char& c : text) {
        // Tabs and line breaks would split the tab-separated log line or end it early, so each one
        // becomes a blank.
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace


void EventFields(record::Fields& fields, Event& row) {
    fields.Text("server", row.server);
    fields.Text("guild", row.guild);
    fields.Time("at", row.at, false);
    fields.Int32InRange("kind", row.kind, 0, 8, 0);
    fields.Text("name", row.name);
    fields.Int32InRange("from", row.from, 0, kMostRank, 0);
    fields.Int32InRange("to", row.to, 0, kMostRank, 0);
    fields.Text("was", row.was);
    fields.Text("now", row.now);
    fields.Flag("missed", row.missed);
    // Only on reading are was and now cut with CutAt at kLongestWas; when writing, the fields are
    // passed as they are.
    if (fields.m_mode != record::kRead) return;
    row.was.resize(ashen::text::CutAt(row.was, kLongestWas));
    row.now.resize(ashen::text::CutAt(row.now, kLongestWas));
}

void MemberFields(record::Fields& fields, Member& row) {
    fields.Text("server", row.server);
    fields.Text("guild", row.guild);
    fields.Text("name", row.name);
    fields.Int32InRange("rank", row.rank, 0, kMostRank, 0);
    fields.Time("first", row.first, false);
    fields.Time("seen", row.seen, true);
    fields.Time("online", row.online, true);
    fields.Time("offline", row.offline, false);
    fields.Time("left", row.left, false);
    fields.Flag("mine", row.mine);
    fields.Text("note", row.note);
    fields.Time("noted", row.noted, false);
    // Likewise, the note is cut only on reading, at kLongestNote.
    if (fields.m_mode == record::kRead) row.note.resize(ashen::text::CutAt(row.note, kLongestNote));
}

bool SameEvent(const Event& a, const Event& b) {
    // Two events match when everything but the time agrees and their times are at most
    // kSameEventSeconds apart. Name, guild and server are compared ignoring case, was and now
    // exactly, and missed plays no part.
    return a.kind == b.kind && a.from == b.from && a.to == b.to && Within(a.at, b.at, kSameEventSeconds) &&
           ashen::text::SameLower(a.name, b.name) && ashen::text::SameLower(a.guild, b.guild) && ashen::text::SameLower(a.server, b.server) && a.was == b.was &&
           a.now == b.now;
}

void MergeEvent(Event& kept, const Event& taken) {
    // If both rows were seen, or both missed, the earlier time is kept. A missed kept row takes
    // the seen row's time even when it is later, and a seen kept row keeps its own time against a
    // missed one. For example, kept missed at 100 and taken seen at 120 give at 120.
    if (kept.missed == taken.missed) {
        kept.at = std::min(kept.at, taken.at);
    } else if (kept.missed) {
        kept.at = taken.at;
    }
    // The merged event counts as missed only when both rows were missed.
    kept.missed = kept.missed && taken.missed;
}

bool EventLessUsed(const Event& a, const Event& b) { return a.at < b.at; }

// Events without a positive time or without a guild are dropped.
bool KeepEvent(Event& row) { return row.at > 0 && !row.guild.empty(); }

bool SameMember(const Member& a, const Member& b) {
    return ashen::text::SameLower(a.name, b.name) && ashen::text::SameLower(a.guild, b.guild) && ashen::text::SameLower(a.server, b.server);
}

void MergeMember(Member& kept, const Member& recorded) { kept = recorded; }

void MergeTakenMember(Member& kept, const Member& taken) {
    // A row's latest sign is its leave or its last sighting, whichever is later. The later row
    // gives rank and left. On a tie, a later leave wins, then the lower rank number. For example,
    // kept seen 100, left 0 against taken seen 90, left 120: 120 > 100, so left becomes 120.
    const int64_t keptLatest = std::max(kept.left, kept.seen);
    const int64_t takenLatest = std::max(taken.left, taken.seen);
    if (takenLatest > keptLatest || (takenLatest == keptLatest && taken.left > kept.left)) {
        kept.rank = taken.rank;
        kept.left = taken.left;
    } else if (takenLatest == keptLatest && taken.left == kept.left && taken.rank < kept.rank) {
        kept.rank = taken.rank;
    }
    // The first sighting becomes the earliest positive one; 0 counts as unknown.
    if (taken.first > 0 && (kept.first <= 0 || taken.first < kept.first)) kept.first = taken.first;
    kept.seen = std::max(kept.seen, taken.seen);
    kept.online = std::max(kept.online, taken.online);
    kept.offline = std::max(kept.offline, taken.offline);
    kept.mine = kept.mine || taken.mine;
    // The newer note wins; on equal times the larger text wins, so merging in either order gives
    // the same note.
    if (taken.noted > kept.noted || (taken.noted == kept.noted && taken.note > kept.note)) {
        kept.note = taken.note;
        kept.noted = taken.noted;
    }
}

bool MemberLessUsed(const Member& a, const Member& b) {
    // Members who left order before those still in. Then unmarked members (not mine, no note) come
    // before marked ones, then older seen before newer. A left member seen at 900 is less than a
    // present one seen at 100.
    const bool aLeft = a.left != 0;
    if (aLeft != (b.left != 0)) return aLeft;
    const bool aMarked = a.mine || !a.note.empty();
    if (aMarked != (b.mine || !b.note.empty())) return !aMarked;
    return a.seen < b.seen;
}

bool KeepMember(Member& row) { return !row.name.empty() && !row.guild.empty(); }

ashen::learned::Options<Event> EventStoreOptions() {
    ashen::learned::Options<Event> options;
    options.title = "Guild Events";
    options.list = "e";
    options.version = 1;
    options.capacity = 800;
    options.fields = EventFields;
    options.minCells = 4;
    options.sameKey = SameEvent;
    options.lessUsed = EventLessUsed;
    options.keep = KeepEvent;
    options.mergeTaken = MergeEvent;
    // Events of one key lie within 30 seconds: in one window of 30 seconds
    // or in the windows beside it.
    options.keyGroups = [](const Event& row) {
        // The key holds everything SameEvent compares except the time, lower-casing the texts it
        // compares ignoring case.
        const std::string base = record::Join({record::Decimal(row.kind), record::Decimal(row.from),
                                               record::Decimal(row.to), ashen::text::Lower(row.name),
                                               ashen::text::Lower(row.guild), ashen::text::Lower(row.server), row.was,
                                               row.now});
        // This is floor division, so negative times fall in the window below: 65 gives window 2,
        // and -5 gives -1 rather than 0.
        const int64_t window = row.at / kSameEventSeconds - (row.at % kSameEventSeconds < 0 ? 1 : 0);
        ashen::learned::KeyGroups groups;
        groups.own.push_back(record::Join({base, record::Decimal(window)}));
        // Both neighbouring windows go in as near keys, because times within 30 seconds lie in the
        // same or adjacent windows, like 59 (window 1) and 61 (window 2).
        for (const int64_t w : {window - 1, window + 1}) groups.near.push_back(record::Join({base, record::Decimal(w)}));
        return groups;
    };
    return options;
}

ashen::learned::Options<Member> MemberStoreOptions() {
    ashen::learned::Options<Member> options;
    options.title = "Guild Members";
    options.list = "m";
    options.version = 1;
    options.capacity = 600;
    options.fields = MemberFields;
    options.minCells = 3;
    options.sameKey = SameMember;
    options.mergeRecorded = MergeMember;
    options.lessUsed = MemberLessUsed;
    options.keep = KeepMember;
    options.mergeTaken = MergeTakenMember;
    options.keyText = [](const Member& row) {
        return record::Join({ashen::text::Lower(row.name), ashen::text::Lower(row.guild), ashen::text::Lower(row.server)});
    };
    return options;
}

std::string EventText(const Event& event) {
    const std::string& n = event.name;
    switch (event.kind) {
    // A watch start reports the level, which it carries in to.
    case kWatchBegan: return "began watching the guild, at level " + record::Decimal(event.to);
    case kCameOnline: return n + " came online";
    case kWentOffline: return n + " went offline";
    case kJoined: return n + " joined";
    case kLeft: return n + " left or was removed";
    case kPromoted: return n + " was promoted from " + event.was + " to " + event.now;
    case kDemoted: return n + " was demoted from " + event.was + " to " + event.now;
    case kMessageChanged: return "the message of the day changed";
    case kLevelChanged:
        return "the guild went from level " + record::Decimal(event.from) + " to " + record::Decimal(event.to);
    // Kinds outside the enum give an empty text.
    default: return std::string();
    }
}

std::string EventsText(const std::vector<Event>& events, uint32_t most) {
    std::string text;
    uint32_t counted = 0;
    for (const Event& event : events) {
        // Watch starts are neither shown nor counted.
        if (event.kind == kWatchBegan) continue;
        if (counted < most) {
            if (counted > 0) text += ", ";
            text += EventText(event);
        }
        ++counted;
    }
    // With five events and most 3, three texts are followed by ", and 2 more".
    if (counted > most) text += ", and " + record::Decimal(counted - most) + " more";
    return text;
}

Event MakeEvent(const std::string& server, const std::string& guild, int32_t kind, int64_t at, const std::string& name) {
    Event event;
    event.server = server;
    event.guild = guild;
    event.kind = kind;
    event.at = at;
    event.name = name;
    return event;
}

Event RankEvent(const std::string& server, const std::string& guild, const std::string& name, int32_t before,
                int32_t after, const std::map<int32_t, std::string>& rankNames, int64_t at) {
    // A lower number is a higher rank, so a falling number is a promotion: 4 to 2 gives kPromoted,
    // and 2 to 4 gives kDemoted.
    Event event = MakeEvent(server, guild, after < before ? kPromoted : kDemoted, at, name);
    event.from = before;
    event.to = after;
    event.was = RankName(rankNames, before);
    event.now = RankName(rankNames, after);
    return event;
}

std::vector<Event> GuildEvents(const std::string& server, const std::string& guild, const GuildState& state,
                               int32_t level, const std::string& motd, int64_t at) {
    std::vector<Event> events;
    // The message is compared and stored cut to its first kLongestWas bytes.
    const std::string message = motd.substr(0, kLongestWas);
    // The first sight of a guild yields only a watch-start event carrying the level and the
    // message; nothing is compared against the empty state.
    if (!state.watching) {
        Event event = MakeEvent(server, guild, kWatchBegan, at, "");
        event.to = level;
        event.now = message;
        events.push_back(std::move(event));
        return events;
    }
    // A level of 0 counts as unknown and is never reported as a change.
    if (level > 0 && level != state.level) {
        Event event = MakeEvent(server, guild, kLevelChanged, at, "");
        event.from = state.level;
        event.to = level;
        events.push_back(std::move(event));
    }
    // An empty message is likewise never reported as a change.
    if (!motd.empty() && message != state.motd) {
        Event event = MakeEvent(server, guild, kMessageChanged, at, "");
        event.was = state.motd;
        event.now = message;
        events.push_back(std::move(event));
    }
    return events;
}

Member ApplyEvent(const Member* member, const Event& event) {
    // Guild-wide kinds and nameless events change no member and give an empty Member, which
    // KeepMember would not keep.
    if (event.name.empty() || event.kind == kWatchBegan || event.kind == kMessageChanged ||
        event.kind == kLevelChanged)
        return Member{};
    Member row;
    if (member) {
        row = *member;
    } else {
        row.server = event.server;
        row.guild = event.guild;
        row.first = event.at;
    }
    // The name takes the event's spelling, which may differ in case from the stored one.
    row.name = event.name;
    switch (event.kind) {
    case kCameOnline:
        // Times only move forward through max, so an older event applied late leaves them as they
        // are; any sign of presence clears left.
        row.online = std::max(row.online, event.at);
        row.seen = std::max(row.seen, event.at);
        row.left = 0;
        break;
    case kWentOffline:
        row.offline = std::max(row.offline, event.at);
        row.online = std::max(row.online, event.at);
        row.seen = std::max(row.seen, event.at);
        row.left = 0;
        break;
    case kJoined:
        row.seen = std::max(row.seen, event.at);
        row.left = 0;
        // A join with no rank (to is 0) keeps the member's rank.
        if (event.to > 0) row.rank = event.to;
        break;
    // A leave sets left to the event time as given and leaves seen untouched.
    case kLeft: row.left = event.at; break;
    case kPromoted:
    case kDemoted:
        row.rank = event.to;
        row.seen = std::max(row.seen, event.at);
        row.left = 0;
        break;
    default: break;
    }
    return row;
}

bool NoteLine(std::vector<Line>& lines, const Line& line, uint32_t most) {
    const size_t from = lines.size() > kRepeatLines ? lines.size() - kRepeatLines : 0;
    for (size_t i = from; i < lines.size(); ++i) {
        const Line& seen = lines[i];
        if (Within(seen.at, line.at, kRepeatSeconds) && seen.text == line.text && ashen::text::SameLower(seen.guild, line.guild) &&
            ashen::text::SameLower(seen.server, line.server))
            return false;
    }
    lines.push_back(line);
    // Past most, the oldest lines go from the front: with 101 lines and most 100, the first line
    // is erased.
    if (lines.size() > most) lines.erase(lines.begin(), lines.end() - most);
    return true;
}

std::string LogLine(const Line& line) {
    ashen::platform::LocalTime t;
    // When the time cannot be made local, a default LocalTime with year 1900, month 1 and day 0 is
    // printed instead.
    if (!ashen::platform::LocalTimeAt(line.at, t)) {
        t = ashen::platform::LocalTime{};
        t.year = 1900;
        t.month = 1;
        t.day = 0;
    }
    char date[80];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    // Every cell goes through LogCell, so the line keeps exactly four tab-separated cells.
    return std::string(date) + "\t" + LogCell(line.server) + "\t" + LogCell(line.guild) + "\t" + LogCell(line.text);
}

}  // namespace guildlog

// The header declares both Store instantiations extern, so they are compiled here.
template class ashen::learned::Store<guildlog::Event>;
template class ashen::learned::Store<guildlog::Member>;
