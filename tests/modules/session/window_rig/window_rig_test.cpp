// The Settings page's picture size for real under wine64: this program is
// the game (the overlay rig's window and device) with the real modules, and
// choosing "2 x bigger" on the page makes the window glue draw the game at
// half the window's size, as the game does when it makes its device again
// inside the resize the glue sends it.
#include <windows.h>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "core/game/window.h"
#include "core/host/registry.h"
#include "core/overlay/menu.h"
#include "sim/game/rig.h"
#include "sim/kit/clock.h"
#include "tests/support/headless_frame.h"
#include "tests/support/overlay_session.h"

namespace {

namespace overlay = ashen::overlay;
using ashen::sim::GameRig;

GameRig* g_rig = nullptr;
int g_devices = 0;

// The game: a restored size sent to it (the glue's own) makes its device
// again for that size at once; it lets its window grow beyond the screen.
LRESULT CALLBACK Game(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE && wParam == SIZE_RESTORED && g_rig && g_rig->Device()) {
        g_rig->MakeDevice(LOWORD(lParam), HIWORD(lParam));
        ++g_devices;
        return 0;
    }
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxTrackSize = {4000, 4000};
        info->ptMaxSize = {4000, 4000};
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PictureSize : public ashen::test::OverlaySession {
protected:
    void SetUp() override {
        OverlaySession::SetUp();
        ashen::sim::StartClock(m_clock, 1773489600, 3600);
        g_devices = 0;
        StartGame(&Game);
        g_rig = m_rig.get();
    }
    void TearDown() override {
        g_rig = nullptr;
        OverlaySession::TearDown();
    }
    // Game frames with real time for the window's timer and the fake clock
    // moved on, until `done` or a minute of frames: a busy machine may take
    // seconds over a window's new size.
    template <class Done>
    bool FramesUntil(Done done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            Sleep(20);
            ashen::sim::AdvanceClock(m_clock, 20);
            Frames(1);
        }
        return done();
    }
    std::string Status() {
        const auto hold = ashen::internal::LockHost();
        ashen::Module* module = ashen::internal::ModuleNamed("Window");
        return module ? module->StatusText() : "<none>";
    }
};

TEST_F(PictureSize, TwoTimesBiggerFromThePageDrawsTheGameAtHalfTheWindow) {
    Frames(2);
    // A window large enough for twice the game's 800 x 600.
    RECT outer = {0, 0, 1600, 1200};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(m_rig->Window(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(FramesUntil([] { return g_devices > 0; })) << "the game made its device for the new size";
    EXPECT_EQ(ashen::game::WindowScaleNow(), 1);

    overlay::OpenMenuAt("Settings");
    Frames(2);
    ImGui::ActivateItemByID(ashen::test::ItemId(ashen::test::WindowId(), {"Size of the game's picture"}));
    Frames(2);
    const unsigned list = ashen::test::WindowId("##Combo_00");
    ASSERT_NE(list, 0u) << "the drop-down is open";
    ImGui::ActivateItemByID(ashen::test::ItemId(list, {"2 x bigger"}));
    Frames(1);

    ASSERT_TRUE(FramesUntil([] { return ashen::game::WindowScaleNow() == 2; })) << Status() << "; devices made " << g_devices;
    D3DSURFACE_DESC buffer{};
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(m_rig->Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    surface->GetDesc(&buffer);
    surface->Release();
    EXPECT_EQ(buffer.Width, 800u);
    EXPECT_EQ(buffer.Height, 600u);
    EXPECT_TRUE(FramesUntil([this] { return Status() == "picture at scale 2"; })) << Status();
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 800.0f) << "the overlay draws for the game's picture";
}

}  // namespace
