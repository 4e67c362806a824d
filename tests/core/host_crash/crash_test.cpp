// The crash report, the crash marker, the crash filter's chain and the safe
// start: a child process of this program crashes for real; the rest calls
// the filter with records made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/files/writer.h"
#include "core/host/crash.h"
#include "core/host/freeze.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "tests/support/alloc_faults.h"
#include "tests/support/host_session.h"
#include "tests/support/run_self.h"

namespace {

namespace platform = ashen::platform;
namespace internal = ashen::internal;
using internal::CrashRecord;
using internal::ProcessFilter;

// The exit code ExitingGameFilter ends the child with, so the parent can tell that the crash
// reached the filter that was in front before ours.
constexpr int kGameFilterExit = 3;

// A module with a switch, on from the start.
class Switchy : public ashen::Module {
public:
    const char* Title() override { return "Switchy Module"; }
    const char* Name() override { return "Switchy"; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    // On from the start; the start that follows the child's crash is expected to find it switched
    // off.
    bool m_on = true;
};

ashen::Module* MakeSwitchy() { return new Switchy; }
// Registers the factory while statics are made, before any test starts a session, so a Start can
// make a Switchy; the tests take it as the first module.
const bool g_registered = [] {
    internal::RegisterFactory(&MakeSwitchy, "TestSwitchy");
    return true;
}();

// Lines of a text.
std::vector<std::string> Lines(const std::string& text) {
    // Splits on \n with no empty line for a final line end, so "a\n" gives one line, a text ending
    // in "\n\n" ends with "", and an empty text gives none.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Windows writes the report and the marker in text mode.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The marker's one line, without its line end.
std::string MarkerLine(const std::string& text) { return Lines(text).empty() ? "" : Lines(text)[0]; }

// ---- the filters a game may have --------------------------------------------------

int g_gameFilterCalls = 0;
long GameFilterAnswer(_EXCEPTION_POINTERS*) {
    // Counts each time the crash is passed on and answers 1, which the tests expect our filter to
    // hand back.
    ++g_gameFilterCalls;
    return 1;
}
long ExitingGameFilter(_EXCEPTION_POINTERS*) {
    // Flushes every C stream and leaves at once with kGameFilterExit, running no exit handlers, so
    // the child's exit code shows this filter got the crash.
    std::fflush(nullptr);
    std::_Exit(kGameFilterExit);
}
// A filter that calls the system's filter again, as one that keeps putting
// itself in front and passes on to the filter it found would.
long ChainingGameFilter(_EXCEPTION_POINTERS* pointers) {
    ++g_gameFilterCalls;
    // Adds 10 to what our filter answers on this nested call, so a result of 10 shows the nested
    // call answered 0.
    return internal::CrashFilter(pointers) + 10;
}

#if defined(_WIN32) && !defined(_WIN64)
// The filters the tests install: __stdcall on 32-bit Windows, the default convention elsewhere,
// each calling one body above.
long __stdcall GameFilter(_EXCEPTION_POINTERS* p) { return GameFilterAnswer(p); }
long __stdcall ExitingFilter(_EXCEPTION_POINTERS* p) { return ExitingGameFilter(p); }
long __stdcall ChainingFilter(_EXCEPTION_POINTERS* p) { return ChainingGameFilter(p); }
#else
long GameFilter(_EXCEPTION_POINTERS* p) { return GameFilterAnswer(p); }
long ExitingFilter(_EXCEPTION_POINTERS* p) { return ExitingGameFilter(p); }
long ChainingFilter(_EXCEPTION_POINTERS* p) { return ChainingGameFilter(p); }
#endif

// Reads the filter in front by replacing it with null, which returns it, and putting it straight
// back.
ProcessFilter FilterNow() {
    const ProcessFilter now = internal::SetProcessFilter(nullptr);
    internal::SetProcessFilter(now);
    return now;
}

class Crash : public ashen::test::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        g_gameFilterCalls = 0;
        // Each test starts with no filter in front; the one found is kept and put back after the
        // session is torn down.
        m_kept = internal::SetProcessFilter(nullptr);
    }
    void TearDown() override {
        HostSession::TearDown();
        internal::SetProcessFilter(m_kept);
    }

    // A record of an access violation at an address of this program.
    static CrashRecord Violation(uintptr_t kind, uintptr_t stack) {
        // The faulting address lies in this program, parameter 0 is the access kind
        // (ReportVariants expects 0 as reading and 1 as writing) and parameter 1 the address
        // touched; registers 0 to 6 get 0x1111 to 0x7777 and register 7, printed as esp, the
        // stack.
        CrashRecord record;
        record.code = 0xC0000005u;
        record.address = reinterpret_cast<uintptr_t>(&MakeSwitchy);
        record.parameterCount = 2;
        record.parameters[0] = kind;
        record.parameters[1] = 0x1234;
        for (int i = 0; i < 7; ++i) record.registers[i] = 0x1111u * static_cast<unsigned>(i + 1);
        record.registers[7] = stack;
        return record;
    }

    ProcessFilter m_kept = nullptr;
};

// ---- texts -------------------------------------------------------------------------

TEST(CrashTexts, FormatDuration) {
    // Under a minute, whole seconds, truncated (59999 is 59 s); from a minute, whole minutes
    // (95000 is 1 min); from an hour, hours and minutes, so 7380000 = 7200000 + 180000 is 2 h 3
    // min.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 s"},          {59999, "59 s"},        {60000, "1 min"},        {95000, "1 min"},
        {3599999, "59 min"}, {3600000, "1 h 0 min"}, {7380000, "2 h 3 min"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(internal::FormatDuration(ms), text) << ms;
}

TEST(CrashTexts, AddressNameNamesTheFileAndTheOffset) {
    // An address in this program is named by its file, without any folder, and an offset; 0x10
    // lies in no file and gives an empty name.
    const std::string name = internal::AddressName(reinterpret_cast<uintptr_t>(&MakeSwitchy));
    EXPECT_TRUE(StartsWith(name, "test_core_host_crash")) << name;
    EXPECT_NE(name.find("+0x"), std::string::npos) << name;
    EXPECT_EQ(name.find_first_of("\\/"), std::string::npos) << name;
    EXPECT_EQ(internal::AddressName(0x10), "");
}

TEST(CrashTexts, ActivityText) {
    // Empty outside any guard; inside GuardedCore it names the SDK and the step, inside Guarded
    // the module, here "a module" for one never hosted.
    EXPECT_EQ(internal::ActivityText(), "");
    std::string inside;
    internal::GuardedCore("a test step", [&inside] { inside = internal::ActivityText(); });
    EXPECT_EQ(inside, "the SDK (a test step)");
    Switchy unhosted;
    internal::Guarded(unhosted, "OnTick", [&inside] { inside = internal::ActivityText(); });
    EXPECT_EQ(inside, "\"a module\" OnTick");
}

// ---- the marker ----------------------------------------------------------------------

TEST_F(Crash, MarkerIsReadOnceCutAndDeleted) {
    struct Case {
        std::string content;
        std::string text;
    };
    // Reading takes only the first line, without its \r, and at most 511 characters, then deletes
    // the file; with no file the answer is empty.
    const Case cases[] = {
        {"", ""},
        {"the game crashed (C0000005 at x)\r\nmore\n", "the game crashed (C0000005 at x)"},
        {std::string(600, 'a') + "\n", std::string(511, 'a')},
    };
    for (const Case& c : cases) {
        platform::WriteWhole("Tarnwick.crashed", c.content, false);
        EXPECT_EQ(internal::ReadCrashMarker(), c.text);
        EXPECT_FALSE(platform::FileExists("Tarnwick.crashed"));
    }
    EXPECT_EQ(internal::ReadCrashMarker(), "");

    platform::WriteWhole("Tarnwick.crashed", "first\n", false);
    // LastSessionText keeps the first answer it got: a later marker is neither read nor deleted.
    EXPECT_EQ(internal::LastSessionText(), "first");
    platform::WriteWhole("Tarnwick.crashed", "second\n", false);
    EXPECT_EQ(internal::LastSessionText(), "first");
    EXPECT_TRUE(platform::FileExists("Tarnwick.crashed"));
}

// ---- the report ------------------------------------------------------------------------

TEST_F(Crash, ReportHoldsHeadlineRegistersStackModulesAndLog) {
    Start();
    Frame();
    // Marks the first module as on, so the report names Switchy among the modules on.
    internal::Entries().at(0).wasOn = true;
    for (int i = 0; i < 50; ++i) ashen::log::Info("line %d", i);
    // A stack of 2000 words, each a return address into this program.
    std::vector<uintptr_t> stack(2000, reinterpret_cast<uintptr_t>(&MakeSwitchy));
    // The first word is no address of any file, and register 7 points three bytes past the array's
    // start.
    stack[0] = 0x42;
    const CrashRecord record = Violation(8, reinterpret_cast<uintptr_t>(stack.data()) + 3);

    // With no filter kept (SetUp cleared it) the answer is 0, and the marker holds the report's
    // headline as its one line.
    EXPECT_EQ(internal::detail::RunCrashFilter(record), 0);
    const std::string marker = Read("Tarnwick.crashed");
    EXPECT_TRUE(StartsWith(marker, "the game crashed (C0000005 at test_core_host_crash")) << marker;
    EXPECT_EQ(Lines(marker).size(), 1u);
    EXPECT_EQ(MarkerLine(marker).back(), ')');

    const std::vector<std::string> lines = Lines(Read("Tarnwick.crash.txt"));
    ASSERT_GT(lines.size(), 50u);
    EXPECT_TRUE(StartsWith(lines[0], "==== ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "Tarnwick build 25 (")) << lines[1];
    EXPECT_NE(lines[1].find(", running for 0 s"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], MarkerLine(marker));
    EXPECT_TRUE(StartsWith(lines[3], "exception C0000005 at ")) << lines[3];
    EXPECT_NE(lines[3].find(", running "), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].find(" (the game's)"), lines[4].size() - 13) << lines[4];
    // Registers print as eight hex digits of their low 32 bits, the stack value last.
    EXPECT_EQ(lines[5],
              "eax 00001111  ebx 00002222  ecx 00003333  edx 00004444  esi 00005555  edi 00006666  ebp 00007777  "
              "esp " +
                  [&] {
                      char text[16];
                      std::snprintf(text, sizeof text, "%08lX",
                                    static_cast<unsigned long>(static_cast<uint32_t>(record.registers[7])));
                      return std::string(text);
                  }());
    EXPECT_EQ(lines[6], "return addresses on the stack (stale ones among them):");
    for (int i = 7; i < 47; ++i) {
        EXPECT_TRUE(StartsWith(lines[i], "  ")) << lines[i];
        EXPECT_NE(lines[i].find("  test_core_host_crash"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[47], "modules on: Switchy Module");
    EXPECT_EQ(lines[48], "the last lines of the log:");
    // The read-ahead thread may log while the lines are logged.
    EXPECT_TRUE(lines[88].find("line 49") != std::string::npos || lines[87].find("line 49") != std::string::npos);
    EXPECT_EQ(lines[89], "");
    EXPECT_EQ(lines.size(), 90u);
}

TEST_F(Crash, ReportVariants) {
    struct Case {
        uintptr_t kind;
        const char* access;
        bool closing;
    };
    for (const Case& c : {Case{0, "reading", false}, Case{1, "writing", true}}) {
        // Only one report is written per session, so each case forgets the crash state and deletes
        // the last report first.
        internal::detail::ForgetCrashState();
        platform::Delete("Tarnwick.crash.txt");
        if (c.closing) internal::g_closing.store(1);
        // Stack words that lie outside every file are passed over.
        std::vector<uintptr_t> stack(1100, 0x7);
        CrashRecord record = Violation(c.kind, reinterpret_cast<uintptr_t>(stack.data()));
        // An address in no file changes the headline and marks the code as not the game's; words
        // of 0x7 give no stack lines, and no module was marked on.
        record.address = 0x10;
        internal::detail::RunCrashFilter(record);
        const std::vector<std::string> lines = Lines(Read("Tarnwick.crash.txt"));
        ASSERT_GT(lines.size(), 8u);
        EXPECT_EQ(lines[2], std::string("the game crashed") + (c.closing ? " while it was closing" : "") +
                                " (C0000005 at an address in no file)");
        EXPECT_NE(lines[3].find(std::string(", ") + c.access + " "), std::string::npos) << lines[3];
        EXPECT_NE(lines[4].find(" (not the game's)"), std::string::npos) << lines[4];
        EXPECT_EQ(lines[6], "return addresses on the stack (stale ones among them):");
        EXPECT_EQ(lines[7], "modules on: none");
        // While closing, the headline says so and no marker is left for the next start.
        EXPECT_EQ(platform::FileExists("Tarnwick.crashed"), !c.closing);
        platform::Delete("Tarnwick.crashed");
    }
}

TEST_F(Crash, StackWalkReadsAtMost1024Words) {
    // Zero words up to 1023, addresses from 1024 on: since no stack line appears, the walk stops
    // before word 1024.
    std::vector<uintptr_t> stack(1100, 0);
    for (size_t i = 1024; i < stack.size(); ++i) stack[i] = reinterpret_cast<uintptr_t>(&MakeSwitchy);
    internal::detail::RunCrashFilter(Violation(0, reinterpret_cast<uintptr_t>(stack.data())));
    const std::vector<std::string> lines = Lines(Read("Tarnwick.crash.txt"));
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[7], "modules on: none");
}

// ---- the filter's chain ---------------------------------------------------------------------

TEST_F(Crash, OneReportPerSessionAndThePreviousFilterAlwaysAnswers) {
    // GameFilter is in front before Start, so Start keeps it as the one before ours.
    internal::SetProcessFilter(&GameFilter);
    Start();
    EXPECT_EQ(FilterNow(), &internal::CrashFilter);
    const CrashRecord record = Violation(0, 0);
    EXPECT_EQ(internal::detail::RunCrashFilter(record), 1);
    const std::string first = Read("Tarnwick.crash.txt");
    EXPECT_NE(first, "");
    // A second crash leaves the report as it was but is still passed on, so GameFilter runs twice
    // and each answer is its 1.
    EXPECT_EQ(internal::detail::RunCrashFilter(record), 1);
    EXPECT_EQ(Read("Tarnwick.crash.txt"), first);
    EXPECT_EQ(g_gameFilterCalls, 2);
}

// No memory in the crash path: whichever allocation of the filter fails,
// nothing leaves it, the report holds what could be had and the filter that
// was there before still gets the exception.
TEST_F(Crash, AFilterThatRunsOutOfMemoryStillReportsAndPassesOn) {
    internal::SetProcessFilter(&GameFilter);
    Start();
    Frame();
    internal::Entries().at(0).wasOn = true;
    ashen::log::Info("the last line");
    std::vector<uintptr_t> stack(8, reinterpret_cast<uintptr_t>(&MakeSwitchy));
    const CrashRecord record = Violation(0, reinterpret_cast<uintptr_t>(stack.data()));
    // Each round lets `after` allocations succeed and fails the rest; the loop ends on the first
    // round where none failed, so every allocation the filter makes has failed in some round.
    for (int after = 0;; ++after) {
        SCOPED_TRACE(testing::Message() << "allocations that succeed: " << after);
        internal::detail::ForgetCrashState();
        platform::Delete("Tarnwick.crash.txt");
        g_gameFilterCalls = 0;
        long answer = 0;
        bool threw = false;
        int failed = 0;
        {
            ashen::test::FailingAllocations failing(after);
            try {
                answer = internal::detail::RunCrashFilter(record);
            } catch (...) {
                threw = true;
            }
            failed = ashen::test::FailedAllocations();
        }
        EXPECT_FALSE(threw);
        EXPECT_EQ(answer, 1);
        // Whatever failed, the exception is passed on exactly once and its answer comes back.
        EXPECT_EQ(g_gameFilterCalls, 1);
        const std::vector<std::string> lines = Lines(Read("Tarnwick.crash.txt"));
        ASSERT_GE(lines.size(), 8u);
        EXPECT_TRUE(StartsWith(lines[0], "==== ")) << lines[0];
        EXPECT_TRUE(StartsWith(lines[2], "the game crashed (C0000005 at ")) << lines[2];
        EXPECT_NE(std::find(lines.begin(), lines.end(), "modules on: Switchy Module"), lines.end());
        EXPECT_EQ(lines.back(), "");
        if (failed == 0) break;  // every allocation of the filter has failed once
    }
}

// A crash right after the start set the crash handling, before any module
// was made, with no memory left: in a process of its own, so that nothing
// made the list of modules before. The report reaches the disk whole.
TEST_F(Crash, ChildOutOfMemoryBeforeTheModules) {
    // Runs only as the child that AReportWithoutModulesOrMemoryIsWrittenWhole starts; otherwise
    // skipped.
    if (!ashen::test::RunAsChild("Crash.ChildOutOfMemoryBeforeTheModules"))
        GTEST_SKIP() << "run by AReportWithoutModulesOrMemoryIsWrittenWhole";
    // Sets the crash handling without Start, so no list of modules exists, then fails every
    // allocation, the first included.
    internal::SetCrashCallback();
    {
        ashen::test::FailingAllocations failing(0);
        internal::detail::RunCrashFilter(Violation(0, 0));
    }
    internal::ClearCrashCallback();
    // Read before the process ends: an exit would write what a report left
    // open still held.
    const std::vector<std::string> lines = Lines(Read("Tarnwick.crash.txt"));
    ASSERT_GE(lines.size(), 9u) << Read("Tarnwick.crash.txt");
    EXPECT_TRUE(StartsWith(lines[2], "the game crashed (C0000005 at ")) << lines[2];
    EXPECT_NE(std::find(lines.begin(), lines.end(), "modules on: none"), lines.end());
    EXPECT_EQ(lines.back(), "");
}

TEST_F(Crash, AReportWithoutModulesOrMemoryIsWrittenWhole) {
    if (ashen::test::RunAsChild("Crash.ChildOutOfMemoryBeforeTheModules")) GTEST_SKIP();
    // Runs this program again for the child test alone and expects it to end with 0.
    EXPECT_EQ(ashen::test::RunThisProgram("Crash.ChildOutOfMemoryBeforeTheModules"), 0);
}

// The freeze watch puts the filter in front again on its own thread while a
// crash on another reads the filter that was there before.
TEST_F(Crash, ThePreviousFilterIsSharedSafelyBetweenThreads) {
    // The previous filter is an atomic, written by the watch thread while the crashes here read
    // it.
    static_assert(std::is_same_v<decltype(internal::g_previousFilter), std::atomic<ProcessFilter>>);
    internal::SetProcessFilter(&GameFilter);
    Start();
    std::atomic<bool> stop{false};
    // Each turn puts GameFilter in front and then ours again, so the kept previous filter is
    // rewritten while the crashes below read it.
    std::thread watch([&stop] {
        while (!stop.load()) {
            // Another filter takes the front; ours is put in front again.
            internal::SetProcessFilter(&GameFilter);
            internal::ReinstallCrashFilter();
        }
    });
    long answers = 0;
    for (int i = 0; i < 200; ++i) answers += internal::detail::RunCrashFilter(Violation(0, 0));
    stop.store(true);
    watch.join();
    // Every one of the 200 crashes reaches GameFilter and returns its 1.
    EXPECT_EQ(answers, 200);
    EXPECT_EQ(g_gameFilterCalls, 200);
    EXPECT_EQ(internal::g_previousFilter.load(), &GameFilter);
}

TEST_F(Crash, FilterThatPutsItselfInFrontAgainGetsNoSecondPass) {
    internal::SetProcessFilter(&ChainingFilter);
    Start();
    // The chaining filter takes the front, finds ours; ours is put in front again.
    EXPECT_EQ(internal::SetProcessFilter(&ChainingFilter), &internal::CrashFilter);
    internal::ReinstallCrashFilter();
    EXPECT_EQ(FilterNow(), &internal::CrashFilter);
    // Ours passes the crash to ChainingFilter, which calls ours again; that nested call answers 0
    // without passing it on, so the total is 0 + 10 and the game's filter runs once.
    EXPECT_EQ(internal::detail::RunCrashFilter(Violation(0, 0)), 10);
    EXPECT_EQ(g_gameFilterCalls, 1);
    EXPECT_EQ(Lines(Read("Tarnwick.crash.txt")).at(0).substr(0, 5), "==== ");
}

TEST_F(Crash, StopPutsBackTheFilterThatWasThereBefore) {
    internal::SetProcessFilter(&GameFilter);
    Start();
    Frame();
    EXPECT_EQ(FilterNow(), &internal::CrashFilter);
    EXPECT_EQ(Stop(), 1);
    // Stop puts back the filter kept at Start, and a reinstall after the stop no longer puts ours
    // in front.
    EXPECT_EQ(FilterNow(), &GameFilter);
    internal::ReinstallCrashFilter();  // a watch that wakes after the stop
    EXPECT_EQ(FilterNow(), &GameFilter);

    // A filter that took the front meanwhile keeps it.
    internal::detail::ForgetSession();
    Start();
    internal::SetProcessFilter(&ChainingFilter);
    Stop();
    EXPECT_EQ(FilterNow(), &ChainingFilter);
}

// The loader's block takes the callback.
void (*g_loaderCallback)(_EXCEPTION_POINTERS*) = nullptr;
int g_loaderReinstalls = 0;
void LoaderSetCallback(void (*callback)(_EXCEPTION_POINTERS*)) { g_loaderCallback = callback; }
void LoaderReinstall() { ++g_loaderReinstalls; }

TEST_F(Crash, WithALoaderBlockTheLoaderReports) {
    // A block of version 1 whose size is its own, with the two calls Start and
    // ReinstallCrashFilter reach the loader through.
    loader::LoaderBlock block;
    block.size = sizeof block;
    block.version = 1;
    block.SetCrashCallback = &LoaderSetCallback;
    block.ReinstallCrashFilter = &LoaderReinstall;
    g_loaderReinstalls = 0;
    Start(&block);
    EXPECT_EQ(g_loaderCallback, &internal::CrashCallback);
    // With the block, Start hands CrashCallback to the loader and sets no process filter, so the
    // null from SetUp stays.
    EXPECT_EQ(FilterNow(), nullptr);
    internal::ReinstallCrashFilter();
    EXPECT_EQ(g_loaderReinstalls, 1);
    Stop();
    // Stop hands the loader a null callback, and a reinstall after the stop no longer reaches it.
    EXPECT_EQ(g_loaderCallback, nullptr);
    internal::ReinstallCrashFilter();
    EXPECT_EQ(g_loaderReinstalls, 1);
}

// ---- a real crash in a child process --------------------------------------------------------

__attribute__((noinline)) void WriteToNowhere() { *reinterpret_cast<volatile int*>(uintptr_t{16}) = 1; }

TEST_F(Crash, ChildCrash) {
    // Runs only as the child that ACrashInAChildIsReported starts.
    if (!ashen::test::RunAsChild("Crash.ChildCrash")) GTEST_SKIP() << "run by ACrashInAChildIsReported";
    // Work in the folder the parent gave.
    std::filesystem::current_path(m_oldFolder);
    // Drops the child's own test folder and logs into the parent's on the real clock;
    // ExitingFilter, in front before Start, is the filter ours passes the crash to, ending the
    // child with kGameFilterExit.
    std::filesystem::remove_all(m_folder.Path());
    ashen::log::detail::Reset(m_oldFolder.string() + "/");
    platform::UseFakeClock(nullptr);
    internal::SetProcessFilter(&ExitingFilter);
    Start();
    Frame();
    for (int i = 0; i < 50; ++i) ashen::log::Info("child line %d", i);
    ashen::files::Flush(5000);
    // Writing to address 16 raises a real access violation, which the report gives as writing.
    WriteToNowhere();
    std::_Exit(1);  // not reached
}

TEST_F(Crash, ACrashInAChildIsReported) {
    if (ashen::test::RunAsChild("Crash.ChildCrash")) GTEST_SKIP();
    // Exit code 3 shows our filter passed the crash on to ExitingFilter.
    EXPECT_EQ(ashen::test::RunThisProgram("Crash.ChildCrash"), kGameFilterExit);

    const std::string marker = Read("Tarnwick.crashed");
    EXPECT_TRUE(StartsWith(marker, "the game crashed (C0000005 at test_core_host_crash")) << marker;
    const std::vector<std::string> lines = Lines(Read("Tarnwick.crash.txt"));
    ASSERT_GT(lines.size(), 48u) << Read("Tarnwick.crash.txt");
    EXPECT_EQ(lines[2], MarkerLine(marker));
    EXPECT_TRUE(StartsWith(lines[3], "exception C0000005 at ")) << lines[3];
    EXPECT_NE(lines[3].find(", writing "), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(" (the game's)"), std::string::npos) << lines[4];
    EXPECT_TRUE(StartsWith(lines[5], "eax ")) << lines[5];
    EXPECT_EQ(lines[6], "return addresses on the stack (stale ones among them):");
    // A real stack gives a varying number of return-address lines, so the lines after them are
    // found by skipping every line that starts with two spaces.
    size_t at = 7;
    while (at < lines.size() && StartsWith(lines[at], "  ")) ++at;
    EXPECT_GT(at, 7u) << "no stack lines";
    // After the log's header come forty log lines, then the empty last line at at + 42.
    ASSERT_LT(at + 42, lines.size());
    EXPECT_EQ(lines[at], "modules on: Switchy Module");
    EXPECT_EQ(lines[at + 1], "the last lines of the log:");
    // The read-ahead thread may log while the lines are logged.
    EXPECT_TRUE(lines[at + 41].find("child line 49") != std::string::npos ||
                lines[at + 40].find("child line 49") != std::string::npos);
    EXPECT_EQ(lines[at + 42], "");

    // The next start is a safe start.
    Start();
    Frame();
    const std::string headline = MarkerLine(marker);
    EXPECT_TRUE(Logged("safe start: last time " + headline +
                       ". Switched off, and back on from the SDK Status page: Switchy Module"))
        << ::testing::PrintToString(Messages());
    // That start reads the marker the child left, logs its headline, switches Switchy off and
    // deletes the marker.
    EXPECT_FALSE(static_cast<Switchy*>(internal::Modules().at(0))->m_on);
    EXPECT_TRUE(Logged("Switchy Module: switched off - a safe start"));
    EXPECT_FALSE(Exists("Tarnwick.crashed"));
}

}  // namespace
