// Learned vaults: what lay in a guild or private vault when it was last
// seen, kept in a private store, and the changes between two readings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/record/fields.h"
#include "learned/store.h"

namespace vaults {

struct Thing {
    int32_t id = 0;  // the object id while the vault is open; 0 once stored
    int32_t type = 0;
    std::string name = {};
    int32_t count = 1;
    int32_t slot = -1;
    std::string inside = {};  // the container within the vault; empty for the vault itself
    int32_t value = 0;   // of one piece
    std::string kind = {};
    bool container = false;
};

struct Vault {
    std::string key;  // KeyOf(server, map, x, y)
    std::string server;
    int32_t map = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t type = 0;
    std::string name;
    std::string label;  // given by the guild's site; kept across recordings
    int32_t cells = -1;
    std::vector<Thing> items;
    int64_t seen = 0;
    std::string seen_by;
    bool from_site = false;
    int64_t changed = 0;
    bool label_given = false;  // the label replaces the kept one even when empty; never stored
};

struct Change {
    std::string kind = {};  // "deposit", "withdraw" or "move"
    int32_t type = 0;
    std::string name = {};
    int32_t count = 0;
    int32_t from = -1;
    int32_t to = -1;
    std::string inside = {};
    int32_t value = 0;
    int64_t at = 0;
};

// The total count of the things of each (type, name).
using Totals = std::map<std::pair<int32_t, std::string>, uint64_t>;

void VaultFields(ashen::record::Fields& fields, Vault& row);
// The most slots a row keeps of a vault; -1 stands for not known.
inline constexpr int32_t kMostCells = 100000;
// A slot count held to -1 .. kMostCells, as the row reads it back.
int32_t HeldCells(int64_t cells);
// The cells of a thing: type, count, slot, value, container, inside, kind
// and name; the id is never written.
void ThingFields(ashen::record::Fields& fields, Thing& thing);
// The things as a nested-list text, so that every byte of their texts comes
// back; empty for no things.
std::string ThingsText(const std::vector<Thing>& things);
// Reads a nested-list text, or the older form: one line per thing, its eight
// parts joined by tabs, the name last.
std::vector<Thing> ReadThings(const std::string& text);
std::string KeyOf(const std::string& server, int32_t map, int32_t x, int32_t y);
Totals CountThings(const std::vector<Thing>& things);
// What the character deposited, withdrew or moved between two readings.
std::vector<Change> DescribeChanges(const std::vector<Thing>& before, const std::vector<Thing>& after,
                                    const Totals& carriedBefore, const Totals& carriedAfter, int64_t at);

bool SameVault(const Vault& a, const Vault& b);
void MergeVault(Vault& kept, const Vault& incoming);
// The same, taking the incoming row's parts.
void MergeVault(Vault& kept, Vault&& incoming);
bool VaultLessUsed(const Vault& a, const Vault& b);
bool KeepVault(Vault& row);
ashen::learned::Options<Vault> StoreOptions();

}  // namespace vaults

extern template class ashen::learned::Store<vaults::Vault>;

namespace vaults {

inline ashen::learned::Store<Vault> g_store{StoreOptions()};

// What the vault recorder knows of one container standing in the world
// (a vault, a crate) while its window is open, and since its last opening.
struct Watch {
    std::string key;           // KeyOf(server, map, x, y); the key it is kept under
    int32_t objectId = 0;      // the container object last taken at this key
    Vault vault;               // key, server, map, x, y, type, name and cells of the last restart
    bool open = false;         // its window was found in the latest pass
    bool settled = false;      // the first contents of this opening are taken
    uint64_t openedAt = 0;     // ms since start of the last restart
    uint64_t changedAt = 0;    // ms since start of the last change read
    bool pending = false;      // changed since the last commit
    std::vector<Thing> current;   // as read in the latest pass, in canonical order
    std::vector<Thing> previous;  // as of the settling or the last commit
    Totals backpack;              // the player's backpack then
    int32_t commits = 0;          // settlings and commits since the last restart
    bool opening = false;         // set at the settling; a reader that reports openings clears it
    std::vector<Change> changes;  // committed since the last restart, oldest first, at most 500
    uint64_t appended = 0;        // changes committed since the last restart, the dropped ones counted
};

// The watched vaults by key: every container whose window the vault
// recorder met, kept until the program ends. Game thread only.
//
// Only the vault recorder adds watches and changes them, but for `opening`,
// which a reader clears once it has taken the opening. What a reader may rely
// on, so that it reports each opening and change once and misses none:
//   - Opened: a watch restarts when its window is found where it was closed
//     or never seen, or holding another object: `open` set, every other
//     field back to empty (`commits` 0, no changes, `opening` clear).
//     Nothing of the opening is final before it settles; an opening that
//     closes before it settles leaves nothing to report.
//   - Settled: once the contents read the same for 600 ms, one pass sets
//     `settled` and `opening`, puts the contents in `previous`, raises
//     `commits` to 1 and writes the Vaults row.
//   - Committed: a change is committed 1200 ms after the contents stopped
//     changing, at once when the window closes or the player leaves the
//     world: one pass appends its changes to `changes`, puts the contents in
//     `previous`, raises `commits` by one and writes the row. A pass settles
//     or commits a watch at most once.
//   - Closed: when the window is gone, what was pending is committed first,
//     then `open` is cleared; the rest stays as it was until the next
//     opening restarts the watch.
//   - `previous` is what was settled or committed; `current` may hold
//     contents not committed yet.
//   - `changes` is only appended to until it holds 500 entries; then a
//     commit drops as many of the oldest as it appends. `appended` counts
//     every entry a commit appended since the restart, the dropped ones
//     included.
//   - A reader keeps, per key, the `appended` it has taken up to: `opening`
//     found set means a new opening since, whose entries all are new (the
//     whole list); otherwise the newest `appended` minus that count entries
//     are new (all of the list when it holds fewer). A reader that takes
//     the news clears `opening` and keeps `appended`; one that must let the
//     news go (it belongs to a character that shares nothing) does the same
//     without taking it.
inline std::map<std::string, Watch> g_watches;

}  // namespace vaults
