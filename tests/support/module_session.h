// The fixture of the feature modules' tests: the system started as the game
// starts it (HostSession), hosting the real modules that the test program
// links (tests/modules/<group>) over the fake client of sim/kit, on clocks
// that move together (milliseconds since the start, Unix time, local time an
// hour ahead of UTC), with the overlay's frames drawn headless and read back.
//
// A group's fixture derives from it, rebuilds the learned stores its modules
// write (Rebuild, tests/support/learned_stores.h) and lays out the world
// before StartModules; module decisions that need no session are plain
// functions the tests call directly.
#pragma once

#include <cstdint>
#include <string>

#include "core/sdk.h"
#include "tests/support/host_session.h"

namespace ashen::test {

class ModuleSession : public HostSession {
protected:
    // 2026-03-14 12:00:00 UTC.
    static constexpr int64_t kStartUnixSeconds = 1773489600;
    static constexpr int64_t kUtcOffsetSeconds = 3600;

    void SetUp() override;
    void TearDown() override;

    // Starts the system; its first frame creates the modules and loads their
    // settings and the learned stores; then the overlay is set up headless.
    void StartModules();
    // Frames of `step` ms until `ms` have passed (the last one shorter).
    void Play(uint64_t ms, uint64_t step = 100);
    // The hosted module known by that name, former name or title; null when
    // none is.
    Module* Hosted(const std::string& name);
    // One overlay frame with the menu open at the module's page (its name),
    // and the texts it drew; the modules' own windows are drawn too.
    std::string DrawPage(const std::string& name);
    // One overlay frame with the menu closed: the texts of the modules' own
    // windows.
    std::string DrawWindows();
    // Saves as the host does every 30 seconds: the modules' OnSave, then the
    // learned stores.
    void Save();

    bool m_overlay = false;
};

}  // namespace ashen::test
