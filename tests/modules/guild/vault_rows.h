// Rows of the "Vaults" store as the guild vault tests lay them out.
#pragma once

#include <string>
#include <vector>

#include "learned/vaults.h"

namespace guild_test {

// Vault types used by the tests: kGuildVault is always listed and searched, kPrivateVault only
// when private vaults are asked for.
inline constexpr int32_t kGuildVault = 6581;
inline constexpr int32_t kPrivateVault = 8018;

// inside is the text of the container holding the thing; container marks a bag, which searches and
// holder counts skip; kind groups the thing for ContentsByKind.
inline vaults::Thing Thing(int32_t type, const std::string& name, int32_t count = 1, const std::string& inside = "",
                           bool container = false, const std::string& kind = "") {
    vaults::Thing thing;
    thing.type = type;
    thing.name = name;
    thing.count = count;
    thing.inside = inside;
    thing.container = container;
    thing.kind = kind;
    return thing;
}

// Builds a vault row on Dawnmere seen by Wren; an empty label leaves the title to the name and
// tile.
inline vaults::Vault Vault(const std::string& key, int32_t type, int32_t map, int32_t x, int32_t y,
                           std::vector<vaults::Thing> items, const std::string& name = "Guild Vault",
                           const std::string& label = "") {
    vaults::Vault row;
    row.key = key;
    row.server = "Dawnmere";
    row.type = type;
    row.map = map;
    row.x = x;
    row.y = y;
    row.items = std::move(items);
    row.name = name;
    row.label = label;
    row.seen_by = "Wren";
    return row;
}

// Appends the row as the store holds it.
inline void AddVault(const vaults::Vault& row) { vaults::g_store.m_rows.push_back(row); }

}  // namespace guild_test
