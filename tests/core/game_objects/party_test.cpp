// The party panel over the fake client: its bounded list, the members, the
// first entry, the invitations with their age on an injected clock, and the
// options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/party.h"
#include "core/platform/platform.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// Fixture that enters the world and then routes the platform's tick count to m_clock, so a test
// sets the time by assigning tickMs.
class Party : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.EnterWorld();
        platform::UseFakeClock(&m_clock);
    }
    // The clock is unhooked before the base teardown so that nothing in the platform still points
    // at m_clock once the fixture object is destroyed.
    void TearDown() override {
        platform::UseFakeClock(nullptr);
        World::TearDown();
    }
    // The invitation ages that PartyInvites reports follow its tickMs; only the invitation test
    // assigns it.
    platform::FakeClock m_clock;
};

TEST_F(Party, TheListIsCutAt64Entries) {
    std::vector<sim::FakePartyEntry> entries;
    // Seventy entries with ids 5001 to 5070, six more than the list keeps.
    for (uint32_t i = 1; i <= 70; ++i) entries.push_back({.id = 5000 + i});
    const uintptr_t panel = m_game.OpenPartyPanel(true, entries);
    const std::vector<uintptr_t> list = PartyPanelList(panel);
    // Only the first 64, in order, survive: ids 5001 through 5064. PartyMembers sees the same cut.
    ASSERT_EQ(list.size(), 64u);
    EXPECT_EQ(Read<uint32_t>(list.front() + kPartyEntryId), 5001u);
    EXPECT_EQ(Read<uint32_t>(list.back() + kPartyEntryId), 5064u);
    EXPECT_EQ(PartyMembers().size(), 64u);

    // A node that leads back to itself, never to the head, is walked no further either.
    const uintptr_t second = ReadPointer(ReadPointer(ReadPointer(panel + kPartyHead)));
    // The second node's next now points at itself. The size staying at 64 shows that the 64-entry
    // bound, and not a return to the head, ends the walk around this loop.
    Write<uint32_t>(second + kPartyNodeNext, static_cast<uint32_t>(second));
    EXPECT_EQ(PartyPanelList(panel).size(), 64u);

    // A null panel and a panel whose head pointer is 0 both give an empty list.
    EXPECT_TRUE(PartyPanelList(0).empty());
    Write<uint32_t>(panel + kPartyHead, 0);
    EXPECT_TRUE(PartyPanelList(panel).empty());
}

TEST_F(Party, MembersWithTheirBarsAndPlaces) {
    // The first entry has id 0, so it is no member; Wren, Rook and Moss follow it.
    m_game.OpenPartyPanel(true, {{.id = 0, .name = "nobody"},
                                 {.id = 1001, .name = "Wren", .bar = 1023, .secondBar = 9, .x = 100, .y = 101,
                                  .map = 1, .words = {72, 76, 80}},
                                 {.id = 3002, .name = "Rook", .bar = 512},
                                 {.id = 3003, .name = "Moss", .bar = 0}});
    const std::vector<PartyMember> members = PartyMembers();
    ASSERT_EQ(members.size(), 3u) << "the entry without an id is left out";
    EXPECT_EQ(members[0].id, 1001u);
    EXPECT_EQ(members[0].name, "Wren");
    EXPECT_TRUE(members[0].first) << "the first member placed, not the first entry";
    EXPECT_FALSE(members[1].first);
    EXPECT_EQ(members[0].secondBar, 9);
    EXPECT_EQ(members[0].x, 100);
    EXPECT_EQ(members[0].y, 101);
    EXPECT_EQ(members[0].map, 1);
    EXPECT_EQ(members[0].words, (std::array<uint32_t, 3>{72, 76, 80}));
    const int32_t percents[] = {100, 50, 0};
    // Bars of 1023, 512 and 0 read as 100, 50 and 0 percent.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(members[i].barPercent, percents[i]) << members[i].bar;

    EXPECT_TRUE(InParty());
    EXPECT_TRUE(IsPartyMember(3002));
    EXPECT_FALSE(IsPartyMember(0)) << "even though an entry has id 0";
    EXPECT_FALSE(IsPartyMember(4000));
}

TEST_F(Party, OutsideAPartyThereAreNoMembers) {
    EXPECT_FALSE(InParty()) << "no panel";
    EXPECT_TRUE(PartyMembers().empty());
    // A panel opened with false holds invitations, not members, so every member query stays empty
    // and the first id is 0.
    m_game.OpenPartyPanel(false, {{.id = 3002, .name = "Rook"}});
    EXPECT_FALSE(InParty());
    EXPECT_TRUE(PartyMembers().empty());
    EXPECT_FALSE(IsPartyMember(3002));
    EXPECT_EQ(PartyFirstId(), 0u);
}

TEST_F(Party, TheFirstEntry) {
    // The player's own object is 1001, so PlayerIsFirstInParty follows whether 1001 heads the
    // list.
    const uintptr_t panel = m_game.OpenPartyPanel(true, {{.id = 1001, .name = "Wren"}, {.id = 3002, .name = "Rook"}});
    EXPECT_EQ(PartyFirstId(), 1001u);
    EXPECT_TRUE(PlayerIsFirstInParty());
    m_game.OpenPartyPanel(true, {{.id = 3002, .name = "Rook"}, {.id = 1001, .name = "Wren"}});
    EXPECT_EQ(PartyFirstId(), 3002u);
    EXPECT_FALSE(PlayerIsFirstInParty());

    // The second open left pPartyGump at the second panel. Pointing it back at the first panel,
    // whose first entry is 1001, leaves the count as the only thing that changes.
    Write<uint32_t>(Addresses.pPartyGump, static_cast<uint32_t>(panel));
    Write<uint32_t>(panel + kPartyCount, 0);
    EXPECT_EQ(PartyFirstId(), 0u) << "a count of 0";
    EXPECT_FALSE(PlayerIsFirstInParty());
    Write<uint32_t>(panel + kPartyCount, 2);
    // With the count restored the first id is 1001 again, but a player id of 0 matches no entry.
    Write<uint32_t>(m_game.GameState() + kGameCharacterId, 0);
    EXPECT_FALSE(PlayerIsFirstInParty()) << "the player's id is 0";
}

TEST_F(Party, InvitationsLastFiveMinutesOnTheTickCount) {
    struct Case {
        uint64_t now;
        uint32_t arrived;
        bool kept;
        uint32_t age;
    };
    // An entry is kept while now minus arrived, taken in 32-bit ticks, is below 300000, and that
    // difference is its age. In the wrap case the low 32 bits of now are 100, and 100 - 0xFFFFFF00
    // wraps to 356.
    const Case cases[] = {
        {1000000, 1000000 - 299999, true, 299999},
        {1000000, 1000000 - 300000, false, 0},
        {1000000, 1000001, false, 0},                // stamped in the future: the age wraps
        {(1ull << 32) + 100, 0xFFFFFF00u, true, 356},  // across the 32-bit tick count's wrap
        {1000000, 1000000, true, 0},
    };
    for (const Case& c : cases) {
        m_clock.tickMs = c.now;
        // The id-0 entry is dropped here as in the member list, so at most Rook's invitation
        // survives.
        m_game.OpenPartyPanel(false, {{.id = 0, .name = "nobody", .arrived = c.arrived},
                                      {.id = 3002, .name = "Rook", .arrived = c.arrived}});
        const std::vector<PartyInvite> invites = PartyInvites();
        ASSERT_EQ(invites.size(), c.kept ? 1u : 0u) << c.now << " " << c.arrived;
        // A dropped case has no entry to inspect.
        if (!c.kept) continue;
        EXPECT_EQ(invites[0].id, 3002u);
        EXPECT_EQ(invites[0].name, "Rook");
        EXPECT_EQ(invites[0].age, c.age);
    }
    m_game.OpenPartyPanel(true, {{.id = 3002, .name = "Rook", .arrived = 1000000}});
    EXPECT_TRUE(PartyInvites().empty()) << "in a party the entries are members";
}

TEST_F(Party, Options) {
    // Without a panel all four options read false.
    EXPECT_EQ(PartyOptions(), (std::array<bool, 4>{})) << "no panel";
    m_game.OpenPartyPanel(false, {}, {true, false, false, true});
    EXPECT_EQ(PartyOptions(), (std::array<bool, 4>{true, false, false, true}));
}

}  // namespace
}  // namespace ashen::game
