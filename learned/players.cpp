/*
 * Sets up the learned-player store: the row's cells, the key, the merge rule, the less-used order
 * and the row filter, handed over together by StoreOptions. Player's 32-bit numbers pass through
 * 64-bit range-checked cells. Rows naming the same player ignoring case are folded by MergePlayer,
 * which takes the place of the newer sighting and leaves any marks the kept row has. Find walks
 * the rows with the store's sameKey.
 */
#include "learned/players.h"

#include "core/text/text.h"
#include "learned/store_impl.h"

namespace players {

namespace record = ashen::record;

namespace {

// Widens the 32-bit field into a 64-bit cell for the range-checked visit, then narrows the result
// back into the row.
void Wide(record::Fields& fields, const char* name, int32_t& value, int64_t lowest, int64_t highest) {
    int64_t wide = value;
    fields.Int64InRange(name, wide, lowest, highest, 0, false);
    value = static_cast<int32_t>(wide);
}

}  // namespace

bool Marked(const Player& row) { return row.label != 0 || row.tell || !row.note.empty(); }

void PlayerFields(record::Fields& fields, Player& row) {
    Wide(fields, "map", row.map, -1, 1000000);
    Wide(fields, "x", row.x, -1000000, 1000000);
    Wide(fields, "y", row.y, -1000000, 1000000);
    Wide(fields, "level", row.level, 0, 10000);
    fields.Time("first", row.first);
    fields.Time("seen", row.seen);
    Wide(fields, "times", row.times, 0, 100000000);
    // Label and tell go through locals so the row changes only after the mode check below; when
    // writing, the locals just carry the row's values out.
    int64_t label = row.label;
    fields.Int64InRange("label", label, 0, 4, 0, false);
    int64_t tell = row.tell ? 1 : 0;
    fields.Int64InRange("tell", tell, -1, 1, 0, false);
    fields.Text("name", row.name);
    fields.Text("note", row.note);
    // Writing ends here; the rest normalizes read values.
    if (fields.m_mode != record::kRead) return;
    // A read 4, or anything outside 1..3, becomes 0; a read -1 for tell counts as set, since only
    // 0 clears it.
    row.label = label >= 1 && label <= 3 ? static_cast<int32_t>(label) : 0;
    row.tell = tell != 0;
    row.note.resize(ashen::text::CutAt(row.note, kMostNote));
}

// Comparing sizes first rejects most rows before any lower-cased copy is made.
bool SamePlayer(const Player& a, const Player& b) {
    return a.name.size() == b.name.size() && ashen::text::Lower(a.name) == ashen::text::Lower(b.name);
}

void MergePlayer(Player& into, const Player& from) {
    // Only a newer sighting moves the place; a newer level of 0 keeps the older level.
    if (from.seen > into.seen) {
        into.seen = from.seen;
        into.map = from.map;
        into.x = from.x;
        into.y = from.y;
        if (from.level > 0) into.level = from.level;
    }
    into.times = std::max(into.times, from.times);
    // Keeps the earliest known first time, 0 meaning unknown: into 0 and from 500 gives 500; into
    // 300 and from 500 stays 300.
    if (from.first > 0 && (into.first == 0 || into.first >= from.first)) into.first = from.first;
    if (!Marked(into)) {
        into.label = from.label;
        into.tell = from.tell;
        into.note = from.note;
    }
}

bool PlayerLessUsed(const Player& a, const Player& b) {
    const bool aMarked = Marked(a);
    // Unmarked rows rank below marked ones whatever their times; within each group the older
    // sighting ranks lower.
    if (aMarked != Marked(b)) return !aMarked;
    return a.seen < b.seen;
}

bool KeepPlayer(Player& row) {
    if (row.name.empty()) return false;
    ashen::learned::FoldIntoHeld(g_store, row, MergePlayer);
    return true;
}

ashen::learned::Options<Player> StoreOptions() {
    ashen::learned::Options<Player> options;
    options.title = "Known Players";
    options.list = "p";
    options.version = 1;
    options.capacity = 400;
    options.fields = PlayerFields;
    // Eleven cells, matching the fields PlayerFields visits.
    options.minCells = 11;
    options.sameKey = SamePlayer;
    options.mergeRecorded = MergePlayer;
    options.lessUsed = PlayerLessUsed;
    options.keep = KeepPlayer;
    options.mergeTaken = MergePlayer;
    options.keyText = [](const Player& row) { return ashen::text::Lower(row.name); };
    return options;
}

// Builds a probe row holding only the name, since sameKey compares whole rows.
Player* Find(const std::string& name) {
    if (!g_store.m_options.sameKey || g_store.m_rows.empty()) return nullptr;
    Player probe;
    probe.name = name;
    for (Player& row : g_store.m_rows) {
        if (g_store.m_options.sameKey(row, probe)) return &row;
    }
    return nullptr;
}

}  // namespace players

// Compiles Store<Player> here, pairing with the extern declaration in the header.
template class ashen::learned::Store<players::Player>;
