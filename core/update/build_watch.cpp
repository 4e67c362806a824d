/*
 * Watches the installed main library file on a background thread and turns its build marker into
 * the shared installed-build state that the query, text and reload functions read.
 * WatchInstalledBuild picks the file (the loader's installed path, or this library's own file when
 * there is no loader block), makes the stop event and hands a WatchState to a job that calls
 * WatchPass every kPassMs until the event is set. WatchPass reads the marker only once the file's
 * stamp has held still for a pass, and NoteMarker writes the three installed fields under
 * g_installedLock. ReloadWhenAsked turns a user request or the auto-reload setting into a loader
 * request, spaced at least kReloadGapMs apart. Counters under g_countLock let tests wait for
 * passes and for the thread to end.
 */
#include "core/update/build_watch.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/host/guard.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/overlay/overlay.h"
#include "core/update/build_identity.h"
#include "loader/loader_block.h"

namespace ashen::internal {

int g_installedBuild = 0;
std::string g_installedCommit;
bool g_installedNotStarted = false;
std::mutex g_installedLock;
std::atomic<bool> g_reloadAsked{false};
uint64_t g_lastReloadAsk = 0;
bool g_autoReload = false;
int g_versionTagCorner = 0;
std::shared_ptr<StopEvent> g_watchStopEvent;

namespace {

constexpr uint32_t kPassMs = 5000;
// The least time between two reload requests to the loader, checked against g_lastReloadAsk.
constexpr uint64_t kReloadGapMs = 15000;

// The watch threads that run, and their passes, for tests that wait on them.
std::mutex g_countLock;
std::condition_variable g_countChanged;
int g_watchThreads = 0;
uint64_t g_watchPasses = 0;

// Counts one watch thread from before it is started until its job is gone,
// whether it ran or not.
struct RunningWatch {
    RunningWatch() {
        std::lock_guard<std::mutex> hold(g_countLock);
        ++g_watchThreads;
    }
    ~RunningWatch() {
        std::lock_guard<std::mutex> hold(g_countLock);
        --g_watchThreads;
        // Wakes WaitForWatchEnd, whose predicate reads the count under this same lock.
        g_countChanged.notify_all();
    }
    RunningWatch(const RunningWatch&) = delete;
    RunningWatch& operator=(const RunningWatch&) = delete;
};

// Both a missing ReloadStatus function and a null text give "", which callers read as no failed
// reload.
std::string ReloadStatusText(const loader::LoaderBlock& block) {
    const char* text = block.ReloadStatus ? block.ReloadStatus() : nullptr;
    return text ? text : "";
}

bool LoaderCanReload() { return g_block && g_block->version > 0; }

// The running library's own file: the one that holds this function.
std::string OwnFile() {
    std::string path;
    uintptr_t base = 0;
    // The address of this function lies inside the running module, so the lookup names that
    // module's file; on failure the path is empty and WatchThread returns at once.
    if (!platform::ModuleOfAddress(reinterpret_cast<uintptr_t>(&OwnFile), path, base)) return "";
    return path;
}

void WatchThread(StopEvent& stop, WatchState state) {
    if (state.path.empty()) return;
    // The first wait is 0, so the first pass runs at once; Wait returns true once the event is
    // set, which ends the loop at the next wait rather than in the middle of a pass.
    for (uint32_t wait = 0; !stop.Wait(wait); wait = kPassMs) {
        WatchPass(state);
        std::lock_guard<std::mutex> hold(g_countLock);
        ++g_watchPasses;
        g_countChanged.notify_all();
    }
}

// The marker read: the running build's own or none (false), or another.
void NoteMarker(WatchState& state, const platform::FileStamp& stamp) {
    int number = 0;
    std::string commit;
    const bool found = FindMarker(state.path, number, commit, MarkerPrefix(), MarkerPrefixLength());
    const int running = BuildNumber();
    // A file with no readable marker counts as the running build, so both cases clear the
    // installed fields; only a change from a different build is logged.
    if (!found || (number == running && commit == BuildCommit())) {
        bool wasDifferent = false;
        {
            std::lock_guard<std::mutex> hold(g_installedLock);
            wasDifferent = g_installedBuild != 0;
            g_installedBuild = 0;
            g_installedCommit.clear();
            g_installedNotStarted = false;
        }
        if (wasDifferent) log::Info("the installed build is the running build %d again", running);
        return;
    }
    // A marker number of 0 or below is kept as -1 so the field stays nonzero, meaning "different";
    // e.g. number 0 with another commit shows as "another build (commit)".
    const int noted = number > 0 ? number : -1;
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(g_installedLock);
        if (noted != g_installedBuild || commit != g_installedCommit) {
            g_installedBuild = noted;
            g_installedCommit = commit;
            changed = true;
        }
        // Set only when the loader reported a failed start and the file's stamp still equals the
        // one seen at the first look; any replacement since then clears it on the next read.
        g_installedNotStarted = state.watchFailed && stamp == state.first;
    }
    if (changed) log::Info("build %d (%s) is installed and build %d is running", number, commit.c_str(), running);
}

}  // namespace

void StopEvent::Set() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = true;
    m_changed.notify_all();
}

// The predicate guards against spurious wakeups and returns true at once when the event was set
// before the call; false means the time ran out.
bool StopEvent::Wait(uint32_t ms) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_set; });
}

void WatchPass(WatchState& state) {
    platform::FileStamp stamp;
    // When the stamp cannot be read, nothing in the state changes and the next pass tries again.
    if (!platform::ReadFileStamp(state.path, stamp)) return;
    const bool firstLook = !state.looked;
    const bool moved = !firstLook && !(stamp == state.previous);
    state.previous = stamp;
    state.looked = true;
    if (firstLook) {
        state.first = stamp;
    } else {
        // A file that changed may still be being written: it is read once it
        // stayed the same for a pass.
        if (moved) return;
        // Example: pass 1 reads; pass 2 sees the same stamp and skips; the file is replaced, so
        // pass 3 sees it moved and returns; pass 4 sees pass 3's stamp again, which differs from
        // lastRead, and reads.
        if (state.haveRead && stamp == state.lastRead) return;
    }
    NoteMarker(state, stamp);
    state.lastRead = stamp;
    state.haveRead = true;
}

void WatchInstalledBuild() {
    // Only one watch at a time; a second call before StopWatchingInstalledBuild does nothing.
    if (g_watchStopEvent) return;
    WatchState state;
    if (const loader::LoaderBlock* block = g_block) {
        state.path.assign(loader::InstalledPath(*block));
        // Did the installed build fail to start: at the game's start the
        // loader fell back to the previous build, or the last reload failed.
        if (block->reloads == 0)
            state.watchFailed = loader::GetValue(*block, "fell_back", 0) != 0;
        else
            state.watchFailed = !ReloadStatusText(*block).empty();
    } else {
        state.path = OwnFile();
    }
    auto stop = std::make_shared<StopEvent>();
    g_watchStopEvent = stop;
    // Made here, before the job is queued, so WaitForWatchEnd never sees zero threads between the
    // start and the job's run; the job's copy of the pointer keeps it counted until the job is
    // gone.
    auto running = std::make_shared<RunningWatch>();
    // The job holds its own stop event pointer and state, so the thread shares neither with this
    // function once it returns.
    RunOnThread([stop, running, state = std::move(state)] { WatchThread(*stop, state); });
}

void StopWatchingInstalledBuild() {
    if (!g_watchStopEvent) return;
    // Setting before the reset matters: the thread still holds the event through its own pointer,
    // and clearing the global lets a new watch start while the old thread finishes.
    g_watchStopEvent->Set();
    g_watchStopEvent.reset();
}

int InstalledBuildNumber() {
    std::lock_guard<std::mutex> hold(g_installedLock);
    return g_installedBuild > 0 ? g_installedBuild : 0;
}

int NotStartedBuild() {
    std::lock_guard<std::mutex> hold(g_installedLock);
    return g_installedNotStarted && g_installedBuild > 0 ? g_installedBuild : 0;
}

std::string InstalledBuildText() {
    int build = 0;
    std::string commit;
    bool notStarted = false;
    {
        std::lock_guard<std::mutex> hold(g_installedLock);
        if (g_installedBuild == 0) return "";
        build = g_installedBuild;
        commit = g_installedCommit;
        notStarted = g_installedNotStarted;
    }
    char name[64];
    // A number equal to the running one (another commit) or -1 would mislead, so the commit names
    // it instead; e.g. running 120 and installed 120 with commit abc gives "another build (abc)".
    if (build == BuildNumber() || build == -1)
        std::snprintf(name, sizeof name, "another build (%s)", commit.c_str());
    else
        std::snprintf(name, sizeof name, "build %d", build);

    char line[320];
    // Order of the cases: a build that did not start, then a failed reload's status, then a reload
    // under way or pending, then the offer to load it.
    if (LoaderCanReload()) {
        const std::string status = ReloadStatusText(*g_block);
        if (notStarted)
            std::snprintf(line, sizeof line,
                          "%s is installed and did not start in the running game (Tarnwick.log says why): restart "
                          "the game to use it",
                          name);
        else if (!status.empty())
            std::snprintf(line, sizeof line, "%s is installed and was not loaded (%s)", name, status.c_str());
        else if (g_autoReload || g_reloadAsked.load() || g_lastReloadAsk != 0)
            std::snprintf(line, sizeof line, "%s is installed: loading it", name);
        else
            std::snprintf(line, sizeof line,
                          "%s is installed: load it from the menu's Settings page, or restart the game", name);
    } else {
        std::snprintf(line, sizeof line, "%s is installed: restart the game to use it", name);
    }
    return line;
}

bool CanLoadInstalledBuild() {
    if (!LoaderCanReload()) return false;
    std::lock_guard<std::mutex> hold(g_installedLock);
    return g_installedBuild != 0;
}

// exchange returns the former value, so true means a request was already pending.
bool AskForInstalledBuild() { return g_reloadAsked.exchange(true); }

void SetAutoReload(bool on) { g_autoReload = on; }
bool AutoReload() { return g_autoReload; }
void SetVersionTagCorner(int corner) { g_versionTagCorner = corner; }
int VersionTagCorner() { return g_versionTagCorner; }

void ReloadWhenAsked() {
    if (!LoaderCanReload()) return;
    const bool asked = g_reloadAsked.load();
    bool notStarted = false;
    {
        std::lock_guard<std::mutex> hold(g_installedLock);
        // With no different build installed, a pending request is dropped so it cannot fire later
        // for a build put in place afterwards.
        if (g_installedBuild == 0) {
            g_reloadAsked.store(false);
            return;
        }
        notStarted = g_installedNotStarted;
    }
    if (!asked && !g_autoReload) return;
    // The build that did not start is loaded again only on the user's word.
    if (!asked && notStarted) return;
    void* window = overlay::GameWindow();
    // Without a game window, the request stays pending and is tried on a later call.
    if (!window) return;
    const uint64_t now = platform::TickCount();
    // e.g. last request at 100000 ms and now 110000 ms: 10000 < 15000, so the request waits; at
    // 115000 it goes through.
    if (g_lastReloadAsk != 0 && now - g_lastReloadAsk < kReloadGapMs) return;
    g_reloadAsked.store(false);
    g_lastReloadAsk = now;
    log::Info("asking the loader for the installed build in place of build %d", BuildNumber());
    // The request time is noted even when RequestReload is null, so InstalledBuildText then reads
    // "loading it".
    if (g_block->RequestReload) g_block->RequestReload(window);
}

bool detail::WaitForWatchEnd(uint32_t ms) {
    std::unique_lock<std::mutex> hold(g_countLock);
    return g_countChanged.wait_for(hold, std::chrono::milliseconds(ms), [] { return g_watchThreads == 0; });
}

bool detail::WaitForWatchPasses(uint64_t count, uint32_t ms) {
    std::unique_lock<std::mutex> hold(g_countLock);
    return g_countChanged.wait_for(hold, std::chrono::milliseconds(ms), [count] { return g_watchPasses >= count; });
}

void detail::ForgetBuildWatch() {
    StopWatchingInstalledBuild();
    // Waits for a thread that may still be in a pass, so it cannot write the installed fields
    // after they are cleared below (unless the wait times out).
    WaitForWatchEnd(60000);
    {
        std::lock_guard<std::mutex> hold(g_installedLock);
        g_installedBuild = 0;
        g_installedCommit.clear();
        g_installedNotStarted = false;
    }
    {
        std::lock_guard<std::mutex> hold(g_countLock);
        g_watchPasses = 0;
    }
    g_reloadAsked.store(false);
    g_lastReloadAsk = 0;
    g_autoReload = false;
    g_versionTagCorner = 0;
}

}  // namespace ashen::internal
