// What the update thread is doing, for the Window page's status line, and
// the one-time note after the first start of a build that the update
// installed. Every field below is guarded by g_statusMutex.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace ashen::update_logic {

struct Status {
    bool m_checking = false;    // a look for updates runs
    int m_downloadingBuild = 0;  // the main library being downloaded and installed
    int m_downloadedBuild = 0;   // the main library installed in this session
    bool m_restartNeeded = false;  // a new loader was installed in this session
    int m_publishedBuild = 0;    // named by the last verified manifest
    int m_refusedBuild = 0;      // "refused" at the last verified manifest
};

extern Status g_status;
extern std::mutex g_statusMutex;
// The update thread was started.
extern bool g_jobStarted;
// The job runs without an update site and looks for nothing.
extern bool g_noSite;
// Tick counts (ms) at the end of the last look that got past the manifest's
// checks, and of the last look that failed; 0 before any.
extern uint64_t g_lastSuccess;
extern uint64_t g_lastFailure;
// "Tarnwick updated to build %d" once, after the first start of that build.
extern std::string g_updatedNote;

// The status line; empty while no update thread was started.
std::string StatusText();
// How long ago the tick count `tick` was: "just now", "%lld minute(s) ago",
// "%lld hour(s) ago" or "%lld days ago".
std::string AgoText(uint64_t tick);
// The note, or empty; taking it empties it.
std::string UpdatedNote();

namespace detail {
// Forgets the status and the note, as a new load of the library does.
void ForgetStatus();
}  // namespace detail

}  // namespace ashen::update_logic
