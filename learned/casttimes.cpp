/*
 * Keeps the learned cast times in the shared store g_store and reads the chat lines that feed
 * them. RecordTiming checks a measured duration against its kind's range. It then finds the row by
 * kind and case-blind name, or adds one through the store, and folds the duration into the count,
 * the shortest, the last nine times and the newest second seen. TimingFields reads and writes a
 * row, turning the recent times into comma-joined text, and MergeTakenTiming settles two rows of
 * one key. Cooldowns and the wind-ups of other objects live in plain vectors that the caller owns
 * and passes in.
 */
#include "learned/casttimes.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/text/text.h"
#include "learned/store_impl.h"

namespace casttimes {

namespace record = ashen::record;

namespace {

// The cap for numbers read from text; values held here make the later casts to int32_t exact.
constexpr int64_t kMost32 = std::numeric_limits<int32_t>::max();

// The accepted durations of each kind, in milliseconds.
struct Range {
    int64_t shortest;
    int64_t longest;
};
// Indexed by `what`, in the order of the What enum: own and creature spells 150 ms to 30 s, swings
// 300 ms to 8 s, recasts 300 ms to 10 minutes, the last kind 150 ms to 30 s.
constexpr Range kRanges[] = {{150, 30000}, {150, 30000}, {300, 8000}, {300, 600000}, {150, 30000}};

// A run of digits as a number, held at the largest 32-bit value.
int64_t Digits(const std::string& text, size_t& i) {
    int64_t n = 0;
    // Clamps at every step, so n never exceeds the cap and n * 10 + 9 cannot overflow int64_t,
    // while i still moves past every digit: "99999999999" gives 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = std::min(kMost32, n * 10 + (text[i] - '0'));
    return n;
}

// "1 minute and 30 seconds": the seconds in all; false when the text is
// anything else. Numbers and the total are held at the largest 32-bit value.
bool ReadDuration(const std::string& text, int32_t& seconds) {
    // Each unit word carries its leading space, so a number must be followed by one space and the
    // unit; an 's' after the unit is optional.
    static const struct {
        const char* word;
        int64_t seconds;
    } kUnits[] = {{" hour", 3600}, {" minute", 60}, {" second", 1}};
    int64_t total = 0;
    bool any = false;
    size_t i = 0;
    // "1 minute and 30 seconds" walks as 1 and " minute" (60), then "and", then 30 and " seconds"
    // (30), for a total of 90. Any other letter must begin "and", and a repeated unit adds again,
    // so "1 hour 1 hour" is 7200.
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (ashen::text::IsLetter(c)) {
            if (text.compare(i, 3, "and") != 0) return false;
            i += 3;
        } else if (c >= '0' && c <= '9') {
            const int64_t n = Digits(text, i);
            bool unit = false;
            for (const auto& u : kUnits) {
                const std::string word = u.word;
                if (text.compare(i, word.size(), word) != 0) continue;
                i += word.size();
                if (i < text.size() && text[i] == 's') ++i;
                total = std::min(kMost32, total + n * u.seconds);
                unit = true;
                break;
            }
            if (!unit) return false;
            any = true;
        } else {
            return false;
        }
    }
    // Text holding only spaces or "and" has no number and is refused.
    if (!any || total < 0) return false;
    seconds = static_cast<int32_t>(total);
    return true;
}

// The recent times as "400,520,610", the form ReadRecent takes back.
std::string RecentText(const std::vector<int32_t>& recent) {
    std::string text;
    for (const int32_t value : recent) {
        if (!text.empty()) text += ',';
        text += record::Decimal(value);
    }
    return text;
}

std::vector<int32_t> ReadRecent(const std::string& text) {
    std::vector<int32_t> recent;
    if (text.empty()) return recent;
    for (const std::string& piece : record::SplitPlain(text, ',')) {
        int64_t value = 0;
        // A piece that is not a leading integer above zero is skipped rather than failing the row.
        if (!record::LeadingInt64(piece, value) || value <= 0) continue;
        recent.push_back(static_cast<int32_t>(std::min(value, kMost32)));
    }
    // Keeps only the last kMostRecent values and drops the oldest from the front, as RecordTiming
    // trims.
    if (recent.size() > kMostRecent) recent.erase(recent.begin(), recent.end() - kMostRecent);
    return recent;
}

}  // namespace

void TimingFields(record::Fields& fields, Timing& row) {
    // Values read are held to the five kinds, to kMostTimes and to kLongestShortest.
    fields.Int32InRange("what", row.what, 0, 4, 0);
    fields.Int32InRange("times", row.times, 0, kMostTimes, 0);
    fields.Int32InRange("shortest", row.shortest, 0, kLongestShortest, 0);
    fields.Time("seen", row.seen);
    fields.Text("name", row.name);
    fields.Text("spell", row.spell);
    // One function serves both directions: when writing, recent is first turned into text; when
    // reading, it starts empty, the Text field fills it, and it is parsed into row.recent.
    std::string recent = fields.m_mode == record::kRead ? std::string() : RecentText(row.recent);
    fields.Text("recent", recent);
    if (fields.m_mode == record::kRead) row.recent = ReadRecent(recent);
}

void CooldownFields(record::Fields& fields, Cooldown& row) {
    fields.Text("name", row.name);
    fields.NonNegative64("until", row.until);
    fields.NonNegative64("length", row.length);
}

// "Fire Bolt" and "fire bolt" of one kind are the same row; FindTiming uses this same test.
bool SameTiming(const Timing& a, const Timing& b) { return a.what == b.what && ashen::text::SameLower(a.name, b.name); }

bool TimingLessUsed(const Timing& a, const Timing& b) { return a.seen < b.seen; }

bool KeepTiming(Timing& row) { return !row.name.empty(); }

void MergeTakenTiming(Timing& kept, const Timing& taken) {
    // The smaller value when both are measured, otherwise whichever is measured: kept 300 and
    // taken 400 give 300, kept 0 and taken 400 give 400.
    const int32_t shortest = kept.shortest > 0 && taken.shortest > 0 ? std::min(kept.shortest, taken.shortest)
                                                                      : std::max(kept.shortest, taken.shortest);
    // Compared as a tuple: more times wins, then a later seen, then recent and spell; on a full
    // tie the kept row's figures stay.
    const auto order = [](const Timing& t) { return std::tie(t.times, t.seen, t.recent, t.spell); };
    const bool takenWins = order(kept) < order(taken);
    const Timing& winner = takenWins ? taken : kept;
    const Timing& other = takenWins ? kept : taken;
    std::string spell = !winner.spell.empty() ? winner.spell : other.spell;
    if (takenWins) {
        kept.what = taken.what;
        kept.times = taken.times;
        kept.shortest = taken.shortest;
        kept.recent = taken.recent;
        kept.seen = taken.seen;
    }
    // Set after the copy, so the merged shortest replaces the one that came with the winner's
    // figures.
    kept.shortest = shortest;
    kept.spell = std::move(spell);
}

ashen::learned::Options<Timing> StoreOptions() {
    ashen::learned::Options<Timing> options;
    options.title = "Cast Times";
    options.list = "t";
    options.version = 1;
    options.capacity = 600;
    options.fields = TimingFields;
    options.minCells = 5;
    options.sameKey = SameTiming;
    options.lessUsed = TimingLessUsed;
    options.keep = KeepTiming;
    options.mergeTaken = MergeTakenTiming;
    // The text key joins the kind with the lowered name, so it ignores case as sameKey does.
    options.keyText = [](const Timing& row) { return record::Join({record::Decimal(row.what), ashen::text::Lower(row.name)}); };
    return options;
}

Timing* FindTiming(int32_t what, const std::string& name) {
    // Returns null on an empty name or when the store has no sameKey; otherwise returns the first
    // row that matches in a linear scan.
    if (name.empty() || !g_store.m_options.sameKey) return nullptr;
    Timing probe;
    probe.what = what;
    probe.name = name;
    for (Timing& row : g_store.m_rows) {
        if (g_store.m_options.sameKey(row, probe)) return &row;
    }
    return nullptr;
}

bool RecordTiming(int32_t what, const std::string& name, int64_t duration, const std::string& spell, int64_t now) {
    // Kinds outside 0 to 4 are refused before kRanges is indexed.
    if (name.empty() || what < 0 || what > 4) return false;
    const Range range = kRanges[what];
    if (duration < range.shortest || duration > range.longest) return false;
    Timing* row = FindTiming(what, name);
    if (!row) {
        Timing fresh;
        fresh.what = what;
        fresh.name = name;
        // AddOrMerge can return null, and then nothing is recorded.
        row = g_store.AddOrMerge(fresh);
        if (!row) return false;
    }
    const int32_t d = static_cast<int32_t>(duration);
    // The first measurement sets shortest outright; later ones keep the smaller, so 500 followed
    // by 420 gives 420.
    row->shortest = row->times > 0 && row->shortest > 0 ? std::min(row->shortest, d) : d;
    row->times = static_cast<int32_t>(std::min<int64_t>(kMostTimes, int64_t{row->times} + 1));
    row->recent.push_back(d);
    if (row->recent.size() > kMostRecent) row->recent.erase(row->recent.begin(), row->recent.end() - kMostRecent);
    // now is in milliseconds and seen is in seconds; taking the larger keeps seen from moving
    // back.
    row->seen = std::max(row->seen, now / 1000);
    if (!spell.empty()) row->spell = spell;
    g_store.Changed(row, true);
    return true;
}

int32_t TypicalTime(const Timing& row) {
    // Works on a sorted copy, so row.recent keeps its oldest-first order: {900,400,700,500} sorts
    // to {400,500,700,900} and gives (500 + 700) / 2 = 600.
    if (row.recent.empty()) return 0;
    std::vector<int32_t> sorted = row.recent;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    if (n % 2 == 1) return sorted[n / 2];
    // Summed in int64_t so that two large times cannot overflow; the mean is truncated.
    return static_cast<int32_t>((int64_t{sorted[n / 2 - 1]} + sorted[n / 2]) / 2);
}

void NoteCooldown(std::vector<Cooldown>& cooldowns, const std::string& name, int64_t length, int64_t now) {
    const int64_t until = record::SaturatingAdd(now, length);
    for (Cooldown& row : cooldowns) {
        // Names match exactly, case included, unlike SameTiming; only the first match is updated.
        if (row.name != name) continue;
        // A cooldown still running keeps the larger length: a running 30000 noted again with 10000
        // keeps 30000, though until moves to now + 10000.
        row.length = now >= row.until ? length : std::max(row.length, length);
        row.until = until;
        return;
    }
    cooldowns.push_back(Cooldown{name, until, length});
}

void StartCast(std::vector<Casting>& casts, int32_t objectId, const std::string& name, int64_t now) {
    // Keeps at most one wind-up per object.
    ForgetCasts(casts, objectId);
    casts.push_back(Casting{objectId, name, now, 0});
}

void ForgetCasts(std::vector<Casting>& casts, int32_t objectId) {
    std::erase_if(casts, [objectId](const Casting& c) { return c.objectId == objectId; });
}

bool Between(const std::string& line, const std::string& prefix, const std::string& suffix, std::string& out) {
    // The >= leaves at least one byte between and keeps prefix and suffix from overlapping.
    if (prefix.size() + suffix.size() >= line.size()) return false;
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    if (line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    out = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    return true;
}

ChatLine ParseChatLine(const std::string& text) {
    const std::string line = ashen::text::TrimLineEnd(text);
    ChatLine result;
    std::string between;
    if (Between(line, "Your ", " spell has fizzled.", between)) {
        result.kind = kFizzled;
        result.spell = between;
        return result;
    }
    const struct {
        const char* prefix;
        int32_t kind;
    } waits[] = {{"You cannot loot the corpse for another ", kLootWait}, {"You can't drink that for another ", kDrinkWait}};
    for (const auto& wait : waits) {
        if (!Between(line, wait.prefix, ".", between)) continue;
        int32_t seconds = 0;
        // An unreadable wait duration returns kNothing at once, without trying the other patterns.
        if (!ReadDuration(between, seconds)) return result;
        result.kind = wait.kind;
        result.seconds = seconds;
        return result;
    }
    static const std::string kCasts = " casts ";
    static const std::string kOnYouFor = " on you for ";
    static const std::string kDamage = " damage.";
    const size_t p = line.find(kCasts);
    // A caster of at least one byte is required.
    if (p == std::string::npos || p == 0) return result;
    const size_t q = line.find(kOnYouFor, p + 1);
    // When q lies right at the end of " casts ", the spell would be empty, so the line is refused.
    if (q == std::string::npos || q <= p + kCasts.size()) return result;
    // A line with a colon anywhere is refused, as is a line of eight bytes or fewer.
    if (line.find(':') != std::string::npos || line.size() <= 8) return result;
    if (line.size() < kDamage.size() || line.compare(line.size() - kDamage.size(), kDamage.size(), kDamage) != 0)
        return result;
    // "Goblin casts Fire on you for 12 damage." gives who "Goblin" and spell "Fire"; the amount is
    // not checked.
    result.kind = kCastAtYou;
    result.who = line.substr(0, p);
    result.spell = line.substr(p + kCasts.size(), q - p - kCasts.size());
    return result;
}

}  // namespace casttimes

// Instantiates Store<Timing> here, matching the extern template in the header, so other files use
// this one.
template class ashen::learned::Store<casttimes::Timing>;
