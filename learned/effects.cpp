/*
 * Reads chat lines into events, keeps the board of effects on the character and learns effect
 * lengths in a store. ParseChatLine tries its line forms in a fixed order and returns the first
 * that fits, else an event of kNothing. Note adds or refreshes a board row for a begun effect and,
 * for a buff, records a Pending copy of the row as it was. Undo uses that copy when a fizzle or
 * "already have" line follows within kPendingMs. EndActive finds the row an ending refers to and
 * reports how long it lasted.
 */
#include "learned/effects.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "core/text/text.h"
#include "learned/casttimes.h"
#include "learned/store_impl.h"

namespace effects {

namespace record = ashen::record;

namespace {

// rfind from position 0 can match only at the start.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The chat lines of a fixed prefix and suffix whose middle names the cause.
struct Form {
    const char* prefix;
    const char* suffix;
    int32_t what;
    int32_t kind;
    const char* name;
};

// Tried in this order by ParseChatLine; the text between prefix and suffix becomes the cause
// (`by`), and `name` becomes the event's name.
const Form kCauseForms[] = {
    {"The root caused by ", " has worn off.", kEnded, kRoot, "Rooted"},
    {"Poison from ", " fills your blood!", kBegan, kPoison, "Poisoned"},
    {"You have been poisoned by the sting of a ", ".", kBegan, kPoison, "Poisoned"},
    {"The Poison from ", " has run its course!", kEnded, kPoison, "Poisoned"},
    {"Disease from ", " rots your flesh!", kBegan, kDisease, "Diseased"},
    {"Your flesh begins to recover from ", "'s disease!", kEnded, kDisease, "Diseased"},
};

// An empty word for kinds without one (spell, encumbered or any other value) makes KindText give
// an empty text.
const char* KindWord(int32_t kind) {
    switch (kind) {
    case kFood: return "Food";
    case kRoot: return "Root";
    case kPoison: return "Poison";
    case kDisease: return "Disease";
    case kSlow: return "Slow";
    default: return "";
    }
}

}  // namespace

LineEvent MakeLineEvent(int32_t what, int32_t kind, std::string name, std::string by, std::string detail) {
    LineEvent event;
    event.what = what;
    event.kind = kind;
    event.name = std::move(name);
    event.by = std::move(by);
    event.detail = std::move(detail);
    return event;
}

void ActiveFields(record::Fields& fields, Active& row) {
    fields.Int32InRange("kind", row.kind, 0, 6, 0);
    fields.Text("name", row.name);
    fields.Text("by", row.by);
    fields.Text("detail", row.detail);
    fields.NonNegative64("since", row.since);
    fields.NonNegative64("noticed", row.noticed);
    fields.NonNegative64("until", row.until);
    fields.Flag("told", row.told);
}

void LengthFields(record::Fields& fields, Length& row) {
    fields.Int32InRange("times", row.times, 0, 100000000, 0);
    fields.Int32InRange("shortest", row.shortest, 0, kLongestLength, 0);
    fields.Int32InRange("longest", row.longest, 0, kLongestLength, 0);
    fields.Int32InRange("average", row.average, 0, kLongestLength, 0);
    fields.Time("seen", row.seen);
    fields.Text("name", row.name);
}

bool SameLength(const Length& a, const Length& b) { return ashen::text::SameLower(a.name, b.name); }

void MergeTakenLength(Length& kept, const Length& taken) {
    // The five figures compare in this order as a tuple, and the taken row wins only when strictly
    // greater, so equal rows leave the kept one untouched; the name is never taken. For example,
    // kept (5 times, seen 100) and taken (5 times, seen 200) give the taken figures.
    const auto figures = [](const Length& l) { return std::tie(l.times, l.seen, l.average, l.longest, l.shortest); };
    if (figures(taken) <= figures(kept)) return;
    kept.times = taken.times;
    kept.shortest = taken.shortest;
    kept.longest = taken.longest;
    kept.average = taken.average;
    kept.seen = taken.seen;
}

bool LengthLessUsed(const Length& a, const Length& b) { return a.seen < b.seen; }

// A row with no name, no measurements or no average length is refused.
bool KeepLength(Length& row) { return !row.name.empty() && row.times > 0 && row.average > 0; }

ashen::learned::Options<Length> StoreOptions() {
    ashen::learned::Options<Length> options;
    options.title = "Effect Lengths";
    options.list = "e";
    options.version = 1;
    options.capacity = 400;
    options.fields = LengthFields;
    options.minCells = 6;
    options.sameKey = SameLength;
    options.lessUsed = LengthLessUsed;
    options.keep = KeepLength;
    options.mergeTaken = MergeTakenLength;
    options.keyText = [](const Length& row) { return ashen::text::Lower(row.name); };
    return options;
}

LineEvent ParseChatLine(const std::string& text) {
    // The line end is trimmed first, so the exact-ending tests below see the text without it.
    const std::string line = ashen::text::TrimLineEnd(text);
    static const std::string kYouCast = "You cast ";
    static const std::string kOnYourself = " on yourself";
    if (StartsWith(line, kYouCast)) {
        const size_t on = line.find(kOnYourself);
        // on > prefix size requires a name of at least one character.
        if (on != std::string::npos && on > kYouCast.size()) {
            const std::string rest = line.substr(on + kOnYourself.size());
            const std::string name = line.substr(kYouCast.size(), on - kYouCast.size());
            if (rest == ".") return MakeLineEvent(kBegan, kSpell, name, "", "");
            // A size above 4 keeps " (" and ")." from overlapping, so a remark has at least one
            // character: "You cast Ward on yourself (weak)." gives detail "weak".
            if (rest.size() > 4 && StartsWith(rest, " (") && rest.compare(rest.size() - 2, 2, ").") == 0)
                return MakeLineEvent(kBegan, kSpell, name, "", rest.substr(2, rest.size() - 4));
            // A "You cast ... on yourself" line with any other ending is no event, and no later
            // form is tried.
            return LineEvent{};
        }
    }
    static const std::string kHasCast = " has cast ";
    static const std::string kOnYou = " on you";
    const size_t cast = line.find(kHasCast);
    if (cast != std::string::npos && cast > 0) {
        const size_t from = cast + kHasCast.size();
        const size_t on = line.find(kOnYou, from);
        // The spell name between " has cast " and the first " on you" after it must not be empty.
        if (on == std::string::npos || on == from) return LineEvent{};
        const size_t after = on + kOnYou.size();
        // " on you" must end the line or be followed by a space or a full stop, so " on your" does
        // not count; a caster part holding a colon is refused too.
        if (after < line.size() && line[after] != ' ' && line[after] != '.') return LineEvent{};
        const std::string caster = line.substr(0, cast);
        if (caster.find(':') != std::string::npos) return LineEvent{};
        return MakeLineEvent(kBegan, kSpell, line.substr(from, on - from), caster, "");
    }
    static const std::string kRooted = " has rooted you";
    const size_t rooted = line.find(kRooted);
    if (rooted != std::string::npos && rooted > 0) {
        const std::string rest = line.substr(rooted + kRooted.size());
        const std::string by = line.substr(0, rooted);
        // Only "X has rooted you." or "X has rooted you with ..." count, and the rooter may hold
        // no colon.
        if ((rest == "." || StartsWith(rest, " with ")) && by.find(':') == std::string::npos)
            return MakeLineEvent(kBegan, kRoot, "Rooted", by, "");
        return LineEvent{};
    }
    std::string x;
    // The cause forms come before the slowed, food and fizzle lines; the first form that fits
    // wins.
    for (const Form& form : kCauseForms) {
        if (casttimes::Between(line, form.prefix, form.suffix, x)) return MakeLineEvent(form.what, form.kind, form.name, x, "");
    }
    if (casttimes::Between(line, "", " has slowed your weapon speed.", x)) {
        if (x.find(':') != std::string::npos) return LineEvent{};
        return MakeLineEvent(kBegan, kSlow, "Slowed", x, "");
    }
    if (casttimes::Between(line, "Eating the food increases your ", "!", x)) return MakeLineEvent(kBegan, kFood, "Food", "", x);
    if (line == "The effect from your food has faded.") return MakeLineEvent(kEnded, kFood, "Food", "", "");
    if (casttimes::Between(line, "You eat the ", ".", x)) return MakeLineEvent(kAteFood, kFood, "Food", "", x);
    if (casttimes::Between(line, "Your ", " spell has fizzled.", x)) return MakeLineEvent(kFizzled, kSpell, x, "", "");
    if (casttimes::Between(line, "You already have ", ".", x)) return MakeLineEvent(kAlreadyOn, kSpell, x, "", "");
    // The worn-off form is matched on the lower-cased line, so the name it gives is lower-case:
    // "Your Shield has worn off." gives "shield". Ending lookups compare ignoring case.
    const std::string lower = ashen::text::Lower(line);
    static const std::string kYour = "your ";
    static const std::string kWornOff = " has worn off";
    if (StartsWith(lower, kYour)) {
        const size_t worn = lower.find(kWornOff);
        if (worn != std::string::npos && worn > kYour.size())
            return MakeLineEvent(kEnded, kSpell, lower.substr(kYour.size(), worn - kYour.size()), "", "");
    }
    return LineEvent{};
}

Board& TheBoard() {
    static Board board;
    return board;
}

Ended EndActive(std::vector<Active>& active, int32_t kind, const std::string& name, const std::string& by,
                int64_t now) {
    auto match = active.end();
    // Non-spell endings match by kind and cause, ignoring case; failing that, the first row of
    // that kind with no known cause.
    if (kind != kSpell) {
        const std::string key = ashen::text::Lower(by);
        match = std::find_if(active.begin(), active.end(),
                             [&](const Active& a) { return a.kind == kind && ashen::text::Lower(a.by) == key; });
        if (match == active.end())
            match = std::find_if(active.begin(), active.end(),
                                 [&](const Active& a) { return a.kind == kind && a.by.empty(); });
    } else {
        const std::string key = ashen::text::Lower(name);
        match = std::find_if(active.begin(), active.end(),
                             [&](const Active& a) { return a.kind == kSpell && ashen::text::Lower(a.name) == key; });
        // A spell ending not found by name falls back to the first spell row with a word over
        // three letters that begins the ending's name or begins with it: ending "shield" matches
        // "Shielding Aura" through "shielding".
        if (match == active.end()) {
            match = std::find_if(active.begin(), active.end(), [&](const Active& a) {
                if (a.kind != kSpell) return false;
                const std::string lower = ashen::text::Lower(a.name);
                if (!key.empty() && key == lower) return true;
                for (const std::string& word : record::SplitPlain(lower, ' ')) {
                    if (word.size() <= 3) continue;
                    if (StartsWith(key, word) || StartsWith(word, key)) return true;
                }
                return false;
            });
        }
    }
    Ended ended;
    if (match == active.end()) return ended;
    ended.found = true;
    // -1 when the start is unknown (0) or later than now.
    ended.lasted = match->since <= 0 || match->since > now ? -1 : now - match->since;
    // The text is taken before the row is erased.
    ended.text = KindText(*match);
    active.erase(match);
    return ended;
}

void KeepAtMost(std::vector<Active>& active, size_t most) {
    if (active.size() <= most) return;
    // The positions in the order they go: noticed first, equal ones by position.
    std::vector<size_t> order(active.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&active](size_t a, size_t b) { return active[a].noticed < active[b].noticed; });
    std::vector<bool> drop(active.size(), false);
    // The size - most earliest-noticed positions are marked: with 66 rows and most 63, the three
    // noticed first go.
    for (size_t i = 0; i < active.size() - most; ++i) drop[order[i]] = true;
    std::vector<Active> kept;
    kept.reserve(most);
    for (size_t i = 0; i < active.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(active[i]));
    active = std::move(kept);
}

namespace {

// Pending casts noted more than kPendingMs before now, or after it, are gone.
void DropOldPending(std::vector<Pending>& pending, int64_t now) {
    std::erase_if(pending, [now](const Pending& p) { return p.at > now || now - p.at > kPendingMs; });
}

// The row of the buff of that name, compared ignoring case.
std::vector<Active>::iterator BuffRow(std::vector<Active>& active, const std::string& name) {
    return std::find_if(active.begin(), active.end(),
                        [&](const Active& a) { return a.kind == kSpell && ashen::text::SameLower(a.name, name); });
}

}  // namespace

void Note(Board& board, int32_t kind, const std::string& name, const std::string& by, const std::string& detail,
          int64_t now, int64_t length) {
    // Pending casts past kPendingMs are dropped on each call, so the list holds only recent casts.
    DropOldPending(board.pending, now);
    std::vector<Active>& active = board.active;
    auto row = active.end();
    if (kind == kSpell) {
        row = BuffRow(active, name);
    } else if (kind == kFood) {
        // Food has a single row whatever the food, so a new meal takes over the last one's row.
        row = std::find_if(active.begin(), active.end(), [](const Active& a) { return a.kind == kFood; });
    } else {
        // Other kinds have one row per cause, compared ignoring case.
        row = std::find_if(active.begin(), active.end(),
                           [&](const Active& a) { return a.kind == kind && ashen::text::SameLower(a.by, by); });
    }
    const bool found = row != active.end();
    // A second report within kSameBeginMs of the row's start only fills gaps (a missing cause or
    // end) and takes a new remark; since and the pending list stay as they are. A row with since 0
    // never merges this way.
    if (found && row->since > 0 && record::SaturatingSub(now, row->since) <= kSameBeginMs) {
        if (row->by.empty()) row->by = by;
        if (!detail.empty()) row->detail = detail;
        if (row->until == 0 && length > 0) row->until = record::SaturatingAdd(row->since, length);
        return;
    }
    // The pending copy is taken before the row is overwritten below, so Undo can put it back.
    if (kind == kSpell) board.pending.push_back({name, now, found, found ? *row : Active{}});
    if (!found) {
        // Trimming to one less than kMostActive before adding keeps the board within kMostActive.
        KeepAtMost(active, kMostActive - 1);
        active.emplace_back();
        row = active.end() - 1;
    }
    row->kind = kind;
    row->name = name;
    row->by = by;
    row->detail = detail;
    // A fresh or restarted row gets now as both start and first notice, an end only for a positive
    // length, and loses any earlier warning.
    row->since = row->noticed = now;
    row->until = length > 0 ? record::SaturatingAdd(now, length) : 0;
    row->told = false;
    row->fromGame = false;
}

void Undo(Board& board, const std::string& name, int64_t now, bool alreadyOn) {
    DropOldPending(board.pending, now);
    std::vector<Active>& active = board.active;
    // The latest pending cast of that name is used, searched from the back.
    const auto cast = std::find_if(board.pending.rbegin(), board.pending.rend(),
                                   [&](const Pending& p) { return ashen::text::SameLower(p.name, name); });
    auto row = BuffRow(active, name);
    if (cast == board.pending.rend()) {
        // With no pending cast, only an "already have" line for a buff missing from the board adds
        // a row, one with no known start or end.
        if (!alreadyOn || row != active.end()) return;
        KeepAtMost(active, kMostActive - 1);
        Active on;
        on.kind = kSpell;
        on.name = name;
        on.noticed = now;
        active.push_back(std::move(on));
        return;
    }
    const Pending taken = *cast;
    // std::next(cast).base() is the forward iterator to the element the reverse iterator names.
    board.pending.erase(std::next(cast).base());
    if (row == active.end()) return;
    // A buff that was on before the cast gets its old row back. One that was not stays on with its
    // times cleared when already on, and goes when the cast fizzled.
    if (taken.hadRow) {
        *row = taken.before;
    } else if (alreadyOn) {
        row->since = 0;
        row->until = 0;
        row->noticed = now;
    } else {
        active.erase(row);
    }
}

Length* FindLength(const std::string& name) {
    // A plain scan with the store's own key test; an empty name finds nothing.
    if (name.empty() || !g_store.m_options.sameKey) return nullptr;
    Length probe;
    probe.name = name;
    for (Length& row : g_store.m_rows) {
        if (g_store.m_options.sameKey(row, probe)) return &row;
    }
    return nullptr;
}

std::string KindText(const Active& effect) {
    std::string text;
    KindText(effect, text);
    return text;
}

void KindText(const Active& effect, std::string& out) {
    if (effect.kind == kSpell) {
        out.assign(effect.name);
        return;
    }
    if (effect.kind == kFood) {
        out.assign("Food");
        return;
    }
    const char* word = KindWord(effect.kind);
    // A kind without a word, or an effect with no cause, gives an empty text.
    if (!*word || effect.by.empty()) {
        out.clear();
        return;
    }
    out.assign(word).append(" from ").append(effect.by);
}

std::string ClockText(int64_t ms) {
    // "h:mm:ss" from an hour on, else "m:ss"; written by hand, as the bar
    // asks for a few of these each frame.
    const int64_t seconds = ms < 0 ? 0 : ms / 1000;
    char buffer[32];
    // An int64 needs at most 19 digits, so 20 bytes hold the leading number and the two ":dd"
    // groups fit in the rest of the buffer.
    char* end = std::to_chars(buffer, buffer + 20, ms >= 3600000 ? seconds / 3600 : seconds / 60).ptr;
    const auto twoDigits = [&end](int64_t value) {
        *end++ = ':';
        *end++ = static_cast<char>('0' + value / 10);
        *end++ = static_cast<char>('0' + value % 10);
    };
    // For example, 3725000 ms is 3725 s, shown as 1 hour, 02 minutes and 05 seconds: "1:02:05";
    // 125000 ms gives "2:05".
    if (ms >= 3600000) twoDigits(seconds / 60 % 60);
    twoDigits(seconds % 60);
    return std::string(buffer, end);
}

}  // namespace effects

// Instantiates the store for Length here, matching the extern template declaration in the header.
template class ashen::learned::Store<effects::Length>;
