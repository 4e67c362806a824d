/*
 * Runs the update thread and decides what it installs. StartUpdates reads the loader block once
 * and starts UpdateLoop on a thread, counted by RunningJob so tests can wait for its end.
 * UpdateLoop tidies old downloads and loaders and records a build that fell back. It then calls
 * Check 30 seconds after the start and every three hours after that until the stop event is set.
 * Each Look fetches and verifies the signed manifest and compares builds. It may replace the
 * loader and then the main library. The state file's "refused" and "updated" keys carry decisions
 * over from one look and one start to the next. g_status is always changed under g_statusMutex.
 */
#include "core/update/update_job.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/host/guard.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/update/build_identity.h"
#include "core/update/update_status.h"
#include "core/text/text.h"
#include "loader/loader_block.h"

namespace ashen::internal {
// Holds the one job's stop event. The thread keeps its own shared copy, so resetting this pointer
// does not free the event while the thread waits on it.
std::shared_ptr<StopEvent> g_stopEvent;
}  // namespace ashen::internal

namespace ashen::update_logic {

namespace {

constexpr uint32_t kFirstWaitMs = 30000;
// Three hours between looks.
constexpr uint32_t kLookGapMs = 10800000;
// A download file whose last write is more than an hour old is treated as a leftover.
constexpr int64_t kStaleSeconds = 3600;
constexpr uint64_t kManifestLimit = 65536;
constexpr uint64_t kSignatureLimit = 1024;
constexpr size_t kLongestLoaderCode = 64;
constexpr char kStateName[] = "Tarnwick.update.txt";
constexpr char kLoaderMarker[] = "Tarnwick|loader|";

// The update threads that run, for tests that wait for their end.
std::mutex g_countLock;
std::condition_variable g_countChanged;
// Only changed under g_countLock. WaitForUpdateEnd waits for it to reach zero.
int g_jobThreads = 0;

// Counts one update thread from before it is started until its job is gone,
// whether it ran or not.
struct RunningJob {
    RunningJob() {
        std::lock_guard<std::mutex> hold(g_countLock);
        ++g_jobThreads;
    }
    ~RunningJob() {
        std::lock_guard<std::mutex> hold(g_countLock);
        --g_jobThreads;
        // Wakes WaitForUpdateEnd, which checks for zero again.
        g_countChanged.notify_all();
    }
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;
};

// Widens the error code to match the "%lu" in the log formats.
unsigned long Number(uint32_t error) { return static_cast<unsigned long>(error); }

// The leading decimal integer of a value; 0 when it starts with none.
int LeadingNumber(const std::string& value) {
    long long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        // Clamps at INT_MAX on each digit, so the long long never overflows. "42x" gives 42, "x42"
        // gives 0, and "99999999999" gives INT_MAX.
        number = std::min<long long>(number * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(number);
}

std::string Value(const StateMap& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? "" : found->second;
}

bool Stopped(internal::StopEvent& stop) { return stop.Wait(0); }

void DeleteStaleDownloads(const Places& places) {
    for (const char* name : {"Tarnwick.dll.download", "steam_api.dll.download"}) {
        const std::string path = places.m_folder + name;
        int64_t written = 0;
        // A file whose write time cannot be read is left in place.
        if (platform::FileWrittenAt(path, written) &&
            record::SaturatingSub(platform::UnixSeconds(), written) > kStaleSeconds)
            platform::Delete(path);
    }
}

void DeleteReplacedLoaders(const Places& places) {
    // Matches both "steam_api.old.dll" and the names with a process id that InstallLoader may have
    // used.
    for (const std::string& name : platform::ListFolder(places.m_folder, "steam_api.old*.dll"))
        if (platform::Delete(places.m_folder + name) == platform::kOk)
            log::Info("update: the loader an update replaced (%s) is deleted", name.c_str());
}

void InstallLoader(const Places& places, const FileEntry& entry, internal::StopEvent& stop) {
    DownloadedFile download;
    if (!Download(places, entry, "steam_api.dll", stop, download)) return;

    std::string aside = places.m_folder + "steam_api.old.dll";
    // The current loader must be moved out of the way first. When "steam_api.old.dll" cannot be
    // taken, a name with the process id is tried next.
    if (platform::MoveReplace(places.m_loader, aside, false) != platform::kOk) {
        aside = places.m_folder + "steam_api.old." + std::to_string(platform::ProcessId()) + ".dll";
        if (const uint32_t error = platform::MoveReplace(places.m_loader, aside, false); error != platform::kOk) {
            log::Info("update: steam_api.dll could not be moved aside (error %lu); the new loader waits for the next "
                      "look",
                      Number(error));
            return;
        }
    }
    if (const uint32_t error = platform::MoveReplace(download.m_path, places.m_loader, true); error != platform::kOk) {
        log::Info("update: the new loader could not take steam_api.dll's place (error %lu); the old one is put back",
                  Number(error));
        // Tries to put the old loader back by moving it. If that fails, it copies it, so that
        // steam_api.dll exists for the next start.
        if (platform::MoveReplace(aside, places.m_loader, true) != platform::kOk) {
            if (const uint32_t copyError = platform::CopyTo(aside, places.m_loader, true); copyError != platform::kOk)
                log::Error("update: steam_api.dll could not be put back (error %lu): copy %s to steam_api.dll before "
                           "the next start",
                           Number(copyError), aside.c_str());
        }
        return;
    }
    // Keeps DownloadedFile's destructor from deleting the file that now sits at the loader's path.
    download.m_installed = true;
    log::Info("update: the loader of build %d is installed; it is used from the next start of the game", entry.m_build);
    std::lock_guard<std::mutex> hold(g_statusMutex);
    g_status.m_restartNeeded = true;
}

// Moves the download into place; false when the install did not happen.
bool ReplaceMainLibrary(const Places& places, const Manifest& manifest, int installed,
                        const std::string& installedCommit, DownloadedFile& download) {
    const int running = internal::BuildNumber();
    // The running build is saved only when the installed file is that build, by number and commit.
    // When an earlier update is still waiting for a restart, the saved copy is left as it is.
    if (installed == running && installedCommit == internal::BuildCommit()) {
        // The running build is kept for the loader to fall back to.
        const std::string part = places.m_previous + ".part";
        // Copies to a ".part" name first and then moves it over, so Tarnwick.previous.dll is never
        // left half-written.
        uint32_t error = platform::CopyTo(places.m_installed, part, false);
        if (error == platform::kOk) error = platform::MoveReplace(part, places.m_previous, true);
        if (error != platform::kOk) {
            log::Info("update: build %d could not be kept as Tarnwick.previous.dll (error %lu); the update waits for "
                      "the next look",
                      running, Number(error));
            platform::Delete(part);
            return false;
        }
    }
    if (const uint32_t error = platform::MoveReplace(download.m_path, places.m_installed, true);
        error != platform::kOk) {
        log::Info("update: build %d could not take Tarnwick.dll's place (error %lu); again at the next look",
                  manifest.m_build, Number(error));
        return false;
    }
    download.m_installed = true;
    log::Info("update: build %d is installed", manifest.m_build);
    StateMap map = ReadStateFile(places);
    // UpdateLoop reads this key on a later start to show the update note once the new build runs.
    map["updated"] = std::to_string(manifest.m_build);
    WriteStateFile(places, map);
    return true;
}

void InstallMainLibrary(const Places& places, const Manifest& manifest, int installed,
                        const std::string& installedCommit, internal::StopEvent& stop) {
    {
        std::lock_guard<std::mutex> hold(g_statusMutex);
        // Cleared again below whether the download and install worked or not.
        g_status.m_downloadingBuild = manifest.m_build;
    }
    log::Info("update: downloading build %d (%s, %llu bytes)", manifest.m_build, manifest.m_commit.c_str(),
              static_cast<unsigned long long>(manifest.m_dll.m_size));
    DownloadedFile download;
    const bool done = Download(places, manifest.m_dll, "Tarnwick.dll", stop, download) &&
                      ReplaceMainLibrary(places, manifest, installed, installedCommit, download);
    std::lock_guard<std::mutex> hold(g_statusMutex);
    g_status.m_downloadingBuild = 0;
    if (done) g_status.m_downloadedBuild = manifest.m_build;
}

// One look; true when it got past the manifest's checks.
bool Look(const Places& places, internal::StopEvent& stop) {
    StateMap map = ReadStateFile(places);
    const int notStarted = internal::NotStartedBuild();
    // Records the refused build only when it changes, so the state file is written and logged once
    // for each build.
    if (notStarted > 0 && Value(map, "refused") != std::to_string(notStarted)) {
        map["refused"] = std::to_string(notStarted);
        WriteStateFile(places, map);
        log::Info("update: build %d did not start here; it is not downloaded again", notStarted);
    }
    const int refused = LeadingNumber(Value(map, "refused"));

    const std::string base = DownloadBase();
    std::string manifestText;
    std::string signatureText;
    std::string reason;
    // The signature is fetched only when the manifest came. Either failure leaves its reason.
    bool fetched = Fetch(base + "latest.json", kManifestLimit, stop, manifestText, reason) &&
                   Fetch(base + "latest.json.sig", kSignatureLimit, stop, signatureText, reason);
    // A body starting with '<' is not a manifest. It is treated as no published build instead of
    // going on to the signature check.
    if (fetched && !manifestText.empty() && manifestText[0] == '<') {
        fetched = false;
        reason = "no build is published";
    }
    if (!fetched) {
        // A stop is not logged.
        if (!reason.empty() && reason != kStopped)
            log::Info("update: no look at the site this time (%s); again in 3 hours", reason.c_str());
        return false;
    }

    std::string error;
    if (!VerifySignature(manifestText, signatureText, error)) {
        log::Error("update: latest.json is not used: %s", error.c_str());
        return false;
    }
    Manifest manifest;
    if (!ParseManifest(manifestText, manifest, error)) {
        log::Error("update: latest.json is signed but not used: %s", error.c_str());
        return false;
    }

    int installed = 0;
    std::string installedCommit;
    // A missing or unreadable marker counts as build 0, so any published build is newer than it.
    if (!internal::ReadBuildMarker(places.m_installed, installed, installedCommit)) installed = 0;
    int loaderBuild = 0;
    std::string loaderCommit;
    std::string loaderBytes;
    const bool loaderKnown = internal::ReadBuildMarker(places.m_loader, loaderBuild, loaderCommit) &&
                             platform::ReadWhole(places.m_loader, loaderBytes) == platform::kOk;

    const int published = manifest.m_build;
    const int running = internal::BuildNumber();
    char text[160];
    bool updateLibrary = false;
    bool updateLoader = false;
    // A build number of 0 or less never updates the main library or the loader.
    if (running <= 0) {
        std::snprintf(text, sizeof text, "a test build: it does not update itself");
    } else {
        // Checks in this order. Not newer than the running build: nothing. The refused build:
        // nothing. Already installed, waiting for a restart: nothing. Otherwise install. With
        // running 120, refused 125 and installed 125, a published 125 is skipped, while a
        // published 126 is installed.
        if (published <= running)
            std::snprintf(text, sizeof text, "build %d is published and build %d runs", published, running);
        else if (published == refused)
            std::snprintf(text, sizeof text, "build %d did not start here; waiting for a later one", published);
        else if (published <= installed)
            std::snprintf(text, sizeof text, "build %d is installed already", installed);
        else {
            std::snprintf(text, sizeof text, "build %d is published, build %d runs", published, running);
            updateLibrary = true;
        }
    }
    std::string line = text;
    if (running > 0) {
        const FileEntry& loader = manifest.m_loader;
        const std::string code = loaderKnown ? LoaderCode(loaderBytes) : "";
        // The loader is replaced only when the manifest names a code, the local loader's marker
        // and bytes can be read, its build is from 1 up to the manifest loader's build, and its
        // code differs. A local loader with no code gives "" and so differs.
        if (!loader.m_code.empty() && loaderKnown && loaderBuild > 0 && loaderBuild <= loader.m_build &&
            code != loader.m_code) {
            updateLoader = true;
            line += "; the loader's code changed (" + (code.empty() ? std::string("none") : code) + " -> " +
                    loader.m_code + ")";
        }
    }
    // Keeps the log line within the 159 characters that the text buffer above allows.
    line = line.substr(0, 159);

    log::Info("update: %s", line.c_str());
    {
        std::lock_guard<std::mutex> hold(g_statusMutex);
        g_status.m_publishedBuild = published;
        g_status.m_refusedBuild = refused;
    }
    // The loader goes first. Each install is skipped once a stop has been asked for.
    if (updateLoader && !Stopped(stop)) InstallLoader(places, manifest.m_loader, stop);
    if (updateLibrary && !Stopped(stop)) InstallMainLibrary(places, manifest, installed, installedCommit, stop);
    return true;
}

}  // namespace

void UpdateLoop(internal::StopEvent& stop, const JobStart& start) {
    const Places places = MakePlaces(start.installed);
    DeleteStaleDownloads(places);
    // A reload count of 0 means the job started along with the game. Only then are moved-aside
    // loaders deleted and a fallback recorded.
    const bool withTheGame = start.reloads == 0;
    if (withTheGame) DeleteReplacedLoaders(places);

    StateMap map = ReadStateFile(places);
    const int running = internal::BuildNumber();
    int installed = 0;
    std::string commit;
    if (withTheGame && internal::ReadBuildMarker(places.m_installed, installed, commit) && installed > 0 &&
        installed != running && start.fellBack != 0) {
        log::Info("update: build %d did not start as the game started; build %d (Tarnwick.previous.dll) runs, and "
                  "build %d is not downloaded again",
                  installed, running, installed);
        map["refused"] = std::to_string(installed);
        WriteStateFile(places, map);
    }

    const std::string updated = Value(map, "updated");
    if (!updated.empty()) {
        const int build = LeadingNumber(updated);
        // With "updated=120" and build 120 running, the note is set and the key is removed. With
        // build 119 running, the key stays until build 120 runs.
        if (build == running) {
            char note[64];
            std::snprintf(note, sizeof note, "Tarnwick updated to build %d", running);
            std::lock_guard<std::mutex> hold(g_statusMutex);
            g_updatedNote = note;
        }
        if (build <= running) {
            map.erase("updated");
            WriteStateFile(places, map);
        }
    }

    if (DownloadBase().empty()) {
        log::Info("update: no update site is set; this build looks for no updates");
        // With no site, the thread only waits for the stop event, so StopUpdates and
        // WaitForUpdateEnd behave the same in both cases.
        while (!stop.Wait(kLookGapMs)) {
        }
        return;
    }
    // The first wait is 30 seconds and every later one is three hours. The loop ends as soon as
    // the stop event is set during a wait.
    for (uint32_t wait = kFirstWaitMs; !stop.Wait(wait); wait = kLookGapMs) Check(places, stop);
}

std::string LoaderCode(const std::string& bytes) {
    const size_t length = sizeof kLoaderMarker - 1;
    // Tries every occurrence of the marker, so a match with no valid code does not stop the
    // search. For "Tarnwick|loader|AB12|" the result is "ab12".
    for (size_t at = bytes.find(kLoaderMarker); at != std::string::npos; at = bytes.find(kLoaderMarker, at + 1)) {
        const size_t begin = at + length;
        const size_t bar = bytes.find('|', begin);
        if (bar == std::string::npos) continue;
        const std::string code = bytes.substr(begin, bar - begin);
        const bool hex = std::all_of(code.begin(), code.end(), text::IsHexDigit);
        // Only 1 to 64 hex digits before the next '|' count as a code.
        if (code.empty() || code.size() > kLongestLoaderCode || !hex) continue;
        return text::Lower(code);
    }
    return "";
}

StateMap ReadStateFile(const Places& places) {
    StateMap map;
    std::string text;
    if (platform::ReadWhole(places.m_stateFile, text) != platform::kOk) return map;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(line, end - line);
        line = end + 1;
        // Accepts both "\n" and "\r\n" line ends.
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        const size_t equals = entry.find('=');
        // Lines without '=' or with an empty key are skipped. Only the first '=' splits, and a
        // later duplicate key wins.
        if (equals == std::string::npos || equals == 0) continue;
        map[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return map;
}

void WriteStateFile(const Places& places, const StateMap& map) {
    std::string text;
    // The map's ordering writes the keys in sorted order, each line ending in "\r\n".
    for (const auto& [key, value] : map) text += key + "=" + value + "\r\n";
    platform::NewFile file;
    uint32_t error = file.Create(places.m_stateFile, false);
    if (error == platform::kOk) {
        error = file.Write(text);
        if (error == platform::kOk) error = file.Flush();
        // A file that was not fully written and flushed is closed and removed, so ReadStateFile
        // never reads a partial state.
        if (error != platform::kOk) {
            file.Close();
            platform::Delete(places.m_stateFile);
        }
    }
    if (error != platform::kOk) log::Info("update: %s could not be written (error %lu)", kStateName, Number(error));
}

void Check(const Places& places, internal::StopEvent& stopEvent) {
    {
        std::lock_guard<std::mutex> hold(g_statusMutex);
        g_status.m_checking = true;
    }
    const bool succeeded = Look(places, stopEvent);
    std::lock_guard<std::mutex> hold(g_statusMutex);
    g_status.m_checking = false;
    (succeeded ? g_lastSuccess : g_lastFailure) = platform::TickCount();
}

bool detail::WaitForUpdateEnd(uint32_t ms) {
    std::unique_lock<std::mutex> hold(g_countLock);
    return g_countChanged.wait_for(hold, std::chrono::milliseconds(ms), [] { return g_jobThreads == 0; });
}

void detail::ForgetUpdates() {
    internal::StopUpdates();
    // Waits for the thread to end before the status is forgotten, so a running look cannot write
    // into the fresh status.
    WaitForUpdateEnd(60000);
    ForgetStatus();
}

}  // namespace ashen::update_logic

namespace ashen::internal {

void StartUpdates() {
    // A job already started, or no loader block, means there is nothing to do.
    if (g_stopEvent || !g_block) return;
    // A path longer than a Windows path names no game folder to work in.
    const std::string_view installed = loader::InstalledPath(*g_block);
    if (installed.empty()) return;
    update_logic::JobStart start;
    start.installed.assign(installed);
    start.reloads = g_block->reloads;
    // Read here once, before the thread starts. The thread sees only this copy.
    start.fellBack = loader::GetValue(*g_block, "fell_back", 0);
    auto stop = std::make_shared<StopEvent>();
    g_stopEvent = stop;
    {
        std::lock_guard<std::mutex> hold(update_logic::g_statusMutex);
        update_logic::g_jobStarted = true;
        update_logic::g_noSite = update_logic::DownloadBase().empty();
    }
    // Counted before the thread starts. The lambda owns it, so the count drops when the job is
    // gone, even if it never ran.
    auto running = std::make_shared<update_logic::RunningJob>();
    RunOnThread([stop, running, start = std::move(start)] { update_logic::UpdateLoop(*stop, start); });
}

void StopUpdates() {
    if (!g_stopEvent) return;
    g_stopEvent->Set();
    g_stopEvent.reset();
}

}  // namespace ashen::internal
