// VaultRecorder: writes down what lies in the vaults, chests and crates that
// stand in the world while their windows are open. Each container is watched
// under its key (server, map, tile) in vaults::g_watches (learned/vaults.h,
// which says what a reader of the watches may rely on); its settled contents
// go into the Vaults store, and each change after that is described (deposit,
// withdrawal, move), logged and stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learned/vaults.h"

namespace vault_recorder {

inline constexpr uint64_t kPassEveryMs = 250;
// The first contents are taken once they read the same this long after the
// opening.
inline constexpr uint64_t kSettleMs = 600;
// A change is committed once the contents stayed the same this long.
inline constexpr uint64_t kCommitMs = 1200;
// An unchanged vault's row is written again at most this often.
inline constexpr int64_t kRewriteSeconds = 60;
inline constexpr size_t kMostChanges = 500;

// Things in the vault itself first, then by the container they lie in (its
// name, byte order), then by cell and object id; stable.
void SortCanonical(std::vector<vaults::Thing>& things);
// The same number of things with, position by position, the same type,
// count, cell, container and name.
bool SameContents(const std::vector<vaults::Thing>& a, const std::vector<vaults::Thing>& b);

// What the vault's window lists, and the windows of the containers in it one
// level down, as things in the client's order (not sorted): a thing in a
// container inside the vault carries that container's name.
std::vector<vaults::Thing> ReadContents(uint32_t vaultId);
// The totals by (type, name) of what the player carries in the backpack and
// the bags open in it, three levels deep; empty outside the world.
vaults::Totals BackpackTotals();
// The container's slots: the client's count, else its type's "slots", else -1.
int32_t CellsOf(uint32_t objectId, int32_t typeId);

// The log line of a change at the vault of that key, without line breaks.
std::string ChangeLine(const vaults::Change& change, const std::string& key);

// Writes the watch's row with these contents into the Vaults store (`now` in
// Unix seconds, `seenBy` the character), unless the stored row of the key
// holds the same contents, is not from the guild site and was seen less
// than a minute ago. True when written.
bool StoreVault(const vaults::Watch& watch, const std::vector<vaults::Thing>& things, int64_t now,
                const std::string& seenBy);
// Describes the watch's pending changes against the backpack totals it kept
// and `backpack`, logs and keeps them (the newest 500), makes the current
// contents the committed ones and stores them.
void Commit(vaults::Watch& watch, const vaults::Totals& backpack, int64_t now, const std::string& seenBy);

}  // namespace vault_recorder
