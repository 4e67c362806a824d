// The guild over the fake client: the walk over the client's ordered maps
// (also broken ones), the guild block's getters and experience arithmetic,
// ranks and members, and the rank tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_map.h"
#include "core/game/guild.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

using ClientMaps = test::World;

// Reads the 32-bit key of each node in the order ClientMapNodes returned them, so a whole walk can
// be compared against one expected key list.
std::vector<uint32_t> KeysOf(const std::vector<uintptr_t>& nodes) {
    std::vector<uint32_t> keys;
    for (uintptr_t node : nodes) keys.push_back(Read<uint32_t>(node + kMapNodeKey));
    return keys;
}

// Overwrites a node's left, parent and right links, each cut to a 32-bit word, so the tests can
// reshape a laid tree into chains, loops and broken links.
void Link(uintptr_t node, uintptr_t left, uintptr_t parent, uintptr_t right) {
    Write<uint32_t>(node + kMapNodeLeft, static_cast<uint32_t>(left));
    Write<uint32_t>(node + kMapNodeParent, static_cast<uint32_t>(parent));
    Write<uint32_t>(node + kMapNodeRight, static_cast<uint32_t>(right));
}

// 5000 keys (3, 6, … 15000) are laid, but the walk stops after 4096 nodes, so it gives the 4096
// smallest keys in ascending order, 3 through 12288.
TEST_F(ClientMaps, ABalancedTreeIsWalkedInKeyOrderUpTo4096Nodes) {
    const uintptr_t map = m_game.Record(8);
    std::vector<uint32_t> keys;
    for (uint32_t key = 1; key <= 5000; ++key) keys.push_back(key * 3);
    m_game.LayClientMap(map, keys, 24);
    const std::vector<uint32_t> walked = KeysOf(ClientMapNodes(map));
    ASSERT_EQ(walked.size(), 4096u);
    EXPECT_EQ(walked, std::vector<uint32_t>(keys.begin(), keys.begin() + 4096)) << "the 4096 smallest keys, in order";

    // The same record is laid again with 0, 1, 2 and 7 keys, and each walk must give exactly the
    // keys laid. This covers the empty map and trees too small to have inner nodes.
    for (size_t count : {0u, 1u, 2u, 7u}) {
        std::vector<uint32_t> few(keys.begin(), keys.begin() + count);
        m_game.LayClientMap(map, few, 24);
        EXPECT_EQ(KeysOf(ClientMapNodes(map)), few) << count;
    }
    // With the map's first word zeroed there is no head, and the walk gives nothing. A map address
    // of 0 also gives an empty walk.
    Write<uint32_t>(map, 0);
    EXPECT_TRUE(ClientMapNodes(map).empty()) << "no head";
    EXPECT_TRUE(ClientMapNodes(0).empty());
}

TEST_F(ClientMaps, ARightLeaningChain) {
    const uintptr_t map = m_game.Record(8);
    const sim::FakeMap laid = m_game.LayClientMap(map, {1, 2, 3, 4, 5, 6}, 24);
    // Each node the right child of the one before, every left child the head.
    for (size_t i = 0; i < laid.nodes.size(); ++i)
        Link(laid.nodes[i], laid.head, i == 0 ? laid.head : laid.nodes[i - 1],
             i + 1 < laid.nodes.size() ? laid.nodes[i + 1] : laid.head);
    // The head's left and parent links point at the first node and its right link at the last. The
    // walk still gives 1 to 6 in order, so it does not depend on the tree being balanced.
    Link(laid.head, laid.nodes.front(), laid.nodes.front(), laid.nodes.back());
    EXPECT_EQ(KeysOf(ClientMapNodes(map)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ClientMaps, LinksThatLoopEndTheWalk) {
    const uintptr_t map = m_game.Record(8);
    const sim::FakeMap laid = m_game.LayClientMap(map, {1, 2}, 24);
    const uintptr_t a = laid.nodes[0], b = laid.nodes[1];

    // Two nodes each the right child of the other: taken in turn until the bound.
    Link(laid.head, a, a, b);
    // a's right child is b and b's right child is a, so each successor step moves to the other
    // node. The walk runs until the 4096-node bound ends it.
    Link(a, laid.head, laid.head, b);
    Link(b, laid.head, a, a);
    EXPECT_EQ(ClientMapNodes(map).size(), 4096u);

    // A left child that leads to itself: the descent stops, the walk goes on and ends.
    Link(b, b, a, laid.head);
    // The head's right link now points back at the head. Each key comes out once, 1 then 2, even
    // though b's left child is b itself.
    Link(laid.head, a, a, laid.head);
    EXPECT_EQ(KeysOf(ClientMapNodes(map)), (std::vector<uint32_t>{1, 2}));

    // Descents that loop every time use up the whole walk's steps within a few nodes.
    Link(b, b, a, a);
    // Where the step budget runs out depends on how the descents loop, so only a range is checked:
    // at least both nodes, and fewer than 16.
    const size_t taken = ClientMapNodes(map).size();
    EXPECT_GE(taken, 2u);
    EXPECT_LT(taken, 16u);

    // A parent link that breaks off ends the walk.
    Link(b, laid.head, 0, laid.head);
    // b is the last node, so a zero parent link on it still leaves both keys in the walk.
    EXPECT_EQ(KeysOf(ClientMapNodes(map)), (std::vector<uint32_t>{1, 2}));
    // a's parent and right links are 0, so the walk cannot go past a and gives only key 1.
    Link(a, laid.head, 0, 0);
    EXPECT_EQ(KeysOf(ClientMapNodes(map)), (std::vector<uint32_t>{1}));
}

// Puts the player in the world as "Wren", a member of guild 3 with own rank 2. The guild has four
// ranks, one of them with empty text, and three members laid out of id order, so ordering, lookup
// and blank-versus-missing can all be checked.
class Guild : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.EnterWorld();
        m_game.SetCharacterName("Wren");
        m_game.SetGuild({.name = "Lantern Wardens", .tag = "LW", .motd = "Meet at the well", .number = 3,
                         .level = 4, .experience = 5500, .nextLevel = 8000, .levelStart = 3000,
                         .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}, {7, ""}},
                         .members = {{4101, "Moss", 1, false}, {1001, "Wren", 2, true}, {3002, "Bob", 3, true}},
                         .ownRank = 2});
    }
    uintptr_t Game() const { return m_game.GameState(); }
    // Writes the three 64-bit experience fields directly, so each arithmetic case sets the start,
    // current and next-level values independently of the fixture's 3000/5500/8000.
    void SetNumbers(int64_t start, int64_t experience, int64_t next) {
        Write<int64_t>(Game() + kGuildLevelStart, start);
        Write<int64_t>(Game() + kGuildExperience, experience);
        Write<int64_t>(Game() + kGuildNextLevel, next);
    }
};

TEST_F(Guild, TheBlocksGettersAndTheirNeutralAnswersOutsideAGuild) {
    EXPECT_TRUE(InGuild());
    EXPECT_EQ(GuildName(), "Lantern Wardens");
    EXPECT_EQ(GuildTag(), "LW");
    EXPECT_EQ(GuildMotd(), "Meet at the well");
    EXPECT_EQ(GuildRankNumber(), 2);
    EXPECT_EQ(GuildLevel(), 4);
    EXPECT_EQ(GuildExperience(), 5500);
    EXPECT_EQ(GuildNextLevelExperience(), 8000);
    EXPECT_EQ(GuildLevelStartExperience(), 3000);
    // 8000 - 5500 = 2500 still to go, and progress is (5500 - 3000) / (8000 - 3000) = 2500 / 5000
    // = 0.5.
    EXPECT_EQ(GuildExperienceToNext(), 2500);
    EXPECT_FLOAT_EQ(GuildLevelProgress(), 0.5f);

    // Only the in-guild byte is cleared. Every getter still falls back to its neutral answer, even
    // though the name, numbers, ranks and members remain in memory.
    Write<uint8_t>(Game() + kGuildIn, 0);
    EXPECT_FALSE(InGuild());
    EXPECT_EQ(GuildName(), "");
    EXPECT_EQ(GuildTag(), "");
    EXPECT_EQ(GuildMotd(), "");
    EXPECT_EQ(GuildRankNumber(), 0);
    EXPECT_EQ(GuildLevel(), 0);
    EXPECT_EQ(GuildExperience(), 0);
    // Outside a guild the next-level experience reads -1, the same value the arithmetic test
    // treats as "no next level".
    EXPECT_EQ(GuildNextLevelExperience(), -1);
    EXPECT_EQ(GuildLevelStartExperience(), 0);
    EXPECT_EQ(GuildExperienceToNext(), 0);
    EXPECT_EQ(GuildLevelProgress(), 0.0f);
    EXPECT_EQ(GuildRankName(1), "Unknown");
    EXPECT_TRUE(GuildRanks().empty());
    EXPECT_TRUE(GuildRankNames().empty());
    EXPECT_TRUE(GuildMembers().empty());
    GuildMember member;
    EXPECT_FALSE(GuildMemberById(1001, member));
    EXPECT_FALSE(GuildMemberByName("Wren", member));
    // InGuild also answers false when the game-state pointer itself is 0.
    Write<uint32_t>(Addresses.pGame, 0);
    EXPECT_FALSE(InGuild());
}

TEST_F(Guild, ExperienceArithmetic) {
    // Any negative next-level value is reported as -1, while 0 is kept as 0.
    Write<int64_t>(Game() + kGuildNextLevel, -7);
    EXPECT_EQ(GuildNextLevelExperience(), -1);
    Write<int64_t>(Game() + kGuildNextLevel, 0);
    EXPECT_EQ(GuildNextLevelExperience(), 0);

    struct Case {
        int64_t start, experience, next;
        int64_t toNext;
        float progress;
    };
    // Worked rows: {100,150,200} gives 200 - 150 = 50 to go and (150 - 100) / (200 - 100) = 0.5.
    // Experience equal to next still leaves 1 to go, with progress 1.0. Experience beyond next
    // also leaves 1, but with progress 0.0. A next of -1 gives 0 and 0.0. When the differences
    // exceed 64 bits, the amount to go saturates at INT64_MAX and progress is 0.
    const Case cases[] = {
        {0, 1000, 1000, 1, 1.0f},              // reached: at least 1 still to go
        {0, 500, -1, 0, 0.0f},                 // no next level
        {100, 150, 200, 50, 0.5f},
        {100, 100, 200, 100, 0.0f},            // at the level's start
        {100, 250, 200, 1, 0.0f},              // past the next level
        {0, 1, 3, 2, static_cast<float>(1.0 / 3.0)},
        {0, 0, 0, 1, 0.0f},                    // a next level of 0
        {INT64_MIN, -10, INT64_MAX, INT64_MAX, 0.0f},  // differences beyond 64 bits
    };
    // Each row rewrites all three fields before reading, so no row depends on the one before it.
    // Progress is compared with exact float equality, so 1/3 must come out as the same float as
    // the double quotient cast down.
    for (const Case& c : cases) {
        SetNumbers(c.start, c.experience, c.next);
        EXPECT_EQ(GuildExperienceToNext(), c.toNext) << c.start << " " << c.experience << " " << c.next;
        EXPECT_EQ(GuildLevelProgress(), c.progress) << c.start << " " << c.experience << " " << c.next;
    }
}

TEST_F(Guild, RanksAndMembers) {
    // Rank 7 exists with empty text and reads as "", while rank 5 is absent and reads as
    // "Unknown". The two cases separate a blank rank from a missing one.
    EXPECT_EQ(GuildRankName(2), "Keeper");
    EXPECT_EQ(GuildRankName(7), "") << "a rank whose text is empty";
    EXPECT_EQ(GuildRankName(5), "Unknown");
    // Ranks come back in the order 1, 2, 3, 7, so index 2 holds rank 3, and the rank names keep
    // that order, including the empty fourth.
    const std::vector<GuildRank> ranks = GuildRanks();
    ASSERT_EQ(ranks.size(), 4u);
    EXPECT_EQ(ranks[2].number, 3);
    EXPECT_EQ(ranks[2].name, "Lamplighter");
    EXPECT_EQ(GuildRankNames(), (std::vector<std::string>{"Warden", "Keeper", "Lamplighter", ""}));

    // Members were laid as 4101, 1001, 3002 but come back sorted by id: 1001 Wren, 3002 Bob, 4101
    // Moss (rank 1, offline).
    const std::vector<GuildMember> members = GuildMembers();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].id, 1001u) << "in member-id order";
    EXPECT_EQ(members[1].name, "Bob");
    EXPECT_EQ(members[2].rank, 1);
    EXPECT_FALSE(members[2].online);

    GuildMember member;
    ASSERT_TRUE(GuildMemberById(3002, member));
    EXPECT_EQ(member.name, "Bob");
    EXPECT_TRUE(member.online);
    // A failed lookup leaves the out-parameter untouched, shown by the "kept" name surviving the
    // miss on 3003.
    member.name = "kept";
    EXPECT_FALSE(GuildMemberById(3003, member));
    EXPECT_EQ(member.name, "kept");

    // Name lookup ignores letter case: "bOB" finds Bob and fills in the stored spelling. A
    // trailing space does not match, and neither does an empty name.
    ASSERT_TRUE(GuildMemberByName("bOB", member));
    EXPECT_EQ(member.id, 3002u);
    EXPECT_EQ(member.name, "Bob");
    EXPECT_FALSE(GuildMemberByName("Bob ", member));
    EXPECT_FALSE(GuildMemberByName("", member));
}

TEST_F(Guild, RankTests) {
    const GuildMember me{1001, "Wren", 2, true};
    struct Case {
        int32_t own;
        int32_t memberRank;
        bool outranks, byTwo, below99, topOver;
    };
    // Rows 1 to 7 show that outranking needs an own rank number below the member's. "By two" needs
    // a gap of at least 2 (2 vs 4 yes, 2 vs 3 no). "Below 99" also needs the member under 99 (98
    // yes, 99 no). "Top over" holds only for own rank 1. Own rank 3, or a negative own rank, fails
    // every test, even against rank 9.
    const Case cases[] = {
        {1, 2, true, false, true, true},
        {1, 3, true, true, true, true},
        {2, 3, true, false, true, false},
        {2, 4, true, true, true, false},
        {2, 2, false, false, false, false},
        {2, 98, true, true, true, false},
        {2, 99, true, true, false, false},
        {3, 9, false, false, false, false},
        {-3, 9, false, false, false, false},  // a negative rank reads as 0
    };
    // Each row rewrites the own-rank word and builds a new member. The player's own entry, id
    // 1001, is expected to fail all four tests in every row.
    for (const Case& c : cases) {
        Write<int32_t>(Game() + kGuildOwnRank, c.own);
        const GuildMember other{3002, "Bob", c.memberRank, true};
        EXPECT_EQ(GuildOutranks(other), c.outranks) << c.own << " " << c.memberRank;
        EXPECT_EQ(GuildOutranksByTwo(other), c.byTwo) << c.own << " " << c.memberRank;
        EXPECT_EQ(GuildOutranksBelow99(other), c.below99) << c.own << " " << c.memberRank;
        EXPECT_EQ(GuildTopRankOver(other), c.topOver) << c.own << " " << c.memberRank;
        EXPECT_FALSE(GuildOutranks(me) || GuildOutranksByTwo(me) || GuildOutranksBelow99(me) || GuildTopRankOver(me))
            << "never over the player";
    }
    // Top-three holds for own ranks 1 and 3 but not for 0, 4 or -3. GuildRankNumber reports a
    // negative stored rank as 0.
    const std::pair<int32_t, bool> topThree[] = {{0, false}, {1, true}, {3, true}, {4, false}, {-3, false}};
    for (const auto& [own, answer] : topThree) {
        Write<int32_t>(Game() + kGuildOwnRank, own);
        EXPECT_EQ(GuildRankInTopThree(), answer) << own;
        EXPECT_EQ(GuildRankNumber(), own < 0 ? 0 : own);
    }
    // GuildTopRankCounted needs own rank 1, a nonzero guild number and the in-guild byte. Clearing
    // either of the last two makes it false.
    Write<int32_t>(Game() + kGuildOwnRank, 1);
    EXPECT_TRUE(GuildTopRankCounted());
    Write<int32_t>(Game() + kGuildNumber, 0);
    EXPECT_FALSE(GuildTopRankCounted());
    Write<int32_t>(Game() + kGuildNumber, 3);
    // With the in-guild byte cleared, rank tests that passed for own rank 1 now fail as well.
    Write<uint8_t>(Game() + kGuildIn, 0);
    EXPECT_FALSE(GuildTopRankCounted());
    EXPECT_FALSE(GuildRankInTopThree());
    EXPECT_FALSE(GuildTopRankOver(GuildMember{3002, "Bob", 3, true}));
}

}  // namespace
}  // namespace ashen::game
