/*
 * Keeps the death log in a learned store and reads the chat lines about damage cast at the player.
 * DeathFields reads and writes a death, with each number held to its bound. The store tells deaths
 * apart by time, character and server, and MergeTakenDeath settles two copies of one death.
 * ParseDamageLine and ReadNumber take a damage line apart, and ForgetOldDamage keeps a caller's
 * list within its time window. PlaceText and KillersOf shape rows for showing.
 */
#include "learned/deathlog.h"

#include <algorithm>

#include "core/text/text.h"
#include "learned/store_impl.h"

namespace deathlog {

namespace record = ashen::record;

namespace {

constexpr int64_t kMostCount = 100000000;
constexpr int32_t kMostLevel = 10000;
constexpr int32_t kMostMap = 1000000;
// Nine digits keep any number read below 1000000000, inside int32_t.
constexpr size_t kMostDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void DeathFields(record::Fields& fields, Death& row) {
    fields.Count("when", row.when, record::kLatestTime, false);
    fields.Count32("level", row.level, kMostLevel);
    fields.IndexUpTo("map", row.map, kMostMap);
    fields.Signed("x", row.x, 0);
    fields.Signed("y", row.y, 0);
    fields.Count32("killer_level", row.killer_level, kMostLevel);
    fields.Count32("enemies", row.enemies, kMostCount);
    fields.Count32("conditions", row.conditions, 65535);
    fields.Count32("count", row.count, kMostCount);
    fields.Text("server", row.server);
    fields.Text("character", row.character);
    fields.Text("place", row.place);
    fields.Text("killer", row.killer);
    fields.Text("damage", row.damage);
    fields.Text("doing", row.doing);
    fields.Text("shot", row.shot);
    fields.Text("note", row.note);
    fields.Count("noted", row.noted, record::kLatestTime, true);
    // A note that is read back is cut to the length CutAt gives for kNoteBytes.
    if (fields.m_mode == record::kRead) row.note.resize(ashen::text::CutAt(row.note, kNoteBytes));
}

bool SameDeath(const Death& a, const Death& b) {
    // An exact comparison, case included.
    return a.when == b.when && a.character == b.character && a.server == b.server;
}

bool DeathLessUsed(const Death& a, const Death& b) { return a.when < b.when; }

bool KeepDeath(Death& row) { return !row.character.empty() && row.when > 0; }

void MergeTakenDeath(Death& kept, const Death& taken) {
    // The later note wins; at an equal noted time the larger text wins, so merging gives one
    // result in either order.
    if (taken.noted > kept.noted || (taken.noted == kept.noted && taken.note > kept.note)) {
        kept.note = taken.note;
        kept.noted = taken.noted;
    }
    // count and shot keep the larger value; the other fields stay as they are in kept.
    kept.count = std::max(kept.count, taken.count);
    if (taken.shot > kept.shot) kept.shot = taken.shot;
}

ashen::learned::Options<Death> StoreOptions() {
    ashen::learned::Options<Death> options;
    options.title = "Death Log";
    options.list = "d";
    options.version = 1;
    options.capacity = 400;
    options.fields = DeathFields;
    options.minCells = 11;
    options.sameKey = SameDeath;
    options.lessUsed = DeathLessUsed;
    options.keep = KeepDeath;
    options.mergeTaken = MergeTakenDeath;
    options.keyText = [](const Death& row) { return record::Join({record::Decimal(row.when), row.character, row.server}); };
    return options;
}

bool ParseDamageLine(const std::string& text, DamageLine& line) {
    static const std::string kCasts = " casts ";
    static const std::string kOnYou = " on you for ";
    static const std::string kDamage = " damage";
    const size_t casts = text.find(kCasts);
    const size_t onYou = text.rfind(kOnYou);
    // Takes the first " casts " and the last " on you for "; a line starting with " casts " has no
    // caster and is refused.
    if (casts == std::string::npos || onYou == std::string::npos || casts == 0) return false;
    if (casts + kCasts.size() >= onYou) return false;
    size_t at = onYou + kOnYou.size();
    // With no digit after " on you for ", amount is set to 0 and the line is refused.
    if (at >= text.size() || !IsDigit(text[at])) {
        line.amount = 0;
        return false;
    }
    ReadNumber(text, at, line.amount);
    // Only " damage" must follow the number: "Orc casts Fire on you for 25 damage." gives Orc,
    // Fire and 25. amount stays set even when this test refuses the line.
    if (text.compare(at, kDamage.size(), kDamage) != 0) return false;
    line.caster = text.substr(0, casts);
    line.spell = text.substr(casts + kCasts.size(), onYou - casts - kCasts.size());
    return true;
}

bool ReadNumber(const std::string& text, size_t& position, int32_t& number) {
    number = 0;
    size_t digits = 0;
    // Stops after nine digits: "1234567890 damage" reads 123456789 and leaves position on the 0,
    // so the " damage" test in ParseDamageLine fails.
    while (digits < kMostDigits && position < text.size() && IsDigit(text[position])) {
        number = number * 10 + (text[position] - '0');
        ++position;
        ++digits;
    }
    return digits > 0;
}

void ForgetOldDamage(std::vector<RecentDamage>& damage, int64_t now) {
    std::erase_if(damage, [now](const RecentDamage& entry) {
        // Past the first test, at is not after now, so the gap computed as unsigned is exact even
        // where a signed subtraction would overflow.
        return entry.at > now ||
               static_cast<uint64_t>(now) - static_cast<uint64_t>(entry.at) > static_cast<uint64_t>(kRecentDamageMs);
    });
}

std::string PlaceText(int32_t map, int32_t x, int32_t y, const std::string& name) {
    // A negative map gives "not known"; otherwise a name, or "map 3" without one, then the point,
    // as in "map 3 (10, -4)".
    if (map < 0) return "not known";
    const std::string head = name.empty() ? "map " + record::Decimal(map) : name;
    return head + " (" + record::Decimal(x) + ", " + record::Decimal(y) + ")";
}

std::vector<Killer> KillersOf(const std::vector<Death>& rows, const std::string& character) {
    std::vector<Killer> killers;
    for (const Death& row : rows) {
        // An empty character takes every row; killers are grouped by exact name, an empty name
        // included.
        if (!character.empty() && row.character != character) continue;
        auto it = std::find_if(killers.begin(), killers.end(), [&](const Killer& k) { return k.name == row.killer; });
        if (it == killers.end()) {
            killers.push_back(Killer{row.killer});
            it = killers.end() - 1;
        }
        ++it->deaths;
        it->level = std::max(it->level, row.killer_level);
        it->last = std::max(it->last, row.when);
        // Rows with level 0 leave lowest and highest alone; lowest 0 is treated as not yet set.
        if (row.level > 0) {
            if (it->lowest == 0 || it->lowest > row.level) it->lowest = row.level;
            it->highest = std::max(it->highest, row.level);
        }
    }
    // More deaths first, then the more recent; the stable sort keeps first-seen order on full
    // ties.
    std::stable_sort(killers.begin(), killers.end(), [](const Killer& a, const Killer& b) {
        if (a.deaths != b.deaths) return a.deaths > b.deaths;
        return a.last > b.last;
    });
    return killers;
}

}  // namespace deathlog

// Instantiates Store<Death> explicitly in this file.
template class ashen::learned::Store<deathlog::Death>;
