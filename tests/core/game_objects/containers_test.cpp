// Containers and items over the fake client: window hit tests, container
// windows and their items, contents in depth, capacity and free slots, the
// equipment and the count of a type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/containers.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// Used both as the character and world id and as the backpack container id.
constexpr uint32_t kPlayer = 1001;

// The fixture enters the world as kPlayer and registers type 20 as a container, 21 as stackable
// and 22 as plain.
class Containers : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.EnterWorld(kPlayer, kPlayer);
        m_game.AddType(20, "bag", 0, kTypeFlagContainer);
        m_game.AddType(21, "gem", 0, kTypeFlagStackable);
        m_game.AddType(22, "rock");
    }
    // An item lying in slot `slot` of container `in`.
    void Item(uint32_t id, int32_t type, uint32_t in, int32_t slot = 0, int32_t stack = 0) {
        // The slot goes into the object's x field and kFlagListed is set. Bare AddObject calls
        // below leave flag bit 0 clear and are therefore skipped by window item lists.
        m_game.AddObject({.id = id, .type = type, .x = slot, .flags = kFlagListed, .stack = stack, .container = in});
    }
    // Reduces items to their object ids, keeping order, so the tests can compare both membership
    // and the readers' order.
    static std::vector<uint32_t> Ids(const std::vector<game::Item>& items) {
        std::vector<uint32_t> ids;
        for (const game::Item& item : items) ids.push_back(item.objectId);
        return ids;
    }
};

// A stackable type counts its stack, with 0 or below counting 1 (-2 gives 1). A non-stackable type
// counts 1 whatever its stack, so 12 with stack 9 gives 1. An object outside any container gets
// kNoContainer and slot -1 even though its x is 40.
TEST_F(Containers, MakeItem) {
    Item(10, 21, kPlayer, 4, 7);
    Item(11, 21, kPlayer, 5, 0);
    Item(12, 22, kPlayer, 6, 9);
    m_game.AddObject({.id = 13, .type = 21, .x = 40, .flags = kFlagListed, .stack = -2, .name = "Loose Gem"});
    struct Case {
        uint32_t id;
        int32_t count;
        uint32_t container;
        int32_t slot;
    };
    const Case cases[] = {
        {10, 7, kPlayer, 4},
        {11, 1, kPlayer, 5},  // a stack of 0 of a stackable type counts 1
        {12, 1, kPlayer, 6},  // a stack of a type that does not stack
        {13, 1, kNoContainer, -1},
    };
    for (const Case& c : cases) {
        const game::Item item = MakeItem(Find(c.id));
        EXPECT_EQ(item.objectId, c.id);
        EXPECT_EQ(item.count, c.count) << c.id;
        EXPECT_EQ(item.containerId, c.container) << c.id;
        EXPECT_EQ(item.slot, c.slot) << c.id;
    }
    EXPECT_EQ(MakeItem(Find(13)).name, "Loose Gem");
    EXPECT_EQ(MakeItem(Find(13)).typeId, 21);
    // A default Object yields id 0, type 0, empty name, count 1, kNoContainer and slot -1.
    const game::Item none = MakeItem(Object{});
    EXPECT_EQ(none.objectId, 0u);
    EXPECT_EQ(none.typeId, 0);
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.count, 1);
    EXPECT_EQ(none.containerId, kNoContainer);
    EXPECT_EQ(none.slot, -1);
}

// Two windows share container id 500. Item reads and ContainerWindowShown both answer from the
// first one, so the hidden first wins over the shown second. OpenContainers(false) lists every
// container window, duplicates included; OpenContainers(true) keeps only the shown one.
TEST_F(Containers, TwoWindowsWithOneIdAnswerForTheFirst) {
    Item(10, 22, 500);
    Item(11, 22, 500);
    Item(12, 22, 500);
    const uintptr_t first = m_game.AddContainerWindow(500, {10, 11});
    m_game.AddContainerWindow(500, {12});
    Write<uint32_t>(first + kWindowHidden, 1);
    EXPECT_EQ(Ids(ContainerItems(500)), (std::vector<uint32_t>{10, 11}));
    EXPECT_TRUE(ContainerWindowOpen(500));
    EXPECT_FALSE(ContainerWindowShown(500)) << "the first is hidden, the later one is shown";
    EXPECT_EQ(OpenContainers(false), (std::vector<uint32_t>{500, 500}));
    EXPECT_EQ(OpenContainers(true), (std::vector<uint32_t>{500}));
    EXPECT_FALSE(ContainerWindowOpen(501));
}

// A window is a container window only when its class word matches vtContainerGUI. The 0x1234 class
// is excluded. With the address zeroed, even a class word of 0 does not match.
TEST_F(Containers, OnlyWindowsOfTheContainerClassAreContainers) {
    Item(10, 22, 500);
    const uintptr_t window = m_game.AddContainerWindow(500, {10});
    Write<uint32_t>(window + kWindowClass, 0x1234);
    EXPECT_FALSE(ContainerWindowOpen(500));
    EXPECT_TRUE(OpenContainers(false).empty());
    Write<uint32_t>(window + kWindowClass, 0);
    Addresses.vtContainerGUI = 0;
    EXPECT_FALSE(ContainerWindowOpen(500)) << "a build without the class finds none";
}

TEST_F(Containers, AWindowListsItsFoundItemsWithBitZero) {
    Item(10, 22, 500, 0);
    m_game.AddObject({.id = 11, .type = 22, .container = 500});  // flag bit 0 clear
    Item(12, 22, 500, 2);
    const uintptr_t window = m_game.AddContainerWindow(500, {12, 99, 11, 10});
    // The window's list order is kept: unknown id 99 and the unflagged item 11 are dropped,
    // leaving 12 then 10.
    EXPECT_EQ(Ids(ContainerItems(500)), (std::vector<uint32_t>{12, 10})) << "the client's order";
    std::vector<game::Item> items{game::Item{}};
    // The reader appends to the list, so one existing entry plus two found items gives 3.
    ContainerItemsOfWindow(window, items);
    EXPECT_EQ(items.size(), 3u) << "appended to what the list held";
    // A connection word of 1 puts the client out of the world, and the readers then return
    // nothing.
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_TRUE(ContainerItems(500).empty()) << "out of the world";
}

// ContainerWindowEmpty is true only when a window is open and nothing in it is readable. Window
// 500 lists only an unknown id and an unlisted item, so it counts as empty. Window 502 lists
// nothing at all. Container 503 has no window, so it reads false.
TEST_F(Containers, AnEmptyWindowIsOneOpenThatListsNothing) {
    m_game.AddObject({.id = 11, .type = 22, .container = 500});  // flag bit 0 clear
    m_game.AddContainerWindow(500, {99, 11});
    Item(12, 22, 501);
    m_game.AddContainerWindow(501, {99, 12});
    m_game.AddContainerWindow(502, {});
    EXPECT_TRUE(ContainerWindowEmpty(500)) << "neither an unknown id nor an unlisted item counts";
    EXPECT_FALSE(ContainerWindowEmpty(501));
    EXPECT_TRUE(ContainerWindowEmpty(502));
    EXPECT_FALSE(ContainerWindowEmpty(503)) << "no window";
    for (const uint32_t id : {500u, 501u, 502u, 503u})
        EXPECT_EQ(ContainerWindowEmpty(id), ContainerWindowOpen(id) && ContainerItems(id).empty()) << id;
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(ContainerWindowEmpty(502)) << "out of the world";
}

// The backpack is the container with the player's own id, while the bank and shared bank use fixed
// ids. Each reads only through its window.
TEST_F(Containers, BackpackBankAndSharedBank) {
    Item(10, 22, kPlayer);
    Item(11, 22, BankContainerId);
    Item(12, 22, SharedBankContainerId);
    m_game.AddContainerWindow(kPlayer, {10});
    m_game.AddContainerWindow(BankContainerId, {11});
    m_game.AddContainerWindow(SharedBankContainerId, {12});
    EXPECT_EQ(Ids(BackpackItems()), std::vector<uint32_t>{10});
    EXPECT_EQ(Ids(BankItems()), std::vector<uint32_t>{11});
    EXPECT_EQ(Ids(SharedBankItems()), std::vector<uint32_t>{12});
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_TRUE(BackpackItems().empty());
}

// A chain of bags: bag 600 + i lies in the container of the level above.
class Nested : public Containers {
protected:
    // Bag 600 lies in the player and 600+i lies in 600+i-1, up to 611. The outer of each pair gets
    // a window listing its bag. So kPlayer and 600..610 have windows, and 611 has none.
    void SetUp() override {
        Containers::SetUp();
        uint32_t outer = kPlayer;
        for (uint32_t level = 0; level < 12; ++level) {
            const uint32_t bag = 600 + level;
            Item(bag, 20, outer);
            m_game.AddContainerWindow(outer, {bag});
            outer = bag;
        }
    }
};

// Depth d lists d+1 bags. Negative depths act as 0 and depths above 8 act as 8, so 20 gives 9
// items.
TEST_F(Nested, ContentsLookNoDeeperThanEightLevels) {
    struct Case {
        int depth;
        size_t items;
    };
    // Each level lists the next bag: depth d lists d + 1 bags, up to 8 levels.
    const Case cases[] = {{0, 1}, {-1, 1}, {1, 2}, {7, 8}, {8, 9}, {20, 9}};
    for (const Case& c : cases) EXPECT_EQ(ContainerContents(kPlayer, c.depth).size(), c.items) << c.depth;
    // Contents run from the outer bag inward.
    EXPECT_EQ(Ids(ContainerContents(kPlayer, 2)), (std::vector<uint32_t>{600, 601, 602}));
    // The innermost bags have windows; the one below the last window has none.
    const std::vector<game::Item> unopened = UnopenedContainers(609, 8);
    // From 609, the windows reach 610 and then 611. Bag 611 has no window, so it is the only
    // unopened container. From kPlayer at depth 3, bags 600..603 all have windows, so the list is
    // empty.
    EXPECT_EQ(Ids(unopened), std::vector<uint32_t>{611});
    EXPECT_TRUE(UnopenedContainers(kPlayer, 3).empty());
}

// Item 31 and bag 20 appear in both windows but are listed once by id. Type 21 counts 5 (item 30)
// plus 2 (item 31) = 7, each item counted once.
TEST_F(Containers, AnItemInTwoWindowsIsListedAndCountedOnce) {
    Item(20, 20, kPlayer, 0);
    Item(30, 21, 20, 0, 5);
    Item(31, 21, kPlayer, 1, 2);
    m_game.AddContainerWindow(kPlayer, {20, 30, 31});
    m_game.AddContainerWindow(20, {30, 31, 20});
    EXPECT_EQ(Ids(ContainerContents(kPlayer, 8)), (std::vector<uint32_t>{20, 30, 31}));
    EXPECT_EQ(CountItemsOfType(21), 7);
    // The container itself is seen from the start: a window listing its own
    // container lists nothing twice.
    EXPECT_EQ(Ids(ContainerContents(20, 8)), (std::vector<uint32_t>{30, 31}));
}

// Counting follows windows whatever the item's type: 30 counts 1, 31 counts 4 and worn 40 counts
// 10. Item 42 (100) sits in worn bag 41 and is not counted even though that window exists. Item
// 31, also worn, is counted once. Type 20 counts only the worn bag 41.
TEST_F(Containers, CountingLooksIntoWindowsAndTheEquipment) {
    Item(20, 22, kPlayer, 0);  // not a container type, but a window shows it
    Item(30, 21, 20, 0, 0);    // a stack of 0 counts 1
    Item(31, 21, kPlayer, 1, 4);
    m_game.AddContainerWindow(kPlayer, {20, 31});
    m_game.AddContainerWindow(20, {30});
    // Worn: a gem stack and a bag whose window is not looked into.
    m_game.AddObject({.id = 40, .type = 21, .flags = kFlagListed, .stack = 10});
    m_game.AddObject({.id = 41, .type = 20, .flags = kFlagListed});
    Item(42, 21, 41, 0, 100);
    m_game.AddContainerWindow(41, {42});
    m_game.Wear(3, 40);
    m_game.Wear(9, 41);
    m_game.Wear(10, 31);  // also in the backpack: counted once
    EXPECT_EQ(CountItemsOfType(21), 1 + 4 + 10);
    EXPECT_EQ(CountItemsOfType(20), 1);
    EXPECT_EQ(CountItemsOfType(99), 0);
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    // Out of the world, even the worn items count 0.
    EXPECT_EQ(CountItemsOfType(21), 0);
}

// INT32_MAX plus INT32_MAX stops at INT32_MAX instead of wrapping.
TEST_F(Containers, ACountTooLargeFor32BitsStopsAtTheLargest) {
    Item(10, 21, kPlayer, 0, INT32_MAX);
    Item(11, 21, kPlayer, 1, INT32_MAX);
    m_game.AddContainerWindow(kPlayer, {10, 11});
    EXPECT_EQ(CountItemsOfType(21), INT32_MAX);
}

// There are eleven gems, each inside the one before. Only levels 0..8 are counted, giving 9 gems
// of stack 1.
TEST_F(Containers, CountingStopsNineLevelsDown) {
    uint32_t outer = kPlayer;
    for (uint32_t level = 0; level < 11; ++level) {
        const uint32_t gem = 700 + level;
        Item(gem, 21, outer, 0, 1);
        m_game.AddContainerWindow(outer, {gem});
        outer = gem;
    }
    EXPECT_EQ(CountItemsOfType(21), 9) << "levels 0..8";
}

TEST_F(Containers, CapacityAndFreeSlots) {
    // The character id is kPlayer and the world id is 1002. Capacity comes from calls to
    // fnContainerCapacity that the fake records. The table answers 10 for 20, 40 for kPlayer and
    // -3 for 21.
    m_game.EnterWorld(kPlayer, 1002);
    m_game.AddObject(1002);
    Item(20, 20, kPlayer);
    for (uint32_t id = 50; id < 53; ++id) Item(id, 22, 20, static_cast<int32_t>(id - 50));
    m_game.AddContainerWindow(20, {50, 51, 52});
    m_game.AddContainerWindow(kPlayer, {20});
    m_game.capacities = {{20, 10}, {kPlayer, 40}, {21, -3}};
    m_game.clientCalls.clear();

    EXPECT_EQ(ContainerCapacity(20), 10);
    // The call receives kPlayer, so 1002 is replaced by the character id before it is passed.
    EXPECT_EQ(ContainerCapacity(1002), 40) << "the world id stands for the character";
    const auto calls = CallsOf("fnContainerCapacity");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].argument, 20u) << "ECX holds the address of the id";
    EXPECT_EQ(calls[1].argument, kPlayer);
    Item(21, 20, kPlayer);
    struct Case {
        uint32_t id;
        int32_t capacity;
    };
    // All of these read 0. Bag 21's -3 is reported as 0; 77 has no capacity entry. Ids 0,
    // 0x80000000, the bank and the shared bank also give 0.
    const Case cases[] = {{21, 0}, {0, 0}, {0x80000000u, 0}, {BankContainerId, 0}, {SharedBankContainerId, 0},
                          {77, 0}};
    for (const Case& c : cases) EXPECT_EQ(ContainerCapacity(c.id), c.capacity) << c.id;

    // Free slots are capacity minus listed items: 10 - 3 = 7 and 40 - 1 = 39.
    EXPECT_EQ(FreeSlots(20), 7);
    EXPECT_EQ(FreeSlots(kPlayer), 39);
    m_game.capacities[20] = 2;
    // A capacity of 2 with 3 items floors at 0 rather than going negative.
    EXPECT_EQ(FreeSlots(20), 0) << "more items than slots";
    // -1 marks an unknown result: the bank, bag 21 whose capacity reads 0, and bag 22 which has a
    // capacity but no window to count items in.
    EXPECT_EQ(FreeSlots(BankContainerId), -1);
    EXPECT_EQ(FreeSlots(21), -1) << "capacity not known";
    m_game.capacities[22] = 5;
    Item(22, 20, kPlayer);
    EXPECT_EQ(FreeSlots(22), -1) << "no window";
}

// Equipped items come in slot order with the slot as their slot and the stack as their count. Slot
// 13's id 999 matches no object and is left out. EquipSlotOfItem still finds 999 in slot 13,
// because it searches the slot ids, not objects. Id 0 and absent id 5 both give -1.
TEST_F(Containers, EquipmentAndSlotNames) {
    m_game.AddObject({.id = 40, .type = 21, .flags = kFlagListed, .stack = 3, .name = "Ring of Bob"});
    m_game.AddObject({.id = 41, .type = 22, .flags = kFlagListed, .name = "Ring of Al"});
    m_game.Wear(8, 40);
    m_game.Wear(12, 41);
    m_game.Wear(13, 999);  // not found: left out
    const std::vector<game::Item> worn = EquippedItems();
    ASSERT_EQ(worn.size(), 2u);
    EXPECT_EQ(worn[0].slot, 8);
    EXPECT_EQ(worn[0].count, 3);
    EXPECT_EQ(worn[1].slot, 12);
    // Slots 8 and 12 are both named "Ring". Names run from 0 to 13, and 14 or anything above gives
    // "".
    EXPECT_STREQ(EquipSlotName(static_cast<uint32_t>(worn[0].slot)), "Ring");
    EXPECT_STREQ(EquipSlotName(static_cast<uint32_t>(worn[1].slot)), "Ring");
    EXPECT_STREQ(EquipSlotName(0), "Head");
    EXPECT_STREQ(EquipSlotName(6), "Right_Hand");
    EXPECT_STREQ(EquipSlotName(13), "Ship");
    EXPECT_STREQ(EquipSlotName(14), "");
    EXPECT_STREQ(EquipSlotName(0xFFFFFFFFu), "");
    EXPECT_EQ(EquippedItemId(12), 41u);
    EXPECT_EQ(EquippedItemId(14), 0u);
    EXPECT_EQ(EquipSlotOfItem(41), 12);
    EXPECT_EQ(EquipSlotOfItem(999), 13);
    EXPECT_EQ(EquipSlotOfItem(0), -1);
    EXPECT_EQ(EquipSlotOfItem(5), -1);

    const Object bob = Find(40);
    // Without an equipment array pointer, every word reads 0.
    EXPECT_EQ(ObjectEquipmentWord(bob, 3), 0u) << "no array";
    // A 14-word array: index 13 reads back 1313, index 14 lies past the end and gives 0, and a
    // default Object gives 0.
    const uintptr_t words = m_game.Record(14 * 4);
    Write<uint32_t>(words + 4 * 13, 1313);
    Write<uint32_t>(bob.record + kObjectEquipment, static_cast<uint32_t>(words));
    EXPECT_EQ(ObjectEquipmentWord(bob, 13), 1313u);
    EXPECT_EQ(ObjectEquipmentWord(bob, 14), 0u);
    EXPECT_EQ(ObjectEquipmentWord(Object{}, 13), 0u);

    // Out of the world, the equipment readers give 0, an empty list and -1.
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_EQ(EquippedItemId(12), 0u);
    EXPECT_TRUE(EquippedItems().empty());
    EXPECT_EQ(EquipSlotOfItem(41), -1);
}

// ---- windows and the mouse

class Windows : public Containers {
protected:
    void SetUp() override {
        Containers::SetUp();
        // A top-level window spanning 0..799 by 0..599 is the root of every hit test below.
        m_top = m_game.AddWindow(0, 0, 799, 599);
        m_game.SetTopLevel(m_top);
    }
    uintptr_t m_top = 0;
};

// Rectangles include both far edges, and children are placed relative to their parent. The button
// at 10,20..29,39 inside the panel at 100,100 covers 110,120..129,139. The hidden child covers
// 100..150 but is skipped, so the panel answers at 100,100. Points outside the top give 0.
TEST_F(Windows, TheDeepestShownWindowUnderThePoint) {
    const uintptr_t panel = m_game.AddWindow(100, 100, 299, 199);
    const uintptr_t hidden = m_game.AddWindow(0, 0, 50, 50);
    const uintptr_t button = m_game.AddWindow(10, 20, 29, 39);  // relative to the panel
    m_game.AddChild(m_top, panel);
    m_game.AddChild(panel, hidden);
    m_game.AddChild(panel, button);
    Write<uint32_t>(hidden + kWindowHidden, 1);
    struct Case {
        int32_t x, y;
        uintptr_t want;
    };
    const Case cases[] = {
        {110, 120, button}, {129, 139, button},  // both far edges inclusive
        {130, 139, panel},  {109, 120, panel},   {100, 100, panel},
        {299, 199, panel},  {300, 150, m_top},   {799, 599, m_top},
        {800, 10, 0},       {-1, 10, 0},
    };
    for (const Case& c : cases) {
        m_game.MoveMouse(c.x, c.y);
        EXPECT_EQ(WindowUnderMouse(), c.want) << c.x << "," << c.y;
    }
}

TEST_F(Windows, WhatTheHitTestNeeds) {
    m_game.MoveMouse(5, 5);
    EXPECT_EQ(WindowUnderMouse(), m_top);
    const uintptr_t holder = m_game.AddWindow(0, 0, 1, 1);
    Write<uint32_t>(m_game.WindowManager() + kManagerMouseHolder, static_cast<uint32_t>(holder));
    // A window holding the mouse is returned ahead of the hit test.
    EXPECT_EQ(WindowUnderMouse(), holder) << "the window holding the mouse";
    Write<uint32_t>(m_game.WindowManager() + kManagerMouseHolder, 0);
    // With the manager not ready, nothing is found.
    Write<uint32_t>(m_game.WindowManager() + kManagerReady, 0);
    EXPECT_EQ(WindowUnderMouse(), 0u);
    // The top level is set again before the mouse pointer is cleared, so the final 0 follows from
    // the missing mouse record.
    m_game.SetTopLevel(m_top);
    Write<uint32_t>(Addresses.pMouse, 0);
    EXPECT_EQ(WindowUnderMouse(), 0u);
}

// Eighteen nested windows all cover the point, but descent stops at depth 16.
TEST_F(Windows, ATreeDeeperThanSixteenLevelsIsNotLookedIntoBelowThem) {
    uintptr_t parent = m_top;
    std::vector<uintptr_t> chain{m_top};
    for (int depth = 1; depth <= 18; ++depth) {
        const uintptr_t child = m_game.AddWindow(0, 0, 100, 100);
        m_game.AddChild(parent, child);
        chain.push_back(child);
        parent = child;
    }
    m_game.MoveMouse(50, 50);
    EXPECT_EQ(WindowUnderMouse(), chain[16]) << "the window at depth 16 although its child lies under the point";
    // Started at chain[3] with depth 3, the walk still ends at chain[16]. The limit counts depth
    // from the top, not steps from the start.
    EXPECT_EQ(WindowAt(chain[3], 50, 50, 3), chain[16]);
}

TEST_F(Windows, ALoopOfSiblingsIsTriedABoundedWay) {
    const uintptr_t a = m_game.AddWindow(500, 500, 510, 510);
    const uintptr_t b = m_game.AddWindow(520, 520, 530, 530);
    m_game.AddChild(m_top, a);
    m_game.AddChild(m_top, b);
    // b's sibling now points back to a, making the sibling list a loop. The point lies in neither
    // window, so the walk must still end and answer with the top.
    Write<uint32_t>(b + kWindowSibling, static_cast<uint32_t>(a));
    m_game.MoveMouse(5, 5);
    EXPECT_EQ(WindowUnderMouse(), m_top);
}

// The mouse is over the world when the window under it is the world window or one of its
// descendants. A sibling panel is not.
TEST_F(Windows, TheMouseOverTheWorld) {
    const uintptr_t world = m_game.SetWorldWindow(0, 0, 499, 599);
    const uintptr_t inWorld = m_game.AddWindow(10, 10, 20, 20);
    const uintptr_t panel = m_game.AddWindow(500, 0, 799, 599);
    m_game.AddChild(m_top, world);
    m_game.AddChild(m_top, panel);
    m_game.AddChild(world, inWorld);
    struct Case {
        const char* what;
        int32_t x, y;
        bool overWorld;
    };
    const Case cases[] = {
        {"the world window", 5, 5, true},
        {"a window inside it", 15, 15, true},
        {"a panel beside it", 600, 5, false},
    };
    for (const Case& c : cases) {
        m_game.MoveMouse(c.x, c.y);
        EXPECT_EQ(MouseOverWorld(), c.overWorld) << c.what;
    }
    Write<uint32_t>(m_game.WindowManager() + kManagerReady, 0);
    // With no window under the mouse, it counts as over the world.
    EXPECT_TRUE(MouseOverWorld()) << "no window under the mouse";
    m_game.SetTopLevel(m_top);
    Write<uint32_t>(m_game.WindowManager() + kManagerMouseHolder, static_cast<uint32_t>(m_game.GameState()));
    EXPECT_TRUE(MouseOverWorld()) << "the game state itself";

    // A window 15 parents below the world is over it; 16 is not.
    for (int depth : {15, 16}) {
        // Each chain is built only through parent pointers and reached as the mouse holder. 15
        // steps up to the world still count, while 16 do not.
        uintptr_t window = world;
        for (int i = 0; i < depth; ++i) {
            const uintptr_t child = m_game.AddWindow(0, 0, 1, 1);
            Write<uint32_t>(child + kWindowParent, static_cast<uint32_t>(window));
            window = child;
        }
        Write<uint32_t>(m_game.WindowManager() + kManagerMouseHolder, static_cast<uint32_t>(window));
        EXPECT_EQ(MouseOverWorld(), depth == 15) << depth;
    }
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    // Out of the world, it is never over the world.
    EXPECT_FALSE(MouseOverWorld());
}

// The window's hovered index is matched against each listed item's slot: 3 finds 11 and 0 finds
// 10. An empty slot 2 or -1 gives 0. The optional container output is overwritten, with 0 when
// nothing is found.
TEST_F(Windows, TheHoveredItem) {
    Item(10, 22, 500, 0);
    Item(11, 22, 500, 3);
    const uintptr_t window = m_game.AddContainerWindow(500, {10, 11});
    m_game.AddChild(m_top, window);
    m_game.MoveMouse(5, 5);
    struct Case {
        int32_t hovered;
        uint32_t item;
        uint32_t container;
    };
    const Case cases[] = {{3, 11, 500}, {0, 10, 500}, {2, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        Write<int32_t>(window + kContainerHovered, c.hovered);
        uint32_t container = 77;
        EXPECT_EQ(HoveredItem(&container), c.item) << c.hovered;
        EXPECT_EQ(container, c.container) << c.hovered;
        EXPECT_EQ(HoveredItem(), c.item);
    }
    Write<int32_t>(window + kContainerHovered, 3);
    Write<uint32_t>(window + kWindowClass, 0);
    // Only a container-class window under the mouse yields a hovered item.
    EXPECT_EQ(HoveredItem(), 0u) << "not a container window";
}

// The busy word lives in the game state, and a null game state reads not busy.
TEST_F(Windows, CursorBusy) {
    EXPECT_FALSE(CursorBusy());
    Write<uint32_t>(m_game.GameState() + kGameCursorBusy, 1);
    EXPECT_TRUE(CursorBusy());
    Write<uint32_t>(Addresses.pGame, 0);
    EXPECT_FALSE(CursorBusy());
}

TEST_F(Containers, ALoopingItemListIsWalkedABoundedWay) {
    Item(10, 21, 500, 0, 2);
    Item(11, 22, 500, 1);
    const uintptr_t window = m_game.AddContainerWindow(500, {10, 11});
    const uintptr_t first = ReadPointer(window + kContainerItems);
    const uintptr_t second = ReadPointer(first + kItemNodeNext);
    // The second node's next points back to the first, so the item list loops.
    Write<uint32_t>(second + kItemNodeNext, static_cast<uint32_t>(first));
    // ContainerItems stops after kMostChildren entries, repeats included. ContainerContents drops
    // repeated ids and returns the 2 items.
    EXPECT_EQ(ContainerItems(500).size(), static_cast<size_t>(kMostChildren));
    EXPECT_EQ(ContainerContents(500, 8).size(), 2u);
    // A window list that loops is walked a bounded way too.
    Write<uint32_t>(window + kWindowNext, static_cast<uint32_t>(window));
    // The window's next points to itself, and a lookup for absent container 501 still ends with
    // false.
    EXPECT_FALSE(ContainerWindowOpen(501));
}

}  // namespace
}  // namespace ashen::game
