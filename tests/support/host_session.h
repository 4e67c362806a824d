// A test fixture that runs the whole system as the game does: started through
// AshenStart with a fake game whose call sites it hooks, one frame at a time
// on a fake clock, in a fresh current folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "loader/loader_block.h"
#include "sim/kit/fake_game.h"
#include "tests/support/test_support.h"

namespace ashen::test {

class HostSession : public ::testing::Test {
protected:
    // The game's window: the system's own window, and in front.
    static constexpr uintptr_t kGameWindow = 0x5000;

    void SetUp() override;
    void TearDown() override;

    // AshenStart with the block (null: none); stopped again at the end.
    int Start(loader::LoaderBlock* block = nullptr);
    // AshenStop; 0 when not started.
    int Stop();
    // One frame of the client: the call of its update through its call site.
    void Frame(uint64_t ms = 16);
    // Frames until a save in turns under way has handed its files.
    void FramesUntilSaved();
    // The client's modal pump, through its call site.
    void ModalPump();
    // The character in the world; empty: out of the world.
    void SetCharacter(const std::string& name);

    // The log's messages, without their time stamps and error marks.
    static std::vector<std::string> Messages();
    static bool Logged(const std::string& message);
    static std::vector<std::string> ErrorMessages();
    // A file of the current folder, once the file writer is done; empty when
    // it cannot be read.
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

    TempFolder m_folder;
    std::filesystem::path m_oldFolder;
    platform::FakeClock m_clock;
    sim::FakeGame m_game;
    bool m_started = false;
};

}  // namespace ashen::test
