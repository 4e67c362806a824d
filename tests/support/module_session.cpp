#include "tests/support/module_session.h"

#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "sim/kit/clock.h"
#include "tests/support/headless_frame.h"

namespace ashen::test {

void ModuleSession::SetUp() {
    HostSession::SetUp();
    sim::StartClock(m_clock, kStartUnixSeconds, kUtcOffsetSeconds);
}

void ModuleSession::TearDown() {
    HostSession::TearDown();
    if (m_overlay) EndPlayedOverlay();
    m_overlay = false;
}

void ModuleSession::StartModules() {
    ASSERT_EQ(Start(), 1);
    Play(16, 16);
    ASSERT_TRUE(internal::g_modulesCreated);
    // As at the first Present: after the modules declared their keys.
    SetUpPlayedOverlay(kGameWindow);
    m_overlay = true;
}

void ModuleSession::Play(uint64_t ms, uint64_t step) {
    while (ms > 0) {
        const uint64_t now = ms < step ? ms : step;
        sim::AdvanceClock(m_clock, now);
        m_game.Update();
        ms -= now;
    }
}

Module* ModuleSession::Hosted(const std::string& name) {
    const auto hold = internal::LockHost();
    return internal::ModuleNamed(name);
}

std::string ModuleSession::DrawPage(const std::string& name) {
    overlay::OpenMenuAt(name.c_str());
    HeadlessFrame();
    return FrameText();
}

std::string ModuleSession::DrawWindows() {
    overlay::OpenMenuAt("");
    HeadlessFrame();
    return FrameText();
}

void ModuleSession::Save() {
    const auto hold = internal::LockHost();
    internal::SaveSettings(false);
}

}  // namespace ashen::test
