#include "tests/support/host_session.h"

#include <algorithm>
#include <cstring>

#include "core/files/writer.h"
#include "core/host/creation.h"
#include "core/host/freeze.h"
#include "core/host/guard.h"
#include "core/host/start_stop.h"
#include "core/update/build_watch.h"
#include "core/log/log.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::test {

namespace {

// What a log line's message starts after: the time stamp, and the error mark.
std::string MessageOf(const log::Line& line) { return line.text.substr(line.isError ? 15 : 9); }

}  // namespace

void HostSession::SetUp() {
    m_oldFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    log::detail::Reset(m_folder.Path());
    internal::detail::ForgetSession();

    m_clock.tickMs = 1000000;
    m_clock.unixSeconds = 1700000000;
    platform::UseFakeClock(&m_clock);
    platform::UseFakeInput(true);
    platform::SetFakeOwnWindow(kGameWindow);
    platform::SetFakeForegroundWindow(kGameWindow);
    m_game.Play();
}

void HostSession::TearDown() {
    Stop();
    // The block is the test's: nothing may read it once the test ends.
    internal::g_block = nullptr;
    internal::detail::WaitForWatchEnd(60000);
    files::Flush(15000);
    // No thread of the system outlives the test: the watch and a writer that
    // a stop that answered 0 left running end here.
    internal::StopFreezeWatch();
    if (files::WriterState().running) files::StopWriter(15000);
    EXPECT_TRUE(internal::detail::WaitForWorkers(15000)) << "a thread of the system outlived the test";
    sim::FakeGame::StopPlaying();
    platform::UseFakeInput(false);
    platform::UseFakeClock(nullptr);
    std::filesystem::current_path(m_oldFolder);
}

int HostSession::Start(loader::LoaderBlock* block) {
    m_started = true;
    return AshenStart(block);
}

int HostSession::Stop() {
    if (!m_started) return 0;
    m_started = false;
    return AshenStop();
}

void HostSession::Frame(uint64_t ms) {
    m_clock.Advance(ms);
    m_game.Update();
}

void HostSession::FramesUntilSaved() {
    for (int i = 0; i < 1000 && internal::SaveInTurnsUnderWay(); ++i) Frame();
    EXPECT_FALSE(internal::SaveInTurnsUnderWay());
}

void HostSession::ModalPump() { m_game.ModalPump(); }

void HostSession::SetCharacter(const std::string& name) {
    m_game.SetCharacterName(name);
    if (name.empty())
        game::Write<uint32_t>(m_game.GameState() + game::kGameWorldId, 0);
    else
        m_game.EnterWorld();
}

std::vector<std::string> HostSession::Messages() {
    std::vector<std::string> messages;
    for (const log::Line& line : log::AllLines()) messages.push_back(MessageOf(line));
    return messages;
}

bool HostSession::Logged(const std::string& message) {
    const auto all = Messages();
    return std::find(all.begin(), all.end(), message) != all.end();
}

std::vector<std::string> HostSession::ErrorMessages() {
    std::vector<std::string> messages;
    for (const log::Line& line : log::AllLines())
        if (line.isError) messages.push_back(MessageOf(line));
    return messages;
}

std::string HostSession::Read(const std::string& name) const {
    files::Flush(15000);
    std::string text;
    platform::ReadWhole(m_folder / name, text);
    return text;
}

bool HostSession::Exists(const std::string& name) const {
    files::Flush(15000);
    return platform::FileExists(m_folder / name);
}

}  // namespace ashen::test
