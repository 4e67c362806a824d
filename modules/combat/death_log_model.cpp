// The death log's decisions (death_log.h); the module is death_log.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/lore/lore.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "modules/combat/death_log.h"

namespace deathlog {

namespace {

using ashen::record::Decimal;

constexpr uint32_t kMostAmount = 100000000;
constexpr size_t kCountLineLeast = 15;  // "You have died " and a digit
constexpr size_t kTileLineLeast = 24;   // "Your death occurred at " and a digit
constexpr std::string_view kDiedPrefix = "You have died ";
constexpr std::string_view kTimeWord = " time";
constexpr std::string_view kTilePrefix = "Your death occurred at ";

// Reads `bytes` bytes as a little-endian unsigned number, so the caller must make sure that many
// bytes exist. For example, bytes 0x34 0x12 0x00 read with bytes = 3 give 0x1234. It is used with
// 3 for ids, 4 for amounts and 2 for per-kind amounts.
uint32_t Little(const unsigned char* data, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
    return value;
}

// A text shorter than the prefix compares unequal, so it gives false instead of reading past the
// end.
bool Starts(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A's middle to the tile: the larger of the two axis distances.
int64_t Chebyshev(const PlaceGroup& place, const Death& death) {
    // Both sides are widened to 64 bits before subtracting. For a middle at (10,10) and a death at
    // (50,25), dx is 40 and dy is 15, so the distance is 40, which is still within kPlaceReach.
    const int64_t dx = std::llabs(int64_t{place.x} - death.x);
    const int64_t dy = std::llabs(int64_t{place.y} - death.y);
    return dx > dy ? dx : dy;
}

}  // namespace

void AddHit(std::vector<RecentDamage>& hits, const RecentDamage& hit, int64_t now) {
    // Old hits are forgotten before the size check, so the cap only evicts a hit that is still
    // recent. Erasing the front drops the oldest, because hits are appended in arrival order.
    ForgetOldDamage(hits, now);
    if (hits.size() >= kMostHits) hits.erase(hits.begin());
    hits.push_back(hit);
}

std::string DamageText(const std::vector<RecentDamage>& hits, int64_t now, size_t limit) {
    struct Group {
        std::string what;
        int64_t sum = 0;
        int32_t count = 0;
    };
    // A group that is hit again is taken out and re-appended, so the groups stay ordered by each
    // one's latest hit, with the most recently hit group last.
    std::vector<Group> groups;
    for (const RecentDamage& hit : hits) {
        // Hits stamped after `now` are skipped, and so are hits older than kRecentDamageMs. A hit
        // exactly kRecentDamageMs old is kept.
        if (hit.at > now || now - hit.at > kRecentDamageMs) continue;
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.what == hit.spell; });
        Group group = found == groups.end() ? Group{hit.spell} : *found;
        if (found != groups.end()) groups.erase(found);
        group.sum += hit.amount;
        ++group.count;
        groups.push_back(std::move(group));
    }
    std::string text;
    // Walks from the newest group and prepends each piece, so the text reads oldest to newest.
    // Take Orc 12 (3 hits) and Fireball 40 with limit 20: "Fireball 40" (11 characters) fits, but
    // adding Orc makes 28 characters, so the loop stops and returns "Fireball 40".
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        std::string piece = group->what + " " + Decimal(group->sum);
        if (group->count > 1) piece += " (" + Decimal(group->count) + " hits)";
        std::string longer = text.empty() ? piece : piece + ", " + text;
        // Stops at the first group that does not fit, and older groups are not tried. If the
        // newest group alone is longer than `limit`, the result is "".
        if (longer.size() > limit) break;
        text = std::move(longer);
    }
    return text;
}

bool ReadCombatText(const unsigned char* data, uint32_t size, CombatText& text) {
    // Resets the output first, so a false return leaves a default text with kind -1.
    text = CombatText{};
    if (!data || size == 0) return false;
    const int32_t kind = data[0];
    // Kind 4 needs the kind byte plus a 3-byte id, so at least 4 bytes.
    if (kind == 4 && size > 3) {
        text.kind = kind;
        text.id = Little(data + 1, 3);
        return true;
    }
    // Kinds 2 and 6 need 8 bytes: the kind, a 3-byte id and a 4-byte amount.
    if ((kind != 2 && kind != 6) || size < 8) return false;
    text.kind = kind;
    text.id = Little(data + 1, 3);
    text.amount = static_cast<int32_t>(std::min(Little(data + 4, 4), kMostAmount));
    if (kind != 6 || size <= 8) return true;
    // Byte 8 counts 3-byte entries (a kind byte and a 2-byte amount) starting at byte 9. The loop
    // also stops when fewer than 3 bytes remain. With size 15 and a count of 5, only the entries
    // at 9 and 12 are read.
    const uint32_t count = data[8];
    uint32_t at = 9;
    for (uint32_t i = 0; i < count && size - at >= 3; ++i, at += 3) {
        const uint32_t damageKind = data[at];
        // Damage kinds of 12 or more are skipped, and repeated kinds add up.
        if (damageKind < std::size(text.sums)) text.sums[damageKind] += Little(data + at + 1, 2);
    }
    return true;
}

std::string DamageKindText(const int64_t (&sums)[12]) {
    int32_t best = -1;
    for (int32_t kind = 0; kind < ashen::lore::kDamageKindCount; ++kind) {
        // Strict > keeps the earlier kind on a tie. With sums 5, 9 and 9 at kinds 0, 3 and 4, kind
        // 3 wins.
        if (sums[kind] > 0 && (best < 0 || sums[kind] > sums[best])) best = kind;
    }
    return best < 0 ? "pain" : ashen::text::Lower(ashen::lore::g_damageKindNames[best]);
}

ServerLine ReadServerLine(const std::string& text) {
    ServerLine line;
    if (text.size() >= kCountLineLeast && Starts(text, kDiedPrefix)) {
        size_t at = kDiedPrefix.size();
        int32_t count = 0;
        // Comparing " time" right after the number accepts both "1 time" and "3 times". When this
        // fails, the tile check below cannot match either, so the line stays None.
        if (ReadNumber(text, at, count) && text.compare(at, kTimeWord.size(), kTimeWord) == 0) {
            line.kind = ServerLine::Count;
            line.count = count;
            return line;
        }
    }
    if (text.size() >= kTileLineLeast && Starts(text, kTilePrefix)) {
        size_t at = kTilePrefix.size();
        int32_t x = 0, y = 0;
        // `at` has moved past the first number and must land on a comma. Otherwise, or when the
        // text ends there, the line stays None.
        if (!ReadNumber(text, at, x) || at >= text.size() || text[at] != ',') return line;
        ++at;
        if (!ReadNumber(text, at, y)) return line;
        line.kind = ServerLine::Tile;
        line.x = x;
        line.y = y;
    }
    return line;
}

std::string DeathTimeText(int64_t when) {
    ashen::platform::LocalTime local;
    if (when <= 0 || !ashen::platform::LocalTimeAt(when, local)) return "-";
    // The 16-character form plus its terminator fits. snprintf truncates rather than overflows if
    // a field comes out wider.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day, local.hour,
                  local.minute);
    return text;
}

std::vector<std::string> TooltipLines(const Death& d) {
    std::vector<std::string> lines;
    // The time, Where, killer, enemies and Doing lines are always present; the others appear only
    // when their value is set.
    lines.push_back(DeathTimeText(d.when) + ": " + d.character + (d.server.empty() ? "" : " on " + d.server));
    if (d.level > 0) lines.push_back("Level " + Decimal(d.level));
    lines.push_back("Where: " + PlaceText(d.map, d.x, d.y, d.place));
    if (d.killer.empty())
        lines.push_back("Nothing was seen hitting you at the end.");
    else
        lines.push_back("Hitting you at the end: " + d.killer +
                        (d.killer_level > 0 ? ", level " + Decimal(d.killer_level) : ""));
    lines.push_back("Enemies in view: " + Decimal(d.enemies));
    if (!d.damage.empty()) lines.push_back("Damage in the last ten seconds: " + d.damage);
    // Bit 1 of conditions means poisoned and bit 2 diseased; both together give the combined
    // wording.
    const bool poisoned = d.conditions & 1, diseased = d.conditions & 2;
    if (poisoned || diseased)
        lines.push_back(std::string("You were ") +
                        (poisoned && diseased ? "poisoned and diseased" : poisoned ? "poisoned" : "diseased") + ".");
    lines.push_back(d.doing.empty() ? "No module had the character: you were playing by hand." : "Doing: " + d.doing);
    if (d.count > 0) lines.push_back("The server counted it as death " + Decimal(d.count) + " of this character.");
    if (!d.shot.empty()) lines.push_back("Picture: " + d.shot);
    return lines;
}

std::string KindText(const std::vector<Death>& rows, const std::string& kind) {
    for (const Death& row : rows) {
        // Only the row's killer is lower-cased, so a match needs a lower-case `kind`. The row's
        // own spelling is returned, for example "Orc Chief" for "orc chief".
        if (ashen::text::Lower(row.killer) == kind) return row.killer;
    }
    return kind;
}

std::vector<std::string> Characters(const std::vector<Death>& rows) {
    std::vector<std::string> names;
    for (const Death& row : rows) names.push_back(row.character);
    // Sorting puts equal names next to each other, so unique removes every duplicate. An empty
    // character name stays as one "" entry.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<size_t> DeathsOf(const std::vector<Death>& rows, const std::string& character) {
    std::vector<size_t> numbers;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (character.empty() || rows[i].character == character) numbers.push_back(i);
    }
    std::stable_sort(numbers.begin(), numbers.end(), [&rows](size_t a, size_t b) { return rows[a].when > rows[b].when; });
    return numbers;
}

std::string YouWereText(const Killer& killer) {
    // A lowest level of 0 or less means none was known. `highest` is used as it is whenever it
    // differs from `lowest`.
    if (killer.lowest <= 0) return "";
    if (killer.lowest == killer.highest) return "at level " + Decimal(killer.lowest);
    return "at levels " + Decimal(killer.lowest) + " to " + Decimal(killer.highest);
}

std::vector<PlaceGroup> PlaceGroups(const std::vector<Death>& rows, const std::string& character) {
    std::vector<size_t> oldestFirst = DeathsOf(rows, character);
    // Reversing the newest-first list means deaths join places in time order. Deaths with equal
    // times then come in reverse store order.
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    std::vector<PlaceGroup> places;
    for (const size_t number : oldestFirst) {
        const Death& death = rows[number];
        // Deaths with a negative map have no place and are left out of every group.
        if (death.map < 0) continue;
        PlaceGroup* nearest = nullptr;
        int64_t nearestDistance = 0;
        for (PlaceGroup& place : places) {
            if (place.map != death.map) continue;
            const int64_t distance = Chebyshev(place, death);
            // Picks the nearest place on the same map within reach of its current middle. Strict <
            // keeps the earlier-made place when distances are equal.
            if (distance <= kPlaceReach && (!nearest || distance < nearestDistance)) {
                nearest = &place;
                nearestDistance = distance;
            }
        }
        if (!nearest) {
            places.emplace_back();
            nearest = &places.back();
            nearest->map = death.map;
        }
        PlaceGroup& place = *nearest;
        ++place.deaths;
        place.sumX += death.x;
        place.sumY += death.y;
        // The middle is the integer mean of the joined deaths, truncated, so x values 10 and 13
        // give 23 / 2 = 11. Later deaths are measured against the moved middle, and earlier ones
        // are not re-checked.
        place.x = static_cast<int32_t>(place.sumX / place.deaths);
        place.y = static_cast<int32_t>(place.sumY / place.deaths);
        place.last = std::max(place.last, death.when);
        // `>=` lets a later-processed death with an equal time replace the place text.
        if (!death.place.empty() && death.when >= place.whereAt) {
            place.where = death.place;
            place.whereAt = death.when;
        }
        if (!death.killer.empty()) ++place.killers[death.killer];
    }
    // A place where no killer was named keeps an empty mostlyTo.
    for (PlaceGroup& place : places) {
        int32_t most = 0;
        for (const auto& [killer, count] : place.killers) {
            if (count > most) {
                most = count;
                place.mostlyTo = killer;
            }
        }
    }
    // The stable sort keeps places with equal deaths and equal last times in the order their first
    // death created them.
    std::stable_sort(places.begin(), places.end(), [](const PlaceGroup& a, const PlaceGroup& b) {
        if (a.deaths != b.deaths) return a.deaths > b.deaths;
        return a.last > b.last;
    });
    return places;
}

size_t ForgetDeath(ashen::learned::Store<Death>& store, const Death& death) {
    return ashen::learned::DropRows(store, [&death](const Death& row) { return SameDeath(row, death); });
}

}  // namespace deathlog
