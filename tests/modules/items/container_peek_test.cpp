// Container peek: where the tooltip goes, what it says of a bag or of a
// world container's Vaults row, when it shows and lists, and the tooltip
// drawn headless over the fake client's bags and vaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/contents.h"
#include "core/game/projection.h"
#include "core/platform/platform.h"
#include "modules/items/container_peek.h"
#include "sim/kit/fake_game.h"
#include "tests/support/headless_frame.h"
#include "tests/modules/items/wealth_rows.h"
#include "tests/support/module_session.h"
#include "tests/support/test_support.h"

namespace {

using ashen::test::Has;
using container_peek::Placement;
using container_peek::Rect;
using container_peek::Show;

// The tooltip goes 24 below the mouse, e.g. mouse y 100 puts its top at 124. If its bottom would
// then pass the display's 800, it goes above instead, with y giving its bottom edge at mouse y
// minus 6 and never less than its height. Across, x is held so that the tooltip ends at 1280 at
// most and starts at 0 at least.
TEST(ContainerPeekPlacement, BelowTheMouseElseAboveHeldOnTheDisplay) {
    struct Case {
        const char* what;
        float mouseX, mouseY, width, height;
        bool front;
        Rect rect;
        Placement placement;
    };
    // A window in front counts only if it holds the mouse, within 2 pixels. Below, the tooltip
    // then starts 6 under that window's bottom, but never nearer than 24 under the mouse. Above,
    // it ends 6 over that window's top. For example, a window spanning 99 to 300 gives 306.
    const Case cases[] = {
        {"below", 100, 100, 200, 150, false, {}, {100, 124, false}},
        {"below a window in front that lies lower", 100, 100, 200, 150, true, {50, 99, 400, 300}, {100, 306, false}},
        {"a window in front above the mouse changes nothing", 100, 300, 200, 150, true, {50, 0, 400, 200},
         {100, 324, false}},
        {"above when it would leave the display", 100, 700, 200, 150, false, {}, {100, 694, true}},
        {"above a window in front holding the mouse", 100, 700, 200, 150, true, {50, 600, 400, 701},
         {100, 594, true}},
        {"above, but never off the top", 100, 700, 200, 900, false, {}, {100, 900, true}},
        {"held on the right", 1200, 100, 200, 150, false, {}, {1080, 124, false}},
        {"held on the left", 100, 100, 2000, 150, false, {}, {0, 124, false}},
        // Each rule on both sides of its boundary.
        {"a window in front whose top is 2 above the mouse holds it: below that window", 100, 300, 200, 150, true,
         {50, 298, 400, 320}, {100, 326, false}},
        {"one whose top is 3 above the mouse does not", 100, 300, 200, 150, true, {50, 297, 400, 320},
         {100, 324, false}},
        {"below such a window, but never nearer than 24 below the mouse", 100, 300, 200, 150, true,
         {50, 299, 400, 310}, {100, 324, false}},
        {"ending on the display's last row: below", 100, 626, 200, 150, false, {}, {100, 650, false}},
        {"one row lower: above", 100, 627, 200, 150, false, {}, {100, 621, true}},
        {"above, a window in front whose bottom is 2 below the mouse: above that window", 100, 700, 200, 150, true,
         {50, 600, 400, 702}, {100, 594, true}},
        {"one whose bottom is 3 below the mouse does not", 100, 700, 200, 150, true, {50, 600, 400, 703},
         {100, 694, true}},
        {"above, its top exactly on the display's top", 100, 706, 200, 700, false, {}, {100, 700, true}},
        {"its right edge on the display's", 1080, 100, 200, 150, false, {}, {1080, 124, false}},
        {"one pixel further right: held", 1081, 100, 200, 150, false, {}, {1080, 124, false}},
        {"as wide as the display", 100, 100, 1280, 150, false, {}, {0, 124, false}},
        {"one pixel wider: still at the left edge", 100, 100, 1281, 150, false, {}, {0, 124, false}},
    };
    for (const Case& c : cases) {
        const Placement p = container_peek::PlaceTooltip(c.mouseX, c.mouseY, c.width, c.height, 1280, 800,
                                                         c.front ? &c.rect : nullptr);
        EXPECT_FLOAT_EQ(p.x, c.placement.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.placement.y) << c.what;
        EXPECT_EQ(p.above, c.placement.above) << c.what;
    }
}

// StepHover returns Build on the first frame once the wait has passed, then Again until 400 ms
// after the last build. A new container id restarts the wait, and id 0 resets the hover, so
// returning to the same container waits again.
TEST(ContainerPeekTiming, WaitShowRebuildAndList) {
    container_peek::Hover hover;
    // Without a wait the tooltip is built in the first frame.
    EXPECT_EQ(StepHover(hover, 5, 1000, 0), Show::Build);
    EXPECT_EQ(StepHover(hover, 5, 1399, 0), Show::Again);
    EXPECT_EQ(StepHover(hover, 5, 1400, 0), Show::Build) << "built again after 400 ms";
    EXPECT_EQ(StepHover(hover, 5, 1500, -7), Show::Again) << "a negative wait counts as none";
    // Another container waits its own 250 ms.
    EXPECT_EQ(StepHover(hover, 6, 2000, 250), Show::Nothing);
    EXPECT_EQ(StepHover(hover, 6, 2249, 250), Show::Nothing);
    EXPECT_EQ(StepHover(hover, 6, 2250, 250), Show::Build);
    // Any frame without a container starts afresh.
    EXPECT_EQ(StepHover(hover, 0, 2260, 250), Show::Nothing);
    EXPECT_EQ(StepHover(hover, 6, 2270, 250), Show::Nothing);

    using container_peek::ListMode;
    // Listing starts once the elapsed time reaches the larger of the list wait and the show wait
    // (500 with waits 100 and 500), or at once with Shift. It never starts when listing is off.
    EXPECT_FALSE(ListMode(true, false, 1199, 1200, 250));
    EXPECT_TRUE(ListMode(true, false, 1200, 1200, 250));
    EXPECT_TRUE(ListMode(true, false, 500, 100, 500)) << "a list wait below the show wait lists at once";
    EXPECT_FALSE(ListMode(true, false, 499, 100, 500));
    EXPECT_TRUE(ListMode(true, true, 0, 1200, 250)) << "Shift";
    EXPECT_FALSE(ListMode(false, true, 99999, 1200, 250)) << "listing off";
}

TEST(ContainerPeekTexts, HoldsLinesCountsAndAges) {
    using container_peek::HoldsLine;
    // "of N cells" and "N cells free" appear only when the cell count is above zero. With 0 or -1
    // cells the capacity goes unsaid, and one cell is singular.
    EXPECT_EQ(HoldsLine(3, 20), "Holds 3 of 20 cells:");
    EXPECT_EQ(HoldsLine(0, 20), "Empty: 20 cells free.");
    EXPECT_EQ(HoldsLine(1, -1), "Holds 1 cell:");
    EXPECT_EQ(HoldsLine(4, 0), "Holds 4 cells:");
    EXPECT_EQ(HoldsLine(0, -1), "Empty.");

    // A thing that stacks (flagBit3) shows "total in N stacks" when it lies in more than one
    // stack, and just the total in one. Any other thing shows nothing when there is only one of
    // it. A bag shows what is in it: -1 means never looked into.
    ashen::data::SummaryLine arrows;
    arrows.flagBit3 = true;
    arrows.stacks = 2;
    arrows.total = 20;
    EXPECT_EQ(container_peek::CountText(arrows), "20 in 2 stacks");
    arrows.stacks = 1;
    EXPECT_EQ(container_peek::CountText(arrows), "20");
    ashen::data::SummaryLine sword;
    sword.stacks = 1;
    sword.total = 1;
    EXPECT_EQ(container_peek::CountText(sword), "");
    sword.stacks = 2;
    sword.total = 2;
    EXPECT_EQ(container_peek::CountText(sword), "2");
    ashen::data::SummaryLine bag;
    bag.isContainer = true;
    bag.inside = -1;
    EXPECT_EQ(container_peek::CountText(bag), "not looked into");
    bag.inside = 0;
    EXPECT_EQ(container_peek::CountText(bag), "empty");
    bag.inside = 3;
    EXPECT_EQ(container_peek::CountText(bag), "holds 3");

    using container_peek::BagAge;
    // Ages in milliseconds are cut down, not rounded: under 90000 in seconds (89999 is "89 s"),
    // under 5,400,000 in minutes, and in hours from there.
    EXPECT_EQ(BagAge(12000), "12 s ago");
    EXPECT_EQ(BagAge(89999), "89 s ago");
    EXPECT_EQ(BagAge(90000), "1 min ago");
    EXPECT_EQ(BagAge(5399999), "89 min ago");
    EXPECT_EQ(BagAge(5400000), "1 h ago");
}

// A thing of a Vaults row.
vaults::Thing Item(int32_t type, const std::string& name, int32_t count, int32_t slot, const std::string& inside,
                   int32_t value, bool container = false) {
    // Builds one item of a Vaults row field by field.
    vaults::Thing thing;
    thing.type = type;
    thing.name = name;
    thing.count = count;
    thing.slot = slot;
    thing.inside = inside;
    thing.value = value;
    thing.container = container;
    return thing;
}

// Every row made here has the same key and 30 cells. Only when it was seen, who saw it and whether
// it came from the guild site differ.
vaults::Vault VaultRow(int64_t seen, const std::string& seenBy, bool fromSite) {
    vaults::Vault row;
    row.key = "Dawnmere|1|120|80";
    row.cells = 30;
    row.seen = seen;
    row.seen_by = seenBy;
    row.from_site = fromSite;
    return row;
}

// The seer is "you" when seen_by equals the given own name and the row did not come from the site;
// a site row names the person. A warning is added past seven days. A zero time, a time after the
// clock, or a difference that cannot be formed shows "-". With the clock at INT64_MAX and seen 1,
// the days come to (INT64_MAX - 1) / 86400 = 106751991167300.
TEST(ContainerPeekVaults, TheAgeLineOfARow) {
    constexpr int64_t now = 1773489600;
    struct Case {
        int64_t seen;
        const char* by;
        bool site;
        const char* line;
        int64_t clock = now;
    };
    const Case cases[] = {
        {now - 30, "Wren", false, "Seen just now by you."},
        {now - 30, "Wren", true, "Seen just now by Wren (the guild site)."},
        {now - 7200, "Moss", false, "Seen 2 h ago by Moss."},
        {now - 604800, "Moss", false, "Seen 7 days ago by Moss."},
        {now - 8 * 86400, "Moss", false,
         "Seen 8 days ago by Moss. That was a while ago: it may hold something else by now."},
        {0, "Moss", false, "Seen - by Moss. That was a while ago: it may hold something else by now."},
        {now + 50, "Wren", false, "Seen - by you."},
        // A stored time at its limit, the clock before 1970 or at its limit.
        {INT64_MAX, "Moss", false, "Seen - by Moss.", -2},
        {INT64_MAX, "Moss", false, "Seen - by Moss.", INT64_MIN},
        {1, "Moss", false, "Seen - by Moss.", -2},
        {1, "Moss", false,
         "Seen 106751991167300 days ago by Moss. That was a while ago: it may hold something else by now.", INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(container_peek::SeenLine(VaultRow(c.seen, c.by, c.site), "Wren", c.clock), c.line) << c.line;
}

// Worth is count times value summed: ore 5×3 = 15, each pouch 50, rings 1×100 + 2×100. The rings
// sit in "Pouch", a bag of the row, so they count under the two pouches, which "hold 2". The
// pebble's "Sack" is no bag of the row, so the pebble counts as lying loose.
TEST(ContainerPeekVaults, ARowsThingsAsTheTooltipCountsThem) {
    vaults::Vault row = VaultRow(1, "Wren", false);
    row.label = "Ores";
    row.items = {
        Item(1, "Ore", 5, 0, "", 3),
        Item(2, "Pouch", 1, 1, "", 50, true),
        Item(2, "Pouch", 1, 2, "", 50, true),
        Item(3, "Ring", 1, 0, "Pouch", 100),
        Item(3, "Ring", 2, 1, "Pouch", 100),
        // In a bag inside a bag: counted as lying in the vault itself.
        Item(4, "Pebble", 1, 0, "Sack", 0),
    };
    const container_peek::Content content = container_peek::WorldContent("Guild Vault", 6581, &row, "Wren", 2);
    EXPECT_EQ(content.title, "Guild Vault \"Ores\"");
    EXPECT_TRUE(content.known);
    EXPECT_EQ(content.cells, 30);
    EXPECT_EQ(content.worth, 15 + 50 + 50 + 100 + 200);
    const ashen::data::ContentSummary& summary = content.summary;
    EXPECT_EQ(summary.things, 4) << "ore, the two pouches and the pebble";
    std::vector<std::string> lines;
    for (const ashen::data::SummaryLine& line : summary.lines)
        lines.push_back(line.name + " stacks=" + std::to_string(line.stacks) + " " + container_peek::CountText(line));
    // Sorted, because only which lines there are is checked, not their order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Ore stacks=1 5", "Pebble stacks=1 ", "Pouch stacks=2 holds 2"}));
}

TEST(ContainerPeekVaults, AWorldContainerWithoutARow) {
    // With no row nothing is known, and the tooltip says how to make it known. The second note,
    // which names the Guild Hall, appears for type 8019 but not for the 4862 chest.
    const container_peek::Content guild = container_peek::WorldContent("Guild Vault", 8019, nullptr, "Wren", 2);
    EXPECT_FALSE(guild.known);
    EXPECT_EQ(guild.note, "What is in it is not known yet. Open it once (double-click it) and it is remembered.");
    EXPECT_NE(guild.secondNote.find("Guild Hall"), std::string::npos);
    const container_peek::Content chest = container_peek::WorldContent("Chest", 4862, nullptr, "Wren", 2);
    EXPECT_TRUE(chest.secondNote.empty());
    // VaultType gives 2 for types 4862 and 8018, 1 for 6581 and 8020, and 0 for any other type
    // here.
    EXPECT_EQ(container_peek::VaultType(4862), 2);
    EXPECT_EQ(container_peek::VaultType(8018), 2);
    EXPECT_EQ(container_peek::VaultType(6581), 1);
    EXPECT_EQ(container_peek::VaultType(8020), 1);
    EXPECT_EQ(container_peek::VaultType(1234), 0);
}

// ---- the tooltip over the fake client

class ContainerPeekSession : public ashen::test::ModuleSession {
protected:
    // The vault store and the known bag contents are global, so both are emptied before each
    // session.
    void SetUp() override {
        ModuleSession::SetUp();
        wealth_test::Empty(vaults::g_store);
        ashen::data::g_knownContents.clear();
    }
    // Writes the module's section of Tarnwick.ini. Called before StartModules, so the settings are
    // in place when the modules start.
    void Settings(const std::string& text) {
        ASSERT_EQ(ashen::platform::WriteWhole("Tarnwick.ini", "[Container Peek]\n" + text, true),
                  ashen::platform::kOk);
    }
    // The world's view and window, with the object drawn in it.
    void ShowInWorld(uint32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_game.AddSprite(id, 1, left, top, right, bottom);
    }
    // The mouse on the middle of the object's drawn box.
    void PointAt(uint32_t id) {
        float x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(ashen::game::ObjectOnScreen(id, x, y, width, height));
        m_game.MoveMouse(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
};

// With no wait, the first frame shows the bag's kinds and a hint about listing. After 1200 ms the
// hint gives way to the full list, where the two arrow stacks join into "Arrow | 20".
TEST_F(ContainerPeekSession, ABagInTheBackpack) {
    Settings("delay_ms = 0\n");
    std::vector<ashen::sim::FakeThing> inside = {{"Arrow", 10}, {"Arrow", 10}, {"Sword"}, {.name = "Pouch", .bag = true}};
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere",
                          .carried = {{"Gold", 5}, {.name = "Quiver", .inside = inside}}});
    StartModules();
    // Set after StartModules and before the first draw, so the first tooltip already reads "of 20
    // cells".
    m_game.capacities[60001] = 20;  // the quiver
    m_game.HoverCell(1001, 1);
    std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Quiver")) << text;
    EXPECT_TRUE(Has(text, "Holds 4 of 20 cells:")) << text;
    EXPECT_TRUE(Has(text, "Keep the mouse on it, or hold Shift, for every thing in it.")) << text;
    EXPECT_FALSE(Has(text, "As it was when last open")) << "its window is open";

    Play(1200);
    text = DrawWindows();
    // The two stacks make one line (whether a thing stacks is the client
    // data's word, which this game folder lacks).
    EXPECT_TRUE(Has(text, "Arrow | 20")) << text;
    EXPECT_TRUE(Has(text, "Pouch | empty")) << text;
    EXPECT_FALSE(Has(text, "Keep the mouse on it")) << text;
}

// A bag whose window was never open since login is not known. A bag whose window was open is
// remembered after it closes, with the age of that look, until the character leaves the world.
TEST_F(ContainerPeekSession, ABagIsKnownOnceItsWindowWasOpen) {
    Settings("delay_ms = 0\n");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere",
                          .carried = {{.name = "Sack", .inside = {{"Pebble"}}},
                                      {.name = "Box", .inside = {{"Nail"}}, .closed = true}}});
    StartModules();
    // The box was never open: not known.
    m_game.HoverCell(1001, 1);
    std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "What is in it is not known: it was not open since you logged in.")) << text;
    // The sack's window was open and is closed now: remembered.
    Play(12000);
    m_game.CloseContainer(60000);  // the sack (the box is 60001)
    m_game.HoverCell(1001, 0);
    Play(500);
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "Holds 1 cell:")) << text;
    // The age may read 0 or 1 s; both are accepted.
    EXPECT_TRUE(Has(text, "As it was when last open, 0 s ago.") || Has(text, "As it was when last open, 1 s ago."))
        << text;

    // Leaving the world forgets it.
    m_game.LeaveWorld();
    Play(100);
    EXPECT_TRUE(ashen::data::g_knownContents.empty());
}

// The row holds 45 things for 30 cells, seen 600 s before the clock ("10 min ago"). The list shows
// Thing 100 through Thing 139, forty lines, then "and 5 more".
TEST_F(ContainerPeekSession, AVaultInTheWorld) {
    Settings("delay_ms = 250\nlist_ms = 0\n");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    m_game.PlaceVault({.id = 7001, .x = 120, .y = 80, .open = false});
    ShowInWorld(7001, 300, 200, 380, 280);
    StartModules();
    vaults::Vault row;
    row.key = "Dawnmere|1|120|80";
    row.cells = 30;
    row.seen = m_clock.unixSeconds - 600;
    row.seen_by = "Moss";
    for (int i = 0; i < 45; ++i)
        row.items.push_back(Item(100 + i, "Thing " + std::to_string(100 + i), 1, i, "", 0));
    vaults::g_store.AddOrMerge(row);
    PointAt(7001);
    EXPECT_FALSE(Has(DrawWindows(), "Guild Vault")) << "not before 250 ms";
    Play(300);
    const std::string text = DrawWindows();
    for (const char* piece : {"Guild Vault", "Holds 45 of 30 cells:", "Seen 10 min ago by Moss.", "Thing 100",
                              "Thing 139", "and 5 more"})
        EXPECT_TRUE(Has(text, piece)) << piece << "\n" << text;
    EXPECT_FALSE(Has(text, "Thing 140")) << text;
}

// The mouse sits on 7002's middle, inside all three boxes. 7003's box is the smallest, but as a
// crate with no row it is never taken, so the 8019 vault is shown with its Guild Hall note.
TEST_F(ContainerPeekSession, TheSmallestBoxUnderTheMouseWins) {
    Settings("delay_ms = 0\n");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    m_game.PlaceVault({.id = 7001, .type = 4862, .name = "Big Chest", .x = 120, .y = 80, .open = false});
    m_game.PlaceVault({.id = 7002, .type = 8019, .name = "Small Vault", .x = 121, .y = 80, .open = false});
    m_game.PlaceVault({.id = 7003, .type = 1234, .name = "Crate", .x = 122, .y = 80, .open = false});
    ShowInWorld(7001, 200, 200, 400, 400);
    m_game.AddSprite(7002, 1, 280, 280, 320, 320);
    m_game.AddSprite(7003, 1, 290, 290, 310, 310);
    StartModules();
    PointAt(7002);
    std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Small Vault")) << text;
    EXPECT_TRUE(Has(text, "Members who set up the Guild Hall page")) << text;
    EXPECT_FALSE(Has(text, "Crate")) << "a container of another type without a row is never taken";

    // Switched off: nothing.
    Hosted("Container Peek")->Switch(false);
    text = DrawWindows();
    EXPECT_FALSE(Has(text, "Small Vault")) << text;
}

// A container of a type that is not a vault's is taken where a Vaults row of
// this server stands on its tile, and only there.
TEST_F(ContainerPeekSession, AContainerOfAnotherTypeOnAVaultsTile) {
    // The crate is taken only when a row's key is exactly this server, this map and this tile.
    // Another server, the tile beside it, or extra text after the key all fail.
    Settings("delay_ms = 0\n");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    m_game.PlaceVault({.id = 7003, .type = 1234, .name = "Crate", .x = 122, .y = 80, .open = false});
    ShowInWorld(7003, 290, 290, 310, 310);
    StartModules();
    PointAt(7003);
    const struct {
        const char* key;
        bool taken;
    } cases[] = {
        {"Halloway|1|122|80", false},  // another server's vault on that tile
        {"Dawnmere|1|121|80", false},  // the tile beside it
        {"Dawnmere|1|122|80x", false},  // not a key of a tile
        {"Dawnmere|1|122|80", true},
    };
    for (const auto& c : cases) {
        wealth_test::Empty(vaults::g_store);
        vaults::Vault row;
        row.key = c.key;
        row.cells = 30;
        vaults::g_store.AddOrMerge(row);
        Play(100);
        const std::string text = DrawWindows();
        EXPECT_EQ(Has(text, "Crate"), c.taken) << c.key << "\n" << text;
    }
}

// Counts and values near the limits of 32 bits, as a stored row or the guild
// site may give them: the worth is held at the largest figure, and a worth
// held at the lowest shows no line.
TEST_F(ContainerPeekSession, TheWorthOfExtremeThingsIsHeldAtItsLimits) {
    // Each item's worth is count times value. INT32_MAX squared is 4611686014132420609, and two of
    // them still fit in 64 bits. A third, a thousand near the top, or negative times negative goes
    // past the range and is held at INT64_MAX. A huge negative sum is held at the bottom, and then
    // no worth line is shown.
    Settings("delay_ms = 0\n");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    m_game.PlaceVault({.id = 7001, .x = 120, .y = 80, .open = false});
    ShowInWorld(7001, 300, 200, 380, 280);
    StartModules();
    PointAt(7001);
    constexpr int32_t kTop = INT32_MAX;
    constexpr int32_t kBottom = INT32_MIN;
    const struct {
        const char* what;
        int copies;
        int32_t count;
        int32_t value;
        const char* line;  // null: no worth line
    } cases[] = {
        {"two at the top still fit", 2, kTop, kTop, "Worth about 9223372028264841218 gold, as the game lists it."},
        {"three at the top", 3, kTop, kTop, "Worth about 9223372036854775807 gold, as the game lists it."},
        {"a thousand near 2^31", 1000, kTop - 1, kTop - 2,
         "Worth about 9223372036854775807 gold, as the game lists it."},
        {"negative counts of negative values", 3, kBottom, kBottom,
         "Worth about 9223372036854775807 gold, as the game lists it."},
        {"values at the bottom", 3, kTop, kBottom, nullptr},
        {"one thing", 1, kTop, kTop, "Worth about 4611686014132420609 gold, as the game lists it."},
    };
    for (const auto& c : cases) {
        wealth_test::Empty(vaults::g_store);
        vaults::Vault row;
        row.key = "Dawnmere|1|120|80";
        row.cells = 30;
        row.seen = m_clock.unixSeconds - 600;
        // Every fifth item is a loose bag and the rest lie in "Sack". The worth reaches the same
        // limits either way.
        for (int i = 0; i < c.copies; ++i)
            row.items.push_back(Item(100 + i % 7, "Thing " + std::to_string(i % 7), c.count, i, i % 5 ? "Sack" : "",
                                     c.value, i % 5 == 0));
        vaults::g_store.AddOrMerge(row);
        // Longer than the 400 ms after which StepHover builds the tooltip again, so each case's
        // new row is drawn.
        Play(500);
        const std::string text = DrawWindows();
        ASSERT_TRUE(Has(text, "Seen 10 min ago")) << c.what << "\n" << text;
        if (c.line)
            EXPECT_TRUE(Has(text, c.line)) << c.what << "\n" << text;
        else
            EXPECT_FALSE(Has(text, "Worth about")) << c.what << "\n" << text;
    }
}

// The page: what it says of bags and vaults, the four settings with their
// values, and a setting changed there governs the tooltip.
TEST_F(ContainerPeekSession, ThePageAndItsSettings) {
    // The page shows the values read from the file: a 0 ms wait and a 5000 ms list wait.
    Settings("delay_ms = 0\nlist_ms = 5000\n");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere",
                          .carried = {{"Gold", 5}, {.name = "Quiver", .inside = {{"Arrow", 10}, {"Sword"}}}}});
    StartModules();
    std::string page = DrawPage("Container Peek");
    for (const char* piece :
         {"Open each bag once after logging in and it is known from then on.", "{ 0 } Wait before showing (ms)",
          "[x] List every thing after a longer look", "{ 5000 } ... after (ms)"})
        EXPECT_TRUE(Has(page, piece)) << piece << "\n" << page;

    m_game.HoverCell(1001, 1);
    EXPECT_TRUE(Has(DrawWindows(), "Keep the mouse on it, or hold Shift, for every thing in it."));
    // Listing switched off on the page: the kinds alone, and no word of a list.
    DrawPage("Container Peek");
    // Unticking the box on the page turns listing off. 6000 ms then passes the 5000 ms list wait,
    // yet only the kinds are shown and the hint is gone.
    ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId(), {"List every thing after a longer look"}));
    EXPECT_TRUE(Has(DrawPage("Container Peek"), "[ ] List every thing after a longer look"));
    Play(6000);
    const std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Holds 2 cells:")) << text;
    EXPECT_FALSE(Has(text, "Keep the mouse on it")) << text;
    EXPECT_FALSE(Has(text, "Arrow")) << "not listed\n" << text;
}

}  // namespace
