// The map window drawn for real under wine64: this program is the game (the
// overlay rig's window and device) with the real modules over the fake
// world's map. The picture of the map is on the back buffer where the view
// stands, and it is still there after the game resets its device.
#include <windows.h>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/overlay/menu.h"
#include "core/settings/config.h"
#include "places/player_map.h"
#include "sim/game/rig.h"
#include "sim/kit/clock.h"
#include "tests/support/overlay_session.h"

namespace {

class MapWindowRig : public ashen::test::OverlaySession {
protected:
    void SetUp() override {
        OverlaySession::SetUp();
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        m_game.LaySmallMaps();
        StartGame(nullptr);
    }

    // The map window at zoom 4, the menu closed, where the screen holds it.
    void OpenTheMap() {
        Frames(2);
        {
            const auto hold = ashen::internal::LockHost();
            ashen::Config("Map").SetInt("zoom", 4);
            ashen::Config("Map").SetInt("window", 1);
            ashen::internal::LoadInto(*ashen::internal::EntryOf(ashen::internal::ModuleNamed("Map")));
        }
        ashen::overlay::OpenMenuAt("");
        Frames(2);
        ImGui::SetWindowPos("Map##lite", ImVec2(20, 20));
        ImGui::SetWindowSize("Map##lite", ImVec2(760, 560));
        // The pointer off the window: no tooltip over the map.
        POINT corner = {6, 594};
        ClientToScreen(m_rig->Window(), &corner);
        SetCursorPos(corner.x, corner.y);
        ImGui::GetIO().AddMousePosEvent(6, 594);
        Frames(2);
    }

    // Where the centre of tile (x, y) lies on screen: the view follows the
    // character at (100, 100), 4 px a tile.
    static ImVec2 TileOnScreen(int32_t x, int32_t y) {
        const ImGuiWindow* view = nullptr;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (std::string(w->Name).rfind("Map##lite/view_", 0) == 0) view = w;
        }
        EXPECT_NE(view, nullptr) << "the view is drawn";
        if (!view) return ImVec2(0, 0);
        const int32_t across = static_cast<int32_t>(view->Size.x / 4), down = static_cast<int32_t>(view->Size.y / 4);
        return ImVec2(view->Pos.x + (static_cast<float>(x - (100 - across / 2)) + 0.5f) * 4,
                      view->Pos.y + (static_cast<float>(y - (100 - down / 2)) + 0.5f) * 4);
    }
    // A tile's colour as the back buffer holds it (0xRRGGBB).
    static uint32_t OnScreen(uint16_t chunkColour) {
        const uint32_t c = ashen::nav::WidenColour(chunkColour);
        return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
    static uint32_t At(const ashen::sim::Picture& picture, const ImVec2& at) {
        return picture.At(static_cast<int>(at.x), static_cast<int>(at.y));
    }
};

TEST_F(MapWindowRig, TheMapsPictureIsOnTheScreenAndOutlivesADeviceReset) {
    OpenTheMap();
    const ashen::sim::Picture before = Frames(1);
    // The loaded chunks (their own colours), a tile no chunk holds (dark grey)
    // and the game around the window.
    const ImVec2 west = TileOnScreen(86, 112), middle = TileOnScreen(98, 84), unknown = TileOnScreen(70, 70);
    EXPECT_EQ(At(before, west), OnScreen(0x1A04));
    EXPECT_EQ(At(before, middle), OnScreen(0x2A45));
    EXPECT_EQ(At(before, unknown), 0x101010u);
    EXPECT_EQ(before.At(5, 5), ashen::sim::GameRig::kGameColour);

    // The game resets its device; the clock stands, so the view keeps its
    // picture rather than drawing it again.
    ASSERT_EQ(m_rig->Reset(800, 600), D3D_OK);
    const ashen::sim::Picture after = Frames(3);
    EXPECT_EQ(At(after, west), OnScreen(0x1A04));
    EXPECT_EQ(At(after, middle), OnScreen(0x2A45));
    EXPECT_EQ(At(after, unknown), 0x101010u);

    // A device made anew for the same window draws it too.
    ASSERT_EQ(m_rig->MakeDevice(), D3D_OK);
    const ashen::sim::Picture remade = Frames(3);
    EXPECT_EQ(At(remade, west), OnScreen(0x1A04));
    EXPECT_EQ(At(remade, unknown), 0x101010u);
}

}  // namespace
