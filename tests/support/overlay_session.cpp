/*
 * Drives a test in which this program plays the game. Set-up prepares a version-1 loader block
 * backed by named values. StartGame starts the system, opens the rig's window and makes its
 * device. Frames pumps messages, runs the system's frame and presents.
 */
#include "tests/support/overlay_session.h"

#include "core/platform/platform.h"
#include "tests/support/named_values.h"

namespace ashen::test {

void OverlaySession::SetUp() {
    HostSession::SetUp();
    m_block.size = sizeof m_block;
    m_block.version = 1;
    UseNamedValues(m_block);
}

void OverlaySession::TearDown() {
    HostSession::TearDown();
    // The rig is reset only after HostSession's own tear-down has run.
    m_rig.reset();
}

void OverlaySession::StartGame(WNDPROC procedure) {
    m_game.UseImportsOf(platform::MainImage());
    ASSERT_EQ(Start(&m_block), 1);
    ASSERT_TRUE(Logged("hooks installed"));
    m_rig = std::make_unique<sim::GameRig>(procedure);
    ASSERT_NE(m_rig->Window(), nullptr);
    platform::SetFakeOwnWindow(reinterpret_cast<uintptr_t>(m_rig->Window()));
    platform::SetFakeForegroundWindow(reinterpret_cast<uintptr_t>(m_rig->Window()));
    ASSERT_EQ(m_rig->MakeDevice(), D3D_OK);
}

sim::Picture OverlaySession::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        m_rig->Pump();
        Frame();
        EXPECT_EQ(m_rig->Frame(), D3D_OK);
    }
    return m_rig->ReadBack();
}

}  // namespace ashen::test
