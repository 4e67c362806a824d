// The map view over the fake client's map, with textures in memory in place
// of the device's: zoom levels and their snapping, the picture's size and
// rebuilds, the player's tile in the picture, drags, clicks and the wheel.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "modules/map/map_view.h"
#include "places/player_map.h"
#include "places/world_picture.h"
#include "sim/kit/clock.h"
#include "tests/modules/map/memory_texture.h"
#include "tests/places/places_fixture.h"

namespace {

namespace overlay = ashen::overlay;
using ashen::map::MapView;
using ashen::map::MapViewFrame;

using ashen::map::test::kMemoryCalls;
using ashen::map::test::MemoryTexture;

// Nine levels in all: -3, -2, -1, 1, 2, 3, 4, 6 and 8. Values below -3 or above 8 clamp to the
// ends. 0 snaps up to 1, and 5 and 7 snap down to 4 and 6.
TEST(MapViewZoom, SetZoomSnapsToTheNineLevels) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-9, -3}, {-3, -3}, {-2, -2}, {-1, -1}, {0, 1}, {1, 1}, {2, 2}, {3, 3},
        {4, 4},   {5, 4},   {6, 6},   {7, 6},   {8, 8}, {100, 8}};
    for (const auto& [value, level] : cases) {
        MapView view;
        view.SetZoom(value);
        EXPECT_EQ(view.m_zoom, level) << value;
    }
    // m_nextRefresh is the rebuild deadline. Setting the level it already has must leave it alone,
    // while a change zeroes it so the next Draw rebuilds at once.
    MapView view;
    view.m_nextRefresh = 500;
    view.SetZoom(2);  // the same level
    EXPECT_EQ(view.m_nextRefresh, 500u);
    view.SetZoom(3);
    EXPECT_EQ(view.m_nextRefresh, 0u) << "a new level rebuilds at the next draw";
}

TEST(MapViewZoom, StepZoomMovesAlongTheLevelsAndStopsAtTheEnds) {
    struct Case {
        int32_t from, direction, to;
    };
    // A step moves to the neighbouring level, skipping 0 (1 down goes to -1) and 5 (4 up goes to
    // 6). At 8 going up or -3 going down it stays put. From 5, which is not a level, one step only
    // snaps to 4 and does not move on.
    const std::vector<Case> cases = {{8, 1, 8}, {-3, -1, -3}, {1, -1, -1}, {1, 1, 2}, {4, 1, 6}, {6, -1, 4},
                                     {-1, 1, 1}, {5, 1, 4} /* not a level: snapped only */};
    for (const Case& c : cases) {
        MapView view;
        view.m_zoom = c.from;
        view.StepZoom(c.direction);
        EXPECT_EQ(view.m_zoom, c.to) << c.from << " " << c.direction;
    }
}

// Map 3 of 4 x 3 chunks with chunk (0, 0) loaded, its tile colours counting
// up; the player at (20, 20); textures in memory on a device that is there.
class MapViewTest : public ashen::places::test::FakeClient {
protected:
    // The tests expect the view centred on tile (10, 12), so StandAt puts the player there on map
    // 3. Chunk 11 fills chunk (0, 0) with 256 tiles of type 1, which covers tiles 0 to 15 each
    // way.
    void SetUp() override {
        FakeClient::SetUp();
        ashen::sim::StartClock(m_clock, 1773489600, 0);
        m_clock.tickMs = 100000;
        m_game.SetTileTypes({{"none"}, {"Grass", 1}});
        const uintptr_t map = m_game.AddGameMap(3, 4, 3, "Green Vale");
        m_game.PlaceChunk(map, 0, 0, 11);
        m_game.SetChunkTiles(11, std::vector<int32_t>(256, 1));
        std::vector<uint16_t> colours(256);
        for (size_t i = 0; i < 256; ++i) colours[i] = static_cast<uint16_t>(0x0841 * (i % 31) + 1);
        m_game.SetChunkColours(11, colours);
        StandAt(3, 10, 12);
        // Textures go through the memory calls, so tests can read pixels and count writes. A
        // non-null g_device counts as a device being there, as the no-device test shows by nulling
        // it.
        ashen::nav::SetPictureMode(0);
        overlay::detail::UseTextureCalls(&kMemoryCalls);
        overlay::g_device = reinterpret_cast<void*>(0x1);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(2400, 1400);
        io.IniFilename = nullptr;
        // Without RendererHasTextures set, ImGui would expect the font atlas to be built by a
        // backend that isn't there.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
    }
    void TearDown() override {
        // The view is reset before the memory texture calls are removed, so its texture is still
        // released through them.
        ImGui::DestroyContext();
        m_view.reset();
        overlay::g_device = nullptr;
        overlay::detail::UseTextureCalls(nullptr);
        ashen::nav::detail::ForgetWorldPicture();
        ashen::settings::g_mainSections.clear();
        ashen::platform::UseFakeClock(nullptr);
        FakeClient::TearDown();
    }

    // One frame drawing the view in a window whose view region is `width`
    // by `height` pixels; the texts drawn.
    MapViewFrame Frame(float width = 600, float height = 400) {
        // The view is drawn inside a child of the given size, and it sizes its picture from that
        // region. The log buffer captures the texts Draw emits into m_text.
        ImGui::GetIO().DeltaTime = 0.016f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(2300, 1300));
        ImGui::Begin("map");
        ImGui::BeginChild("room", ImVec2(width, height), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
        ImGui::LogToBuffer();
        const MapViewFrame frame = m_view->Draw("view");
        m_text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        // If Draw leaves its own child open, this closes it so the Begin/End pairs balance before
        // the outer child and window end.
        if (m_view->m_childOpen) {
            ImGui::EndChild();
            m_view->m_childOpen = false;
        }
        ImGui::EndChild();
        ImGui::End();
        ImGui::EndFrame();
        return frame;
    }
    void MouseAt(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
    void Button(int button, bool down) { ImGui::GetIO().AddMouseButtonEvent(button, down); }
    int Writes() const {
        // Returns -1 when the view holds no texture yet, so a missing texture shows apart from one
        // written zero times.
        const auto* t = static_cast<MemoryTexture*>(overlay::TextureOf(m_view->m_texture));
        return t ? t->writes : -1;
    }
    uint32_t TexturePixel(int32_t column, int32_t row) const {
        const auto* t = static_cast<MemoryTexture*>(overlay::TextureOf(m_view->m_texture));
        // Pixels are stored row by row, with width entries per row.
        return t->pixels[static_cast<size_t>(row) * t->width + column];
    }

    ashen::platform::FakeClock m_clock;
    std::unique_ptr<MapView> m_view = std::make_unique<MapView>();
    std::string m_text;
};

TEST_F(MapViewTest, ThePictureCentresOnThePlayerWithTheGamesTilesAndDarkGreyElsewhere) {
    // At level 4 each tile takes 4 pixels, so 600 by 400 gives 150 by 100 tiles. The left edge is
    // 10 - 75 = -65 and the top is 12 - 50 = -38, which puts the player at texture pixel (75, 50).
    m_view->SetZoom(4);
    const MapViewFrame f = Frame(600, 400);
    ASSERT_TRUE(f.shown);
    EXPECT_FLOAT_EQ(f.pixelsPerTile, 4);
    EXPECT_EQ(f.tilesWide, 150);  // 600 / 4
    EXPECT_EQ(f.tilesHigh, 100);
    EXPECT_EQ(f.left, 10 - 75);
    EXPECT_EQ(f.top, 12 - 50);
    EXPECT_FLOAT_EQ(f.imageWidth, 600);
    // The player's tile holds its colour; a tile off the loaded chunk is dark grey.
    const uint32_t colour = ashen::nav::TileColour(10, 12);
    ASSERT_NE(colour, 0u);
    EXPECT_EQ(TexturePixel(10 - f.left, 12 - f.top), overlay::ToDevicePixel(colour));
    // Pixel (0, 0) is tile (-65, -38), which lies off the loaded chunk and so is dark grey.
    EXPECT_EQ(TexturePixel(0, 0), overlay::ToDevicePixel(0xFF101010u));

    // Beyond the picture's last column and row, a copy of them: a picture
    // drawn larger before does not bleed into the edges.
    m_view->SetZoom(1);
    // At level 1 the picture is 300 by 180 tiles with left -140 and top -78. Column 150 is tile
    // 10, and rows 78 to 93 are tiles 0 to 15 of the loaded chunk. The level-4 picture then lands
    // in this larger texture, so its column 150 and row 100 must be overwritten.
    Frame(300, 180);  // its column 150 holds the loaded chunk's tiles in rows 78 to 93
    m_view->SetZoom(4);
    const MapViewFrame g = Frame(600, 400);
    ASSERT_TRUE(g.shown);
    for (const int32_t row : {0, 80, 99}) EXPECT_EQ(TexturePixel(150, row), TexturePixel(149, row)) << row;
    for (const int32_t column : {0, 10 - g.left, 149}) {
        EXPECT_EQ(TexturePixel(column, 100), TexturePixel(column, 99)) << column;
    }
    EXPECT_EQ(TexturePixel(150, 100), TexturePixel(149, 99));
}

TEST_F(MapViewTest, TheCellsAcrossStayBetween32And1024) {
    struct Case {
        int32_t zoom;
        float width;
        int32_t tilesWide;
    };
    const std::vector<Case> cases = {
        {1, 20, 32},            // narrower than 32 cells: 32 all the same
        {1, 2000, 1024},        // wider than 1024 cells
        {-3, 500, 500 * 8},     // 8 tiles a cell
        {8, 800, 100},
    };
    for (const Case& c : cases) {
        m_view->SetZoom(c.zoom);
        const MapViewFrame f = Frame(c.width, 400);
        EXPECT_EQ(f.tilesWide, c.tilesWide) << c.zoom << " " << c.width;
    }
}

TEST_F(MapViewTest, ThePictureIsRebuiltOnlyWhenTheViewChangesOrItsTimerRunsOut) {
    Frame();
    const int first = Writes();
    EXPECT_GE(first, 1);
    // The view starts at level 2, and a zoomed-in picture expires after 3000 ms: 2999 ms is not
    // enough and the next millisecond is. Zoomed out (-1), the timer is 10000 ms.
    m_clock.Advance(2999);
    Frame();
    EXPECT_EQ(Writes(), first) << "standing still";
    m_clock.Advance(1);
    Frame();
    EXPECT_EQ(Writes(), first + 1) << "3000 ms zoomed in";

    m_view->SetZoom(2);
    Frame();
    EXPECT_EQ(Writes(), first + 1) << "the same level";
    m_view->SetZoom(-1);
    Frame();
    EXPECT_EQ(Writes(), first + 2) << "a new level";
    m_clock.Advance(9999);
    Frame();
    EXPECT_EQ(Writes(), first + 2);
    m_clock.Advance(1);
    Frame();
    EXPECT_EQ(Writes(), first + 3) << "10000 ms zoomed out";

    // One tile of movement shifts the followed centre and forces a rebuild, even though neither
    // timer has run out.
    StandAt(3, 11, 12);  // the player moves: the view follows
    Frame();
    EXPECT_EQ(Writes(), first + 4);
}

TEST_F(MapViewTest, WithoutAPlayerOrADeviceNothingIsShown) {
    overlay::g_device = nullptr;
    MapViewFrame f = Frame();
    EXPECT_FALSE(f.shown);
    // With no device the view shows the not-ready text. The next frame with a device retries the
    // texture rather than giving up.
    EXPECT_NE(m_text.find("the overlay is not ready yet"), std::string::npos) << m_text;
    overlay::g_device = reinterpret_cast<void*>(0x1);
    f = Frame();
    EXPECT_TRUE(f.shown) << "the texture is tried again";

    ashen::game::Write<uint32_t>(m_game.GameState() + ashen::game::kGameCharacterId, 0);  // no player
    ashen::game::NewTick();
    f = Frame();
    EXPECT_FALSE(f.shown);
    // A missing player also hides the picture, but without the not-ready text, so the two cases
    // can be told apart.
    EXPECT_EQ(m_text.find("the overlay is not ready yet"), std::string::npos);
}

TEST_F(MapViewTest, DragsMoveTheCentreByWholeTilesAndStopFollowing) {
    struct Case {
        int32_t zoom;
        std::vector<float> moves;   // pixels to the right, a frame each, after the press
        int32_t centreMovedBy;      // tiles
    };
    const std::vector<Case> cases = {
        {-3, {6}, -48},             // the threshold's 6 pixels: 8 tiles each
        {-3, {6, 1}, -56},
        {8, {6, 1}, 0},             // 7 pixels at 8 a tile
        {8, {6, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh view so that follow and press state do not carry over.
        m_view = std::make_unique<MapView>();
        m_view->SetZoom(c.zoom);
        MouseAt(300, 200);
        Frame();
        Button(0, true);
        Frame();
        EXPECT_TRUE(m_view->m_pressedLeft);
        float x = 300;
        for (const float move : c.moves) {
            x += move;
            MouseAt(x, 200);
            Frame();
        }
        EXPECT_EQ(m_view->m_centreX, 10 + c.centreMovedBy) << c.zoom << " after " << c.moves.size();
        EXPECT_EQ(m_view->m_follow, c.centreMovedBy == 0);
        Button(0, false);
        const MapViewFrame f = Frame();
        EXPECT_FALSE(f.clickedLeft) << "a drag is never a click";
        EXPECT_FALSE(m_view->m_pressedLeft);
    }
}

TEST_F(MapViewTest, AClickIsPressedAndReleasedOverThePicture) {
    MouseAt(300, 200);
    Frame();
    Button(1, true);
    Frame();
    Button(1, false);
    MapViewFrame f = Frame();
    EXPECT_TRUE(f.clickedRight);
    EXPECT_FALSE(f.clickedLeft);

    // Pressed over the picture, released outside it without moving there.
    Button(0, true);
    Frame();
    // y = 1250 is below the 400-pixel child, so the release is outside the picture.
    MouseAt(300, 1250);
    Button(0, false);
    ImGui::GetIO().MouseDragThreshold = 1000;  // the move itself is no drag
    f = Frame();
    EXPECT_FALSE(f.hovered);
    EXPECT_FALSE(f.clickedLeft);
}

TEST_F(MapViewTest, TheWheelZoomsAndKeepsTheTileUnderTheMouseWhenNotFollowing) {
    m_view->SetZoom(2);
    MouseAt(400, 250);
    MapViewFrame before = Frame();
    ImGui::GetIO().AddMouseWheelEvent(0, 1);
    Frame();
    EXPECT_EQ(m_view->m_zoom, 3);
    // While following, the wheel only changes the level. The centre stays on the player at (10,
    // 12).
    EXPECT_EQ(m_view->m_centreX, 10) << "following: only the zoom changes";
    EXPECT_EQ(m_view->m_centreY, 12);

    m_view->m_follow = false;
    before = Frame();
    ImGui::GetIO().AddMouseWheelEvent(0, -1);
    Frame();
    EXPECT_EQ(m_view->m_zoom, 2);
    const MapViewFrame after = Frame();
    // Once following is off, zooming re-centres so that the tile under the mouse stays within a
    // pixel of where it was. To do that the centre has to leave 10.
    EXPECT_NEAR(after.mouseX, before.mouseX, 1);
    EXPECT_NEAR(after.mouseY, before.mouseY, 1);
    EXPECT_NE(m_view->m_centreX, 10);

    m_view->SetZoom(8);
    ImGui::GetIO().AddMouseWheelEvent(0, 1);
    Frame();
    // A wheel step up at level 8 is clamped like StepZoom and keeps 8.
    EXPECT_EQ(m_view->m_zoom, 8) << "at the end";
}

}  // namespace
