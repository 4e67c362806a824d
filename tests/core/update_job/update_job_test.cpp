/*
 * Tests the update job end to end against a local test server. A look fetches a signed manifest
 * and compares the published build with the running one. It downloads and checks the main library,
 * and the loader too when its code changed, then swaps files in the game folder and records the
 * outcome in a state file, the log and the status. The fixture signs manifests with a test key,
 * publishes files into the server's site folder, drives a FakeClock, and injects file errors
 * through a fault hook chosen by operation and path. The tests then check log lines, the folder's
 * files and the status globals read under g_statusMutex. UpdateStart runs the thread body with its
 * stop already set, to test the start's cleanup and notes; the last tests start and stop the real
 * thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/update/build_identity.h"
#include "core/update/build_watch.h"
#include "core/update/manifest.h"
#include "core/update/transfers.h"
#include "core/update/update_job.h"
#include "core/update/update_status.h"
#include "loader/loader_block.h"
#include "tests/core/update/markers.h"
#include "tests/support/test_key.h"
#include "tests/support/test_server.h"
#include "tests/support/test_support.h"

namespace ashen::update_logic {
namespace {

using test::LibraryBytes;
using test::Marker;

// The clock's tick during a look; a successful look stores it in g_lastSuccess.
constexpr uint64_t kTick = 50000000;
constexpr uint32_t kLongWait = 60000;
// Loader codes written into the identity markers; the installed loader carries kOldCode.
constexpr char kOldCode[] = "00112233445566aa";
constexpr char kNewCode[] = "77889900aabbccdd";

// A loader file: its build marker and its identity marker, made at run time.
std::string LoaderBytes(int build, const std::string& code) {
    // The identity marker follows the 6000 bytes that hold the build marker, then 500 bytes of
    // filler.
    std::string word = "Tarnwick";
    return LibraryBytes(6000, 1000, Marker(build, "1234567")) + word + "|loader|" + code + "|" + std::string(500, 'y');
}

// A main library of a build.
std::string LibraryOf(int build, const std::string& commit, size_t size = 9000) {
    // The marker stands a third of the way into the file.
    return LibraryBytes(size, size / 3, Marker(build, commit));
}

std::string Read(const std::string& path) {
    std::string text;
    platform::ReadWhole(path, text);
    return text;
}

void Write(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(platform::WriteWhole(path, bytes, false), platform::kOk) << path;
}

// What a manifest names; the site's files are published from it.
struct Release {
    // The defaults describe build 26, one above the running 25, with an unchanged loader code, so
    // Publish(Release()) alone makes a look install only the main library.
    int build = 26;
    std::string dll = LibraryOf(26, "abc1234");
    std::string loader = LoaderBytes(26, kOldCode);
    std::string loaderCode = kOldCode;
    int loaderBuild = 26;
    // Changes to the entries' sizes and digests as the manifest writes them.
    long long dllSizeChange = 0;
    std::string dllDigest;  // empty: the file's own
};

class UpdateJob : public test::ServerTest {
protected:
    void SetUp() override {
        test::ServerTest::SetUp();
        // If the servers failed to start, setup stops here rather than running on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_key.Made());
        detail::ForgetUpdates();
        internal::detail::ForgetBuildWatch();
        log::detail::Reset(m_logs.Path());
        detail::UseTestKey(m_key.PublicPem());
        detail::UseTestSite(s_servers.Site());
        // The site folder is shared across tests, so it is emptied to start with nothing
        // published.
        for (const std::string& name : platform::ListFolder(s_servers.siteFolder, "*"))
            platform::Delete(s_servers.siteFolder + name);
        m_clock.tickMs = kTick;
        // Unix seconds start from the real time while the tick is fixed;
        // StaleDownloadsAndReplacedLoadersGo advances them to age the files it wrote.
        m_clock.unixSeconds = platform::UnixSeconds();
        platform::UseFakeClock(&m_clock);
        m_places = MakePlaces(m_game / "Tarnwick.dll");
        {
            // As though the job had started: the status line shows the looks.
            std::lock_guard<std::mutex> hold(g_statusMutex);
            // Set so that the status line reports the looks' outcomes.
            g_jobStarted = true;
        }
        // The running build 25 with this build's commit; tests check that a failing look leaves it
        // installed and that a good one keeps it as the previous build.
        m_running = LibraryOf(25, internal::BuildCommit());
        Write(m_places.m_installed, m_running);
        Write(m_places.m_loader, LoaderBytes(25, kOldCode));
    }

    void TearDown() override {
        detail::ForgetUpdates();
        internal::detail::ForgetBuildWatch();
        internal::g_block = nullptr;
        detail::UseTestKey("");
        detail::UseTestSite("");
        detail::UsePieceHook(nullptr);
        // Hooks and a forced build number are cleared so they do not reach the next test.
        internal::detail::UseBuildNumber(std::nullopt);
        platform::UseFileFault(nullptr);
        platform::UseFakeClock(nullptr);
        log::detail::Reset("");
    }

    void PublishText(const std::string& name, const std::string& bytes) { Write(s_servers.siteFolder + name, bytes); }

    // Signs and publishes a manifest text.
    void PublishManifest(const std::string& text) {
        PublishText("latest.json", text);
        // The signature goes out as text with a trailing newline, which the check is expected to
        // accept.
        PublishText("latest.json.sig", m_key.Sign(text) + "\n");
    }

    std::string ManifestOf(const Release& r) {
        // For example, a 9000-byte library with dllSizeChange 1 is named as 9001 bytes.
        const long long dllSize = static_cast<long long>(r.dll.size()) + r.dllSizeChange;
        // An empty dllDigest means the SHA-256 of the bytes actually served.
        const std::string dllDigest = r.dllDigest.empty() ? Sha256Hex(r.dll) : r.dllDigest;
        // The file names carry the build number and match the names Publish writes.
        return "{\"build\": " + std::to_string(r.build) + ", \"commit\": \"abc1234\", \"date\": \"2026-12-01\",\n" +
               " \"dll\": {\"file\": \"Tarnwick-" + std::to_string(r.build) + ".dll\", \"size\": " +
               std::to_string(dllSize) + ", \"sha256\": \"" + dllDigest + "\"},\n" +
               " \"loader\": {\"file\": \"steam_api-" + std::to_string(r.build) + ".dll\", \"size\": " +
               std::to_string(r.loader.size()) + ", \"sha256\": \"" + Sha256Hex(r.loader) + "\", \"build\": " +
               std::to_string(r.loaderBuild) + ", \"code\": \"" + r.loaderCode + "\"}}\n";
    }

    // Both files are published under the manifest's names before the signed manifest itself.
    void Publish(const Release& r) {
        PublishText("Tarnwick-" + std::to_string(r.build) + ".dll", r.dll);
        PublishText("steam_api-" + std::to_string(r.build) + ".dll", r.loader);
        PublishManifest(ManifestOf(r));
    }

    void Look() {
        internal::StopEvent stop;
        // A new stop event that is never set, so the look runs to its end.
        Check(m_places, stop);
    }

    // The log's messages since the last call.
    std::vector<std::string> NewLines() {
        const std::vector<std::string> all = log::AllLineTexts();
        std::vector<std::string> lines;
        // Drops the nine characters each log line starts with; m_seen keeps later calls from
        // repeating lines.
        for (size_t i = m_seen; i < all.size(); ++i) lines.push_back(all[i].substr(9));
        m_seen = all.size();
        return lines;
    }

    // The files of the game folder.
    std::vector<std::string> GameFiles() { return platform::ListFolder(m_game.Path(), "*"); }

    test::TempFolder m_game;
    test::TempFolder m_logs;
    test::TestKey m_key;
    platform::FakeClock m_clock;
    Places m_places;
    std::string m_running;
    size_t m_seen = 0;
};

using Lines = std::vector<std::string>;

// The lines of a look that installs a build's main library.
Lines InstallLines(int build, size_t size) {
    // The published, downloading and installed lines, in that order; `size` is the library's byte
    // count.
    return {"update: build " + std::to_string(build) + " is published, build 25 runs",
            "update: downloading build " + std::to_string(build) + " (abc1234, " + std::to_string(size) + " bytes)",
            "update: build " + std::to_string(build) + " is installed"};
}

// ---- one look ----------------------------------------------------------------

TEST_F(UpdateJob, ANewerBuildIsInstalledAndTheRunningOneKept) {
    Release release;
    Publish(release);
    Look();
    EXPECT_EQ(NewLines(), InstallLines(26, release.dll.size()));
    // The new library takes the installed name, the running build is kept as
    // Tarnwick.previous.dll, and the state file records the install.
    EXPECT_EQ(Read(m_places.m_installed), release.dll);
    EXPECT_EQ(Read(m_places.m_previous), m_running);
    EXPECT_EQ(Read(m_places.m_stateFile), "updated=26\r\n");
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "Tarnwick.previous.dll", "Tarnwick.update.txt",
                                                     "steam_api.dll"}));
    EXPECT_EQ(StatusText(), "Build 26 is downloaded.");
    std::lock_guard<std::mutex> hold(g_statusMutex);
    // The success time is the look's tick, and no failure is recorded.
    EXPECT_EQ(g_lastSuccess, kTick);
    EXPECT_EQ(g_lastFailure, 0u);
    EXPECT_EQ(g_status.m_publishedBuild, 26);
    EXPECT_FALSE(g_status.m_checking);
}

TEST_F(UpdateJob, OtherKeysOfTheStateFileStay) {
    // Keys are written back sorted, each line ending in CRLF, and a value keeps any '=' after the
    // first one.
    Write(m_places.m_stateFile, "zeta=1\r\nalpha=a=b\r\n");
    Publish(Release());
    Look();
    EXPECT_EQ(Read(m_places.m_stateFile), "alpha=a=b\r\nupdated=26\r\nzeta=1\r\n");
}

TEST_F(UpdateJob, WhenNothingIsDownloaded) {
    struct Case {
        const char* what;
        int published;
        std::string state;       // the state file before the look
        int installed;           // the build in Tarnwick.dll; 25 is the running one
        int notStarted;          // what the build watch knows; 0 nothing
        std::string line;
        std::string stateAfter;
    };
    // Nothing is downloaded for a published build not above the running one, one refused in the
    // state file, or one the installed build already reaches; a newer installed build is named in
    // the line instead of the published one.
    const std::vector<Case> cases = {
        {"the running build is published", 25, "", 25, 0, "update: build 25 is published and build 25 runs", ""},
        {"an older build is published", 24, "", 25, 0, "update: build 24 is published and build 25 runs", ""},
        {"the refused build is published", 26, "refused=26\r\n", 25, 0,
         "update: build 26 did not start here; waiting for a later one", "refused=26\r\n"},
        {"the build is installed already", 26, "", 26, 0, "update: build 26 is installed already", ""},
        {"a newer build is installed", 26, "", 27, 0, "update: build 27 is installed already", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Delete(m_places.m_stateFile);
        if (!c.state.empty()) Write(m_places.m_stateFile, c.state);
        // Case 25 reuses the running file itself; other builds get a different commit.
        const std::string installed = c.installed == 25 ? m_running : LibraryOf(c.installed, "def5678");
        Write(m_places.m_installed, installed);
        Release release;
        release.build = c.published;
        release.dll = LibraryOf(c.published, "abc1234");
        Publish(release);
        // Drops the lines from earlier cases so only this look's are compared.
        NewLines();
        Look();
        EXPECT_EQ(NewLines(), Lines{c.line});
        EXPECT_EQ(Read(m_places.m_installed), installed);
        EXPECT_EQ(Read(m_places.m_stateFile), c.stateAfter);
        // No previous build is kept and no download is left behind.
        EXPECT_FALSE(platform::FileExists(m_places.m_previous));
        EXPECT_FALSE(platform::FileExists(m_places.m_folder + "Tarnwick.dll.download"));
    }
}

TEST_F(UpdateJob, ATestBuildInstallsNothing) {
    // A newer build and a loader of another code are published.
    Release release;
    release.loaderCode = kNewCode;
    release.loader = LoaderBytes(26, kNewCode);
    Publish(release);
    // The running build is forced to 0 and then -1: neither the library nor the loader with a new
    // code is installed, yet the manifest is still read and its build recorded.
    for (const int running : {0, -1}) {
        SCOPED_TRACE(running);
        internal::detail::UseBuildNumber(running);
        NewLines();
        Look();
        EXPECT_EQ(NewLines(), Lines{"update: a test build: it does not update itself"});
        EXPECT_EQ(Read(m_places.m_installed), m_running);
        EXPECT_EQ(Read(m_places.m_loader), LoaderBytes(25, kOldCode));
        EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
        std::lock_guard<std::mutex> hold(g_statusMutex);
        EXPECT_EQ(g_status.m_publishedBuild, 26);
        EXPECT_FALSE(g_status.m_restartNeeded);
    }
}

TEST_F(UpdateJob, ABuildThatDidNotStartIsRefusedAndALaterOneInstalled) {
    {
        // The watch reports installed build 26 as one that did not start.
        std::lock_guard<std::mutex> hold(internal::g_installedLock);
        internal::g_installedBuild = 26;
        internal::g_installedNotStarted = true;
    }
    Write(m_places.m_installed, LibraryOf(26, "abc1234"));
    Publish(Release());
    Look();
    // The watch's mark writes refused=26, and the same look then skips the published 26.
    EXPECT_EQ(NewLines(), (Lines{"update: build 26 did not start here; it is not downloaded again",
                                 "update: build 26 did not start here; waiting for a later one"}));
    EXPECT_EQ(Read(m_places.m_stateFile), "refused=26\r\n");
    EXPECT_EQ(StatusText().rfind("Build 26 did not start here; waiting for the next one (checked just now).", 0), 0u);

    // A still newer build is installed; the installed file was another build,
    // so the kept previous build stays as it was.
    Release later;
    later.build = 27;
    later.dll = LibraryOf(27, "fed9876");
    Publish(later);
    Look();
    EXPECT_EQ(NewLines(), InstallLines(27, later.dll.size()));
    EXPECT_EQ(Read(m_places.m_installed), later.dll);
    // The installed file was build 26, not the running build, so nothing is kept as previous.
    EXPECT_FALSE(platform::FileExists(m_places.m_previous));
    // The refused key stays beside the new updated key.
    EXPECT_EQ(Read(m_places.m_stateFile), "refused=26\r\nupdated=27\r\n");
}

TEST_F(UpdateJob, ALookThatFailsLeavesEverythingAsItWas) {
    Release release;
    const std::string manifest = ManifestOf(release);
    std::string changed = manifest;
    // Replacing the manifest's final newline with a space keeps its length but no longer matches
    // the signature.
    changed.back() = ' ';
    struct Case {
        const char* what;
        std::map<std::string, std::string> site;
        std::string line;
    };
    // A 1025-byte signature and a 65537-byte manifest are both over the limit; transfer failures
    // and a page that is not a manifest log a plain line with a retry in 3 hours, while signature
    // and content faults log as errors.
    const std::vector<Case> cases = {
        {"nothing published", {}, "update: no look at the site this time (the site answered 404); again in 3 hours"},
        {"a page in place of a manifest",
         {{"latest.json", "<html>nothing here</html>"}, {"latest.json.sig", "x"}},
         "update: no look at the site this time (no build is published); again in 3 hours"},
        {"no signature", {{"latest.json", manifest}},
         "update: no look at the site this time (the site answered 404); again in 3 hours"},
        {"a signature that is too long",
         {{"latest.json", manifest}, {"latest.json.sig", std::string(1025, '0')}},
         "update: no look at the site this time (more came than was expected); again in 3 hours"},
        {"a manifest that is too long", {{"latest.json", std::string(65537, ' ')}, {"latest.json.sig", "x"}},
         "update: no look at the site this time (more came than was expected); again in 3 hours"},
        {"a manifest changed after signing", {{"latest.json", changed}, {"latest.json.sig", m_key.Sign(manifest)}},
         "ERROR update: latest.json is not used: the signature of latest.json does not match it"},
        {"a broken signature file", {{"latest.json", manifest}, {"latest.json.sig", "abc"}},
         "ERROR update: latest.json is not used: latest.json.sig is not 64 bytes of hex"},
        {"a signed manifest without a build",
         {{"latest.json", "{\"dll\": 1}"}, {"latest.json.sig", m_key.Sign("{\"dll\": 1}")}},
         "ERROR update: latest.json is signed but not used: the manifest has no build number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : platform::ListFolder(s_servers.siteFolder, "*"))
            platform::Delete(s_servers.siteFolder + name);
        for (const auto& [name, bytes] : c.site) PublishText(name, bytes);
        NewLines();
        // Each case moves the clock by 1000 ms, so g_lastFailure shows this case's look and not an
        // earlier one.
        m_clock.tickMs += 1000;
        Look();
        EXPECT_EQ(NewLines(), Lines{c.line});
        EXPECT_EQ(Read(m_places.m_installed), m_running);
        EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
        std::lock_guard<std::mutex> hold(g_statusMutex);
        EXPECT_EQ(g_lastFailure, m_clock.tickMs);
        EXPECT_EQ(g_lastSuccess, 0u);
    }
}

TEST_F(UpdateJob, AFileThatIsNotTheOneNamedIsRefusedAndNothingMoves) {
    struct Case {
        const char* what;
        long long sizeChange;
        std::string digest;
        std::string line;
    };
    Release release;
    // The same digest with a to f in capitals; the case expects it refused, so the digest
    // comparison is case sensitive.
    std::string upper = Sha256Hex(release.dll);
    for (char& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    const std::string size = std::to_string(release.dll.size());
    // With sizeChange 1 the served file is a byte short of the named size and fails the check
    // after the download; with -1 the fetch stops at the named limit.
    const std::vector<Case> cases = {
        {"one byte shorter than named", 1, "",
         "ERROR update: Tarnwick-26.dll is not the file the signed manifest names (" + size + " bytes); it is not "
         "used"},
        {"one byte longer than named", -1, "",
         "update: Tarnwick-26.dll was not downloaded: more came than was expected"},
        {"another digest", 0, Sha256Hex("other"),
         "ERROR update: Tarnwick-26.dll is not the file the signed manifest names (" + size + " bytes); it is not "
         "used"},
        {"the digest in capitals", 0, upper,
         "ERROR update: Tarnwick-26.dll is not the file the signed manifest names (" + size + " bytes); it is not "
         "used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        release.dllSizeChange = c.sizeChange;
        release.dllDigest = c.digest;
        Publish(release);
        NewLines();
        Look();
        const Lines lines = NewLines();
        // The third line, after the published and downloading lines, gives the outcome.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2], c.line);
        EXPECT_EQ(Read(m_places.m_installed), m_running);
        EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
        // A refused file leaves the status at up to date with the running build.
        EXPECT_EQ(StatusText(), "Up to date (build 25), checked just now.");
    }
}

TEST_F(UpdateJob, WhenTheRunningBuildCannotBeKeptNothingIsReplaced) {
    Publish(Release());
    const std::string part = m_places.m_previous + ".part";
    // Every move into a path containing Tarnwick.previous.dll fails with access denied, which is
    // logged as error 5.
    platform::UseFileFault([part](const std::string& operation, const std::string& path) {
        return operation == "move" && path.find("Tarnwick.previous.dll") != std::string::npos ? platform::kErrorAccessDenied
                                                                                              : platform::kOk;
    });
    Look();
    const Lines lines = NewLines();
    ASSERT_EQ(lines.size(), 3u);
    // The running build has to be kept before the new one moves in, so when keeping it fails
    // nothing is replaced.
    EXPECT_EQ(lines[2],
              "update: build 25 could not be kept as Tarnwick.previous.dll (error 5); the update waits for the next look");
    EXPECT_EQ(Read(m_places.m_installed), m_running);
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
    EXPECT_EQ(StatusText(), "Up to date (build 25), checked just now.");
}

TEST_F(UpdateJob, WhenTheNewBuildCannotTakeItsPlace) {
    Publish(Release());
    const std::string installed = m_places.m_installed;
    // The move onto the installed name fails with a sharing violation, logged as error 32.
    platform::UseFileFault([installed](const std::string& operation, const std::string& path) {
        return operation == "move" && path == installed ? platform::kErrorSharingViolation : platform::kOk;
    });
    Look();
    const Lines lines = NewLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "update: build 26 could not take Tarnwick.dll's place (error 32); again at the next look");
    EXPECT_EQ(Read(m_places.m_installed), m_running);
    // The running build stays installed, and its copy as the previous build remains as well.
    EXPECT_EQ(Read(m_places.m_previous), m_running);
    // The download is removed and no state file is written, so the next look starts over.
    EXPECT_FALSE(platform::FileExists(m_places.m_folder + "Tarnwick.dll.download"));
    EXPECT_FALSE(platform::FileExists(m_places.m_stateFile));
}

// ---- the loader ----------------------------------------------------------------

TEST_F(UpdateJob, AChangedLoaderCodeInstallsTheLoader) {
    struct Case {
        const char* what;
        std::string installedLoader;
        std::string code;  // the manifest's
        int loaderBuild;   // the manifest's
        bool installs;
        std::string change;  // the reason's end
    };
    const std::string none;
    // Codes compare case-sensitively, so capitals count as a change; an installed loader with a
    // build marker but no code reads as "none"; a loader with no build marker, one above the
    // manifest's loader build, or a manifest with no code leaves the loader alone.
    const std::vector<Case> cases = {
        {"the same code", LoaderBytes(25, kOldCode), kOldCode, 26, false, ""},
        {"another code", LoaderBytes(25, kOldCode), kNewCode, 26, true,
         std::string("; the loader's code changed (") + kOldCode + " -> " + kNewCode + ")"},
        {"the same code in capitals", LoaderBytes(25, kOldCode), "00112233445566AA", 26, true,
         std::string("; the loader's code changed (") + kOldCode + " -> 00112233445566AA)"},
        {"an installed loader without a code", LibraryBytes(6000, 100, Marker(25, "1234567")), kNewCode, 26, true,
         std::string("; the loader's code changed (none -> ") + kNewCode + ")"},
        {"an installed loader without a build marker", "no markers at all", kNewCode, 26, false, ""},
        {"an installed loader newer than the manifest's", LoaderBytes(27, kOldCode), kNewCode, 26, false, ""},
        {"no code in the manifest", LoaderBytes(25, kOldCode), "", 26, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied and refilled for each case, so nothing an earlier case set aside
        // remains.
        for (const std::string& name : GameFiles()) platform::Delete(m_game / name);
        {
            std::lock_guard<std::mutex> hold(g_statusMutex);
            // Cleared so that the restart wording reflects only this case.
            g_status.m_restartNeeded = false;
        }
        Write(m_places.m_installed, m_running);
        Write(m_places.m_loader, c.installedLoader);
        Release release;
        // 25 is the running build, so only the loader can change.
        release.build = 25;  // the main library stays
        release.loaderCode = c.code;
        release.loaderBuild = c.loaderBuild;
        // With no code in the manifest, the published file still carries kNewCode.
        release.loader = LoaderBytes(c.loaderBuild, c.code.empty() ? kNewCode : c.code);
        Publish(release);
        NewLines();
        Look();
        Lines expected = {"update: build 25 is published and build 25 runs" + c.change};
        if (c.installs)
            expected.push_back("update: the loader of build 26 is installed; it is used from the next start of the game");
        EXPECT_EQ(NewLines(), expected);
        EXPECT_EQ(Read(m_places.m_loader), c.installs ? release.loader : c.installedLoader);
        if (c.installs) {
            // The replaced loader is set aside under the .old name.
            EXPECT_EQ(Read(m_places.m_folder + "steam_api.old.dll"), c.installedLoader);
        }
        EXPECT_FALSE(platform::FileExists(m_places.m_folder + "steam_api.dll.download"));
        // Installing a loader asks the user once to restart the game.
        EXPECT_EQ(StatusText().find("Restart the game once") != std::string::npos, c.installs);
    }
}

TEST_F(UpdateJob, ALoaderSetAsideIsNamedForTheProcessWhenTheNameIsTaken) {
    const std::string old = m_places.m_folder + "steam_api.old.dll";
    // The .old name is taken, so the loader is set aside under a name carrying the process id,
    // such as old.4242 for process 4242.
    platform::UseFileFault([old](const std::string& operation, const std::string& path) {
        return operation == "move" && path == old ? platform::kErrorSharingViolation : platform::kOk;
    });
    Release release;
    release.build = 25;
    release.loaderCode = kNewCode;
    release.loader = LoaderBytes(26, kNewCode);
    Publish(release);
    Look();
    const std::string aside = "steam_api.old." + std::to_string(platform::ProcessId()) + ".dll";
    EXPECT_EQ(Read(m_places.m_loader), release.loader);
    EXPECT_EQ(Read(m_places.m_folder + aside), LoaderBytes(25, kOldCode));
    EXPECT_FALSE(platform::FileExists(old));
}

TEST_F(UpdateJob, WhenTheNewLoaderCannotTakeItsPlaceTheOldOneIsPutBack) {
    const std::string loader = m_places.m_loader;
    // A shared counter makes only the first move into the loader's place fail, the new loader's;
    // the move putting the old one back succeeds.
    auto moves = std::make_shared<std::atomic<int>>(0);
    platform::UseFileFault([loader, moves](const std::string& operation, const std::string& path) {
        // The first move to the loader's place (the new loader's) fails.
        return operation == "move" && path == loader && moves->fetch_add(1) == 0 ? platform::kErrorAccessDenied
                                                                                  : platform::kOk;
    });
    Release release;
    release.build = 25;
    release.loaderCode = kNewCode;
    release.loader = LoaderBytes(26, kNewCode);
    Publish(release);
    Look();
    const Lines lines = NewLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "update: the new loader could not take steam_api.dll's place (error 5); the old one is put back");
    EXPECT_EQ(Read(m_places.m_loader), LoaderBytes(25, kOldCode));
    // The old loader went back and the download is gone, so only the two files remain.
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
    EXPECT_EQ(StatusText(), "Up to date (build 25), checked just now.");
}

TEST_F(UpdateJob, WhenTheLoaderSwapFailsTheGameKeepsALoaderOrTheLogSaysHowToRestoreIt) {
    const std::string old = m_places.m_folder + "steam_api.old.dll";
    const std::string pidName = "steam_api.old." + std::to_string(platform::ProcessId()) + ".dll";
    const std::string oldLoader = LoaderBytes(25, kOldCode);
    const std::string putBackFails = "update: the new loader could not take steam_api.dll's place (error 5); the old "
                                     "one is put back";
    struct Case {
        const char* what;
        bool oldNameTaken;      // the move to steam_api.old.dll fails
        bool pidNameTaken;      // the move to the process's name fails
        int loaderMovesFailed;  // of the moves into steam_api.dll, the first ones that fail
        bool copyFails;         // the copy into steam_api.dll fails
        Lines lines;            // after the look's first line
        std::string aside;      // where the old loader is left; empty: in place only
        bool loaderInPlace;
    };
    // When both set-aside names are taken, no swap is tried. With two failed moves into the
    // loader's place, the new loader's move and the move back both fail, so a copy is tried. When
    // the copy fails too, the old loader stays set aside and the error line says where to copy it
    // from.
    const std::vector<Case> cases = {
        {"no name to set the loader aside under", true, true, 0, false,
         {"update: steam_api.dll could not be moved aside (error 32); the new loader waits for the next look"}, "",
         true},
        {"the move back fails and a copy puts it back", false, false, 2, false, {putBackFails}, "steam_api.old.dll",
         true},
        {"neither the move back nor the copy puts it back", false, false, 2, true,
         {putBackFails, "ERROR update: steam_api.dll could not be put back (error 5): copy " + old +
                            " to steam_api.dll before the next start"},
         "steam_api.old.dll", false},
        {"set aside under the process's name, not put back", true, false, 2, true,
         {putBackFails, "ERROR update: steam_api.dll could not be put back (error 5): copy " + m_places.m_folder +
                            pidName + " to steam_api.dll before the next start"},
         pidName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : GameFiles()) platform::Delete(m_game / name);
        Write(m_places.m_installed, m_running);
        Write(m_places.m_loader, oldLoader);
        const std::string loader = m_places.m_loader;
        const std::string pidAside = m_places.m_folder + pidName;
        auto loaderMoves = std::make_shared<std::atomic<int>>(0);
        // `c` is captured by reference; it lives in `cases` for the whole loop.
        platform::UseFileFault([&c, old, pidAside, loader, loaderMoves](const std::string& operation,
                                                                         const std::string& path) {
            if (operation == "move" && path == old && c.oldNameTaken) return platform::kErrorSharingViolation;
            if (operation == "move" && path == pidAside && c.pidNameTaken) return platform::kErrorSharingViolation;
            // Counts the moves into the loader's place; the first loaderMovesFailed of them fail.
            if (operation == "move" && path == loader && loaderMoves->fetch_add(1) < c.loaderMovesFailed)
                return platform::kErrorAccessDenied;
            if (operation == "copy" && path == loader && c.copyFails) return platform::kErrorAccessDenied;
            return platform::kOk;
        });
        Release release;
        release.build = 25;
        release.loaderCode = kNewCode;
        release.loader = LoaderBytes(26, kNewCode);
        Publish(release);
        NewLines();
        Look();
        // The hook is removed before the checks, so the reads and the copy below are not faulted.
        platform::UseFileFault(nullptr);
        Lines lines = NewLines();
        ASSERT_FALSE(lines.empty());
        // The look's first line, the published one, is left out of the comparison.
        EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), c.lines);

        // The old loader is never lost: in its place, or set aside where the
        // log names it.
        std::vector<std::string> files = {"Tarnwick.dll"};
        if (c.loaderInPlace) {
            EXPECT_EQ(Read(m_places.m_loader), oldLoader);
            files.push_back("steam_api.dll");
        } else {
            EXPECT_FALSE(platform::FileExists(m_places.m_loader));
        }
        if (!c.aside.empty()) {
            EXPECT_EQ(Read(m_places.m_folder + c.aside), oldLoader);
            files.push_back(c.aside);
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(GameFiles(), files) << "no download is left, nothing else is set aside";
        EXPECT_EQ(StatusText(), "Up to date (build 25), checked just now.") << "no restart is asked for";

        if (!c.loaderInPlace) {
            // A reload in the same game keeps the only copy of the loader, and
            // the copy the line asks for brings the game back.
            internal::StopEvent stop;
            // A reload start (reloads 1) with its stop already set runs only the start's work,
            // which is expected to leave the set-aside loader; the copy the error line asks for
            // then puts it back.
            stop.Set();
            JobStart start;
            start.installed = m_places.m_installed;
            start.reloads = 1;
            UpdateLoop(stop, start);
            EXPECT_EQ(Read(m_places.m_folder + c.aside), oldLoader);
            ASSERT_EQ(platform::CopyTo(m_places.m_folder + c.aside, m_places.m_loader, true), platform::kOk);
            EXPECT_EQ(Read(m_places.m_loader), oldLoader);
        }
    }
}

// ---- stops -----------------------------------------------------------------------

TEST_F(UpdateJob, AStopBeforeTheLookEndsItQuietly) {
    Publish(Release());
    internal::StopEvent stop;
    stop.Set();
    // A stop set before the look ends it with no line and counts as a failure.
    Check(m_places, stop);
    EXPECT_EQ(NewLines(), Lines{});
    EXPECT_EQ(Read(m_places.m_installed), m_running);
    std::lock_guard<std::mutex> hold(g_statusMutex);
    EXPECT_NE(g_lastFailure, 0u);
}

TEST_F(UpdateJob, ADownloadCutShortByAStopLeavesNoFile) {
    Release release;
    release.dll = LibraryOf(26, "abc1234", 3000000);
    Publish(release);
    internal::StopEvent stop;
    // The stop comes once the big file's first piece is in.
    detail::UsePieceHook([&stop](uint64_t taken) {
        if (taken > 100000) stop.Set();
    });
    Check(m_places, stop);
    const Lines lines = NewLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "update: Tarnwick-26.dll was not downloaded: stopped");
    EXPECT_EQ(Read(m_places.m_installed), m_running);
    // The stopped download leaves no .download file behind.
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
}

// ---- transfers ---------------------------------------------------------------------

TEST_F(UpdateJob, FetchOutcomes) {
    PublishText("exact", std::string(5000, 'e'));
    struct Case {
        const char* what;
        std::string address;
        uint64_t limit;
        std::string reason;  // empty: fetched; a text ending in "(error " is a prefix
        size_t size;
    };
    // The limit is the most bytes allowed, so 5000 of 5000 is fetched and a limit of 4999 fails.
    // Only https addresses are used, and a redirect to another https site is followed. A redirect
    // to plain http, or to an empty or blank target, is refused with its status code.
    const std::vector<Case> cases = {
        {"http", s_servers.Http("/download/exact"), 5000, "not an https address", 0},
        {"no address", "download/exact", 5000, "not an https address", 0},
        {"exactly the limit", s_servers.Https("/download/exact"), 5000, "", 5000},
        {"one byte over the limit", s_servers.Https("/download/exact"), 4999, "more came than was expected", 0},
        {"a missing file", s_servers.Https("/download/none"), 5000, "the site answered 404", 0},
        // A download may come from another https site; never over plain HTTP.
        {"redirected to another https site", s_servers.Https("/redirect/302?" + s_servers.OtherHttps("/download/exact")),
         5000, "", 5000},
        {"redirected within the site", s_servers.Https("/redirect/307?/download/exact"), 5000, "", 5000},
        {"redirected to plain http", s_servers.Https("/redirect/302?" + s_servers.Http("/download/exact")), 5000,
         "the site answered 302", 0},
        {"redirected to plain http keeping the request", s_servers.Https("/redirect/308?" + s_servers.Http("/download/exact")),
         5000, "the site answered 308", 0},
        {"redirected with a fragment", s_servers.Https("/redirect/307?/download/exact%23part"), 5000, "", 5000},
        {"redirected nowhere", s_servers.Https("/redirect/307?"), 5000, "the site answered 307", 0},
        {"redirected to a blank", s_servers.Https("/redirect/307?%20%20"), 5000, "the site answered 307", 0},
        // Half of it is more than the sockets' buffers hold: the reset comes
        // once the body is being read, not while the reply's head is.
        {"a body that breaks off", s_servers.Https("/cut/32000000"), 32000000, "the download broke off (error ", 0},
        {"an untrusted site", test::TestServers::Url("https", "localhost", s_servers.untrusted, "/hello"), 5000,
         "the request did not go out (error ", 0},
        {"a closed port", test::TestServers::Url("https", "localhost", s_servers.closed, "/hello"), 5000,
         "the request did not go out (error ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        internal::StopEvent stop;
        // Seeded as "old" to show that a failed fetch leaves the body empty.
        std::string body = "old";
        std::string reason;
        const bool fetched = Fetch(c.address, c.limit, stop, body, reason);
        EXPECT_EQ(fetched, c.reason.empty());
        EXPECT_EQ(body.size(), c.size);
        // A reason ending in "(error " is checked as a prefix, since the code after it varies.
        const bool prefix = c.reason.size() > 7 && c.reason.compare(c.reason.size() - 7, 7, "(error ") == 0;
        if (prefix) {
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        } else if (!fetched) {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

TEST_F(UpdateJob, ADownloadThatCannotBeWrittenLeavesNoFile) {
    const std::string bytes = LibraryOf(26, "abc1234");
    PublishText("Tarnwick-26.dll", bytes);
    FileEntry entry;
    entry.m_present = true;
    entry.m_file = "Tarnwick-26.dll";
    entry.m_size = bytes.size();
    entry.m_sha256 = Sha256Hex(bytes);
    struct Case {
        const char* operation;
        std::string line;
    };
    // Each case fails one operation on the .download path; a read fault, which comes during the
    // read-back, also logs as not written.
    const std::vector<Case> cases = {
        {"create", "update: Tarnwick.dll.download could not be made in the game's folder (error 5)"},
        {"write", "update: Tarnwick.dll.download could not be written in the game's folder (error 5)"},
        {"flush", "update: Tarnwick.dll.download could not be written in the game's folder (error 5)"},
        {"read", "update: Tarnwick.dll.download could not be written in the game's folder (error 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const std::string operation = c.operation;
        platform::UseFileFault([operation](const std::string& op, const std::string& path) {
            return op == operation && path.find(".download") != std::string::npos ? platform::kErrorAccessDenied
                                                                                  : platform::kOk;
        });
        {
            internal::StopEvent stop;
            DownloadedFile file;
            // `file` goes out of scope before the checks, so its handle is closed by then.
            EXPECT_FALSE(Download(m_places, entry, "Tarnwick.dll", stop, file));
        }
        platform::UseFileFault(nullptr);
        EXPECT_EQ(NewLines(), Lines{c.line});
        EXPECT_FALSE(platform::FileExists(m_places.m_folder + "Tarnwick.dll.download"));
    }

    // A good download is held open with its content until it goes.
    {
        internal::StopEvent stop;
        DownloadedFile file;
        ASSERT_TRUE(Download(m_places, entry, "Tarnwick.dll", stop, file));
        EXPECT_EQ(file.m_path, m_places.m_folder + "Tarnwick.dll.download");
        EXPECT_TRUE(file.m_handle.IsOpen());
        std::string back;
        EXPECT_EQ(file.m_handle.ReadBack(back), platform::kOk);
        EXPECT_EQ(back, bytes);
    }
    // Once the DownloadedFile leaves its scope, the download file is gone.
    EXPECT_FALSE(platform::FileExists(m_places.m_folder + "Tarnwick.dll.download"));
}

// ---- the state file ------------------------------------------------------------------

TEST_F(UpdateJob, TheStateFileIsReadLineByLine) {
    // Lines split on LF with an optional CR; a line with an empty key or no '=' is skipped, a
    // later key replaces an earlier one, and a last line with no ending is still read.
    Write(m_places.m_stateFile, "refused=26\r\n=skipped\r\nno equals\nvalue=a=b\nrefused=27\r\nlast=x");
    const StateMap map = ReadStateFile(m_places);
    EXPECT_EQ(map, (StateMap{{"last", "x"}, {"refused", "27"}, {"value", "a=b"}}));

    WriteStateFile(m_places, StateMap{{"updated", "26"}, {"refused", "24"}});
    // Written sorted by key, with CRLF after each line.
    EXPECT_EQ(Read(m_places.m_stateFile), "refused=24\r\nupdated=26\r\n");

    const std::string state = m_places.m_stateFile;
    platform::UseFileFault([state](const std::string& operation, const std::string& path) {
        // The flush fails with disk full (error 112): the failure is logged and no state file is
        // left.
        return operation == "flush" && path == state ? platform::kErrorDiskFull : platform::kOk;
    });
    WriteStateFile(m_places, StateMap{{"updated", "27"}});
    EXPECT_EQ(NewLines(), Lines{"update: Tarnwick.update.txt could not be written (error 112)"});
    EXPECT_FALSE(platform::FileExists(m_places.m_stateFile));
    EXPECT_EQ(ReadStateFile(m_places), StateMap{});
}

// ---- the thread's start ------------------------------------------------------------------

class UpdateStart : public UpdateJob {
protected:
    // Runs the thread's body with its stop already set: the start's work,
    // then the end at the first wait.
    void RunStart(uint32_t reloads, int64_t fellBack) {
        internal::StopEvent stop;
        // With the stop already set, the loop does its start work and ends at its first wait.
        stop.Set();
        JobStart start;
        start.installed = m_places.m_installed;
        start.reloads = reloads;
        start.fellBack = fellBack;
        UpdateLoop(stop, start);
    }
};

TEST_F(UpdateStart, StaleDownloadsAndReplacedLoadersGo) {
    Write(m_places.m_folder + "Tarnwick.dll.download", "x");
    Write(m_places.m_folder + "steam_api.dll.download", "y");
    Write(m_places.m_folder + "steam_api.old.dll", "old");
    Write(m_places.m_folder + "steam_api.old.4242.dll", "old");
    // Fresh downloads stay; during a reload the replaced loaders stay too.
    RunStart(1, 0);
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "Tarnwick.dll.download", "steam_api.dll",
                                                     "steam_api.dll.download", "steam_api.old.4242.dll",
                                                     "steam_api.old.dll"}));
    // An hour and a bit later, at a start with the game.
    m_clock.unixSeconds += 3602;
    NewLines();
    // A start with the game then deletes the old downloads and the set-aside loaders, logging each
    // deleted loader.
    RunStart(0, 0);
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Tarnwick.dll", "steam_api.dll"}));
    EXPECT_EQ(NewLines(), (Lines{"update: the loader an update replaced (steam_api.old.4242.dll) is deleted",
                                 "update: the loader an update replaced (steam_api.old.dll) is deleted"}));
}

TEST_F(UpdateStart, AFallBackAtTheGamesStartRefusesTheInstalledBuild) {
    Write(m_places.m_installed, LibraryOf(26, "abc1234"));
    // A fall-back reported during a reload refuses nothing.
    RunStart(1, 1);  // a reload: not looked at
    EXPECT_FALSE(platform::FileExists(m_places.m_stateFile));
    RunStart(0, 0);  // no fall-back
    EXPECT_FALSE(platform::FileExists(m_places.m_stateFile));
    NewLines();
    // At a start with the game a fall-back refuses the installed 26 and logs that the previous
    // build runs.
    RunStart(0, 1);
    EXPECT_EQ(NewLines(), Lines{"update: build 26 did not start as the game started; build 25 "
                                "(Tarnwick.previous.dll) runs, and build 26 is not downloaded again"});
    EXPECT_EQ(Read(m_places.m_stateFile), "refused=26\r\n");
}

TEST_F(UpdateStart, TheUpdatedBuildsFirstStartLeavesANote) {
    struct Case {
        std::string updated;
        std::string note;
        std::string stateAfter;
    };
    // updated=25, the running build, gives the note once and drops the key; an older number or a
    // non-number is dropped with no note; a higher number or an empty value stays.
    const std::vector<Case> cases = {
        {"25", "Tarnwick updated to build 25", "refused=20\r\n"},
        {"24", "", "refused=20\r\n"},
        {"26", "", "refused=20\r\nupdated=26\r\n"},
        {"", "", "refused=20\r\nupdated=\r\n"},
        {"x", "", "refused=20\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updated);
        Write(m_places.m_stateFile, "refused=20\r\nupdated=" + c.updated + "\r\n");
        RunStart(0, 0);
        EXPECT_EQ(UpdatedNote(), c.note);
        // The note is handed out once, then reads empty.
        EXPECT_EQ(UpdatedNote(), "");
        EXPECT_EQ(Read(m_places.m_stateFile), c.stateAfter);
    }
}

// ---- starting and stopping the thread ----------------------------------------------------------

TEST_F(UpdateStart, AStopDuringTheFirstWaitEndsTheThreadWithoutALook) {
    Publish(Release());
    loader::LoaderBlock block;
    block.size = sizeof block;
    block.version = 1;
    const std::string path = m_places.m_installed;
    block.installedPath = path.c_str();
    internal::g_block = &block;

    // Starts the job with a version 1 block that names the installed path.
    internal::StartUpdates();
    ASSERT_TRUE(internal::g_stopEvent);
    const auto first = internal::g_stopEvent;
    // A second start while the job runs is ignored.
    internal::StartUpdates();  // a job runs: nothing more starts
    EXPECT_EQ(internal::g_stopEvent, first);
    // Before the first look, the status says a look comes shortly.
    EXPECT_EQ(StatusText(), "Looks for updates in a moment.");
    internal::StopUpdates();
    EXPECT_FALSE(internal::g_stopEvent);
    EXPECT_TRUE(detail::WaitForUpdateEnd(kLongWait));
    // The stop came during the first wait, so no look ran and no line about a build was logged.
    for (const std::string& line : NewLines()) EXPECT_EQ(line.find("update: build"), std::string::npos) << line;
    EXPECT_EQ(Read(m_places.m_installed), m_running);
    internal::g_block = nullptr;
}

TEST_F(UpdateStart, WithoutAnInstalledPathNoThreadStarts) {
    detail::ForgetStatus();
    internal::StartUpdates();  // no block
    EXPECT_FALSE(internal::g_stopEvent);
    loader::LoaderBlock block;
    internal::g_block = &block;
    internal::StartUpdates();  // no installed path
    EXPECT_FALSE(internal::g_stopEvent);
    // 261 extra characters make the path too long: no thread starts and the status stays empty.
    const std::string tooLong = m_game.Path() + std::string(261, 'x');
    block.installedPath = tooLong.c_str();
    internal::StartUpdates();
    EXPECT_FALSE(internal::g_stopEvent);
    EXPECT_EQ(StatusText(), "");
    internal::g_block = nullptr;
}

TEST_F(UpdateStart, WithoutAnUpdateSiteTheJobLooksForNothing) {
    detail::UseTestSite("");
    // The rest holds only when this build has no update site of its own.
    ASSERT_EQ(DownloadBase(), "") << "this build was given an update site";
    Publish(Release());
    // With no site the start logs this once, and no look runs even though a release is published.
    RunStart(0, 0);
    EXPECT_EQ(NewLines(), Lines{"update: no update site is set; this build looks for no updates"});

    loader::LoaderBlock block;
    const std::string path = m_places.m_installed;
    block.installedPath = path.c_str();
    internal::g_block = &block;
    internal::StartUpdates();
    // StartUpdates still sets the status to say that no site is set, and the started job ends at
    // the stop.
    EXPECT_EQ(StatusText(), "No update site is set: this build does not look for updates.");
    internal::StopUpdates();
    EXPECT_TRUE(detail::WaitForUpdateEnd(kLongWait));
    internal::g_block = nullptr;
}

}  // namespace
}  // namespace ashen::update_logic
