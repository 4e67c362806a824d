/*
 * Counts the corpses looted of each monster kind and what they held, within caps of 160 drops per
 * monster and 24000 across all monsters. RecordCorpse finds or adds the monster's row and bumps
 * its corpse count and the counts of each distinct thing looted. When no room is left, it reuses
 * the weakest drop. KeepMonster is the store's keep hook: it trims a row to the caps and folds it
 * into a held row of the same name. While the store reads, Held works from a census carried
 * between hook calls, so each call indexes only the rows appended since the last one.
 */
#include "learned/droprates.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/log/log.h"
#include "core/text/text.h"
#include "learned/row_text.h"
#include "learned/store_impl.h"

namespace droprates {

namespace record = ashen::record;

namespace {

// Sizes are cast to unsigned to match the %u conversions of the log format.
void LogCut(const char* what, size_t held, size_t room, size_t overflow) {
    ashen::log::Info("Knowledge: %s held %u rows, with room for %u; %u overflow rows were left out", what,
                     static_cast<unsigned>(held), static_cast<unsigned>(room), static_cast<unsigned>(overflow));
}

// What the held rows hold as a keep hook sees them while stored rows are
// read: carried from row to row, since then rows are only appended (and
// changed by the hook itself), so that a read stays linear in its rows.
struct Census {
    bool valid = false;
    // The store's read count when the census began; a new read starts it afresh.
    uint32_t read = 0;
    // The store's generation as the last KeepMonster call left it; any change since then rebuilds
    // the census.
    int32_t generation = 0;
    // Where the rows lay; if the vector moves, the stored positions are useless, so a change of
    // address rebuilds the census.
    const Monster* data = nullptr;
    // How many leading rows are already indexed and summed.
    size_t counted = 0;
    std::unordered_map<std::string, size_t> first;  // lower-cased name -> position
    int64_t drops = 0;
};

Census& TheCensus() {
    static Census census;
    return census;
}

// The first held row with the key of `row` (null when none) and the drops
// of all held rows.
std::pair<Monster*, int64_t> Held(const Monster& row) {
    std::vector<Monster>& rows = g_store.m_rows;
    // Outside a read, a plain scan gives the first row of the same key and the drops of every row.
    if (!g_store.m_reading) {
        Monster* same = nullptr;
        int64_t drops = 0;
        for (Monster& held : rows) {
            if (!same && SameMonster(held, row)) same = &held;
            drops += static_cast<int64_t>(held.drops.size());
        }
        return {same, drops};
    }
    Census& c = TheCensus();
    // A different read, a change of generation, moved rows or fewer rows than counted each mean
    // the census no longer describes the rows, so it starts over empty.
    if (!c.valid || c.read != g_store.m_reads || c.generation != g_store.Generation() || c.data != rows.data() ||
        c.counted > rows.size()) {
        c = Census{};
        c.valid = true;
        c.read = g_store.m_reads;
        c.data = rows.data();
    }
    // Only rows appended since the last call are added, which keeps a whole read linear.
    for (; c.counted < rows.size(); ++c.counted) {
        // emplace leaves an existing entry alone, so the index keeps the first row of each name,
        // as the scan outside a read does.
        c.first.emplace(ashen::text::Lower(rows[c.counted].name), c.counted);
        c.drops += static_cast<int64_t>(rows[c.counted].drops.size());
    }
    const auto it = c.first.find(ashen::text::Lower(row.name));
    return {it == c.first.end() ? nullptr : &rows[it->second], c.drops};
}

// The census follows a change of the drops of a held row that the keep hook made.
void NoteHeldDrops(int64_t before, int64_t after) {
    Census& c = TheCensus();
    // Outside a read Held recounts each time, so only a census in use needs the difference.
    if (g_store.m_reading && c.valid) c.drops += after - before;
}

void RemoveEmptyDrops(std::vector<Drop>& drops) {
    // A drop seen on no corpse carries nothing and is removed.
    std::erase_if(drops, [](const Drop& d) { return d.corpses <= 0; });
}

int64_t AllDrops() {
    int64_t drops = 0;
    // Recounted on each RecordCorpse call, so it matches the rows as they stand.
    for (const Monster& row : g_monsters) drops += static_cast<int64_t>(row.drops.size());
    return drops;
}

}  // namespace

void MonsterFields(record::Fields& fields, Monster& row) {
    fields.Count32("kills", row.kills, kMostCount);
    fields.Count32("corpses", row.corpses, kMostCount);
    fields.Time("seen", row.seen);
    fields.Text("name", row.name);
    // Writing stores the drops as one nested-list text under the extra cell "d"; reading fills
    // that text first and parses it afterwards.
    if (fields.m_mode != record::kRead) {
        std::string text = record::NestedListText(row.drops, DropFields);
        fields.Extra("d", text);
        return;
    }
    std::string text;
    fields.Extra("d", text);
    // A row read with fewer kills than corpses has its kills raised to the corpses.
    row.kills = std::max(row.kills, row.corpses);
    ReadDrops(text, row.drops);
    RemoveEmptyDrops(row.drops);
}

bool SameMonster(const Monster& a, const Monster& b) { return ashen::text::SameLower(a.name, b.name); }

void MergeMonster(Monster& kept, const Monster& other) {
    // Kills and seen are taken before the copy, so both end as the larger of the two, whichever
    // row brings its content.
    const int32_t kills = std::max(kept.kills, other.kills);
    const int64_t seen = std::max(kept.seen, other.seen);
    // On a tie in corpses the kept row's name and drops stay.
    if (other.corpses > kept.corpses) {
        kept.name = other.name;
        kept.corpses = other.corpses;
        kept.drops = other.drops;
    }
    kept.kills = kills;
    kept.seen = seen;
}

bool MonsterLessUsed(const Monster& a, const Monster& b) {
    if (a.corpses != b.corpses) return a.corpses < b.corpses;
    return a.seen < b.seen;
}

bool KeepMonster(Monster& row) {
    if (row.name.empty()) return false;
    // No drop can be on more corpses than the monster has; a drop clamped to zero then goes.
    for (Drop& drop : row.drops) drop.corpses = std::min(drop.corpses, row.corpses);
    RemoveEmptyDrops(row.drops);
    if (row.drops.size() > kMostDrops) {
        LogCut("a monster's drops", row.drops.size(), kMostDrops, row.drops.size() - kMostDrops);
        row.drops.resize(kMostDrops);
    }
    // The held rows are looked at before this call counts its changes.
    auto [held, allDrops] = Held(row);
    g_store.CountChange();
    const int64_t most = static_cast<int64_t>(kMostAllDrops);
    // Room for this row is the cap less the drops of every other held row; the held row of the
    // same key is left out, since the merge may replace its drops. With 23950 drops held, 40 of
    // them in the same monster's row, others is 23910 and a row of 120 drops is cut to 90.
    const int64_t others = std::min(most, allDrops - (held ? static_cast<int64_t>(held->drops.size()) : 0));
    const int64_t count = static_cast<int64_t>(row.drops.size());
    if (count > most - others) {
        LogCut("all monsters' drops", row.drops.size(), static_cast<size_t>(most - others),
               static_cast<size_t>(count + others - most));
        row.drops.resize(static_cast<size_t>(most - others));
    }
    if (held) {
        const int64_t before = static_cast<int64_t>(held->drops.size());
        MergeMonster(*held, row);
        // The merge may change the held row's drops, and the census follows the difference.
        NoteHeldDrops(before, static_cast<int64_t>(held->drops.size()));
        g_store.Changed(held, true);
    }
    // Taking the generation after this call's own changes keeps the census for the next call; any
    // other change of generation rebuilds it.
    TheCensus().generation = g_store.Generation();
    return true;
}

ashen::learned::Options<Monster> StoreOptions() {
    ashen::learned::Options<Monster> options;
    options.title = "Drop Rates";
    options.list = "m";
    options.version = 1;
    options.capacity = static_cast<int32_t>(kCapacity);
    options.fields = MonsterFields;
    options.minCells = 4;
    options.sameKey = SameMonster;
    options.mergeRecorded = MergeMonster;
    options.lessUsed = MonsterLessUsed;
    options.keep = KeepMonster;
    options.mergeTaken = MergeMonster;
    // The key text is the lower-cased name, matching SameMonster's comparison.
    options.keyText = [](const Monster& row) { return ashen::text::Lower(row.name); };
    return options;
}

Monster* FindOrAddMonster(const std::string& name) {
    if (name.empty()) return nullptr;
    Monster probe;
    probe.name = name;
    // A known monster is found even when the store is full; only adding needs room.
    for (Monster& row : g_monsters) {
        if (SameMonster(row, probe)) return &row;
    }
    if (g_monsters.size() >= kCapacity) return nullptr;
    return g_store.AddOrMerge(probe);
}

void RecordCorpse(const std::string& name, const std::vector<Looted>& things, int64_t now) {
    Monster* row = FindOrAddMonster(name);
    if (!row) return;
    // Added in 64 bits and capped at kMostCount before narrowing, so a count at the cap stays
    // there.
    row->corpses = static_cast<int32_t>(std::min<int64_t>(kMostCount, int64_t{row->corpses} + 1));
    row->kills = std::max(row->kills, row->corpses);
    row->seen = std::max(row->seen, now);

    struct Group {
        std::string name;
        int64_t count = 0;
    };
    std::map<std::string, Group> groups;  // by lower-cased name, in byte order
    // Things of one name in any case form one group, counted once for this corpse with their
    // summed count; the group keeps the last spelling seen. For example, 3 "Bone" and 2 "bone"
    // give one group "bone" of 5.
    for (const Looted& thing : things) {
        if (thing.name.empty()) continue;
        Group& group = groups[ashen::text::Lower(thing.name)];
        group.name = thing.name;
        group.count += thing.count > 0 ? thing.count : 1;
    }
    int64_t allDrops = AllDrops();
    for (const auto& entry : groups) {
        const std::string& key = entry.first;
        const Group& group = entry.second;
        std::vector<Drop>& drops = row->drops;
        auto drop = std::find_if(drops.begin(), drops.end(), [&](const Drop& d) { return ashen::text::Lower(d.name) == key; });
        if (drop == drops.end()) {
            // A new drop needs room both in this monster's list and in the total over all
            // monsters.
            if (drops.size() < kMostDrops && allDrops < static_cast<int64_t>(kMostAllDrops)) {
                drops.push_back(Drop{group.name, 0, 0});
                ++allDrops;
                drop = drops.end() - 1;
            } else {
                // Without room, the drop on the fewest corpses that is not among this corpse's
                // things is replaced, the first of equal ones; if every drop is among them, this
                // group is not recorded.
                for (auto d = drops.begin(); d != drops.end(); ++d) {
                    if (groups.count(ashen::text::Lower(d->name))) continue;
                    if (drop == drops.end() || d->corpses < drop->corpses) drop = d;
                }
                if (drop == drops.end()) continue;
                *drop = Drop{group.name, 0, 0};
            }
        }
        drop->corpses = static_cast<int32_t>(std::min<int64_t>(kMostCount, int64_t{drop->corpses} + 1));
        // Each group adds one corpse and at most kMostQuantity pieces, and the total is capped at
        // kMostQuantity as well.
        drop->quantity = std::min(kMostQuantity, drop->quantity + std::min(kMostQuantity, group.count));
    }
    g_store.Changed(row, true);
}

}  // namespace droprates

// Instantiates the store for Monster here, matching the extern template declaration in the header.
template class ashen::learned::Store<droprates::Monster>;
