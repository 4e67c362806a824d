/*
 * Holds the update thread's shared status in globals guarded by g_statusMutex and turns it into
 * the status line and a one-time note. StatusText reads the running build, then picks the first
 * case that applies, in this order: no site, a download in progress, a newer build downloaded, no
 * successful look yet, a published build that was refused, a failure newer than the last success,
 * and otherwise up to date. AgoText and SecondsSince turn millisecond tick counts into relative
 * phrases. UpdatedNote hands the note out once, and ForgetStatus resets every global under the
 * same lock.
 */
#include "core/update/update_status.h"

#include <cstdio>

#include "core/platform/platform.h"
#include "core/update/build_identity.h"

namespace ashen::update_logic {

Status g_status;
std::mutex g_statusMutex;
bool g_jobStarted = false;
bool g_noSite = false;
uint64_t g_lastSuccess = 0;
uint64_t g_lastFailure = 0;
std::string g_updatedNote;

namespace {

// Whole seconds since the tick count; a tick in the future counts as now.
long long SecondsSince(uint64_t tick) {
    const uint64_t now = platform::TickCount();
    // The guard keeps the unsigned subtraction from wrapping. Integer division drops partial
    // seconds: now 125400 and tick 5000 give 120.
    return now > tick ? static_cast<long long>((now - tick) / 1000) : 0;
}

}  // namespace

std::string AgoText(uint64_t tick) {
    const long long a = SecondsSince(tick);
    char text[48];
    // Worked bounds: 59 s gives "just now", 3599 gives "59 minutes ago", 3600 gives "1 hour ago",
    // and anything under 172800 (48 h) stays in hours, up to "47 hours ago". 172800 gives "2 days
    // ago".
    if (a < 60)
        std::snprintf(text, sizeof text, "just now");
    else if (a < 3600)
        std::snprintf(text, sizeof text, "%lld minute%s ago", a / 60, a / 60 == 1 ? "" : "s");
    else if (a < 172800)
        std::snprintf(text, sizeof text, "%lld hour%s ago", a / 3600, a / 3600 == 1 ? "" : "s");
    else
        std::snprintf(text, sizeof text, "%lld days ago", a / 86400);
    return text;
}

std::string StatusText() {
    // Read before taking the lock, so the call is not made while g_statusMutex is held.
    const int running = internal::BuildNumber();
    std::lock_guard<std::mutex> hold(g_statusMutex);
    if (!g_jobStarted) return "";
    char line[200];
    if (g_noSite) {
        std::snprintf(line, sizeof line, "No update site is set: this build does not look for updates.");
        return line;
    }
    // The branch order sets the priority. A download in progress hides every other state, and a
    // downloaded newer build hides any check result.
    if (g_status.m_downloadingBuild != 0) {
        std::snprintf(line, sizeof line, "Updating to build %d...", g_status.m_downloadingBuild);
    } else if (g_status.m_downloadedBuild > running) {
        std::snprintf(line, sizeof line, "Build %d is downloaded.", g_status.m_downloadedBuild);
    } else if (g_lastSuccess == 0) {
        if (g_lastFailure != 0)
            std::snprintf(line, sizeof line, "Could not look for updates %s; it tries again later.",
                          AgoText(g_lastFailure).c_str());
        else if (g_status.m_checking)
            std::snprintf(line, sizeof line, "Looking for updates...");
        else
            std::snprintf(line, sizeof line, "Looks for updates in a moment.");
    } else if (g_status.m_publishedBuild > running && g_status.m_publishedBuild == g_status.m_refusedBuild) {
        std::snprintf(line, sizeof line, "Build %d did not start here; waiting for the next one (checked %s).",
                      g_status.m_publishedBuild, AgoText(g_lastSuccess).c_str());
    } else if (g_lastFailure != 0 && SecondsSince(g_lastFailure) < SecondsSince(g_lastSuccess)) {
        std::snprintf(line, sizeof line, "Could not look for updates %s; it tries again later.",
                      AgoText(g_lastFailure).c_str());
    } else {
        std::snprintf(line, sizeof line, "Up to date (build %d), checked %s.", running, AgoText(g_lastSuccess).c_str());
    }
    std::string text = line;
    // The restart sentence is added to every case except the early returns above.
    if (g_status.m_restartNeeded) text += " Restart the game once to finish the update.";
    // snprintf already limits the base line to 199 characters, and the appended sentence can go
    // past that, so the result is cut back to the same length.
    return text.substr(0, 199);
}

std::string UpdatedNote() {
    std::lock_guard<std::mutex> hold(g_statusMutex);
    std::string note;
    // Swapping under the lock empties the global, so only the first caller gets the note and later
    // calls return "".
    note.swap(g_updatedNote);
    return note;
}

void detail::ForgetStatus() {
    std::lock_guard<std::mutex> hold(g_statusMutex);
    g_status = Status();
    g_jobStarted = false;
    g_noSite = false;
    g_lastSuccess = 0;
    g_lastFailure = 0;
    g_updatedNote.clear();
}

}  // namespace ashen::update_logic
