// The watch over the installed main library: when a build other than the
// running one is put in its place, the watch reads that build's marker and
// tells the log, the version tag and the Window page; a reload of it is then
// asked of the loader on the user's word or by itself, at most every 15 s.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/platform/platform.h"

namespace ashen::internal {

// A manual-reset event: once set it stays set.
class StopEvent {
public:
    void Set();
    // Waits up to `ms`; true when the event is set.
    bool Wait(uint32_t ms);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

// 0: the installed file is the running build or has no readable marker;
// otherwise its marker's number, or -1 when that is not above 0.
extern int g_installedBuild;
// The installed build's commit when it differs, else empty.
extern std::string g_installedCommit;
// The installed file is the one that did not start in the running game.
extern bool g_installedNotStarted;
// Over the three fields above; the watch thread is their only writer.
extern std::mutex g_installedLock;
// The user asked for the installed build.
extern std::atomic<bool> g_reloadAsked;
// The tick count when the loader was last asked for a reload; 0: never.
extern uint64_t g_lastReloadAsk;
// The Window module's settings "auto_reload" and "version_tag" (0 off, 1 top
// left, 2 top right, 3 bottom left, 4 bottom right).
extern bool g_autoReload;
extern int g_versionTagCorner;
// Ends the watch thread; null when no watch runs.
extern std::shared_ptr<StopEvent> g_watchStopEvent;

// Starts the watch thread; does nothing while one runs.
void WatchInstalledBuild();
// Signals the watch thread to end and forgets it.
void StopWatchingInstalledBuild();

// g_installedBuild, never below 0.
int InstalledBuildNumber();
// The installed build's number when it is the one that did not start (never
// below 0), else 0.
int NotStartedBuild();
// The line about a different installed build; empty when there is none.
std::string InstalledBuildText();
// The loader can reload and a different build is installed.
bool CanLoadInstalledBuild();
// Asks for the installed build; whether it was asked for already.
bool AskForInstalledBuild();
void SetAutoReload(bool on);
bool AutoReload();
void SetVersionTagCorner(int corner);
int VersionTagCorner();
// At the end of every tick, under the host lock: asks the loader for the
// installed build when the user or the setting wants it.
void ReloadWhenAsked();

// What the watch knows of its file between passes.
struct WatchState {
    std::string path;
    // The loader says that the installed build did not start in this game.
    bool watchFailed = false;
    bool looked = false;
    platform::FileStamp previous;  // of the last pass
    platform::FileStamp first;     // of the first look
    bool haveRead = false;
    platform::FileStamp lastRead;  // when the marker was read last
};

// One look of the watch at its file.
void WatchPass(WatchState& state);

namespace detail {
// Waits up to `ms` for every watch thread to end; false when one still runs.
bool WaitForWatchEnd(uint32_t ms);
// Waits up to `ms` until the watch threads made `count` passes in all.
bool WaitForWatchPasses(uint64_t count, uint32_t ms);
// Stops the watch, waits for its thread and forgets the watch state, the
// request and the settings, as a new load of the library does.
void ForgetBuildWatch();
}  // namespace detail

}  // namespace ashen::internal
