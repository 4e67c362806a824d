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
    std::string name;
    int32_t count = 1;
    int32_t slot = -1;
    std::string inside;  // the container within the vault; empty for the vault itself
    int32_t value = 0;   // of one piece
    std::string kind;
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
    std::string kind;  // "deposit", "withdraw" or "move"
    int32_t type = 0;
    std::string name;
    int32_t count = 0;
    int32_t from = -1;
    int32_t to = -1;
    std::string inside;
    int32_t value = 0;
    int64_t at = 0;
};

// The total count of the things of each (type, name).
using Totals = std::map<std::pair<int32_t, std::string>, uint64_t>;

void VaultFields(ashen::record::Fields& fields, Vault& row);
// One line per thing: type, count, slot, value, container, inside, kind and
// name, joined by tabs; the lines joined by line feeds.
std::string ThingsText(const std::vector<Thing>& things);
std::vector<Thing> ReadThings(const std::string& text);
std::string KeyOf(const std::string& server, int32_t map, int32_t x, int32_t y);
Totals CountThings(const std::vector<Thing>& things);
// What the character deposited, withdrew or moved between two readings.
std::vector<Change> DescribeChanges(const std::vector<Thing>& before, const std::vector<Thing>& after,
                                    const Totals& carriedBefore, const Totals& carriedAfter, int64_t at);

bool SameVault(const Vault& a, const Vault& b);
void MergeVault(Vault& kept, const Vault& incoming);
bool VaultLessUsed(const Vault& a, const Vault& b);
bool KeepVault(Vault& row);
ashen::learned::Options<Vault> StoreOptions();

}  // namespace vaults

extern template class ashen::learned::Store<vaults::Vault>;

namespace vaults {

inline ashen::learned::Store<Vault> g_store{StoreOptions()};

}  // namespace vaults
