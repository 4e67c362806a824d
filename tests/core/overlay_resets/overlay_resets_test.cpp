// Resets of the game's device, many of them, under wine64 with the overlay
// drawing: nothing the overlay makes for a device may pile up from one Reset
// to the next. Apart from the overlay's rig (which has the mouse and the
// display to itself), as the frames here need neither.
#include <windows.h>
#include <d3d9.h>
#include <psapi.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdio>

#include "core/overlay/overlay.h"
#include "core/update/build_watch.h"
#include "tests/support/overlay_session.h"

namespace {

namespace overlay = ashen::overlay;
using ashen::sim::GameRig;

// The process's private memory (as wine counts it: the anonymous resident
// pages and those swapped out) and the device's free texture memory.
struct Footprint {
    size_t privateBytes = 0;
    UINT freeTextureMemory = 0;
};

Footprint FootprintOf(IDirect3DDevice9* device) {
    Footprint footprint;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        footprint.privateBytes = counters.PagefileUsage;
    footprint.freeTextureMemory = device->GetAvailableTextureMem();
    return footprint;
}

// A Reset that the device refuses: no such swap effect.
HRESULT FailedReset(IDirect3DDevice9* device) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = static_cast<D3DSWAPEFFECT>(0);
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    return device->Reset(&parameters);
}

class OverlayResets : public ashen::test::OverlaySession {
protected:
    void SetUp() override {
        OverlaySession::SetUp();
        StartGame(nullptr);
    }

    void GameFrame() {
        m_rig->Pump();
        Frame();
        EXPECT_EQ(m_rig->Frame(), D3D_OK);
    }

    // How much the process and the device's textures grew over `count` runs of `step`.
    template <class Step>
    Footprint Growth(int count, Step&& step) {
        const Footprint before = FootprintOf(m_rig->Device());
        for (int i = 0; i < count && !HasFatalFailure(); ++i) step();
        const Footprint after = FootprintOf(m_rig->Device());
        return {after.privateBytes - before.privateBytes, before.freeTextureMemory - after.freeTextureMemory};
    }
};

// Wine's Direct3D keeps about 9 KB of every state block of all states that is
// captured and applied, and Dear ImGui's back end uses one in every frame it
// draws: the process grows with every frame, Reset or not. What the Resets
// add is what 400 cycles grow more than 400 frames without them.
TEST_F(OverlayResets, FourHundredCyclesLeaveNoMemoryOrTexturesBehind) {
    // The tag at its default corner: each frame draws with the font texture
    // that every cycle's Resets take away.
    ashen::internal::SetVersionTagCorner(4);
    // One cycle: a refused Reset, two good ones, a frame.
    auto cycle = [this] {
        EXPECT_NE(FailedReset(m_rig->Device()), D3D_OK);
        EXPECT_EQ(m_rig->Reset(800, 600), D3D_OK);
        EXPECT_EQ(m_rig->Reset(800, 600), D3D_OK);
        GameFrame();
    };
    // The first cycles bring the heaps and the driver to their steady sizes.
    for (int i = 0; i < 20; ++i) cycle();
    const int textures = ImGui::GetPlatformIO().Textures.Size;
    const Footprint frames = Growth(400, [this] { GameFrame(); });
    const Footprint cycles = Growth(400, cycle);

    EXPECT_GT(Frames().CountOtherThan(GameRig::kGameColour), 40u) << "the version tag";
    EXPECT_EQ(ImGui::GetPlatformIO().Textures.Size, textures);
    EXPECT_EQ(cycles.freeTextureMemory, 0u) << "texture memory taken over 400 reset cycles";
    const double framesKb = static_cast<double>(static_cast<int64_t>(frames.privateBytes)) / 1024;
    const double cyclesKb = static_cast<double>(static_cast<int64_t>(cycles.privateBytes)) / 1024;
    std::printf("private memory: %+.0f KB over 400 frames, %+.0f KB over 400 reset cycles\n", framesKb, cyclesKb);
    EXPECT_LT(cyclesKb - framesKb, 1024.0) << "the Resets left memory behind";
}

}  // namespace
