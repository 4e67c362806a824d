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
    // How long the writer's thread takes over a file depends on how busy the
    // machine is: no write counts as slow unless a test makes it so, and its
    // thread stands level with the test's, which waits for it.
    files::detail::TimeJobsOn(files::detail::TheWriter(), [] { return int64_t{0}; });
    files::detail::LowerItsThread(files::detail::TheWriter(), false);
    // The freeze watch reads the fake clock, which the test moves as it likes
    // between frames: it rests until the test ends (its own tests run it with
    // spacings of theirs, or call its pass with the times they choose).
    internal::detail::SetFreezeTimings({600000, 20000, 1999, 5000});
    platform::UseFakeInput(true);
    platform::SetFakeOwnWindow(kGameWindow);
    platform::SetFakeForegroundWindow(kGameWindow);
    m_game.Play();
}

void HostSession::TearDown() {
    Stop();
    // The block is the test's: nothing may read it once the test ends.
    internal::g_block = nullptr;
    internal::detail::WaitForWatchEnd(kThreadsMs);
    files::Flush(kThreadsMs);
    // No thread of the system outlives the test: the watch and a writer that
    // a stop that answered 0 left running end here.
    internal::StopFreezeWatch();
    if (files::WriterState().running) files::StopWriter(kThreadsMs);
    EXPECT_TRUE(internal::detail::WaitForWorkers(kThreadsMs)) << "a thread of the system outlived the test";
    files::detail::TimeJobsOn(files::detail::TheWriter(), nullptr);
    files::detail::LowerItsThread(files::detail::TheWriter(), true);
    internal::detail::SetFreezeTimings({});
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
    files::Flush(kThreadsMs);
    std::string text;
    platform::ReadWhole(m_folder / name, text);
    return text;
}

bool HostSession::Exists(const std::string& name) const {
    files::Flush(kThreadsMs);
    return platform::FileExists(m_folder / name);
}

}  // namespace ashen::test
