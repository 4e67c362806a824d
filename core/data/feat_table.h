// The Feats table (typed-table kind 4, "Data28", plain): the feats with their
// requirements, then feat groups listing feats. A counted text is a u32
// length L and L bytes, the text ending at its first zero.
//
//   u32 F; F feats:  u32 id; name; description; u32 a, points, b, passive;
//                    u32 R; R x (u32 feat, points)
//   u32 G; G groups: u32 key; u32 E; E x (u32 a, b; u32 K; K feat ids)
//
// Feat ids and group keys are 0 or more and unique; a group may list only
// feats of the file, while a requirement may name any id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct FeatRequirement {
    int32_t feat = 0;  // id, not checked against the feats
    int32_t points = 0;

    bool operator==(const FeatRequirement&) const = default;
};

struct Feat {
    int32_t id = 0;
    int32_t valueA = 0;
    int32_t maximumPoints = 0;
    int32_t valueB = 0;
    std::string name;
    std::string description;
    bool passive = false;
    std::vector<FeatRequirement> requirements;

    bool operator==(const Feat&) const = default;
};

struct FeatGroupEntry {
    int32_t a = 0;
    int32_t b = 0;
    std::vector<int32_t> feats;  // ids of feats of the table

    bool operator==(const FeatGroupEntry&) const = default;
};

struct FeatGroup {
    int32_t key = 0;
    std::vector<FeatGroupEntry> entries;

    bool operator==(const FeatGroup&) const = default;
};

struct FeatTable {
    bool loaded = false;
    std::vector<Feat> feats;
    std::vector<FeatGroup> groups;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes);
    void Clear();
};

// The table read from the data folder's "Data28". Game thread only.
const FeatTable& Feats();

// The first group with that key, or null.
const FeatGroup* FindById(const std::vector<FeatGroup>& groups, int32_t key);

}  // namespace ashen::data
