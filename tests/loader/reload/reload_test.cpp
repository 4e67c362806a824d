// The hot reload under wine64, in the stand-in game: build "one" starts with
// the game, writes build "two" over the installed file while the game runs,
// and asks for a reload on the game's window. The loader's busy retry
// interval is shortened in this build, so a reload that gives up after 100
// busy answers ends in about a second.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "tests/support/loader_rig.h"

namespace {

using ashen::test::GameFolder;
namespace platform = ashen::platform;

// One reload scenario. The name only labels failures through SCOPED_TRACE. The log, event and file
// lists may hold {work}, {pid} or {folder}; the test fills these in before it compares them.
struct ReloadCase {
    const char* name;
    const char* control;  // added to "one install next.dll"
    std::vector<std::string> log;
    std::vector<std::string> events;
    std::vector<std::string> workFiles;
};

// Repeated("one|stop|answer=0", 3) yields three identical busy answers. The next stop answer of 1
// then lets the reload go ahead.
std::vector<std::string> Repeated(const std::string& event, int times) { return std::vector<std::string>(times, event); }

// Concatenates the parts in order, so the expected events read in the order the game produced
// them. An empty part adds nothing.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every case that reaches a reload opens this way. Build one starts from copy 1 with no reloads
// yet, installs next.dll over the installed file, and asks with a window.
const std::vector<std::string> kOneAsks = {"one|start|reloads=0|file={work}Tarnwick.{pid}.1.dll|answer=1",
                                           "one|install|ok=1", "one|request|window=1"};

// Copy numbers count up within one game: 1 for the start, 2 for the build loaded by the reload, 3
// for the old build copied again after the new one fails. workFiles lists only the copies still
// present at the end. When build one answers 2 it stays in memory, so copies 1 and 2 both remain.
const ReloadCase kReloadCases[] = {
    {"the new build takes over after three busy answers",
     "one request window\none busy 3\n",
     {},
     Joined({kOneAsks,
             Repeated("one|stop|answer=0", 3),
             {"one|stop|answer=1", "one|detach|how=unload",
              "two|start|reloads=1|left=1|status=|file={work}Tarnwick.{pid}.2.dll|answer=1", "two|detach|how=exit"}}),
     {"Tarnwick.{pid}.2.dll"}},
    {"a build that stays busy is asked exactly 100 times",
     "one request window\none busy -1\n",
     {"the game stayed in the SDK's code for 10 seconds; the reload is put off"},
     Joined({kOneAsks,
             Repeated("one|stop|answer=0", 100),
             {"one|status|text=the game was busy; ask again|reloads=0", "one|detach|how=exit"}}),
     {"Tarnwick.{pid}.1.dll"}},
    {"the new build fails and the old one comes back from a fresh copy",
     "one request window\ntwo start 0\n",
     {"the installed build did not start; the one that ran before is running again"},
     Joined({kOneAsks,
             {"one|stop|answer=1", "one|detach|how=unload", "two|start|reloads=1|file={work}Tarnwick.{pid}.2.dll|answer=0",
              "two|stop|answer=1", "two|detach|how=unload",
              "one|start|reloads=1|status=the installed build did not start, see Tarnwick.log|file={work}Tarnwick.{pid}.3."
              "dll|answer=1",
              "one|detach|how=exit"}}),
     {"Tarnwick.{pid}.3.dll"}},
    {"an old build answering 2 stays in memory beside the new one",
     "one request window\none stop 2\n",
     {"the SDK that ran could not be taken out of the game altogether and stays in memory, switched off"},
     Joined({kOneAsks,
             {"one|stop|answer=2", "two|start|reloads=1|left=1|file={work}Tarnwick.{pid}.2.dll|answer=1",
              // detached only when the game ends, in whatever order
              "*", "*"}}),
     {"Tarnwick.{pid}.1.dll", "Tarnwick.{pid}.2.dll"}},
    {"the new build fails after the old one answered 2",
     "one request window\none stop 2\ntwo start 0\n",
     {"the SDK that ran could not be taken out of the game altogether and stays in memory, switched off",
      "the installed build did not start and the one before could not be brought back: the SDK is off until the game "
      "is restarted"},
     Joined({kOneAsks,
             {"one|stop|answer=2", "two|start|reloads=1|answer=0", "two|stop|answer=1", "two|detach|how=unload",
              "one|detach|how=exit"}}),
     {"Tarnwick.{pid}.1.dll"}},
    {"two requests in a row make one reload",
     "one request twice\n",
     {},
     Joined({kOneAsks,
             {"one|stop|answer=1", "one|detach|how=unload",
              "two|start|reloads=1|file={work}Tarnwick.{pid}.2.dll|answer=1", "two|detach|how=exit"}}),
     {"Tarnwick.{pid}.2.dll"}},
    {"a request without a window changes nothing",
     "one request null\n",
     {},
     {"one|start|reloads=0|answer=1", "one|install|ok=1", "one|request|window=0", "one|status|text=|reloads=0",
      "one|detach|how=exit"},
     {"Tarnwick.{pid}.1.dll"}},
};

// Drops events written as "*" from both sides, for events whose order is not fixed.
std::string Compare(const GameFolder& folder, std::vector<ashen::test::StandInEvent> events,
                    std::vector<std::string> expected) {
    // Walks backwards so that erasing index i never shifts a "*" not yet visited. With expected of
    // size 0 the test 0 > 0 fails at once, so there is no underflow. Example: "*" at 4 and 5
    // erases event 5, then event 4.
    for (size_t i = expected.size(); i-- > 0;) {
        if (expected[i] != "*") continue;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        // An event is erased only if it exists at the same index. A shorter actual list is left
        // for CompareEvents to report.
        if (i < events.size()) events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return ashen::test::CompareEvents(folder, events, expected);
}

// Each case gets a fresh folder: build one as the installed Tarnwick.dll and build two as
// next.dll. The control text always begins with the install line, so build one overwrites its own
// installed file before the case's steps run.
TEST(LoaderReload, Scenarios) {
    for (const ReloadCase& c : kReloadCases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        folder.Put("one", "Tarnwick.dll");
        folder.Put("two", "next.dll");
        folder.Control(std::string("one install next.dll\n") + c.control);
        // ASSERT returns from the whole test, so a game that exits nonzero also skips the cases
        // after it.
        ASSERT_EQ(folder.RunGame(""), 0) << folder.GameOutput();

        std::vector<std::string> log;
        for (const std::string& line : c.log) log.push_back(folder.Fill(line));
        EXPECT_EQ(folder.LoaderLines(), log) << folder.Log();
        // Compare receives the case's pattern list, with any "*" entries still in it.
        EXPECT_EQ(Compare(folder, folder.Events(), c.events), "");
        std::vector<std::string> files;
        for (const std::string& name : c.workFiles) files.push_back(folder.Fill(name));
        EXPECT_EQ(folder.Files(folder.Work()), files);
        // The installed file was overwritten while the game ran, and no
        // reload deletes it.
        EXPECT_TRUE(platform::FileExists(folder.Path() + "Tarnwick.dll"));
    }
}

// The installed file is removed before the request, so copying it to copy 2 fails with error 2
// (file not found) and build one keeps running.
TEST(LoaderReload, NoCopyOfTheInstalledLibraryLeavesTheRunningBuildRunning) {
    GameFolder folder;
    folder.Put("one", "Tarnwick.dll");
    // Then a request without a window leaves the status as it is.
    folder.Control("one remove installed\none request window\none then null\n");
    ASSERT_EQ(folder.RunGame(""), 0) << folder.GameOutput();
    EXPECT_EQ(folder.LoaderLines(),
              std::vector<std::string>{folder.Fill(
                  "{folder}Tarnwick.dll could not be copied to {work}Tarnwick.{pid}.2.dll (error 2)")})
        << folder.Log();
    // reloads=0 because the failed copy counts no reload. The same event is expected after both
    // requests.
    const std::string failed = "one|status|text=the installed Tarnwick.dll could not be copied|reloads=0";
    EXPECT_EQ(ashen::test::CompareEvents(folder, folder.Events(),
                                         {"one|start|answer=1", "one|remove|ok=1", "one|request|window=1", failed,
                                          "one|request|window=0", failed, "one|detach|how=exit"}),
              "");
    // Only copy 1 is left: the failed copy 2 leaves no file behind.
    EXPECT_EQ(folder.Files(folder.Work()), std::vector<std::string>{folder.Fill("Tarnwick.{pid}.1.dll")});
}

}  // namespace
