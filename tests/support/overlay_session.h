// A test session under wine64 in which this program is the game: the system
// is started into it as the loader starts it (the game's imports of
// Direct3DCreate9 and the window calls are this program's own), then the
// game's window and Direct3D device are made with the stand-in game's rig.
// Keys and the window in front are played through the platform layer.
#pragma once

#include <windows.h>

#include <memory>

#include "loader/loader_block.h"
#include "sim/game/rig.h"
#include "tests/support/host_session.h"

namespace ashen::test {

class OverlaySession : public HostSession {
protected:
    // HostSession's set-up, and the block with the named values.
    void SetUp() override;
    void TearDown() override;

    // Starts the system with the block, opens the game's window with
    // `procedure` and makes its device (a fatal failure when any step fails).
    void StartGame(WNDPROC procedure);
    // Frames of the game: its update, then clear and Present; the back buffer
    // as the last one showed it.
    sim::Picture Frames(int count = 1);

    loader::LoaderBlock m_block;
    std::unique_ptr<sim::GameRig> m_rig;
};

}  // namespace ashen::test
