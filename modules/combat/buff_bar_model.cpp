/*
 * Turns the spell book's texts into buff facts by keyword, keeps the wanted list and finds what is
 * missing from it, records measured effect lengths into the store, and runs the periodic update of
 * the effects board and the rows the bar draws. Update works on the board in a fixed order: a new
 * character clears it, death removes harm, the condition flags add or end their rows, expired rows
 * go, then spell rows near their end are warned once. FillBarRows reads the same board and the
 * learned lengths to give each row its time left, fill and colour, with Tooltip and LengthIndex
 * serving it. Times are Unix milliseconds throughout.
 */
#include <algorithm>
#include <climits>

#include "core/record/fields.h"
#include "core/text/text.h"
#include "modules/combat/buff_bar.h"

namespace buffbar {

namespace text = ashen::text;
using ashen::record::SaturatingSub;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// The digits that end at `end`; 0 when none.
int64_t DigitsEndingAt(const std::string& text, size_t end) {
    // Walks back over the digits just before `end`: in "+10 strength" with `end` at the blank, it
    // reads 10.
    size_t begin = end;
    while (begin > 0 && IsDigit(text[begin - 1])) --begin;
    return text::ReadDigits(text, begin, INT32_MAX);
}

// What a spell text's words buff, in the bar's order; the first five carry
// an amount.
struct BuffWord {
    // Any of these phrases found in the lower-cased text shows the word; for the five with amounts
    // only the first phrase is used.
    std::vector<const char*> found;
    const char* shown;
};
// The order here is the order of the pieces in SpellBuff::detail.
const BuffWord kBuffWords[] = {
    {{"strength"}, "Strength"},
    {{"dexterity"}, "Dexterity"},
    {{"constitution"}, "Constitution"},
    {{"intelligence"}, "Intelligence"},
    {{"armor"}, "Armor"},
    {{"movement", "travelling", "hurry them"}, "movement speed"},
    {{"weapon attacks"}, "attack speed"},
    {{"poison resistance"}, "poison resistance"},
    {{"guards you from"}, "a ward against damage"},
};
// Words before this index go through AmountOfWord and can show "+amount"; the rest are only
// searched for.
constexpr size_t kWordsWithAmounts = 5;

// The amount a word of a stat stands with: the number before it (over
// "extra " and blanks) or else the number after " by ". False when the word
// stands nowhere but as the start of a longer word.
bool AmountOfWord(const std::string& lower, const std::string& word, int64_t& amount) {
    // True once the word stands on its own at least once.
    bool counted = false;
    amount = 0;
    for (size_t p = lower.find(word); p != std::string::npos; p = lower.find(word, p + 1)) {
        const size_t end = p + word.size();
        // A word followed by a letter is part of a longer word: "armored" does not count for
        // "armor".
        if (end < lower.size() && text::IsLetter(lower[end])) continue;
        counted = true;
        size_t before = p;
        // Steps back over "extra " to the number: "10 extra strength" reads 10, as does "10
        // strength".
        if (before >= 6 && lower.compare(before - 6, 6, "extra ") == 0) before -= 6;
        while (before > 0 && lower[before - 1] == ' ') --before;
        int64_t number = DigitsEndingAt(lower, before);
        // With no number before, it takes the number right after " by ": "raises strength by 15"
        // reads 15; the bounds test keeps end + 4 inside the text.
        if (number == 0 && lower.compare(end, 4, " by ") == 0 && end + 4 < lower.size() && IsDigit(lower[end + 4])) {
            size_t at = end + 4;
            number = text::ReadDigits(lower, at, INT32_MAX);
        }
        // The largest amount over every standing occurrence wins.
        amount = std::max(amount, number);
    }
    return counted;
}

// The longest duration the text names: the largest run of digits followed at
// once by " hour" (x 3600) or " minute" (x 60).
int32_t LongestDuration(const std::string& lower) {
    int64_t longest = 0;
    for (size_t at = 0; at < lower.size();) {
        if (!IsDigit(lower[at])) {
            ++at;
            continue;
        }
        // ReadDigits moves `at` past the digits, so the unit is compared right after them: "2
        // hours" gives 7200 and "30 minutes" gives 1800, since " hour" also starts " hours".
        const int64_t value = text::ReadDigits(lower, at, INT32_MAX);
        const int64_t unit = lower.compare(at, 5, " hour") == 0 ? 3600 : lower.compare(at, 7, " minute") == 0 ? 60 : 0;
        longest = std::max(longest, value * unit);
    }
    // Clamped to fit SpellBuff::seconds.
    return static_cast<int32_t>(std::min<int64_t>(longest, INT32_MAX));
}

// Spells and food are buffs; every other kind counts as done to the player.
bool IsBuffKind(int32_t kind) { return kind == effects::kSpell || kind == effects::kFood; }

// The seen start when known, else the moment the row was first noticed.
int64_t StartOf(const effects::Active& row) { return row.since > 0 ? row.since : row.noticed; }

// The learned length of the row's effect that gives an estimate of its time
// left: measured, with an average, and the row's start seen.
const effects::Length* EstimateOf(const effects::Active& row) {
    // Without a seen start the time on is only a lower bound, so there is no estimate.
    if (row.since <= 0) return nullptr;
    const effects::Length* length = effects::FindLength(effects::KindText(row));
    return length && length->times > 0 && length->average > 0 ? length : nullptr;
}

// Whether a row has run out at `now`.
bool Expired(const effects::Active& row, int64_t now) {
    const bool heldByFlag = row.kind == effects::kPoison || row.kind == effects::kDisease ||
                            row.kind == effects::kEncumbered;
    // A flag row held by the game never expires by time; Update ends it when its flag clears.
    if (row.fromGame && heldByFlag) return false;
    const int64_t start = StartOf(row);
    if (row.until > 0) {
        // A stated end gets a grace of a tenth of its length, at least a minute: a 30 min buff
        // goes 3 min after its end, a 5 min one 1 min after.
        const int64_t grace = std::max<int64_t>(60000, (row.until - start) / 10);
        return now > ashen::record::SaturatingAdd(row.until, grace);
    }
    const effects::Length* length = effects::FindLength(effects::KindText(row));
    // A measured effect goes at twice its longest length plus 30 s each: a longest of 10 min gives
    // 21 min.
    if (length && length->times >= 1 && row.since > 0)
        return SaturatingSub(now, start) > 2 * (int64_t{length->longest} + 30000);
    // Otherwise fixed caps on time on: 15 min, 4 h for buffs, 2 min for slows.
    int64_t most = 900000;
    if (IsBuffKind(row.kind)) most = 14400000;
    if (row.kind == effects::kSlow) most = 120000;
    return SaturatingSub(now, start) > most;
}

// The game's condition flags and the kinds of row they hold on.
struct ConditionFlag {
    uint32_t bit;
    int32_t kind;
    const char* name;
};
const ConditionFlag kConditions[] = {
    {kPoisoned, effects::kPoison, "Poisoned"},
    {kDiseased, effects::kDisease, "Diseased"},
    {kEncumbered, effects::kEncumbered, "Encumbered"},
};

// Alpha is given by the caller: full for rows with a time left, dimmer for rows whose time is
// unknown.
std::array<float, 4> KindColour(int32_t kind, float alpha) {
    switch (kind) {
    case effects::kSpell: return {0.2f, 0.45f, 0.75f, alpha};
    case effects::kFood: return {0.55f, 0.42f, 0.2f, alpha};
    case effects::kRoot: return {0.45f, 0.55f, 0.2f, alpha};
    case effects::kPoison: return {0.25f, 0.6f, 0.25f, alpha};
    case effects::kDisease: return {0.55f, 0.35f, 0.6f, alpha};
    case effects::kSlow: return {0.3f, 0.5f, 0.55f, alpha};
    default: return {0.5f, 0.5f, 0.5f, alpha};
    }
}

}  // namespace

// ---- spells and the wanted list

SpellBuff ReadSpellBuff(const std::string& spellText, bool attack) {
    const std::string lower = text::Lower(spellText);
    SpellBuff facts;
    // Any of these pieces rules out the whole text, even inside a longer word: "reduces" and
    // "reduction" both match.
    if (Has(lower, "enemy") || Has(lower, "reduc") || Has(lower, "sapping") || Has(lower, "remove")) return facts;
    std::vector<std::string> shown;
    for (size_t i = 0; i < std::size(kBuffWords); ++i) {
        const BuffWord& word = kBuffWords[i];
        if (i < kWordsWithAmounts) {
            int64_t amount = 0;
            if (!AmountOfWord(lower, word.found[0], amount)) continue;
            // An amount of 0 shows the word alone: "Armor", not "Armor +0".
            shown.push_back(amount > 0 ? std::string(word.shown) + " +" + std::to_string(amount) : word.shown);
        } else if (std::any_of(word.found.begin(), word.found.end(), [&](const char* f) { return Has(lower, f); })) {
            shown.push_back(word.shown);
        }
    }
    // No buff word: givesBuff stays false and no duration is read.
    if (shown.empty()) return facts;
    facts.seconds = LongestDuration(lower);
    // An attack that names buff words still gets its detail and seconds, but givesBuff stays
    // false.
    facts.givesBuff = !attack;
    for (const std::string& piece : shown) facts.detail += (facts.detail.empty() ? "" : ", ") + piece;
    return facts;
}

std::map<std::string, SpellBuff> ReadSpellFacts(const std::vector<ashen::game::Spell>& spells) {
    std::map<std::string, SpellBuff> facts;
    for (const ashen::game::Spell& spell : spells)
        facts[text::Lower(spell.name)] = ReadSpellBuff(spell.description, ashen::game::SpellIsAttack(spell));
    return facts;
}

std::vector<std::string> MissingWanted(const std::string& wanted, const std::vector<effects::Active>& active) {
    std::vector<std::string> missing;
    const std::vector<text::Word> words = text::ParseWords(wanted, text::Anywhere);
    // An empty list misses nothing.
    if (words.empty()) return missing;
    std::vector<std::string> buffs;
    for (const effects::Active& row : active)
        if (row.kind == effects::kSpell) buffs.push_back(text::Lower(row.name));
    for (const text::Word& word : words) {
        const bool met =
            std::any_of(buffs.begin(), buffs.end(), [&](const std::string& name) { return text::MatchesWord(name, word); });
        if (!met) missing.push_back(word.text);
    }
    return missing;
}

std::string AddWanted(const std::string& wanted, const std::string& name) {
    std::vector<std::string> words = text::SplitCommas(wanted);
    // The name is trimmed first; an empty one only rejoins the list in its normal form.
    const std::string added = text::Trim(name);
    const bool listed =
        std::any_of(words.begin(), words.end(), [&](const std::string& word) { return text::SameLower(word, added); });
    if (!added.empty() && !listed) words.push_back(added);
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
    // Cut to at most kWantedMost characters, so it fits the module's buffer.
    joined.resize(text::CutAt(joined, kWantedMost));
    return joined;
}

// ---- lengths

void LearnLength(const std::string& name, int64_t length, int64_t now) {
    // Lengths outside 300 ms .. kLongestLength and empty names teach nothing.
    if (name.empty() || length < kShortestLength || length > effects::kLongestLength) return;
    effects::Length probe;
    probe.name = name;
    // AddOrMerge finds or adds the row by name; with no row back nothing is learned.
    effects::Length* row = effects::g_store.AddOrMerge(probe);
    if (!row) return;
    const int32_t measured = static_cast<int32_t>(length);
    // On the first measure the shortest is set outright rather than compared.
    row->shortest = row->times == 0 ? measured : std::min(row->shortest, measured);
    row->longest = std::max(row->longest, measured);
    // A running mean in 64 bits: an average of 600000 over 2 times plus a new 900000 gives
    // (1200000 + 900000) / 3 = 700000.
    row->average = static_cast<int32_t>((int64_t{row->times} * row->average + length) / (int64_t{row->times} + 1));
    // The count stops at INT32_MAX instead of wrapping.
    if (row->times < INT32_MAX) ++row->times;
    // The seen time is kept in seconds.
    row->seen = std::max(row->seen, now / 1000);
    effects::g_store.Changed(row, false);
}

// ---- the half-second update

Outcome Update(effects::Board& board, Watch& watch, const Reading& reading, const Warning& warning,
               const std::string& wanted, int64_t now) {
    std::vector<effects::Active>& active = board.active;
    // Another character's effects go.
    if (!reading.character.empty() && reading.character != watch.character) {
        if (!watch.character.empty()) {
            active.clear();
            board.pending.clear();
        }
        watch.character = reading.character;
    }
    // Death clears what was done to the player but leaves buffs and encumbrance.
    if (reading.dead) {
        std::erase_if(active, [](const effects::Active& row) {
            return row.kind == effects::kRoot || row.kind == effects::kPoison || row.kind == effects::kDisease ||
                   row.kind == effects::kSlow;
        });
    }
    // The game's flags hold their rows on; a cleared flag ends what it held.
    std::vector<effects::Ended> ended;
    for (const ConditionFlag& flag : kConditions) {
        const auto ofKind = [&flag](const effects::Active& row) { return row.kind == flag.kind; };
        // A set flag marks every row of its kind as held by the game; a new row is made only when
        // none is there.
        if (reading.conditions & flag.bit) {
            bool held = false;
            for (effects::Active& row : active) {
                if (!ofKind(row)) continue;
                row.fromGame = true;
                held = true;
            }
            if (held) continue;
            // Room is made first, so the new row keeps the board within kMostActive.
            effects::KeepAtMost(active, effects::kMostActive - 1);
            effects::Active row;
            row.kind = flag.kind;
            row.name = flag.name;
            // The start is known only when the flag was seen clear on the last run; after a load
            // or a return to the world a set flag gives since 0.
            row.since = watch.flagsKnown && !(watch.lastFlags & flag.bit) ? now : 0;
            row.noticed = now;
            row.fromGame = true;
            active.push_back(std::move(row));
        } else {
            for (auto it = active.begin(); it != active.end();) {
                // A cleared flag ends only rows it held; a row of that kind from chat is left for
                // expiry.
                if (!ofKind(*it) || !it->fromGame) {
                    ++it;
                    continue;
                }
                // Measured from a seen start; -1 when none was seen or it lies after now, and such
                // ends are not learned.
                ended.push_back({true, it->since > 0 && it->since <= now ? now - it->since : -1, effects::KindText(*it)});
                it = active.erase(it);
            }
        }
    }
    // Kept so the next run can tell a newly set flag from one already set.
    watch.flagsKnown = true;
    watch.lastFlags = reading.conditions;
    for (const effects::Ended& end : ended)
        if (end.lasted > 0) LearnLength(end.text, end.lasted, now);

    // Expiry runs after the flags, so a row they hold is kept.
    std::erase_if(active, [now](const effects::Active& row) { return Expired(row, now); });

    Outcome outcome;
    int buffs = 0;
    int done = 0;
    for (effects::Active& row : active) {
        if (IsBuffKind(row.kind))
            ++buffs;
        else
            ++done;
        // Only spell rows not yet told are warned, and only with warnings on and a positive
        // threshold.
        if (row.kind != effects::kSpell || row.told || !warning.on || warning.seconds <= 0) continue;
        int64_t left = 0;
        bool stated = row.until > 0;
        if (stated) {
            left = SaturatingSub(row.until, now);
        } else if (const effects::Length* length = EstimateOf(row)) {
            // An estimated end is the average minus the time on: average 10 min, on for 9 min 30
            // s, leaves 30 s.
            left = length->average - std::max<int64_t>(0, SaturatingSub(now, row.since));
        } else {
            continue;
        }
        left = std::max<int64_t>(left, 0);
        // Warned once below the threshold: at 60 s, 45 s left warns and 60 s does not.
        if (left >= int64_t{warning.seconds} * 1000) continue;
        row.told = true;
        outcome.lines.push_back("Buff Bar: " + row.name + (stated ? " ends in " : " ends in about ") +
                                effects::ClockText(left));
    }
    // The missing count is made again from the board as it now stands.
    outcome.status = StatusText(buffs, done, static_cast<int>(MissingWanted(wanted, active).size()));
    return outcome;
}

std::string StatusText(int buffs, int done, int missing) {
    // Buffs are always counted, even 0; the other parts appear only when positive.
    std::string status = std::to_string(buffs) + (buffs == 1 ? " buff on" : " buffs on");
    if (done > 0) status += ", " + std::to_string(done) + " done to you";
    if (missing > 0) status += ", " + std::to_string(missing) + " missing";
    return status;
}

// ---- the bar

const effects::Length* LengthIndex::Find(const std::string& name) {
    // With the store's sameKey option off, no length is found through the index.
    if (!effects::g_store.m_options.sameKey) return nullptr;
    return m_index.Find(effects::g_store, name, effects::FindLength);
}

const effects::Length* LengthIndex::FindFor(const effects::Active& effect) {
    // KindText writes into the kept m_text, so no new string is made per call.
    effects::KindText(effect, m_text);
    return Find(m_text);
}

std::string Tooltip(const effects::Active& effect, const effects::Length* length) {
    std::string tooltip;
    // The first that holds is told: a stated end, an estimate, a seen start, no seen start.
    if (effect.until > 0) {
        tooltip = "How long it lasts is from the spell's text.";
    } else if (length && length->times > 0 && length->average > 0 && effect.since > 0) {
        tooltip = "An estimate: measured " + std::to_string(length->times) +
                  (length->times == 1 ? " time, " : " times, ") + effects::ClockText(length->shortest) + " to " +
                  effects::ClockText(length->longest) + ".";
    } else if (effect.since > 0) {
        tooltip = "Its length is measured when the server says it has ended.";
    } else {
        tooltip = "It was on before the bar could see it begin.";
    }
    // The caster is named only for buffs.
    if (IsBuffKind(effect.kind) && !effect.by.empty()) tooltip += "\nCast by " + effect.by + ".";
    return tooltip;
}

std::vector<Row> BarRows(const std::vector<effects::Active>& active, const std::vector<std::string>& missing,
                         const BarSettings& settings, int64_t now, LengthIndex* lengths) {
    std::vector<Row> rows;
    FillBarRows(rows, active, missing, settings, now, lengths);
    return rows;
}

void FillBarRows(std::vector<Row>& rows, const std::vector<effects::Active>& active,
                 const std::vector<std::string>& missing, const BarSettings& settings, int64_t now,
                 LengthIndex* lengths) {
    // Each row shown is written over a kept one, its texts into their room;
    // then ordered: harm first, then by the least time left, unknown times
    // last, equal ones in the board's order.
    size_t count = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        const effects::Active& effect = active[i];
        const bool buff = IsBuffKind(effect.kind);
        if (buff ? !settings.showBuffs : !settings.showHarm) continue;
        const effects::Length* length =
            lengths ? lengths->FindFor(effect) : effects::FindLength(effects::KindText(effect));
        const bool stated = effect.until > 0;
        const bool estimate = !stated && length && length->times > 0 && length->average > 0 && effect.since > 0;
        int64_t left = -1;
        double fill = 0.0;
        if (stated) {
            left = std::max<int64_t>(0, SaturatingSub(effect.until, now));
            // Fill is time left over the stated length and needs a seen start: 40 min left of 60
            // gives 0.67; without a start it stays 0.
            const int64_t lasts = effect.until - effect.since;
            if (effect.since > 0 && lasts > 0) fill = static_cast<double>(left) / static_cast<double>(lasts);
        } else if (estimate) {
            // Estimated: an average of 10 min with 4 min on gives 6 min left and a fill of 0.6.
            const int64_t onFor = std::max<int64_t>(0, SaturatingSub(now, StartOf(effect)));
            left = std::max<int64_t>(0, length->average - onFor);
            fill = static_cast<double>(left) / length->average;
        }
        // A buff with more time left than the window is dropped; unknown times (-1) and harm
        // always stay.
        if (buff && settings.withinMinutes > 0 && left > int64_t{settings.withinMinutes} * 60000) continue;

        // The vector grows only past its longest size so far; older rows are written over in
        // place.
        if (count == rows.size()) rows.emplace_back();
        Row& row = rows[count++];
        row.effect = static_cast<int32_t>(i);
        row.left = left;
        row.harmful = !buff;
        row.missing = false;
        row.blink = false;
        row.label.assign(effect.name);
        if (buff && !effect.detail.empty()) row.label.append("  ").append(effect.detail);
        if (!buff && !effect.by.empty()) row.label.append(" (").append(effect.by).append(")");
        // Unknown time: a full, dimmer bar counting the time on, "at least" when the start was not
        // seen.
        if (left < 0) {
            const int64_t onFor = std::max<int64_t>(0, SaturatingSub(now, StartOf(effect)));
            row.time.assign(effect.since > 0 ? "on for " : "on for at least ").append(effects::ClockText(onFor));
            row.colour = KindColour(effect.kind, 0.55f);
            row.fill = 1.0f;
        } else {
            if (stated)
                row.time.assign(effects::ClockText(left));
            else if (left == 0)
                row.time.assign("about to end");
            else
                row.time.assign("about ").append(effects::ClockText(left)).append(" left");
            // Capped at 1.
            row.fill = static_cast<float>(std::min(fill, 1.0));
            row.colour = KindColour(effect.kind, 1.0f);
            // Only buffs with a known time under the warning threshold blink.
            row.blink = buff && settings.warnSeconds > 0 && left < int64_t{settings.warnSeconds} * 1000;
        }
        if (settings.tooltips)
            row.tooltip = Tooltip(effect, length);
        else
            row.tooltip.clear();
    }
    // Harm first, then known times before unknown, the least time left first; ties fall back to
    // board order.
    std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count), [](const Row& a, const Row& b) {
        if (a.harmful != b.harmful) return a.harmful;
        if ((a.left >= 0) != (b.left >= 0)) return a.left >= 0;
        if (a.left >= 0 && a.left != b.left) return a.left < b.left;
        return a.effect < b.effect;
    });
    // Missing wanted rows follow the sorted ones, only while buffs are shown.
    if (settings.showBuffs) {
        for (const std::string& name : missing) {
            if (count == rows.size()) rows.emplace_back();
            Row& row = rows[count++];
            row.label.assign(name);
            row.time.clear();
            row.tooltip.clear();
            row.fill = 1.0f;
            row.colour = {};
            row.blink = false;
            row.missing = true;
            row.harmful = false;
            row.left = -1;
            row.effect = -1;
        }
    }
    // Drops rows kept from an earlier, longer frame.
    rows.resize(count);
    // Growing up reverses every row, missing ones included, so harm ends at the bottom.
    if (settings.growUp) std::reverse(rows.begin(), rows.end());
}

}  // namespace buffbar
