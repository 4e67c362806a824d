// Item information over the object types table, and the contents of
// containers over the fake client: rows, memory, gathering and summaries.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/data/contents.h"
#include "core/data/item_info.h"
#include "core/data/tables.h"
#include "core/host/tick.h"
#include "tests/core/game_objects/world_fixture.h"
#include "tools/record_writer.h"

namespace ashen::data {
namespace {

using tools::Record;

// The player's id; items put in kPlayer sit directly on the player.
constexpr uint32_t kPlayer = 1001;
// Type ids, which are also the object types table's record indices.
constexpr int32_t kBagType = 1, kGemType = 2, kOreType = 3, kPotionType = 4, kUnknownType = 5, kChestType = 6;

// Record 5, for kUnknownType, has no name field, and the tests below treat it as a type without a
// record.
std::vector<Record> ObjectTypes() {
    return {
        Record().Text("name", "Dust"),
        Record().Text("name", "bag").Text("desc", "Leather Bag").Int("flags", 1).Int("slots", 10),
        Record().Text("name", "Gem").Int("o_purp", 6),
        Record().Text("name", "Iron Ore").Int("fam", 6).Int("flags", 8),
        Record().Text("name", "Healing Potion").Int("o_purp", 5).Int("slots", 3),
        Record().Text("desc", "No name"),
        Record().Text("name", "Wooden Chest").Int("flags", 1).Int("slots", 20),
    };
}

game::Item ItemOf(int32_t type, const std::string& name, int32_t count = 1) {
    game::Item item;
    item.objectId = 77;
    item.typeId = type;
    item.name = name;
    item.count = count;
    return item;
}

// Each test gets a fresh Data07 and a new generation through SetFolder, an empty g_knownContents,
// a fake clock at 500000 ms, and a fake client with the player in the world. The client has five
// types: bag and chest are containers, and gem and ore stack. TearDown undoes this global state in
// reverse.
class Contents : public game::test::World {
protected:
    void SetUp() override {
        World::SetUp();
        ASSERT_TRUE(tools::WriteRecordFile(m_data / "Data07", ObjectTypes(), 4));
        SetFolder(m_data.Path());
        g_knownContents.clear();
        m_clock.tickMs = 500000;
        platform::UseFakeClock(&m_clock);
        m_game.EnterWorld(kPlayer, kPlayer);
        m_game.AddType(kBagType, "bag", 0, game::kTypeFlagContainer);
        m_game.AddType(kChestType, "chest", 0, game::kTypeFlagContainer);
        m_game.AddType(kGemType, "gem", 0, game::kTypeFlagStackable);
        m_game.AddType(kOreType, "ore", 0, game::kTypeFlagStackable);
        m_game.AddType(kPotionType, "potion");
    }
    void TearDown() override {
        g_knownContents.clear();
        platform::UseFakeClock(nullptr);
        SetFolder("");
        World::TearDown();
    }
    // An item in slot `slot` of container `in`, with its own name.
    void Put(uint32_t id, int32_t type, uint32_t in, const std::string& name, int32_t slot = 0, int32_t stack = 0) {
        // The slot is stored in the object's x field, and RowsOf reports it as the row's slot.
        m_game.AddObject(
            {.id = id, .type = type, .x = slot, .flags = game::kFlagListed, .stack = stack, .container = in, .name = name});
    }
    // The window of that container as a closed one: it lists under no id.
    static void Close(uintptr_t window) { game::Write<uint32_t>(window + game::kContainerId, 0); }
    static std::vector<int32_t> Ids(const std::vector<ContentRow>& rows) {
        std::vector<int32_t> ids;
        for (const ContentRow& row : rows) ids.push_back(row.objectId);
        return ids;
    }

    ashen::test::TempFolder m_data;
    platform::FakeClock m_clock;
};

// ItemInfo keeps one entry per type id, so two ore items with unrelated names get the same object.
// It is classified from the ore record, where flags 8 sets bit 3, and not from "Potion of Doom".
TEST_F(Contents, ItemInfoByTypeWhateverTheItemsOwnName) {
    const ItemInfoEntry& first = ItemInfo(ItemOf(kOreType, "Potion of Doom"));
    EXPECT_EQ(&ItemInfo(ItemOf(kOreType, "Rune Key")), &first);
    EXPECT_EQ(first.kind, 11);
    EXPECT_EQ(first.purpose, 0);
    EXPECT_TRUE(first.flagBit3);
    EXPECT_EQ(first.slots, 0);

    const std::vector<std::pair<int32_t, int32_t>> kinds = {
        {kBagType, 24}, {kGemType, 18}, {kPotionType, 5}, {kChestType, 24}};
    for (const auto& [type, kind] : kinds) EXPECT_EQ(ItemInfo(ItemOf(type, "Key")).kind, kind) << type;
    EXPECT_EQ(ItemInfo(ItemOf(kPotionType, "")).purpose, 5);
    EXPECT_EQ(ItemInfo(ItemOf(kPotionType, "")).slots, 3);

    // A type without a record goes by the item's own name.
    const ItemInfoEntry& unknown = ItemInfo(ItemOf(kUnknownType, "Silver Key"));
    // Record 5 has no name, so "Silver Key" decides kind 21; type 500 has no record at all, and
    // "Oak Logs" gives 12.
    EXPECT_EQ(unknown.kind, 21);
    EXPECT_EQ(unknown.purpose, 0);
    EXPECT_FALSE(unknown.flagBit3);
    EXPECT_EQ(ItemInfo(ItemOf(500, "Oak Logs")).kind, 12);
}

// Entries are kept per generation: the rewritten Data07 (o_purp 16) changes gem's kind from 18 to
// 21 only after SetFolder.
TEST_F(Contents, ItemInfoIsClassifiedAgainForANewGeneration) {
    EXPECT_EQ(ItemInfo(ItemOf(kGemType, "Gem")).kind, 18);
    std::vector<Record> types = ObjectTypes();
    types[kGemType] = Record().Text("name", "Gem").Int("o_purp", 16);
    ASSERT_TRUE(tools::WriteRecordFile(m_data / "Data07", types, 4));
    EXPECT_EQ(ItemInfo(ItemOf(kGemType, "Gem")).kind, 18);
    SetFolder(m_data.Path());
    EXPECT_EQ(ItemInfo(ItemOf(kGemType, "Gem")).kind, 21);
}

TEST_F(Contents, RowsCarryTheItemAndItsInformation) {
    Put(10, kBagType, kPlayer, "My Bag", 4);
    Put(11, kOreType, kPlayer, "Iron Ore", 5, 12);
    game::Item gone = ItemOf(kGemType, "Gem", 0);
    gone.objectId = 99;
    const std::vector<game::Item> items = {game::MakeItem(game::ObjectById(10)), game::MakeItem(game::ObjectById(11)), gone};
    // isContainer comes from the client's type flags, count from the stack (12) and kind from
    // ItemInfo.
    const std::vector<ContentRow> rows = RowsOf(items);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].objectId, 10);
    EXPECT_EQ(rows[0].typeId, kBagType);
    EXPECT_EQ(rows[0].name, "My Bag");
    EXPECT_EQ(rows[0].containerId, static_cast<int32_t>(kPlayer));
    EXPECT_EQ(rows[0].slot, 4);
    EXPECT_TRUE(rows[0].isContainer);
    EXPECT_EQ(rows[0].kind, 24);
    EXPECT_EQ(rows[1].count, 12);
    EXPECT_TRUE(rows[1].flagBit3);
    EXPECT_EQ(rows[1].kind, 11);
    EXPECT_FALSE(rows[1].isContainer);
    // An object the client no longer knows stays, as no container; a count
    // below 1 is 1.
    EXPECT_EQ(rows[2].objectId, 99);
    EXPECT_FALSE(rows[2].isContainer);
    EXPECT_EQ(rows[2].count, 1);
    EXPECT_EQ(rows[2].purpose, 6);
}

// NoteOpenContainers records the open bag, with the time it was seen, but not the player it sits
// in. After the bag's window closes and 60 seconds pass, GatherContents serves the bag's rows from
// that record and keeps the original seenAt.
TEST_F(Contents, ABagSeenOpenIsShownFromMemoryAfterItClosesUntilThePlayerLeavesTheWorld) {
    Put(2001, kBagType, kPlayer, "Leather Bag");
    Put(2002, kGemType, 2001, "Gem", 0, 3);
    Put(2003, kPotionType, 2001, "Healing Potion", 1);
    m_game.AddContainerWindow(kPlayer, {2001});
    const uintptr_t bag = m_game.AddContainerWindow(2001, {2002, 2003});

    NoteOpenContainers();
    const uint64_t seen = sdk::MsSinceStart();
    ASSERT_EQ(g_knownContents.count(2001), 1u);
    EXPECT_EQ(g_knownContents.count(static_cast<int32_t>(kPlayer)), 0u);
    Close(bag);
    m_clock.Advance(60000);

    Gathering gathering;
    gathering.rootId = kPlayer;
    GatherContents(gathering, 2001, "Leather Bag", 0);
    EXPECT_FALSE(gathering.openNow);
    EXPECT_TRUE(gathering.fromMemory);
    EXPECT_EQ(gathering.seenAt, seen);
    EXPECT_EQ(Ids(gathering.rows), (std::vector<int32_t>{2002, 2003}));
    // known lists the containers whose contents went into rows.
    EXPECT_EQ(gathering.known, (std::set<int32_t>{2001}));

    // Another container under the same id is not this one.
    Gathering renamed;
    GatherContents(renamed, 2001, "Leather Bag (worn)", 0);
    // The remembered entry carries the name too, so a different name under id 2001 gets nothing.
    EXPECT_TRUE(renamed.rows.empty());
    EXPECT_TRUE(renamed.known.empty());

    // The player leaves the world: the memory is emptied.
    game::Write<uint32_t>(m_game.GameState() + game::kGameWorldId, 0);
    // With nothing remembered and the bag closed, nothing is gathered.
    g_knownContents.clear();
    Gathering after;
    GatherContents(after, 2001, "Leather Bag", 0);
    EXPECT_FALSE(after.fromMemory);
    EXPECT_TRUE(after.rows.empty());
}

// With the default root, an open ground chest is gathered live but not remembered. With the bank
// as root, the same gathering stores the chest's name and rows in g_knownContents.
TEST_F(Contents, AnOpenContainerIsRememberedOnlyUnderARoot) {
    Put(3000, kChestType, 0, "Wooden Chest");
    Put(3001, kOreType, 3000, "Iron Ore", 0, 5);
    m_game.AddContainerWindow(3000, {3001});

    Gathering ground;
    GatherContents(ground, 3000, "Wooden Chest", 0);
    EXPECT_TRUE(ground.openNow);
    EXPECT_FALSE(ground.fromMemory);
    EXPECT_EQ(Ids(ground.rows), (std::vector<int32_t>{3001}));
    EXPECT_TRUE(g_knownContents.empty());

    Gathering banked;
    banked.rootId = static_cast<int32_t>(game::BankContainerId);
    GatherContents(banked, 3000, "Wooden Chest", 0);
    ASSERT_EQ(g_knownContents.count(3000), 1u);
    EXPECT_EQ(g_knownContents[3000].name, "Wooden Chest");
    EXPECT_EQ(Ids(g_knownContents[3000].rows), (std::vector<int32_t>{3001}));
}

// Gathering reads the chest and each open container directly inside it, but goes no deeper. The
// open pouch 4003 adds its own row but not its gem 4004, and known holds only 4000 and 4001.
TEST_F(Contents, GatheringFollowsOneLevelOfContainersInside) {
    // A chest holding an open bag holding an open pouch, and a closed bag
    // never opened.
    Put(4000, kChestType, 0, "Wooden Chest");
    Put(4001, kBagType, 4000, "Leather Bag", 0);
    Put(4002, kBagType, 4000, "Old Bag", 1);
    Put(4003, kBagType, 4001, "Pouch", 0);
    Put(4004, kGemType, 4003, "Gem", 0, 2);
    Put(4005, kGemType, 4001, "Gem", 1, 4);
    m_game.AddContainerWindow(4000, {4001, 4002});
    m_game.AddContainerWindow(4001, {4003, 4005});
    m_game.AddContainerWindow(4003, {4004});

    Gathering gathering;
    GatherContents(gathering, 4000, "Wooden Chest", 0);
    EXPECT_EQ(Ids(gathering.rows), (std::vector<int32_t>{4001, 4002, 4003, 4005}));
    EXPECT_EQ(gathering.known, (std::set<int32_t>{4000, 4001}));

    // Only rows directly in 4000 count as things. Leather Bag shows 2 inside because 4001 is
    // known, while Old Bag, never opened, shows -1.
    const ContentSummary summary = Summarise(gathering.rows, 4000, gathering.known);
    EXPECT_EQ(summary.things, 2);
    ASSERT_EQ(summary.lines.size(), 2u);
    EXPECT_EQ(summary.lines[0].name, "Leather Bag");
    EXPECT_EQ(summary.lines[0].inside, 2);
    EXPECT_EQ(summary.lines[1].name, "Old Bag");
    EXPECT_TRUE(summary.lines[1].isContainer);
    EXPECT_EQ(summary.lines[1].inside, -1);
}

// Noting walks every open container under the bank and shared bank roots at any depth, empty ones
// included. It records neither the roots nor the ground bag 5007, and the expected ids are in
// ascending order.
TEST_F(Contents, OpenContainersUnderEachRootAreNoted) {
    // The bank holds an open box two levels down and an open empty bag; the
    // shared bank an open bag; a bag on the ground is open too.
    Put(5001, kChestType, game::BankContainerId, "Box");
    Put(5002, kBagType, 5001, "Inner Bag");
    Put(5003, kGemType, 5002, "Gem");
    Put(5004, kBagType, game::BankContainerId, "Empty Bag", 1);
    Put(5005, kBagType, game::SharedBankContainerId, "Shared Bag");
    Put(5006, kOreType, 5005, "Iron Ore");
    Put(5007, kBagType, 0, "Ground Bag");
    m_game.AddContainerWindow(game::BankContainerId, {5001, 5004});
    m_game.AddContainerWindow(5001, {5002});
    m_game.AddContainerWindow(5002, {5003});
    m_game.AddContainerWindow(5004, {});
    m_game.AddContainerWindow(game::SharedBankContainerId, {5005});
    m_game.AddContainerWindow(5005, {5006});
    m_game.AddContainerWindow(5007, {});

    NoteOpenContainers();
    std::vector<int32_t> noted;
    for (const auto& [id, known] : g_knownContents) noted.push_back(id);
    EXPECT_EQ(noted, (std::vector<int32_t>{5001, 5002, 5004, 5005}));
    EXPECT_EQ(Ids(g_knownContents[5002].rows), (std::vector<int32_t>{5003}));
    EXPECT_TRUE(g_knownContents[5004].rows.empty());
    EXPECT_EQ(g_knownContents[5005].name, "Shared Bag");
}

// Builds a summary row; in defaults to container 1, the container summarised in the tests below.
ContentRow Thing(int32_t objectId, int32_t typeId, const std::string& name, int32_t count, int32_t kind,
               int32_t in = 1, bool container = false) {
    ContentRow row;
    row.objectId = objectId;
    row.typeId = typeId;
    row.name = name;
    row.count = count;
    row.kind = kind;
    row.containerId = in;
    row.isContainer = container;
    return row;
}

// Summarise counts rows directly in container 1, skipping row 1 (the container itself) and rows 20
// and 21, which sit elsewhere, for 8 things. Non-container rows of the same type and name merge
// into one line, so three Gem rows give 3 stacks totalling 12, while each Sack keeps its own line.
TEST(Summarise, LinesByTypeAndNameCountsByKind) {
    const std::vector<ContentRow> rows = {
        Thing(1, 9, "Self", 1, 25),  // the container itself
        Thing(10, 2, "Gem", 3, 18),
        Thing(11, 2, "Gem", 4, 18),
        Thing(12, 2, "Gem", 5, 18),
        Thing(13, 2, "gem", 1, 18),  // another name
        Thing(14, 7, "Sack", 1, 24, 1, true),
        Thing(15, 7, "Sack", 1, 24, 1, true),
        Thing(16, 3, "Ore", 2, 11),
        Thing(17, 4, "Odd", 1, 30),  // a kind above 25 sorts first
        Thing(20, 2, "Gem", 9, 18, 14),  // inside the first sack
        Thing(21, 3, "Ore", 9, 11, 99),  // elsewhere
    };
    const ContentSummary summary = Summarise(rows, 1, {1, 14});
    EXPECT_EQ(summary.things, 8);
    // perKind counts rows per kind, most first: four of 18 (Gem and gem together), two of 24, and
    // then 30 before 11 at one each.
    EXPECT_EQ(summary.perKind, (std::vector<std::pair<int32_t, int32_t>>{{18, 4}, {24, 2}, {30, 1}, {11, 1}}));
    struct Expected {
        std::string name;
        int32_t kind, stacks;
        int64_t total;
        int32_t inside;
    };
    // The first Sack, 14, is in known and holds row 20, so its inside is 1, while the unknown 15
    // gives -1.
    const std::vector<Expected> expected = {
        {"Odd", 30, 1, 1, -1},  {"Ore", 11, 1, 2, -1},  {"Gem", 18, 3, 12, -1},
        {"gem", 18, 1, 1, -1},  {"Sack", 24, 1, 1, 1},  {"Sack", 24, 1, 1, -1},
    };
    ASSERT_EQ(summary.lines.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(summary.lines[k].name, expected[k].name) << k;
        EXPECT_EQ(summary.lines[k].kind, expected[k].kind) << k;
        EXPECT_EQ(summary.lines[k].stacks, expected[k].stacks) << k;
        EXPECT_EQ(summary.lines[k].total, expected[k].total) << k;
        EXPECT_EQ(summary.lines[k].inside, expected[k].inside) << k;
    }
}

// Kind 3 comes before 16. Within 16, names compare without regard to case, so "a" and "A" tie and
// the larger total, 5, goes first, before "b". perKind still puts the larger count first, and an
// empty row list gives no lines.
TEST(Summarise, EqualCountsInKindOrderAndLinesByNameThenTotal) {
    const std::vector<ContentRow> rows = {
        Thing(10, 5, "b", 1, 16), Thing(11, 6, "A", 1, 16), Thing(12, 7, "a", 5, 16), Thing(13, 8, "c", 1, 3),
    };
    const ContentSummary summary = Summarise(rows, 1, {});
    EXPECT_EQ(summary.perKind, (std::vector<std::pair<int32_t, int32_t>>{{16, 3}, {3, 1}}));
    std::vector<std::string> names;
    for (const SummaryLine& line : summary.lines) names.push_back(line.name);
    EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "A", "b"}));
    EXPECT_TRUE(Summarise({}, 1, {}).lines.empty());
}

}  // namespace
}  // namespace ashen::data
