// The guild roster's state and decisions: the tick, the merge of the game's
// member list into the stored rows, the events, the server's messages, the
// guild channel and its log file, and what the page works out.
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "core/chat/chat.h"
#include "core/files/writer.h"
#include "core/game/objects.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/net/decoders.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/record/position_index.h"
#include "core/text/text.h"
#include "learned/players.h"
#include "modules/guild/guild_notice.h"
#include "modules/guild/guild_roster.h"

namespace guildlog {

namespace text = ashen::text;
namespace game = ashen::game;
using ashen::record::SaturatingSub;
using ashen::record::SaturatingWhole;

namespace {

// The number of events SinceLastHereText hands to EventsText along with the event list.
constexpr uint32_t kSummaryEvents = 6;

// Both the server and the guild must match, each compared ignoring case, so a row of the same
// guild name on another server never counts.
bool OfGuild(const std::string& server, const std::string& guild, const std::string& rowServer,
             const std::string& rowGuild) {
    return text::SameLower(rowServer, server) && text::SameLower(rowGuild, guild);
}

// The guild's stored rows, each an entry: its position in the store and its
// name lower-cased in store order, the entry of the first row of its name
// beside it, and those first entries found by name.
struct MemberIndex {
    // Each entry's position in g_memberStore.m_rows; these positions, names and firsts are
    // parallel vectors indexed by entry number.
    std::vector<size_t> positions;
    std::vector<std::string> names;
    // For each entry, the entry of the first row with its name: its own number when it is that
    // first row, otherwise an earlier entry's.
    std::vector<uint32_t> firsts;
    // Holds only first entries, keyed by NameHash, so a lookup always lands on the first row of a
    // name.
    ashen::record::PositionIndex byName;
};

constexpr uint32_t kNoEntry = ashen::record::PositionIndex::kNone;

// Hash collisions are harmless: EntryOf's predicate compares the stored name in full before
// accepting an entry.
uint64_t NameHash(std::string_view lowerName) { return std::hash<std::string_view>()(lowerName); }

// The entry of the first row of a name already lower-cased; kNoEntry when none.
uint32_t EntryOf(const MemberIndex& index, const std::string& lowerName) {
    // Example: with entries 0 "ann" and 1 "bob" filed, looking up "bob" finds entry 1 only if
    // names[1] equals "bob" exactly, not merely because the hashes match.
    return index.byName.Find(NameHash(lowerName), [&](uint32_t entry) { return index.names[entry] == lowerName; });
}

// Files the stored row at `position` under its name already lower-cased;
// the first row of a name stays the one found.
void AddEntry(MemberIndex& index, std::string lowerName, size_t position) {
    // The new entry's number is the count before the push; the name is looked up first so that the
    // entry being added cannot find itself.
    const auto entry = static_cast<uint32_t>(index.positions.size());
    const uint32_t first = EntryOf(index, lowerName);
    // Only the first row of a name goes into byName. Example: "Ann" at position 3 then "ANN" at
    // position 7 give entries 0 and 1, with firsts {0, 0}.
    if (first == kNoEntry) index.byName.Add(NameHash(lowerName), entry);
    index.positions.push_back(position);
    index.names.push_back(std::move(lowerName));
    index.firsts.push_back(first == kNoEntry ? entry : first);
}

// Walks the whole store in order, so entry numbers follow store order; room is reserved for every
// row although only the guild's are filed.
MemberIndex IndexMembers(const std::string& server, const std::string& guild) {
    MemberIndex index;
    const std::vector<Member>& rows = g_memberStore.m_rows;
    index.byName.Reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (OfGuild(server, guild, rows[i].server, rows[i].guild)) AddEntry(index, text::Lower(rows[i].name), i);
    return index;
}

// The stored row of a name already lower-cased; null when none.
Member* Lookup(const MemberIndex& index, const std::string& lowerName) {
    // The pointer is into the store's vector and stays good only until the store next adds,
    // removes or moves rows.
    const uint32_t entry = EntryOf(index, lowerName);
    return entry == kNoEntry ? nullptr : &g_memberStore.m_rows[index.positions[entry]];
}

// The stored row takes the given one's fields, as recording it would.
void RememberAt(Member& stored, const Member& row) {
    // Merges the given row's fields into the stored row through the store's own merge option, then
    // tells the store which row changed.
    g_memberStore.m_options.mergeRecorded(stored, row);
    g_memberStore.Changed(&stored, true);
}

// Nothing about the member changed that a rewrite would keep, and its times
// moved by less than a minute.
bool RowUnchanged(const Member& stored, const Member& row) {
    // A rewrite happens once seen has moved more than 59 s. Example: stored seen 1000 and row seen
    // 1050 is unchanged; at 1060 the difference of 60 forces a rewrite. The online time is
    // unchanged when equal or when row minus stored is at most 59.
    return row.rank == stored.rank && row.left == stored.left && row.mine == stored.mine && row.name == stored.name &&
           row.seen - stored.seen <= kRewriteSeconds &&
           (row.online == stored.online || row.online - stored.online <= kRewriteSeconds);
}

// Six whole numbers as "%d-%d-%d %d:%d:%d" reads them; how many were read.
int ReadTimeFields(const std::string& part, int (&fields)[6]) {
    // The separator expected after each field: ' ' after the day allows any run of blanks, and
    // '\0' after the seconds ends the read.
    static const char kAfter[6] = {'-', '-', ' ', ':', ':', '\0'};
    size_t i = 0;
    for (int n = 0; n < 6; ++n) {
        while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
        bool negative = false;
        // A leading sign is taken as %d would take it; '+' leaves the value positive.
        if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
        if (i >= part.size() || part[i] < '0' || part[i] > '9') return n;
        int64_t value = 0;
        for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
            value = std::min<int64_t>(value * 10 + (part[i] - '0'), INT32_MAX);
        fields[n] = static_cast<int>(negative ? -value : value);
        const char after = kAfter[n];
        // No separator is checked after the day; the blank-skipping at the top of the next pass
        // takes any blanks.
        if (after == ' ') continue;  // a blank in the format: any blanks, or none
        // After the sixth field the read ends at once, so any trailing text in the part is
        // ignored.
        if (after == '\0') return 6;
        // A missing separator stops the read with the fields read so far. Example: "12-3" reads 12
        // and 3, then finds no second '-' and returns 2.
        if (i >= part.size() || part[i] != after) return n + 1;
        ++i;
    }
    return 6;
}

// Returns 0 unless all six fields read and the platform turns them into Unix seconds; ReadLogText
// drops every line whose time is 0.
int64_t ReadLogTime(const std::string& part) {
    int f[6] = {};
    if (ReadTimeFields(part, f) < 6) return 0;
    ashen::platform::LocalTime local;
    local.year = f[0];
    local.month = f[1];
    local.day = f[2];
    local.hour = f[3];
    local.minute = f[4];
    local.second = f[5];
    int64_t at = 0;
    return ashen::platform::UnixSecondsOfLocal(local, at) ? at : 0;
}

// The text must be strictly longer than the ending, so text made of the ending alone (a notice
// with no name before it) does not match.
bool EndsWith(const std::string& text, const char* ending) {
    const size_t n = std::char_traits<char>::length(ending);
    return text.size() > n && text.compare(text.size() - n, n, ending) == 0;
}

}  // namespace

// ---- member rows and texts ---------------------------------------------------------

const Member* FindMember(const std::string& server, const std::string& guild, const std::string& name) {
    // A linear scan in store order that returns the first match, as the header promises.
    for (const Member& row : g_memberStore.m_rows)
        if (text::SameLower(row.name, name) && OfGuild(server, guild, row.server, row.guild)) return &row;
    return nullptr;
}

void RememberMember(const Member& row) { g_memberStore.AddOrMerge(row); }

std::map<int32_t, std::string> RankNames(const std::vector<game::GuildRank>& ranks) {
    std::map<int32_t, std::string> names;
    // The map is ordered by rank number; a later entry with the same number overwrites the earlier
    // name.
    for (const game::GuildRank& rank : ranks) names[rank.number] = rank.name;
    return names;
}

std::string TimeText(int64_t unixSeconds) {
    ashen::platform::LocalTime t;
    // When the local time cannot be had, the fields are reset and the date is set to 1900, month
    // 1, day 0, so the date part reads 1900-01-00.
    if (!ashen::platform::LocalTimeAt(unixSeconds, t)) {
        t = ashen::platform::LocalTime{};
        t.year = 1900;
        t.month = 1;
        t.day = 0;
    }
    char out[80];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return out;
}

// The first ten characters are the date part of TimeText; they read "YYYY-MM-DD" when the year has
// four digits.
std::string DateText(int64_t unixSeconds) { return TimeText(unixSeconds).substr(0, 10); }

bool ContainsText(const std::string& text, const std::string& lowerFilter) {
    // The text is lower-cased on every call, but the filter is not; a filter with capitals never
    // matches.
    return lowerFilter.empty() || text::Lower(text).find(lowerFilter) != std::string::npos;
}

std::string StripAtSigns(std::string text) {
    // Uses the erase-remove idiom, which drops every '@' in one pass.
    text.erase(std::remove(text.begin(), text.end(), '@'), text.end());
    return text;
}

std::string ChannelText(const std::string& said) {
    // Tabs, CR and LF become blanks before the trim, so a line ending in CRLF loses those
    // characters too. Leading blanks are kept.
    std::string line = game::StripColourCodes(said);
    for (char& c : line)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool IsMemberNotice(const std::string& line) {
    // Any ':' means a member's chat line. Example: "Bob: is now online." is kept as chat, while
    // "Bob is now online." is a notice.
    if (line.find(':') != std::string::npos) return false;
    for (const char* ending : {" is now online.", " is now offline.", " has joined the guild.", " has left the guild."})
        if (EndsWith(line, ending)) return true;
    for (const char* phrase : {" has been promoted to ", " has been demoted to "}) {
        // The search starts at index 1, so the phrase counts only when at least one character (a
        // name) comes before it.
        const size_t at = line.find(phrase, 1);
        if (at != std::string::npos) return true;
    }
    return false;
}

std::vector<Line> ReadLogText(const std::string& text, uint32_t most) {
    std::vector<Line> lines;
    size_t start = 0;
    // Splits on LF; when the text has no final LF, start moves past the end and the loop stops
    // after the last row.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        start = end + 1;
        while (!row.empty() && (row.back() == '\r' || row.back() == '\n')) row.pop_back();
        const size_t tab1 = row.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : row.find('\t', tab1 + 1);
        const size_t tab3 = tab2 == std::string::npos ? tab2 : row.find('\t', tab2 + 1);
        // Rows with fewer than three tabs are skipped; any tabs after the third stay part of the
        // text.
        if (tab3 == std::string::npos) continue;
        Line line;
        line.at = ReadLogTime(row.substr(0, tab1));
        line.server = row.substr(tab1 + 1, tab2 - tab1 - 1);
        line.guild = row.substr(tab2 + 1, tab3 - tab2 - 1);
        line.text = row.substr(tab3 + 1);
        // A line is kept only with a readable time and non-empty text; NoteLine applies the cap of
        // `most` as lines are added.
        if (line.at > 0 && !line.text.empty()) NoteLine(lines, line, most);
    }
    return lines;
}

bool ReadLogTail(const std::string& path, std::vector<Line>& lines) {
    // A negative size means the file cannot be read: false is returned, and `lines` is left
    // untouched.
    const int64_t size = ashen::platform::FileSize(path);
    if (size < 0) return false;
    lines.clear();
    if (size == 0) return true;
    // Example: a 100000-byte file gives from = 100000 - 98304 = 1696, and 98304 bytes are read
    // from there.
    const int64_t from = size > kLogTailBytes ? size - kLogTailBytes : 0;
    std::string tail;
    if (ashen::platform::ReadRange(path, static_cast<uint64_t>(from), static_cast<size_t>(size - from), tail) !=
        ashen::platform::kOk)
        return false;
    // A read starting inside the file may begin mid-line, so everything up to the first LF is
    // dropped. A tail with no LF at all is dropped whole.
    if (from > 0) {
        const size_t feed = tail.find('\n');
        tail.erase(0, feed == std::string::npos ? tail.size() : feed + 1);
    }
    lines = ReadLogText(tail, kMostChatLines);
    return true;
}

std::string SinceLastHereText(const std::vector<Event>& events) {
    return "since you were last here: " + EventsText(events, kSummaryEvents);
}

// ---- the page's decisions ---------------------------------------------------------

bool RosterBefore(const RosterLine& a, const RosterLine& b, int32_t column, bool descending) {
    // <0 when a comes first ascending, >0 when b does, 0 when equal.
    int order = 0;
    // A three-way comparison: -1 when x is smaller, 1 when y is smaller, 0 when they are equal.
    const auto compare = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (column) {
    // Name order returns here: equal keys give false both ways, so no tie-breaker is needed.
    case kByName: order = a.key.compare(b.key); return descending ? order > 0 : order < 0;
    case kByRank: order = compare(a.rank, b.rank); break;
    case kByOnline:
        // Online members come first, then members with the lower rank number.
        order = a.online != b.online ? (a.online ? -1 : 1) : compare(a.rank, b.rank);
        break;
    case kByLastSeen:
        // An online member counts as seen at kLaterThanAll. The sign is flipped so that ascending
        // order puts the latest first. Example: a online and b last seen at 500 give order -1, so
        // a comes first.
        order = -compare(a.online ? kLaterThanAll : a.lastSeen, b.online ? kLaterThanAll : b.lastSeen);
        break;
    // The most recently met come first when ascending; never met (0) comes last.
    case kByMet: order = -compare(a.met, b.met); break;
    case kByNote:
        // Lines with a note come before lines without one, whatever the note says; lines that both
        // have a note are ordered by its text.
        if (a.note.empty() != b.note.empty())
            order = a.note.empty() ? 1 : -1;
        else
            order = a.note.compare(b.note);
        break;
    default: break;
    }
    // Descending only flips a decided order; ties always fall back to the key ascending.
    if (order != 0) return descending ? order > 0 : order < 0;
    return a.key < b.key;
}

void SortRoster(std::vector<RosterLine>& lines, int32_t column, bool descending) {
    // A stable sort keeps the game's list order for lines that compare equal, such as members
    // listed twice under one key.
    std::stable_sort(lines.begin(), lines.end(), [column, descending](const RosterLine& a, const RosterLine& b) {
        return RosterBefore(a, b, column, descending);
    });
}

std::vector<RosterLine> BuildRosterLines(const std::vector<game::GuildMember>& members, const std::string& server,
                                         const std::string& guild) {
    // Later store rows of a name overwrite earlier ones in the map, so the last row in store order
    // wins.
    std::unordered_map<std::string, const Member*> rows;
    for (const Member& row : g_memberStore.m_rows)
        if (OfGuild(server, guild, row.server, row.guild)) rows[text::Lower(row.name)] = &row;
    // Keyed by name alone, on any server; emplace keeps the first "Known Players" row of each
    // name.
    std::unordered_map<std::string, const players::Player*> met;
    for (const players::Player& player : players::g_store.m_rows) met.emplace(text::Lower(player.name), &player);

    std::vector<RosterLine> lines;
    lines.reserve(members.size());
    for (const game::GuildMember& member : members) {
        RosterLine line;
        line.id = member.id;
        line.name = member.name;
        line.key = text::Lower(member.name);
        line.rank = member.rank;
        line.online = member.online;
        const auto row = rows.find(line.key);
        if (row != rows.end()) {
            const Member& m = *row->second;
            line.known = true;
            // The later of the stored online and offline times, or 0 when both are 0; QuietLines
            // then falls back to `first`.
            line.lastSeen = std::max(m.online, m.offline);
            line.first = m.first;
            line.left = m.left;
            line.mine = m.mine;
            line.note = m.note;
        }
        const auto player = met.find(line.key);
        if (player != met.end()) {
            line.level = player->second->level;
            line.map = player->second->map;
            line.met = player->second->seen;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<RosterLine> QuietLines(const std::vector<RosterLine>& lines, int64_t now, int32_t days) {
    std::vector<std::pair<int64_t, const RosterLine*>> quiet;
    // A limit of 0 or fewer days disables the list; it returns before any line is looked at.
    if (days <= 0) return {};
    // Example: 30 days gives a limit of 30 * 86400 = 2,592,000 s.
    const int64_t limit = static_cast<int64_t>(days) * 86400;
    for (const RosterLine& line : lines) {
        // Only members with a stored row count; without one, `lastSeen` and `first` are both 0
        // anyway.
        if (!line.known || line.left != 0 || line.mine || line.online) continue;
        if (line.lastSeen > 0) {
            if (SaturatingSub(now, line.lastSeen) > limit) quiet.emplace_back(line.lastSeen, &line);
        } else if (line.first > 0 && SaturatingSub(now, line.first) > limit) {
            // Members never seen online sort by `first` plus kLaterThanAll, which puts them after
            // every member with a last-seen time, oldest first among themselves.
            quiet.emplace_back(line.first + kLaterThanAll, &line);
        }
    }
    // Smaller keys come first, so the longest quiet lead; the stable sort keeps roster order among
    // equal times.
    std::stable_sort(quiet.begin(), quiet.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RosterLine> out;
    for (const auto& [key, line] : quiet) out.push_back(*line);
    return out;
}

int64_t WatchedSince(const std::string& server, const std::string& guild) {
    int64_t earliest = 0;
    for (const Member& row : g_memberStore.m_rows)
        if (row.first > 0 && (earliest == 0 || row.first < earliest) && OfGuild(server, guild, row.server, row.guild))
            earliest = row.first;
    return earliest;
}

std::string DurationText(double hours) {
    char out[64];
    if (hours < 1) {
        // Under an hour the minutes are floored, negatives count as 0, and at least 1 is shown.
        // Example: 0.004 h is 0.24 min, shown as "1 min".
        std::snprintf(out, sizeof out, "%d min", std::max(1, static_cast<int>(std::max(hours, 0.0) * 60)));
    } else if (hours < 48) {
        const int whole = static_cast<int>(hours);
        // Example: 2.5 h is shown as "2 h 30 min"; the minutes are floored.
        std::snprintf(out, sizeof out, "%d h %02d min", whole, static_cast<int>((hours - whole) * 60));
    } else {
        // From 48 hours on, days are shown, capped at 2e9 before SaturatingWhole makes the number
        // whole. Example: 100 h is 100 / 24 ≈ 4.17 days before that.
        const int64_t days = SaturatingWhole(std::min(hours / 24, 2.0e9));
        std::snprintf(out, sizeof out, "%lld days", static_cast<long long>(days));
    }
    return out;
}

std::string HourlyText(uint64_t now, uint64_t startAt, int64_t startExperience, int64_t experience, int64_t toNext) {
    // No rate is given before 60,000 ms of watching (59,999 ms still waits), without a start time,
    // or when the experience is below the start value in an unsigned comparison.
    if (startAt == 0 || now < startAt || now - startAt <= 59999 ||
        static_cast<uint64_t>(experience) < static_cast<uint64_t>(startExperience))
        return "This session: the guild's experience an hour is shown after a minute of watching.";
    const uint64_t gained = static_cast<uint64_t>(experience) - static_cast<uint64_t>(startExperience);
    // Experience per hour is the gain times 3,600,000 divided by the elapsed milliseconds.
    // Example: 1,200 gained over 120,000 ms is 36,000 an hour.
    const double rate = static_cast<double>(gained) * 3600000.0 / static_cast<double>(now - startAt);
    std::string line = "This session: " + text::GroupedDigits(static_cast<int64_t>(std::min<uint64_t>(gained, INT64_MAX))) +
                       " experience, " + text::GroupedDigits(ashen::record::SaturatingWhole(rate)) + " an hour";
    // Requiring a rate of at least 1 keeps the division reasonable. Example: 72,000 to go at
    // 36,000 an hour is 2 hours, shown as "2 h 00 min".
    if (toNext != 0 && rate >= 1) line += "; the next level in about " + DurationText(toNext / rate) + " at that rate";
    return line;
}

const char* KindWord(int32_t kind) {
    // The words are indexed by kind number, so their order must follow the kinds from 0 up to
    // kLevelChanged; any other kind gives "".
    static const char* const kWords[] = {"watching began", "came online", "went offline", "joined", "left",
                                         "promoted",       "demoted",     "message of the day", "guild level"};
    return kind >= 0 && kind <= kLevelChanged ? kWords[kind] : "";
}

std::vector<const Event*> ActivityEvents(const std::string& server, const std::string& guild, int32_t kind,
                                         const std::string& lowerFilter) {
    std::vector<const Event*> events;
    // The returned pointers point into g_eventStore.m_rows and are good only until that store
    // changes.
    for (const Event& event : g_eventStore.m_rows) {
        if (!guild.empty() && !OfGuild(server, guild, event.server, event.guild)) continue;
        if (kind >= 0 && event.kind != kind) continue;
        if (!ContainsText(event.name, lowerFilter)) continue;
        events.push_back(&event);
    }
    // Newest first; the stable sort keeps store order among events of the same time.
    std::stable_sort(events.begin(), events.end(), [](const Event* a, const Event* b) { return a->at > b->at; });
    return events;
}

// ---- the module's state -------------------------------------------------------------

void Roster::Tick() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    // Tick is throttled: nothing runs until a second after the last pass.
    if (now < m_nextTick) return;
    m_nextTick = now + kTickEveryMs;
    // Runs before the world checks, so the guild log is loaded even before the player enters the
    // world; LoadChatLog returns at once once loaded.
    LoadChatLog();

    const bool inWorld = game::InWorld();
    const std::string guild = inWorld && game::InGuild() ? game::GuildName() : std::string();
    // Leaving the guild or world clears the live state but keeps m_server and m_guild, so coming
    // back to the same guild keeps the session's start experience and time.
    if (guild.empty()) {
        m_roster.clear();
        m_memberCount = 0;
        m_merged = false;
        m_rosterRead = false;
        m_status = inWorld ? "not in a guild" : "not in the world";
        return;
    }
    const std::string server = game::ServerName();
    // On a new server or guild the session restarts; m_linesBuiltAt = 0 forces the next
    // RefreshRoster to rebuild.
    if (!text::SameLower(server, m_server) || !text::SameLower(guild, m_guild)) {
        m_server = server;
        m_guild = guild;
        m_merged = false;
        m_memberCount = 0;
        m_sinceLastHere.clear();
        m_sessionStartExperience = game::GuildExperience();
        m_sessionStartAt = now;
        m_linesBuiltAt = 0;
    }

    const std::vector<game::GuildMember> list = game::GuildMembers();
    // The entries as the list has them, each kept in place while its id stays.
    std::vector<uint32_t> ids;
    ids.reserve(list.size());
    int32_t online = 0;
    for (const game::GuildMember& member : list) {
        // operator[] creates an entry for a new id and updates an existing one in place.
        RosterEntry& entry = m_roster[member.id];
        entry.name = member.name;
        entry.rank = member.rank;
        entry.online = member.online;
        ids.push_back(member.id);
        if (member.online) ++online;
    }
    // The ids are sorted so the erase below can binary-search them; entries whose id is no longer
    // listed are dropped.
    std::sort(ids.begin(), ids.end());
    std::erase_if(m_roster,
                  [&ids](const auto& entry) { return !std::binary_search(ids.begin(), ids.end(), entry.first); });
    // An empty list is never merged: every stored row would then be unlisted and be recorded as
    // having left.
    if (list.empty()) {
        if (m_memberCount != 0) {
            m_memberCount = 0;
            m_countChangedAt = now;
        }
        m_rosterRead = true;
        m_status = "reading the roster";
        return;
    }
    // Any change of count restarts the wait. Example: 40 members become 41 at 10,000 ms, so no
    // merge happens before 15,000 ms. A swap of members at the same count does not restart it.
    if (static_cast<int32_t>(list.size()) != m_memberCount) {
        m_memberCount = static_cast<int32_t>(list.size());
        m_countChangedAt = now;
    }
    m_rosterRead = true;
    if (now - m_countChangedAt < kSteadyMs) {
        m_status = "reading the roster";
        return;
    }
    // The first merge runs as soon as the list is steady and passes first = true; later merges run
    // at most every 10 s.
    if (!m_merged || now >= m_nextMerge) {
        Merge(list, !m_merged);
        m_merged = true;
        m_nextMerge = now + kMergeEveryMs;
    }
    m_status = std::to_string(online) + " of " + std::to_string(m_memberCount) + " online";
}

void Roster::Merge(const std::vector<game::GuildMember>& list, bool first) {
    // One timestamp serves every event and row of this merge.
    const int64_t t = ashen::platform::UnixSeconds();
    std::vector<Event> events;
    // The listed names lower-cased once, beside the list; empty for no name.
    std::vector<std::string> lower;
    lower.reserve(list.size());
    for (const game::GuildMember& m : list) lower.push_back(text::Lower(m.name));

    // Each listed name's entry among the stored rows, and which entries a
    // listed name has: a stored row whose first entry has none is gone.
    MemberIndex stored = IndexMembers(m_server, m_guild);
    std::vector<uint32_t> entries;
    std::vector<char> listed;
    // Only first entries are ever marked listed, since EntryOf returns them; `gone` therefore
    // checks a row's first entry, so every row of a listed name counts as listed.
    const auto match = [&] {
        entries.assign(list.size(), kNoEntry);
        listed.assign(stored.positions.size(), 0);
        for (size_t i = 0; i < list.size(); ++i) {
            if (lower[i].empty()) continue;
            entries[i] = EntryOf(stored, lower[i]);
            if (entries[i] != kNoEntry) listed[entries[i]] = 1;
        }
    };
    // A reference into the store; it is wrong once recorded events or new rows move the store,
    // which is why the index is rebuilt below.
    const auto rowOf = [&](uint32_t entry) -> Member& { return g_memberStore.m_rows[stored.positions[entry]]; };
    const auto gone = [&](uint32_t entry) { return rowOf(entry).left == 0 && !listed[stored.firsts[entry]]; };
    match();

    // What changed while nobody watched; the first time a guild is seen its
    // members are only stored.
    if (!stored.positions.empty()) {
        const std::map<int32_t, std::string> ranks = RankNames(game::GuildRanks());
        for (size_t i = 0; i < list.size(); ++i) {
            const game::GuildMember& m = list[i];
            if (m.name.empty()) continue;
            const Member* row = entries[i] == kNoEntry ? nullptr : &rowOf(entries[i]);
            // A member with no row, or whose row is marked left, counts as having joined while
            // nobody watched.
            if (!row || row->left != 0) {
                Event joined = MakeEvent(m_server, m_guild, kJoined, t, m.name);
                joined.missed = true;
                events.push_back(std::move(joined));
            } else if (row->rank > 0 && m.rank > 0 && row->rank != m.rank) {
                Event changed = RankEvent(m_server, m_guild, m.name, row->rank, m.rank, ranks, t);
                changed.missed = true;
                events.push_back(std::move(changed));
            }
        }
        for (uint32_t entry = 0; entry < stored.positions.size(); ++entry) {
            if (!gone(entry)) continue;
            Event left = MakeEvent(m_server, m_guild, kLeft, t, rowOf(entry).name);
            left.missed = true;
            events.push_back(std::move(left));
        }
        // On the first merge after entering the world the events are stored quietly; they are told
        // together below as "since you were last here".
        for (const Event& event : events) RecordEvent(event, first);
    }
    // CheckGuildState records its events itself; they are added here only for the summary.
    for (Event& event : CheckGuildState(first)) events.push_back(std::move(event));

    // The rows as the list leaves them; recorded events may have moved the store.
    if (!events.empty()) {
        // Recording events can add rows to the store or move them, so entries and listed are
        // worked out afresh.
        stored = IndexMembers(m_server, m_guild);
        match();
    }
    const std::string me = game::CharacterName();
    std::vector<Member> rows;
    std::vector<std::string> rowNames;  // beside the rows, lower-cased
    rows.reserve(list.size());
    rowNames.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const game::GuildMember& m = list[i];
        if (m.name.empty()) continue;
        Member row;
        if (entries[i] != kNoEntry) {
            row = rowOf(entries[i]);
        } else {
            row.server = m_server;
            row.guild = m_guild;
            row.first = t;
        }
        row.name = m.name;
        // A listed rank of 0 or below keeps the stored rank.
        if (m.rank > 0) row.rank = m.rank;
        row.left = 0;
        row.seen = t;
        if (m.online) row.online = t;
        // `mine` is only ever set here, never cleared.
        if (!me.empty() && text::SameLower(me, m.name)) row.mine = true;
        rows.push_back(std::move(row));
        rowNames.push_back(lower[i]);
    }
    for (uint32_t entry = 0; entry < stored.positions.size(); ++entry) {
        if (!gone(entry)) continue;
        // Each stored row that is gone is rewritten with its left time set to this merge's time.
        Member left = rowOf(entry);
        left.left = t;
        rows.push_back(std::move(left));
        rowNames.push_back(stored.names[entry]);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Member& row = rows[i];
        Member* kept = Lookup(stored, rowNames[i]);
        if (kept && RowUnchanged(*kept, row)) continue;
        if (kept) {
            RememberAt(*kept, row);
        } else {
            // When the count does not grow, the store made room or merged the row into another, so
            // the positions are rebuilt. Otherwise the new row, added at `before`, is filed, so a
            // later row of the same name finds it.
            const size_t before = g_memberStore.m_rows.size();
            RememberMember(row);
            // Room made at capacity moves the rows: look them up afresh.
            if (g_memberStore.m_rows.size() == before)
                stored = IndexMembers(m_server, m_guild);
            else
                AddEntry(stored, rowNames[i], before);
        }
    }
    // Forces the next RefreshRoster to rebuild from the new rows.
    m_linesBuiltAt = 0;

    if (!first) return;
    m_sinceLastHere.clear();
    for (const Event& event : events)
        if (event.kind != kWatchBegan) m_sinceLastHere.push_back(event);
    if (m_sinceLastHere.empty()) return;
    const std::string line = SinceLastHereText(m_sinceLastHere);
    ashen::log::Info("Guild: %s", text::OneLine(line).c_str());
    game::ChatPrint(StripAtSigns("Guild: " + line));
    bool comings = false, motd = false;
    for (const Event& event : m_sinceLastHere) {
        comings = comings || event.kind == kJoined || event.kind == kLeft;
        motd = motd || event.kind == kMessageChanged;
    }
    // The notice is posted only when a kind it contains is enabled in the settings; the chat line
    // and log entry go out regardless.
    if ((comings && m_tellJoins) || (motd && m_tellMotd)) PostNotice("Guild: " + line);
}

void Roster::RecordEvent(const Event& event, bool quiet) {
    bool added = false;
    // `added` is false when the store already held the event; such an event is not told again.
    g_eventStore.AddOrMerge(event, &added);
    const bool known = !added || quiet;
    // The member's row is updated even for known or quiet events; an empty name means ApplyEvent
    // had nothing to store.
    const Member row = ApplyEvent(FindMember(event.server, event.guild, event.name), event);
    if (!row.name.empty()) RememberMember(row);
    if (known) return;
    switch (event.kind) {
    case kCameOnline:
        // Comings online are told only for names in the m_announce list.
        if (text::ListHas(m_announce, event.name)) Tell(event.name + " came online");
        break;
    case kJoined:
    case kLeft:
        if (m_tellJoins) Tell(EventText(event));
        break;
    case kMessageChanged:
        if (m_tellMotd) {
            // The notice carries the new message in full; the chat only says that it changed.
            PostNotice("Guild: the message of the day is now: " + event.now);
            game::ChatPrint("Guild: the message of the day changed");
        }
        break;
    default: break;
    }
}

std::vector<Event> Roster::CheckGuildState(bool quiet) {
    GuildState state;
    const Event* newestLevel = nullptr;
    const Event* newestMotd = nullptr;
    for (const Event& event : g_eventStore.m_rows) {
        if (!OfGuild(m_server, m_guild, event.server, event.guild)) continue;
        // The newest level and message are each taken from their own kind of event or from
        // "watching began"; with >=, a later event in store order wins a tie.
        if ((event.kind == kWatchBegan || event.kind == kLevelChanged) && (!newestLevel || event.at >= newestLevel->at))
            newestLevel = &event;
        if ((event.kind == kWatchBegan || event.kind == kMessageChanged) && (!newestMotd || event.at >= newestMotd->at))
            newestMotd = &event;
    }
    if (newestLevel) state.level = newestLevel->to;
    if (newestMotd) state.motd = newestMotd->now;
    // The guild is being watched once any such event exists.
    state.watching = newestLevel || newestMotd;

    std::vector<Event> events = GuildEvents(m_server, m_guild, state, game::GuildLevel(), game::GuildMotd(),
                                            ashen::platform::UnixSeconds());
    for (Event& event : events) {
        // Under quiet, each event is marked missed, except "watching began".
        event.missed = quiet && event.kind != kWatchBegan;
        RecordEvent(event, quiet);
    }
    return events;
}

void Roster::Tell(const std::string& text) {
    const std::string line = "Guild: " + text;
    // The notice keeps any '@'; only the chat copy is stripped of them.
    PostNotice(line);
    game::ChatPrint(StripAtSigns(line));
}

void Roster::LoadChatLog() {
    if (m_chatLoaded) return;
    if (!m_chatRead) {
        // Read in the writer's turn, after the appends handed in before it,
        // so that the game's thread never waits for the disk.
        auto pending = std::make_shared<ChatRead>();
        // The shared pointer keeps the read's state alive for the writer's job even if m_chatRead
        // is reset first.
        m_chatRead = pending;
        ashen::files::Enqueue([pending] {
            std::vector<Line> lines;
            // Queued on the writer, this read comes after any appends queued before it; lines
            // OnChat appends later are not in what it reads.
            const bool read = ReadLogTail(kGuildLogFile, lines);
            const std::lock_guard<std::mutex> hold(pending->lock);
            pending->lines = std::move(lines);
            pending->read = read;
            pending->done = true;
        });
    }
    std::vector<Line> lines;
    bool read = false;
    {
        const std::lock_guard<std::mutex> hold(m_chatRead->lock);
        // Still reading: the next tick polls again.
        if (!m_chatRead->done) return;
        lines = std::move(m_chatRead->lines);
        read = m_chatRead->read;
    }
    m_chatRead.reset();
    // A failed read still ends loading; m_chat then keeps only the lines heard in this session.
    m_chatLoaded = true;
    if (!read) return;
    // Lines heard before the read came follow the file's lines.
    for (const Line& line : m_chat) NoteLine(lines, line, kMostChatLines);
    m_chat = std::move(lines);
}

void Roster::HandleMessage(const ashen::net::Message& message) {
    ashen::net::GuildMemberUpdate update;
    if (ashen::net::ReadGuildMember(message, update)) {
        OnMember(update);
        // Any member update forces the roster view to rebuild.
        m_linesBuiltAt = 0;
        return;
    }
    std::string motd;
    if (ashen::net::ReadGuildMotd(message, motd)) {
        // CheckGuildState compares the game's current message of the day, read through
        // game::GuildMotd, with the stored events; nothing is checked before the first merge.
        if (m_merged && game::InWorld() && game::InGuild()) CheckGuildState(false);
        return;
    }
    ashen::net::Say2Line said;
    // Only lines of channel 1 reach the guild channel.
    if (ashen::net::ReadSay2(message, said) && said.channel == 1) OnChat(said.text);
}

void Roster::OnMember(const ashen::net::GuildMemberUpdate& update) {
    // Events are recorded only after the first merge, so updates that arrive while the list is
    // being read change m_roster alone.
    const bool live = m_merged && game::InWorld() && game::InGuild();
    const int64_t t = ashen::platform::UnixSeconds();
    const auto id = update.memberId;
    if (update.kind == ashen::net::GuildMemberUpdate::FullEntry) {
        const int32_t rank = static_cast<int32_t>(update.rank);
        // A full entry replaces the member's entry outright; it becomes a "joined" event only with
        // secondFlag set and a name.
        m_roster[id] = {update.name, rank, update.online};
        if (live && update.secondFlag && !update.name.empty()) {
            Event joined = MakeEvent(m_server, m_guild, kJoined, t, update.name);
            joined.to = rank;
            RecordEvent(joined, false);
        }
        return;
    }
    if (update.kind == ashen::net::GuildMemberUpdate::Removed) {
        const auto entry = m_roster.find(id);
        // The removal of an unknown id is ignored; the left event uses the name the entry held
        // before it is erased.
        if (entry == m_roster.end()) return;
        if (live && !entry->second.name.empty())
            RecordEvent(MakeEvent(m_server, m_guild, kLeft, t, entry->second.name), false);
        m_roster.erase(entry);
        return;
    }

    bool fresh = false;
    auto entry = m_roster.find(id);
    if (entry == m_roster.end()) {
        game::GuildMember known;
        // For an id not yet in m_roster, the entry comes from the game's list; when the game does
        // not know the id either, the update is dropped.
        if (!game::GuildMemberById(id, known)) return;
        entry = m_roster.emplace(id, RosterEntry{known.name, known.rank, known.online}).first;
        fresh = true;
    }
    RosterEntry& member = entry->second;
    if (update.hasName) member.name = update.name;
    if (member.name.empty()) return;
    if (update.hasRank) {
        int32_t before = member.rank;
        // A fresh entry may already carry the new rank from the game, so the earlier rank is taken
        // from the stored row, or 0 when there is none.
        if (fresh) {
            const Member* row = FindMember(m_server, m_guild, member.name);
            before = row ? row->rank : 0;
        }
        member.rank = static_cast<int32_t>(update.rank);
        if (before > 0 && before != member.rank && live)
            RecordEvent(RankEvent(m_server, m_guild, member.name, before, member.rank, RankNames(game::GuildRanks()), t),
                        false);
    }
    if (!update.hasOnline) return;
    // A fresh entry always goes on, since the game's online flag may already be the new one.
    if (!fresh && member.online == update.online) return;
    member.online = update.online;
    if (!live) return;
    const Event event = MakeEvent(m_server, m_guild, update.online ? kCameOnline : kWentOffline, t, member.name);
    const Member* row = FindMember(m_server, m_guild, member.name);
    // The user's own characters get their row updated, but no event is stored or told.
    if (text::SameLower(member.name, game::CharacterName()) || (row && row->mine)) {
        const Member applied = ApplyEvent(row, event);
        if (!applied.name.empty()) RememberMember(applied);
        return;
    }
    RecordEvent(event, false);
}

void Roster::OnChat(const std::string& said) {
    const std::string line = ChannelText(said);
    // Empty lines and the game's member notices are not kept; the member messages already report
    // those.
    if (line.empty() || IsMemberNotice(line)) return;
    Line kept{ashen::platform::UnixSeconds(), game::ServerName(), game::GuildName(), line};
    // A line is written to the guild log only when NoteLine keeps it in m_chat.
    if (NoteLine(m_chat, kept, kMostChatLines)) ashen::files::Append(kGuildLogFile, LogLine(kept) + "\r\n");
}

void Roster::RefreshRoster() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    // The rebuild happens at most once a second, unless m_linesBuiltAt is 0, which forces it.
    if (m_linesBuiltAt != 0 && now - m_linesBuiltAt < kTickEveryMs) return;
    // 1 is stored when now is 0, so 0 keeps meaning "rebuild due".
    m_linesBuiltAt = now == 0 ? 1 : now;
    m_lines = BuildRosterLines(game::GuildMembers(), m_server, m_guild);
    SortRoster(m_lines, m_sortColumn, m_sortDescending);
}

}  // namespace guildlog
