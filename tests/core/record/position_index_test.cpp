#include "core/record/position_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ashen::record::PositionIndex;

// Keys filed by a hash of the caller's, as the users of the index file them.
struct Keyed {
    std::vector<std::string> keys;
    PositionIndex index;
    uint64_t (*hash)(const std::string&) = nullptr;

    uint32_t Find(const std::string& key) const {
        return index.Find(hash(key), [&](uint32_t at) { return keys[at] == key; });
    }
    // The position of the key, added when it is new.
    uint32_t Note(const std::string& key) {
        const uint32_t found = Find(key);
        if (found != PositionIndex::kNone) return found;
        index.Add(hash(key), static_cast<uint32_t>(keys.size()));
        keys.push_back(key);
        return static_cast<uint32_t>(keys.size() - 1);
    }
};

uint64_t WholeHash(const std::string& key) { return std::hash<std::string>()(key); }
// Every key under one hash: only the rows tell them apart.
uint64_t OneHash(const std::string&) { return 42; }
// Hashes equal in their lower 32 bits, apart in the upper ones.
uint64_t SplitHash(const std::string& key) { return uint64_t{key.size()} << 32 | 7; }

TEST(PositionIndex, FindsEachKeyAgainAcrossGrowth) {
    for (auto hash : {WholeHash, OneHash, SplitHash}) {
        Keyed keyed;
        keyed.hash = hash;
        EXPECT_EQ(keyed.Find("none"), PositionIndex::kNone) << "an empty index";
        const int count = hash == OneHash ? 300 : 5000;
        for (int i = 0; i < count; ++i) EXPECT_EQ(keyed.Note("key " + std::to_string(i)), static_cast<uint32_t>(i));
        for (int i = count - 1; i >= 0; --i)
            ASSERT_EQ(keyed.Find("key " + std::to_string(i)), static_cast<uint32_t>(i)) << i;
        for (int i = 0; i < count; i += 7) EXPECT_EQ(keyed.Note("key " + std::to_string(i)), static_cast<uint32_t>(i));
        EXPECT_EQ(keyed.keys.size(), static_cast<size_t>(count)) << "nothing added twice";
        EXPECT_EQ(keyed.Find("key " + std::to_string(count)), PositionIndex::kNone);
        EXPECT_EQ(keyed.Find(""), PositionIndex::kNone);
    }
}

TEST(PositionIndex, ReservedAndClearedAgain) {
    Keyed keyed;
    keyed.hash = WholeHash;
    keyed.index.Reserve(1000);
    for (int i = 0; i < 1000; ++i) keyed.Note(std::to_string(i));
    EXPECT_EQ(keyed.Find("999"), 999u);
    keyed.index.Clear();
    keyed.keys.clear();
    EXPECT_EQ(keyed.Find("999"), PositionIndex::kNone);
    EXPECT_EQ(keyed.Note("b"), 0u);
    EXPECT_EQ(keyed.Note("a"), 1u);
    EXPECT_EQ(keyed.Find("b"), 0u);
}

}  // namespace
