// The loader under wine64: its exports forward to the game's Steam API
// library, it starts the installed main library at the game's start (or the
// build the last update replaced), removes stale copies, moves its copies
// beside itself when the temporary folder fails, and chains the crash filter.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "loader/loader_block.h"
#include "tests/support/loader_rig.h"

namespace {

using ashen::test::GameFolder;
namespace platform = ashen::platform;

constexpr const char* kFellBack =
    "Tarnwick.dll did not start; Tarnwick.previous.dll, the build it replaced, is started instead";

std::vector<std::string> Filled(const GameFolder& folder, const std::vector<std::string>& texts) {
    std::vector<std::string> filled;
    for (const std::string& text : texts) filled.push_back(folder.Fill(text));
    return filled;
}

// Loads the folder's loader into this process, with the folder's temporary
// folder and the folder on the search path (where steam_api_orig.dll is found,
// as beside the game). The folder stays on the search path until the object goes.
class LoadedLoader {
public:
    explicit LoadedLoader(const GameFolder& folder) {
        const std::string temp = folder.Temp();
        char tmp[MAX_PATH] = {}, tempVariable[MAX_PATH] = {};
        GetEnvironmentVariableA("TMP", tmp, MAX_PATH);
        GetEnvironmentVariableA("TEMP", tempVariable, MAX_PATH);
        SetEnvironmentVariableA("TMP", temp.c_str());
        SetEnvironmentVariableA("TEMP", temp.c_str());
        SetDllDirectoryA(folder.Path().c_str());
        module = LoadLibraryExA((folder.Path() + "steam_api.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        SetEnvironmentVariableA("TMP", tmp);
        SetEnvironmentVariableA("TEMP", tempVariable);
    }
    // The loader is never unloaded: a library it started may still run.
    ~LoadedLoader() { SetDllDirectoryA(nullptr); }
    LoadedLoader(const LoadedLoader&) = delete;
    LoadedLoader& operator=(const LoadedLoader&) = delete;

    HMODULE module = nullptr;
};

TEST(LoaderExports, EveryNameAndOrdinalForwardsToTheGamesLibrary) {
    GameFolder folder;
    LoadedLoader loader(folder);
    ASSERT_NE(loader.module, nullptr);
    HMODULE original = LoadLibraryA((folder.Path() + "steam_api_orig.dll").c_str());
    ASSERT_NE(original, nullptr);

    const std::vector<std::string> names = ashen::test::SteamExportNames();
    ASSERT_EQ(names.size(), 859u);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        FARPROC direct = GetProcAddress(original, name.c_str());
        FARPROC byName = GetProcAddress(loader.module, name.c_str());
        FARPROC byOrdinal = GetProcAddress(loader.module, MAKEINTRESOURCEA(i + 1));
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(byName, direct);
        EXPECT_EQ(byOrdinal, direct);
        if (name.rfind("g_", 0) == 0) {
            EXPECT_EQ(*reinterpret_cast<const char* const*>(reinterpret_cast<void*>(byName)), name);
        } else {
            const auto function = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(byName));
            EXPECT_EQ(std::string(function()), name);
        }
    }
    EXPECT_EQ(GetProcAddress(loader.module, "DllMain"), nullptr);
    EXPECT_EQ(GetProcAddress(loader.module, MAKEINTRESOURCEA(860)), nullptr);
}

TEST(LoaderExports, TheGamesImportsReachTheGamesLibrary) {
    GameFolder folder;
    ASSERT_EQ(folder.RunGame("--frames 2"), 0) << folder.GameOutput();
    const std::string output = folder.GameOutput();
    EXPECT_NE(output.find("SteamAPI_Init answers SteamAPI_Init; g_pSteamClientGameServer holds g_pSteamClientGameServer"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("SteamAPI_Shutdown answers SteamAPI_Shutdown"), std::string::npos) << output;
}

struct StartCase {
    const char* name;
    const char* installed;  // what lies as "Tarnwick.dll": a built library, "text", or nothing
    const char* previous;   // what lies as "Tarnwick.previous.dll"
    const char* control;
    std::vector<std::string> log;
    std::vector<std::string> events;
    std::vector<std::string> workFiles;  // left in the work folder after the game
    // Whether the work folder is checked: a copy still mapped by a library left
    // in memory may or may not be deleted.
    bool workChecked = true;
};

const std::string kBlockSize = std::to_string(sizeof(loader::LoaderBlock));

const StartCase kStartCases[] = {
    {"the installed build starts",
     "one",
     "",
     "",
     {},
     {"one|start|reloads=0|size=" + kBlockSize +
          "|version=1|fell_back=-7|status=|file={work}Tarnwick.{pid}.1.dll|installed={folder}Tarnwick.dll|answer=1",
      "one|detach|how=exit"},
     {"Tarnwick.{pid}.1.dll"}},
    {"the installed build answers 0 and the previous one starts",
     "one",
     "two",
     "one start 0\n",
     {kFellBack},
     {"one|start|fell_back=-7|file={work}Tarnwick.{pid}.1.dll|answer=0", "one|stop|answer=1", "one|detach|how=unload",
      "two|start|reloads=0|fell_back=1|file={work}Tarnwick.{pid}.2.dll|answer=1", "two|detach|how=exit"},
     {"Tarnwick.{pid}.2.dll"}},
    {"neither build starts",
     "one",
     "two",
     "one start 0\none stop 2\ntwo start 0\n",
     {kFellBack, "Tarnwick.previous.dll did not start either"},
     {"one|start|answer=0", "one|stop|answer=2", "two|start|fell_back=1|answer=0", "two|stop|answer=1",
      "two|detach|how=unload", "one|detach|how=exit|fell_back=0"},
     {},
     false},
    {"the installed library lacks the two exports",
     "orig",
     "two",
     "",
     {"{work}Tarnwick.{pid}.1.dll is no Tarnwick.dll of this kind (it has no AshenStart and AshenStop)", kFellBack},
     {"two|start|fell_back=1|file={work}Tarnwick.{pid}.2.dll|answer=1", "two|detach|how=exit"},
     {"Tarnwick.{pid}.2.dll"}},
    {"the installed file is no library",
     "text",
     "",
     "",
     {"{work}Tarnwick.{pid}.1.dll could not be loaded (error 193)"},
     {},
     {}},
    {"no installed file, the previous build starts",
     "",
     "two",
     "",
     {"{folder}Tarnwick.dll could not be copied to {work}Tarnwick.{pid}.1.dll (error 2)", kFellBack},
     {"two|start|fell_back=1|file={work}Tarnwick.{pid}.2.dll|answer=1", "two|detach|how=exit"},
     {"Tarnwick.{pid}.2.dll"}},
    {"no build at all",
     "",
     "",
     "",
     {"{folder}Tarnwick.dll could not be copied to {work}Tarnwick.{pid}.1.dll (error 2)"},
     {},
     {}},
};

void Place(const GameFolder& folder, const std::string& what, const std::string& as) {
    if (what == "text")
        folder.Write(as, "not a library");
    else if (!what.empty())
        folder.Put(what, as);
}

TEST(LoaderStart, ScenariosAtTheGamesStart) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        Place(folder, c.installed, "Tarnwick.dll");
        Place(folder, c.previous, "Tarnwick.previous.dll");
        folder.Control(c.control);
        ASSERT_EQ(folder.RunGame("--frames 3"), 0) << folder.GameOutput();

        EXPECT_EQ(folder.LoaderLines(), Filled(folder, c.log)) << folder.Log();
        EXPECT_EQ(ashen::test::CompareEvents(folder, folder.Events(), c.events), "");
        if (c.workChecked) {
            EXPECT_EQ(folder.Files(folder.Work()), Filled(folder, c.workFiles));
        }
        // Neither installed file is ever touched.
        EXPECT_EQ(platform::FileExists(folder.Path() + "Tarnwick.dll"), *c.installed != '\0');
        EXPECT_EQ(platform::FileExists(folder.Path() + "Tarnwick.previous.dll"), *c.previous != '\0');
    }
}

TEST(LoaderStart, OnlyCopiesOfGamesThatNoLongerRunAreRemoved) {
    GameFolder folder;
    folder.Put("one", "Tarnwick.dll");
    platform::MakeFolder(folder.Work());
    const std::string live = "Tarnwick." + std::to_string(GetCurrentProcessId()) + ".1.dll";
    const std::vector<std::string> kept = {live,
                                           "Tarnwick.previous.dll",
                                           "Tarnwick.abc.1.dll",
                                           "Tarnwick.12.dll",
                                           "Tarnwick.12.3x.dll",
                                           "Tarnwick.dll"};
    for (const std::string& name : kept) folder.Write("tmp\\Tarnwick\\" + name, "x");
    folder.Write("tmp\\Tarnwick\\Tarnwick.4000000000.3.dll", "x");
    // A stale copy beside the loader is not the work folder's business.
    folder.Write("Tarnwick.4000000000.4.dll", "x");

    ASSERT_EQ(folder.RunGame("--frames 3"), 0) << folder.GameOutput();
    std::vector<std::string> expected = kept;
    expected.push_back(folder.Fill("Tarnwick.{pid}.1.dll"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Files(folder.Work()), expected);
    EXPECT_TRUE(platform::FileExists(folder.Path() + "Tarnwick.4000000000.4.dll"));
    EXPECT_EQ(folder.LoaderLines(), std::vector<std::string>{});
}

TEST(LoaderStart, AFailedCopyMovesEveryLaterCopyBesideTheLoader) {
    GameFolder folder;
    folder.Put("one", "Tarnwick.dll");
    folder.Put("two", "next.dll");
    folder.Write("tmp\\Tarnwick", "a file where the work folder would be");
    folder.Control("one install next.dll\none request window\n");
    ASSERT_EQ(folder.RunGame(""), 0) << folder.GameOutput();

    EXPECT_EQ(folder.LoaderLines(),
              Filled(folder, {"{folder}Tarnwick.dll could not be copied to {temp}Tarnwick\\Tarnwick.{pid}.1.dll (error 3)"}))
        << folder.Log();
    EXPECT_EQ(ashen::test::CompareEvents(folder, folder.Events(),
                                         {"one|start|file={folder}Tarnwick.{pid}.2.dll|answer=1",
                                          "one|install|ok=1",
                                          "one|request|window=1",
                                          "one|stop|answer=1",
                                          "one|detach|how=unload",
                                          "two|start|reloads=1|file={folder}Tarnwick.{pid}.3.dll|answer=1",
                                          "two|detach|how=exit"}),
              "");
    EXPECT_FALSE(platform::FileExists(folder.Fill("{folder}Tarnwick.{pid}.2.dll")));
}

TEST(LoaderStart, TheRealMainLibraryStartsAtTheGamesStart) {
    GameFolder folder;
    folder.Put("Tarnwick", "Tarnwick.dll");
    ASSERT_EQ(folder.RunGame("--frames 5"), 0) << folder.GameOutput();
    EXPECT_EQ(folder.LoaderLines(), std::vector<std::string>{}) << folder.Log();
    EXPECT_NE(folder.Log().find("Tarnwick build 25"), std::string::npos) << folder.Log();
    EXPECT_EQ(folder.Files(folder.Work()), Filled(folder, {"Tarnwick.{pid}.1.dll"}));
}

// ---- the crash filter, called with made-up exception pointers

std::vector<std::string> g_calls;
EXCEPTION_POINTERS* g_seen = nullptr;

void Callback(EXCEPTION_POINTERS* pointers) {
    // A filter chain that leads back to the loader's own filter would call
    // this without end and overflow the stack, which under wine may end the
    // program without a failure: end it plainly instead.
    if (std::count(g_calls.begin(), g_calls.end(), "callback") > 0) {
        std::fprintf(stderr, "the loader's crash filter called itself\n");
        std::fflush(stderr);
        ExitProcess(77);
    }
    g_calls.push_back("callback");
    g_seen = pointers;
}

LONG WINAPI OtherFilter(EXCEPTION_POINTERS* pointers) {
    g_calls.push_back(pointers == g_seen || !g_seen ? "other" : "other, other pointers");
    return EXCEPTION_EXECUTE_HANDLER;
}

LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter() {
    const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(current);
    return current;
}

TEST(LoaderCrashFilter, CallsTheCallbackThenChainsToThePreviousFilter) {
    const LPTOP_LEVEL_EXCEPTION_FILTER original = SetUnhandledExceptionFilter(nullptr);
    GameFolder folder;
    folder.Put("one", "Tarnwick.dll");
    LoadedLoader loader(folder);
    ASSERT_NE(loader.module, nullptr);
    const std::vector<ashen::test::StandInEvent> events = folder.Events();
    ASSERT_FALSE(events.empty());
    HMODULE standIn = GetModuleHandleA(events[0].fields.at("file").c_str());
    ASSERT_NE(standIn, nullptr);
    const auto blockOf =
        reinterpret_cast<loader::LoaderBlock* (*)()>(reinterpret_cast<void*>(GetProcAddress(standIn, "StandInBlock")));
    ASSERT_NE(blockOf, nullptr);
    loader::LoaderBlock* block = blockOf();
    ASSERT_NE(block, nullptr);

    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context = {};
    EXCEPTION_POINTERS pointers = {&record, &context};

    // No filter before the loader's: the search continues after the callback.
    block->SetCrashCallback(&Callback);
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = CurrentFilter();
    ASSERT_NE(filter, nullptr);
    g_calls.clear();
    EXPECT_EQ(filter(&pointers), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(g_calls, std::vector<std::string>{"callback"});
    EXPECT_EQ(g_seen, &pointers);

    // Another filter went in front: reinstalling puts the loader's first and
    // chains to it.
    SetUnhandledExceptionFilter(&OtherFilter);
    block->ReinstallCrashFilter();
    EXPECT_EQ(CurrentFilter(), filter);
    g_calls.clear();
    EXPECT_EQ(filter(&pointers), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"callback", "other"}));

    // Installing again while first keeps the remembered filter (no loop back
    // to the loader's own).
    block->ReinstallCrashFilter();
    block->SetCrashCallback(&Callback);
    g_calls.clear();
    EXPECT_EQ(filter(&pointers), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"callback", "other"}));

    // Without a callback the filter stays and only passes exceptions on.
    block->SetCrashCallback(nullptr);
    EXPECT_EQ(CurrentFilter(), filter);
    g_calls.clear();
    EXPECT_EQ(filter(&pointers), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(g_calls, std::vector<std::string>{"other"});

    SetUnhandledExceptionFilter(original);
}

}  // namespace
