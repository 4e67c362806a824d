/*
 * Stores what lay in vaults in a private Store keyed by a server, map and tile text, and turns two
 * readings of a vault into the changes between them. Vault rows carry their things as nested-list
 * text; ReadThings also accepts an older tab-separated form. CountThings totals things by (type,
 * name), and DescribeChanges sets the vault's totals before and after a reading against the
 * backpack's totals to find deposits and withdrawals. It then adds moves, which it finds by object
 * id. Merging keeps the newer row but keeps the stored label unless the incoming row supplies one.
 */
#include "learned/vaults.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "learned/row_text.h"
#include "learned/store_impl.h"

namespace vaults {

namespace record = ashen::record;

namespace {

constexpr int64_t kLowest32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kHighest32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kHighest64 = std::numeric_limits<int64_t>::max();

// Range-checks a 32-bit field through the 64-bit step, with the given fallback.
void Wide(record::Fields& fields, const char* name, int32_t& value, int64_t lowest, int64_t highest,
          int64_t fallback) {
    int64_t wide = value;
    fields.Int64InRange(name, wide, lowest, highest, fallback, false);
    value = static_cast<int32_t>(wide);
}

// The integer a part starts with, kept within 32 bits; 0 without digits.
int32_t LeadingInt32(std::string_view part) {
    // Clamps instead of wrapping: a part reading 5000000000 gives 2147483647.
    int64_t value = 0;
    if (!record::LeadingInt64(part, value)) return 0;
    return static_cast<int32_t>(std::clamp(value, kLowest32, kHighest32));
}

int32_t To32(int64_t value) { return static_cast<int32_t>(std::clamp(value, kLowest32, kHighest32)); }

// Returns the first thing, in list order, with that type and name, or null when none has both.
const Thing* FirstWith(const std::vector<Thing>& things, int32_t type, const std::string& name) {
    for (const Thing& thing : things) {
        if (thing.type == type && thing.name == name) return &thing;
    }
    return nullptr;
}

// A missing pair counts as 0. A total is capped at the largest int64 so that the differences
// DescribeChanges takes stay signed.
int64_t Of(const Totals& totals, const Totals::key_type& key) {
    const auto it = totals.find(key);
    if (it == totals.end()) return 0;
    return static_cast<int64_t>(std::min<uint64_t>(it->second, static_cast<uint64_t>(kHighest64)));
}

}  // namespace

// The id is not among the fields, so a read thing always has id 0. On read, a count below 1
// becomes 1 and a negative value becomes 0.
void ThingFields(record::Fields& fields, Thing& thing) {
    fields.Int32InRange("type", thing.type, kLowest32, kHighest32, 0);
    fields.Int32InRange("count", thing.count, kLowest32, kHighest32, 1);
    fields.Int32InRange("slot", thing.slot, kLowest32, kHighest32, -1);
    fields.Int32InRange("value", thing.value, kLowest32, kHighest32, 0);
    fields.Flag("container", thing.container);
    fields.Text("inside", thing.inside);
    fields.Text("kind", thing.kind);
    fields.Text("name", thing.name);
    if (fields.m_mode != record::kRead) return;
    if (thing.count <= 0) thing.count = 1;
    thing.value = std::max(thing.value, 0);
}

std::string ThingsText(const std::vector<Thing>& things) { return record::NestedListText(things, ThingFields); }

std::vector<Thing> ReadThings(const std::string& text) {
    std::vector<Thing> things;
    // The nested-list form is tried first, with every row accepted; only when that read fails is
    // the text parsed as the older form.
    if (record::ReadNestedList(text, things, ThingFields, [](const Thing&) { return true; })) return things;
    // The older form: a line per thing, its eight parts joined by tabs.
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + position, end - position);
        position = end + 1;
        std::vector<std::string_view> parts;
        size_t start = 0;
        // Splits at the first seven tabs only, so the eighth part, the name, is the rest of the
        // line and may itself hold tabs. A line with fewer than seven tabs, an empty line among
        // them, is skipped. Example: "5\t2\t3\t10\t1\t\tore\tIron Ore" gives type 5, count 2, slot
        // 3, value 10, a container, an empty inside, kind "ore" and name "Iron Ore".
        while (parts.size() < 7) {
            const size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) break;
            parts.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        if (parts.size() < 7) continue;
        parts.push_back(line.substr(start));
        Thing thing;
        thing.type = LeadingInt32(parts[0]);
        thing.count = LeadingInt32(parts[1]);
        if (thing.count <= 0) thing.count = 1;
        thing.slot = LeadingInt32(parts[2]);
        thing.value = std::max(LeadingInt32(parts[3]), 0);
        // Only the exact text "1" marks a container.
        thing.container = parts[4] == "1";
        thing.inside = parts[5];
        thing.kind = parts[6];
        thing.name = parts[7];
        things.push_back(std::move(thing));
    }
    return things;
}

void VaultFields(record::Fields& fields, Vault& row) {
    fields.Text("key", row.key);
    fields.Text("server", row.server);
    Wide(fields, "map", row.map, kLowest32, kHighest32, 0);
    Wide(fields, "x", row.x, kLowest32, kHighest32, 0);
    Wide(fields, "y", row.y, kLowest32, kHighest32, 0);
    Wide(fields, "type", row.type, kLowest32, kHighest32, 0);
    fields.Text("name", row.name);
    fields.Text("label", row.label);
    // cells is held to -1 .. kMostCells, falling back to -1 for not known, as HeldCells does for
    // values from elsewhere.
    Wide(fields, "cells", row.cells, -1, kMostCells, -1);
    const bool writing = fields.m_mode == record::kWrite || fields.m_mode == record::kWriteShared;
    // The items are built into text only when writing, and parsed back only after a read has
    // filled the text.
    std::string items = writing ? ThingsText(row.items) : std::string();
    fields.Text("items", items);
    if (fields.m_mode == record::kRead) row.items = ReadThings(items);
    fields.Int64InRange("seen", row.seen, 0, kHighest64, 0, true);
    fields.Text("seen_by", row.seen_by);
    // from_site travels as 0 or 1, and on read any nonzero value sets it.
    int64_t fromSite = row.from_site ? 1 : 0;
    fields.Int64InRange("from_site", fromSite, 0, 1, 0, false);
    if (fields.m_mode == record::kRead) row.from_site = fromSite != 0;
    fields.Int64InRange("changed", row.changed, 0, kHighest64, 0, true);
}

int32_t HeldCells(int64_t cells) { return static_cast<int32_t>(record::HeldTo(cells, -1, kMostCells)); }

// Joins the four parts with '|'. Example: server "s", map 3, tile (10, -4) gives "s|3|10|-4".
std::string KeyOf(const std::string& server, int32_t map, int32_t x, int32_t y) {
    return server + "|" + record::Decimal(map) + "|" + record::Decimal(x) + "|" + record::Decimal(y);
}

Totals CountThings(const std::vector<Thing>& things) {
    Totals totals;
    for (const Thing& thing : things) {
        // A thing with a count of 0 or less still counts as one piece.
        totals[{thing.type, thing.name}] += thing.count > 0 ? static_cast<uint64_t>(thing.count) : 1u;
    }
    return totals;
}

// The vault difference is set against the backpack difference for each (type, name) seen in either
// reading. Growth in the vault paired with a loss from the backpack is a deposit, and the opposite
// is a withdrawal; each takes the smaller of the two amounts. Example: vault 3 to 8 and backpack
// 10 to 4 gives a deposit of 5. Any other pairing, such as both growing, gives no change for that
// pair.
std::vector<Change> DescribeChanges(const std::vector<Thing>& before, const std::vector<Thing>& after,
                                    const Totals& carriedBefore, const Totals& carriedAfter, int64_t at) {
    const Totals vaultBefore = CountThings(before);
    const Totals vaultAfter = CountThings(after);
    Totals pairs = vaultBefore;
    // emplace leaves existing entries alone. Only the keys of pairs are used, so it acts as the
    // union of both readings.
    for (const auto& entry : vaultAfter) pairs.emplace(entry.first, 0);
    std::vector<Change> changes;
    for (const auto& [pair, ignored] : pairs) {
        const int64_t vault = Of(vaultAfter, pair) - Of(vaultBefore, pair);
        const int64_t carried = Of(carriedAfter, pair) - Of(carriedBefore, pair);
        Change change;
        change.type = pair.first;
        change.name = pair.second;
        change.at = at;
        const Thing* thing = nullptr;
        if (vault > 0 && carried < 0) {
            change.kind = "deposit";
            change.count = To32(std::min(vault, -carried));
            thing = FirstWith(after, pair.first, pair.second);
            if (thing) change.to = thing->slot;
        } else if (vault < 0 && carried > 0) {
            change.kind = "withdraw";
            change.count = To32(std::min(-vault, carried));
            thing = FirstWith(before, pair.first, pair.second);
            if (thing) change.from = thing->slot;
        } else {
            continue;
        }
        if (thing) {
            change.inside = thing->inside;
            change.value = thing->value;
        }
        changes.push_back(std::move(change));
    }
    std::vector<Change> moves;
    // A move is a thing whose nonzero id appears in both readings with another slot or container;
    // only the first earlier thing with that id is used. Stored things have id 0, so moves come
    // only from two live readings.
    for (const Thing& now : after) {
        if (now.id == 0) continue;
        for (const Thing& then : before) {
            if (then.id != now.id || (then.slot == now.slot && then.inside == now.inside)) continue;
            Change move;
            move.kind = "move";
            move.type = now.type;
            move.name = now.name;
            move.count = now.count;
            move.from = then.slot;
            move.to = now.slot;
            move.inside = now.inside;
            move.value = now.value;
            move.at = at;
            moves.push_back(std::move(move));
            break;
        }
    }
    // Up to three moves are listed one by one. Four or more become a single summary named "N
    // things", with the count of moves.
    if (moves.size() <= 3) {
        changes.insert(changes.end(), moves.begin(), moves.end());
    } else {
        Change summary;
        summary.kind = "move";
        summary.name = record::Decimal(static_cast<int64_t>(moves.size())) + " things";
        summary.count = To32(static_cast<int64_t>(moves.size()));
        summary.at = at;
        changes.push_back(std::move(summary));
    }
    return changes;
}

bool SameVault(const Vault& a, const Vault& b) { return a.key == b.key; }

namespace {

template <class Incoming>
void Merge(Vault& kept, Incoming&& incoming) {
    // The label is chosen before kept is overwritten. The incoming label wins when it is
    // non-empty, when the row is from the site, or when label_given is set; otherwise the stored
    // label stays. Example: a recording with an empty label keeps "Ore".
    std::string label = !incoming.label.empty() || incoming.from_site || incoming.label_given ? incoming.label : kept.label;
    // Incoming replaces the whole row unless it was seen earlier, so equal times take incoming.
    if (!(incoming.seen < kept.seen)) kept = std::forward<Incoming>(incoming);
    kept.label = std::move(label);
    // label_given acts only on this one merge and is never left set on a kept row.
    kept.label_given = false;
}

}  // namespace

void MergeVault(Vault& kept, const Vault& incoming) { Merge(kept, incoming); }

void MergeVault(Vault& kept, Vault&& incoming) { Merge(kept, std::move(incoming)); }

bool VaultLessUsed(const Vault& a, const Vault& b) { return a.seen < b.seen; }

bool KeepVault(Vault& row) { return !row.key.empty(); }

// The vault rows go to a private store, keyed by the row's key text. Recorded merges go through
// MergeVault in both copying and moving forms.
ashen::learned::Options<Vault> StoreOptions() {
    ashen::learned::Options<Vault> options;
    options.title = "Vaults";
    options.list = "vault";
    options.version = 1;
    options.capacity = 400;
    options.fields = VaultFields;
    options.minCells = 10;
    options.sameKey = SameVault;
    options.mergeRecorded = [](Vault& kept, const Vault& incoming) { MergeVault(kept, incoming); };
    options.mergeRecordedTaking = [](Vault& kept, Vault&& incoming) { MergeVault(kept, std::move(incoming)); };
    options.lessUsed = VaultLessUsed;
    options.keep = KeepVault;
    options.isPrivate = true;
    options.keyText = [](const Vault& row) { return row.key; };
    return options;
}

}  // namespace vaults

// Explicit instantiation paired with the header's extern template.
template class ashen::learned::Store<vaults::Vault>;
