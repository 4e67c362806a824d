// A process saving settings is killed at random moments; each time the files
// must load as the last or the one before the last save, whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "tests/support/test_support.h"

namespace ashen::settings {
namespace {

constexpr int kKeys = 20;
constexpr int kRows = 40;

std::string ValueOf(int n, int k) { return std::to_string(n) + ":" + std::string(static_cast<size_t>(100 + (n + k) % 60), 'v'); }

void Load(const std::string& folder) {
    SetMainFile(folder + "Tarnwick.ini");
    ForgetWorldLoad();
    LoadAll();
}

// The child: saves numbered generations of both files, telling the parent
// each one that is done. Never returns.
[[noreturn]] void SaveForever(const std::string& folder, int report) {
    log::detail::Reset(folder);
    Load(folder);
    const Config main("Crash");
    for (int n = main.Int("n", 0) + 1;; ++n) {
        for (int k = 0; k < kKeys; ++k) main.SetText(("k" + std::to_string(k)).c_str(), ValueOf(n, k));
        main.SetInt("n", n);
        const Config rows = Config::Exact("Rows");
        for (int r = 0; r < kRows; ++r) rows.SetText(("row" + std::to_string(r)).c_str(), ValueOf(n, r));
        rows.SetInt("n", n);
        SaveAll();
        if (write(report, &n, sizeof n) != sizeof n) _exit(1);
    }
}

// The generation both files hold, checking that each is whole.
void ExpectWhole(const std::string& name, int n, const Config& section, int keys, const char* prefix) {
    for (int k = 0; k < keys; ++k)
        ASSERT_EQ(section.Text((prefix + std::to_string(k)).c_str(), ""), ValueOf(n, k)) << name << " key " << k;
}

TEST(SettingsCrash, KilledWhileSavingTheFilesLoadAsTheLastOrPreviousSave) {
    test::TempFolder folder;
    log::detail::Reset(folder.Path());
    ASSERT_EQ(platform::WriteWhole(folder / "Tarnwick.ini", "[Keep]\r\na = 1\r\n\r\n", false), platform::kOk);
    ASSERT_EQ(platform::WriteWhole(folder / "Tarnwick.world.ini", "[Kept Rows]\r\nrow1 = x\r\n\r\n", false),
              platform::kOk);
    std::mt19937 random(20240309);
    int mainBefore = 0, worldBefore = 0;  // as loaded after the last kill
    int reported = 0;
    int sawTemporary = 0;
    int unconfirmedLoaded = 0;
    for (int round = 0; round < 200; ++round) {
        int confirmed = -1;
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            SaveForever(folder.Path(), pipeEnds[1]);
        }
        close(pipeEnds[1]);
        // Let it finish a few saves, then kill it somewhere in the next ones.
        const int saves = static_cast<int>(random() % 3);
        for (int i = 0; i < saves; ++i) {
            int n = 0;
            if (read(pipeEnds[0], &n, sizeof n) == sizeof n) confirmed = n;
        }
        const unsigned spin = random() % 400000;
        volatile unsigned sink = 0;
        for (unsigned i = 0; i < spin; ++i) sink = sink + i;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        int n = 0;
        while (read(pipeEnds[0], &n, sizeof n) == sizeof n) confirmed = n;
        close(pipeEnds[0]);

        sawTemporary += platform::FileExists(folder / "Tarnwick.ini.tmp") ||
                        platform::FileExists(folder / "Tarnwick.world.ini.tmp");
        log::detail::Reset(folder.Path());
        Load(folder.Path());
        SCOPED_TRACE("kill " + std::to_string(round) + " after save " + std::to_string(confirmed));
        // Both files hold the last save reported, or the one under way.
        const int lastMain = confirmed >= 0 ? confirmed : mainBefore;
        const int lastWorld = confirmed >= 0 ? confirmed : worldBefore;
        ASSERT_TRUE(log::AllLineTexts().empty()) << log::AllLineTexts().front();
        ASSERT_FALSE(platform::FileExists(folder / "Tarnwick.ini.damaged"));
        const int mainN = Config("Crash").Int("n", 0);
        const int worldN = Config::Exact("Rows").Int("n", 0);
        ASSERT_TRUE(mainN == lastMain || mainN == lastMain + 1) << mainN;
        ASSERT_TRUE(worldN == lastWorld || worldN == lastMain + 1) << worldN;
        if (mainN > 0) ExpectWhole("main", mainN, Config("Crash"), kKeys, "k");
        if (worldN > 0) ExpectWhole("world", worldN, Config::Exact("Rows"), kRows, "row");
        ASSERT_EQ(Config("Keep").Text("a", ""), "1");
        ASSERT_EQ(Config::Exact("Kept Rows").Text("row1", ""), "x");
        unconfirmedLoaded += mainN > lastMain || worldN > lastWorld;
        reported += confirmed >= 0;
        mainBefore = mainN;
        worldBefore = worldN;
    }
    // The kills landed both between and inside saves.
    EXPECT_GT(reported, 100);
    std::printf("kills that left a .tmp file: %d; that ended a save before it was reported: %d\n", sawTemporary,
                unconfirmedLoaded);
    SetMainFile("Tarnwick.ini");
    log::detail::Reset("");
}

}  // namespace
}  // namespace ashen::settings
