// The screen projection over the fake client's view and world window.
//
// The world window's edges are inclusive. Its inner area is (right - left - 3)
// by (bottom - top - 19) pixels, so a window whose edges lie 803 and 619
// pixels apart (804 x 620 pixels counted with both edges) maps the 800 x 600
// view one to one.
#include <gtest/gtest.h>

#include "core/game/projection.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// Id of the creature whose sprite the screen-object test places.
constexpr uint32_t kCreature = 3001;

// Fixture that is in the world, with the view centred on (3900, 2600) and world window edges 0, 0,
// 803, 619, so the scale starts at 1 by 1.
class Projection : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.EnterWorld();
        // The scroll is the centre minus half of each count times 39 by 26: 3900 - 10 * 39 = 3510
        // and 2600 - 11 * 26 = 2314.
        m_game.SetView(3900, 2600, 21, 23);  // scrolled to (3510, 2314)
        m_world = m_game.SetWorldWindow(0, 0, 803, 619);
    }
    // Overwrites the window's four edges in place and leaves its frame images and hidden flag as
    // they are.
    void SetWorldEdges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        Write<int32_t>(m_world + kWindowLeft, left);
        Write<int32_t>(m_world + kWindowTop, top);
        Write<int32_t>(m_world + kWindowRight, right);
        Write<int32_t>(m_world + kWindowBottom, bottom);
    }
    uintptr_t m_world = 0;
};

TEST_F(Projection, TheViewScrollsFromItsCentre) {
    ViewFrame f;
    ASSERT_TRUE(ViewGeometry(f));
    EXPECT_EQ(f.scrollX, 3510);
    EXPECT_EQ(f.scrollY, 2314);
    // The halves truncate toward zero.
    m_game.SetView(0, 0, -3, -5);
    ASSERT_TRUE(ViewGeometry(f));
    EXPECT_EQ(f.scrollX, 39);
    EXPECT_EQ(f.scrollY, 52);
}

TEST_F(Projection, ScalesFromTheWorldWindowsInnerArea) {
    struct Case {
        const char* what;
        int32_t right, bottom;
        bool ok;
        float scaleX, scaleY;
    };
    // Scale x is (right - left - 3) / 800 and scale y is (bottom - top - 19) / 600. An inner size
    // of 0 or less fails: right 3 and bottom 19 each leave 0, and right -803 is negative. Right 4
    // leaves 1 pixel, a scale of 1/800.
    const Case cases[] = {
        {"edges 803 and 619 apart", 803, 619, true, 1.0f, 1.0f},
        {"803 x 619 pixels counted with both edges", 802, 618, true, 799.0f / 800.0f, 599.0f / 600.0f},
        {"edges 1603 and 1219 apart", 1603, 1219, true, 2.0f, 2.0f},
        {"width 4", 4, 619, true, 1.0f / 800.0f, 1.0f},
        {"width 3", 3, 619, false, 0, 0},
        {"width 0", 0, 619, false, 0, 0},
        {"height 20", 803, 20, true, 1.0f, 1.0f / 600.0f},
        {"height 19", 803, 19, false, 0, 0},
        {"reversed", -803, 619, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWorldEdges(0, 0, c.right, c.bottom);
        ViewFrame f;
        EXPECT_EQ(ViewGeometry(f), c.ok);
        EXPECT_EQ(f.scrollX, 3510) << "written in any case";
        if (c.ok) {
            EXPECT_FLOAT_EQ(f.scaleX, c.scaleX);
            EXPECT_FLOAT_EQ(f.scaleY, c.scaleY);
        } else {
            EXPECT_EQ(f.scaleX, 1.0f) << "left as the caller started it";
        }
        // Every reader fails on a window too small.
        float x, y, w, h;
        int32_t tx, ty;
        TileQuad quad;
        EXPECT_EQ(WorldViewRect(x, y, w, h), c.ok);
        EXPECT_EQ(TileSizeOnScreen(w, h), c.ok);
        EXPECT_EQ(TileToScreen(100, 100, &quad), c.ok);
        EXPECT_EQ(ScreenToTile(0.0f, 0.0f, tx, ty), c.ok);
    }
}

TEST_F(Projection, TheOriginFollowsTheFrameImages) {
    SetWorldEdges(100, 50, 903, 669);
    Write<uint32_t>(m_world + kWindowLeftFrame, 7);
    Write<uint32_t>(m_world + kWindowTopFrame, 8);
    // The origin moves right by the left frame image's 5 and down by the top frame image's 17,
    // giving 100 + 5 and 50 + 17.
    m_game.AddImage(7, 5, 999);
    m_game.AddImage(8, 999, 17);
    ViewFrame f;
    ASSERT_TRUE(ViewGeometry(f));
    EXPECT_EQ(f.originX, 105.0f) << "the left frame's +4";
    EXPECT_EQ(f.originY, 67.0f) << "the top frame's +8";
    // Every image lookup is made on the cache at pImageCache, offset by kImageCacheLookup.
    for (const sim::ClientCall& call : CallsOf("fnImageGet"))
        EXPECT_EQ(call.self, ReadPointer(Addresses.pImageCache) + kImageCacheLookup);

    Write<uint32_t>(m_world + kWindowTopFrame, 9);  // not found
    ASSERT_TRUE(ViewGeometry(f));
    // A top frame image that is not found adds nothing.
    EXPECT_EQ(f.originY, 50.0f);
    // Without an image cache no frame is added, so x falls back to the left edge.
    Write<uint32_t>(Addresses.pImageCache, 0);
    ASSERT_TRUE(ViewGeometry(f));
    EXPECT_EQ(f.originX, 100.0f);
    // A hidden world window puts the origin at 0, 0, while the geometry still succeeds.
    Write<uint32_t>(m_world + kWindowHidden, 1);
    ASSERT_TRUE(ViewGeometry(f));
    EXPECT_EQ(f.originX, 0.0f);
    EXPECT_EQ(f.originY, 0.0f);

    // The geometry fails without a world window or without a view.
    Write<uint32_t>(Addresses.pWorldWindow, 0);
    EXPECT_FALSE(ViewGeometry(f));
    Write<uint32_t>(Addresses.pWorldWindow, static_cast<uint32_t>(m_world));
    Write<uint32_t>(Addresses.pView, 0);
    EXPECT_FALSE(ViewGeometry(f));
}

TEST_F(Projection, WorldViewRectAndTileSize) {
    // (1613 - 10 - 3) / 800 = 2 and (1239 - 20 - 19) / 600 = 2.
    SetWorldEdges(10, 20, 1613, 1239);  // scale 2 by 2
    float x, y, w, h;
    ASSERT_TRUE(WorldViewRect(x, y, w, h));
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);
    // The rect is the origin plus 800 by 600 view pixels times the scale.
    EXPECT_EQ(w, 1600.0f);
    EXPECT_EQ(h, 1200.0f);
    ASSERT_TRUE(TileSizeOnScreen(w, h));
    // A tile is 39 by 26 view pixels, doubled at this scale.
    EXPECT_EQ(w, 78.0f);
    EXPECT_EQ(h, 52.0f);
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(WorldViewRect(x, y, w, h));
    EXPECT_FALSE(TileSizeOnScreen(w, h));
}

TEST_F(Projection, TileCorners) {
    // The tile at the scroll point's row: (90, 89) spans world pixels
    // 3510..3549 by 2314..2340.
    TileQuad quad;
    ASSERT_TRUE(TileToScreen(90, 89, &quad));
    // The corners run top-left, top-right, bottom-right, bottom-left. The bottom edge sits 13
    // pixels left of the top, so the tile is a parallelogram.
    const float want[4][2] = {{0, 0}, {39, 0}, {26, 26}, {-13, 26}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.corners[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.corners[i].y, want[i][1]) << i;
    }
    // The tile below is shifted left by half a tile's height.
    TileQuad below;
    ASSERT_TRUE(TileToScreen(90, 90, &below));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(below.corners[i].x, quad.corners[i].x - 13.0f) << i;
        EXPECT_FLOAT_EQ(below.corners[i].y, quad.corners[i].y + 26.0f) << i;
    }
    // Far tiles are not refused: their corners lie outside the view.
    ASSERT_TRUE(TileToScreen(-1000, 5000, &quad));
    // Without a quad to fill, the call fails.
    EXPECT_FALSE(TileToScreen(90, 89, nullptr));
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(TileToScreen(90, 89, &quad));
}

TEST_F(Projection, TileCentres) {
    SetWorldEdges(0, 0, 1603, 1219);  // scale 2
    struct Case {
        int32_t tx, ty;
        bool inView;
        float x, y;
    };
    // In this view a tile centre's view x is (tx - 90) * 39 - (ty - 89) * 13 + 13 and its view y
    // is (ty - 89) * 26 + 13. So (100, 111) gives 390 - 286 + 13 = 117 and 22 * 26 + 13 = 585,
    // both doubled on screen. 832 and 611 fall past the 800 by 600 view, and -26 falls before it.
    const Case cases[] = {
        // (90, 89): view y 13, view x 19.5 - 6.5 = 13.
        {90, 89, true, 26.0f, 26.0f},
        {89, 89, false, 0, 0},  // view x -26
        {110, 89, true, 793.0f * 2, 26.0f},  // view x 793
        {111, 89, false, 0, 0},               // view x 832
        {111, 112, false, 0, 0},  // view y 611
        {100, 111, true, 117.0f * 2, 585.0f * 2},
    };
    for (const Case& c : cases) {
        float x = -1, y = -1;
        EXPECT_EQ(TileCenterToScreen(c.tx, c.ty, x, y), c.inView) << c.tx << "," << c.ty;
        if (!c.inView) continue;
        EXPECT_FLOAT_EQ(x, c.x) << c.tx << "," << c.ty;
        EXPECT_FLOAT_EQ(y, c.y) << c.tx << "," << c.ty;
    }
}

TEST_F(Projection, ScreenPointsToTiles) {
    SetWorldEdges(100, 50, 903, 669);
    int32_t tx = 0, ty = 0;
    // At scale 1 the origin is (100, 50). A point before it, or at view x 800 or view y 600, is
    // refused.
    EXPECT_FALSE(ScreenToTile(99.0f, 60.0f, tx, ty)) << "one pixel left of the origin";
    EXPECT_FALSE(ScreenToTile(150.0f, 49.0f, tx, ty));
    EXPECT_FALSE(ScreenToTile(900.0f, 60.0f, tx, ty)) << "view x 800";
    EXPECT_FALSE(ScreenToTile(150.0f, 650.0f, tx, ty)) << "view y 600";
    // The origin is the scroll point itself, in tile 3510 / 39 = 90 and 2314 / 26 = 89.
    ASSERT_TRUE(ScreenToTile(100.0f, 50.0f, tx, ty));
    EXPECT_EQ(tx, 3510 / 39);
    EXPECT_EQ(ty, 2314 / 26) << "the tile holding the scroll point";
    // Tile 90 covers view x from 0 up to 39, not including 39.
    ASSERT_TRUE(ScreenToTile(100.0f + 38.5f, 50.0f, tx, ty));
    EXPECT_EQ(tx, 90);
    ASSERT_TRUE(ScreenToTile(100.0f + 39.0f, 50.0f, tx, ty));
    EXPECT_EQ(tx, 91);
    // A row further down is shifted: its tiles begin 13 pixels further left.
    ASSERT_TRUE(ScreenToTile(100.0f, 50.0f + 26.0f, tx, ty));
    EXPECT_EQ(tx, 90);
    EXPECT_EQ(ty, 90);
    // Each tile's centre maps back to the tile.
    for (int32_t tile = 95; tile < 100; ++tile) {
        float x, y;
        ASSERT_TRUE(TileCenterToScreen(tile, tile, x, y));
        ASSERT_TRUE(ScreenToTile(x, y, tx, ty));
        EXPECT_EQ(tx, tile);
        EXPECT_EQ(ty, tile);
    }
    // Scrolled to negative world pixels, tiles round down.
    m_game.SetView(0, 0, 2, 2);
    ASSERT_TRUE(ScreenToTile(100.0f, 50.0f, tx, ty));
    EXPECT_EQ(tx, -1);
    EXPECT_EQ(ty, -1);
}

TEST_F(Projection, ObjectsOnTheScreen) {
    SetWorldEdges(100, 50, 1703, 1269);  // scale 2, origin (100, 50)
    m_game.AddType(41, "bat", kClassNpc);  // +196 is 0: trimmed
    const uintptr_t plainType = m_game.AddType(42, "bear", kClassNpc);
    Write<uint32_t>(plainType + kTypeWord196, 1);
    // The bear's type has word196 set and word192 clear, so its sprite keeps its full size.
    m_game.AddObject({.id = kCreature, .type = 42});
    m_game.AddObject({.id = 3002, .type = 41});
    m_game.AddObject({.id = 3003, .type = 41});
    m_game.AddObject({.id = 3004, .type = 41});
    const uintptr_t both = m_game.AddType(44, "imp", kClassNpc);  // +192 set: trimmed
    Write<uint32_t>(both + kTypeWord192, 1);
    Write<uint32_t>(both + kTypeWord196, 1);
    m_game.AddObject({.id = 3006, .type = 44});
    m_game.AddSprite(9999, 1, 0, 0, 5, 5);
    // The rect from (200, 100) to (240, 160) is 40 by 60 with its centre at (220, 130); the
    // untrimmed bear shows it as 80 by 120 at scale 2.
    m_game.AddSprite(kCreature, 2, 200, 100, 240, 160);
    m_game.AddSprite(3002, 2, 200, 100, 240, 160);
    m_game.AddSprite(3003, 2, 200, 100, 216, 160);  // 16 wide, trimmed to nothing
    m_game.AddSprite(3004, 1, 200, 100, 216, 160);  // kind 1: never trimmed
    m_game.AddSprite(3006, 2, 200, 100, 240, 160);

    struct Case {
        uint32_t id;
        bool drawn;
        float cx, cy, w, h;
    };
    // A trimmed kind-2 sprite loses 8 pixels on each side, so 40 by 60 becomes 24 by 44, shown as
    // 48 by 88. 3003's 16-pixel width shrinks to 0, so it is not drawn. Kind 1 keeps 16 by 60 and
    // its centre x of 208.
    const Case cases[] = {
        {kCreature, true, 100 + 2 * 220.0f, 50 + 2 * 130.0f, 80, 120},
        {3002, true, 100 + 2 * 220.0f, 50 + 2 * 130.0f, 48, 88},
        {3003, false, 0, 0, 0, 0},
        {3004, true, 100 + 2 * 208.0f, 50 + 2 * 130.0f, 32, 120},
        {3006, true, 100 + 2 * 220.0f, 50 + 2 * 130.0f, 48, 88},
        {3005, false, 0, 0, 0, 0},
        {0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float cx, cy, w, h;
        EXPECT_EQ(ObjectOnScreen(c.id, cx, cy, w, h), c.drawn) << c.id;
        if (!c.drawn) continue;
        EXPECT_FLOAT_EQ(cx, c.cx) << c.id;
        EXPECT_FLOAT_EQ(cy, c.cy) << c.id;
        EXPECT_FLOAT_EQ(w, c.w) << c.id;
        EXPECT_FLOAT_EQ(h, c.h) << c.id;
    }
    float x, y;
    ASSERT_TRUE(ObjectAnchorOnScreen(3003, x, y)) << "the anchor needs no area";
    // The anchor is the sprite's left and top plus 13 each, scaled and then moved by the origin.
    EXPECT_FLOAT_EQ(x, (200 + 13) * 2.0f + 100);
    EXPECT_FLOAT_EQ(y, (100 + 13) * 2.0f + 50);
    EXPECT_FALSE(ObjectAnchorOnScreen(3005, x, y));

    // The walk goes no further than the view's count.
    Write<uint32_t>(m_game.View() + kViewDrawCount, 2);
    float cx, cy, w, h;
    EXPECT_TRUE(ObjectOnScreen(kCreature, cx, cy, w, h));
    EXPECT_FALSE(ObjectOnScreen(3002, cx, cy, w, h));
    // Nor round a loop, whatever the count says.
    Write<uint32_t>(m_game.View() + kViewDrawCount, 0xFFFFFFFFu);
    const uintptr_t sentinel = ReadPointer(m_game.View() + kViewDrawSentinel);
    const uintptr_t first = ReadPointer(sentinel + kDrawNodeNext);
    // The second node's next now points back at the first, making a two-node loop that leaves
    // 3004's node outside, so the huge count cannot reach it.
    Write<uint32_t>(ReadPointer(first + kDrawNodeNext) + kDrawNodeNext, static_cast<uint32_t>(first));
    EXPECT_FALSE(ObjectOnScreen(3004, cx, cy, w, h));

    // Outside the world neither reader answers.
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(ObjectOnScreen(kCreature, cx, cy, w, h));
    EXPECT_FALSE(ObjectAnchorOnScreen(kCreature, x, y));
}

TEST_F(Projection, TheMouseAndTheWindowInFront) {
    float x = -1, y = -1;
    // The position comes back as it was set, negative y included.
    m_game.MoveMouse(321, -4);
    ASSERT_TRUE(MousePosition(x, y));
    EXPECT_EQ(x, 321.0f);
    EXPECT_EQ(y, -4.0f);

    float l = -1, t = -1, r = -1, b = -1;
    // No front window has been set yet.
    EXPECT_FALSE(FocusWindowRect(l, t, r, b));
    const uintptr_t front = m_game.AddWindow(10, 20, 30, 40);
    // Makes the new window the manager's front one.
    Write<uint32_t>(m_game.WindowManager() + kManagerFront, static_cast<uint32_t>(front));
    ASSERT_TRUE(FocusWindowRect(l, t, r, b));
    EXPECT_EQ(l, 10.0f);
    EXPECT_EQ(t, 20.0f);
    EXPECT_EQ(r, 30.0f);
    EXPECT_EQ(b, 40.0f);
    Write<int32_t>(front + kWindowRight, 10);
    EXPECT_FALSE(FocusWindowRect(l, t, r, b)) << "no area";
    EXPECT_EQ(r, 10.0f) << "written all the same";
    Write<uint32_t>(front + kWindowHidden, 1);
    l = t = r = b = -1;
    EXPECT_FALSE(FocusWindowRect(l, t, r, b));
    EXPECT_EQ(l, -1.0f) << "nothing written for a hidden window";

    // Without the mouse or the dispatcher pointer the readers fail.
    Write<uint32_t>(Addresses.pMouse, 0);
    EXPECT_FALSE(MousePosition(x, y));
    Write<uint32_t>(Addresses.pDispatcher, 0);
    EXPECT_FALSE(FocusWindowRect(l, t, r, b));
}

}  // namespace
}  // namespace ashen::game
