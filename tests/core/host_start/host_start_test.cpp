// The start and stop sequences, the tick and the dispatch, module creation and
// saving, run as the game runs them: through the call sites and taps of a
// fake game, on a fake clock, with fake modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/item_kinds.h"
#include "core/files/writer.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/game/window.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/patch/patch.h"
#include "core/net/message.h"
#include "loader/loader_block.h"
#include "sim/kit/fake_game.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_session.h"
#include "tests/support/monster_tables.h"

namespace {

namespace platform = ashen::platform;
using ashen::sim::FakeGame;

// Handle the key test restores as the foreground window after putting 0x9999 in front; presses are
// expected to count again only once it is back.
constexpr uintptr_t kGameWindow = 0x5000;
// Key code the test holds down through the fake platform; TestModule::OnTick journals "pressed A"
// only on the ticks where the SDK reports it as newly pressed.
constexpr int kKeyA = 0x41;

// ---- fake modules ------------------------------------------------------------

std::vector<std::string> g_journal;
std::string g_throwInTick;      // the title of a module whose OnTick throws
bool g_stopFromTick = false;    // a module calls AshenStop from inside its tick
// Holds AshenStop's answer when Beta calls it from inside its tick; -1 means no call was made, so
// a test can tell that apart from a busy answer of 0.
int g_stopAnswer = -1;

// Entries take the form title:operation, e.g. "Beta:OnTick"; Count matches whole entries and
// HostStart::Calls splits them at the colon.
void Note(const std::string& title, const char* what) { g_journal.push_back(title + ":" + what); }

// Counts exact matches only, so Count("Beta:OnSave") ignores "Alpha One:OnSave".
int Count(const std::string& entry) {
    return static_cast<int>(std::count(g_journal.begin(), g_journal.end(), entry));
}

// Fake module whose callbacks all write to the one shared journal, so tests read the call order
// across modules from a single list; the run orders given below (900, 1000, 1100, 1200) rise in
// the same order as kHostOrder.
class TestModule : public ashen::test::NeverFreedModule {
public:
    // The title and name pointers are stored as given, so callers pass string literals that
    // outlive the module.
    explicit TestModule(const char* title, const char* name, int runOrder)
        : m_title(title), m_name(name), m_runOrder(runOrder) {}
    const char* Title() override { return m_title; }
    const char* Name() override { return m_name; }
    int RunOrder() override { return m_runOrder; }
    void OnLoad(ashen::Config&) override { Note(m_title, "OnLoad"); }
    void OnSave(ashen::Config&) override { Note(m_title, "OnSave"); }
    // The note is written before the throw, so a module that faults still shows its one tick in
    // the journal. Only the module with run order 1000 (Beta) calls AshenStop, and only while
    // g_stopFromTick is set.
    void OnTick() override {
        Note(m_title, "OnTick");
        if (ashen::sdk::KeyPressed(kKeyA)) Note(m_title, "pressed A");
        if (g_throwInTick == m_title) throw std::runtime_error("broken");
        if (g_stopFromTick && m_runOrder == 1000) g_stopAnswer = AshenStop();
    }
    // The opcode goes into the entry, so Calls("OnMessage 12") picks out deliveries of that
    // message only.
    void OnMessage(const ashen::net::Message& message) override {
        Note(m_title, ("OnMessage " + std::to_string(message.opcode)).c_str());
    }
    // Only the size is journaled: flushing "hello" gives "OnFlush 5".
    void OnFlush(const unsigned char*, unsigned size) override {
        Note(m_title, ("OnFlush " + std::to_string(size)).c_str());
    }
    void OnShutdown() override { Note(m_title, "OnShutdown"); }

private:
    const char* m_title;
    const char* m_name;
    int m_runOrder;
};

// Declares a bounded number and a text, and was once known as "OldAlpha".
class Alpha : public TestModule {
public:
    // Run order 1100 puts it third in host order, at index 2 of Modules(), which the settings test
    // casts back to Alpha.
    Alpha() : TestModule("Alpha One", "Alpha", 1100) {}
    // Settings stored under [OldAlpha] are expected to load into this module, while the save goes
    // under [Alpha].
    const char* FormerNames() override { return "OldAlpha"; }
    // Binds the schema to the fields, so loading writes into m_level and m_note; Range(1, 10)
    // makes a stored 50 load as 10.
    void Declare(ashen::settings::Schema& schema) override {
        schema.Number("level", m_level).Range(1, 10);
        schema.String("note", m_note);
    }
    // Public defaults, read and changed by tests after a cast; with nothing loaded the save writes
    // "level = 5" and "note = first".
    int m_level = 5;
    std::string m_note = "first";
};

// Factory handed to the registry; it makes a new module each time creation runs.
ashen::Module* MakeAlpha() { return new Alpha; }
// Shares the name "Alpha" under its own title, to check the duplicate-name line and that
// ModuleNamed finds only the first.
ashen::Module* MakeSecondAlpha() { return new TestModule("Alpha Two", "Alpha", 1200); }
// Beta is made in the same memory in every session, as a freed module's
// memory may be taken again by the next one.
class Beta : public TestModule {
public:
    Beta() : TestModule("Beta", "Beta", 1000) {}
    // Hands out the one static buffer while it is free and big enough, so a Beta made after the
    // previous one was deleted gets the same address; otherwise it falls back to the global heap.
    // This lets a test compare ModuleNamed("Beta") across two sessions.
    static void* operator new(size_t size) {
        if (size > sizeof s_slot || s_slotTaken) return ::operator new(size);
        s_slotTaken = true;
        return s_slot;
    }
    // Frees the slot for the next Beta only when the block is the buffer; heap blocks go back to
    // the global delete.
    static void operator delete(void* block) {
        if (block == s_slot)
            s_slotTaken = false;
        else
            ::operator delete(block);
    }

private:
    // Aligned for any scalar type so a Beta can be built in it; a Beta larger than 256 bytes would
    // be placed on the heap instead.
    alignas(std::max_align_t) static inline unsigned char s_slot[256];
    static inline bool s_slotTaken = false;
};

ashen::Module* MakeBeta() { return new Beta; }
// Empty name: creation hosts it under its title, and run order 900 puts it first.
ashen::Module* MakeNameless() { return new TestModule("Nameless Module", "", 900); }

// Registers the four factories during static initialization, before any test starts the host; this
// order (Alpha, Alpha Two, Beta, Nameless) differs from kHostOrder, so the tests see creation
// follow the run orders.
const bool g_registered = [] {
    ashen::internal::RegisterFactory(&MakeAlpha, "TestAlpha");
    ashen::internal::RegisterFactory(&MakeSecondAlpha, "TestSecondAlpha");
    ashen::internal::RegisterFactory(&MakeBeta, "TestBeta");
    ashen::internal::RegisterFactory(&MakeNameless, "TestNameless");
    return true;
}();

// ---- the loader's named values ----------------------------------------------

std::map<std::string, int64_t> g_values;

// A name set by the test or by SetValue wins; otherwise the default is rebuilt from its two
// halves, e.g. low 25, high 0 gives 25. A null name is looked up as the empty string.
int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    const auto it = g_values.find(name ? name : "");
    if (it != g_values.end()) return it->second;
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// Joins the halves the same way and keeps the result, so a test can read what the host leaves,
// e.g. g_values["build"] == 25 after a stop.
void SetValue(const char* name, uint32_t low, uint32_t high) {
    g_values[name] = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// Counts patches both waiting and installed, so 0 means none are queued or in place.
int Patches() { return static_cast<int>(ashen::patch::g_pending.size() + ashen::patch::g_installed.size()); }

class HostStart : public ashen::test::HostSession {
protected:
    // The globals outlive each test, so they are cleared before the base SetUp; the block is
    // filled after it, with version 1, which the version-zero test lowers to see a start refused.
    void SetUp() override {
        g_journal.clear();
        g_throwInTick.clear();
        g_stopFromTick = false;
        g_stopAnswer = -1;
        g_values.clear();
        HostSession::SetUp();

        m_block.size = sizeof m_block;
        m_block.version = 1;
        m_block.GetValue = &GetValue;
        m_block.SetValue = &SetValue;
    }

    using HostSession::Start;
    // Starts with the test's block; tests that want no block pass nullptr to the base overload.
    int Start() { return Start(&m_block); }

    // Delivers one message with the given opcode through the fake game's message path.
    void Receive(uint8_t opcode, const std::string& bytes) { m_game.Receive({{opcode, bytes}}); }

    // Every site that the system hooks holds the client's own code again.
    bool Unpatched() {
        // Checks the client update, modal pump, packet handler and message begin sites plus each
        // flush call site.
        const ashen::game::AddressSlots& a = m_game.Addresses();
        bool all = m_game.Unpatched(a.callClientUpdate) && m_game.Unpatched(a.callModalPump) &&
                   m_game.Unpatched(a.callHandlePacket) && m_game.Unpatched(a.midMessageBegin);
        for (uintptr_t site : a.callsFlush) all = all && m_game.Unpatched(site);
        return all;
    }

    // The last line of the host's own thread: the data read-ahead runs on a
    // worker and may log at any moment.
    static std::string LastHostMessage() {
        // Walks from the newest line back, skipping lines that begin with the read-ahead text.
        const auto all = Messages();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->rfind("the game's data tables were read ahead", 0) != 0) return *it;
        return std::string();
    }
    // The journal entries of one operation, in order.
    static std::vector<std::string> Calls(const std::string& what) {
        // An entry matches when it ends in what with a colon just before it; the part before the
        // colon is kept, so with "OnTick" the entry "Beta:OnTick" yields "Beta" while
        // "Beta:pressed A" and "Beta:OnMessage 3" do not match.
        std::vector<std::string> calls;
        for (const std::string& entry : g_journal)
            if (entry.size() > what.size() && entry.compare(entry.size() - what.size(), what.size(), what) == 0 &&
                entry[entry.size() - what.size() - 1] == ':')
                calls.push_back(entry.substr(0, entry.size() - what.size() - 1));
        return calls;
    }

    // Loader block passed to Start; SetUp fills size, version and the two value callbacks, and
    // tests set reloads or version.
    loader::LoaderBlock m_block;
};

// Expected order of every per-module sequence, following run orders 900, 1000, 1100 and 1200.
const std::vector<std::string> kHostOrder = {"Nameless Module", "Beta", "Alpha One", "Alpha Two"};

// ---- start ---------------------------------------------------------------------

TEST_F(HostStart, StartWithTheGameHooksTheClientAndCreatesModulesAtTheFirstTick) {
    // Start returns 1 and installs the hooks, but no module exists until the first frame.
    EXPECT_EQ(Start(), 1);
    EXPECT_FALSE(m_game.Unpatched(m_game.Addresses().callClientUpdate));
    EXPECT_TRUE(Logged("hooks installed"));
    EXPECT_TRUE(ashen::internal::Modules().empty());

    // The first frame runs the client's update once, then creates the modules and ticks them in
    // host order.
    Frame();
    EXPECT_EQ(m_game.updates, 1);
    EXPECT_EQ(Calls("OnTick"), kHostOrder);
    const auto messages = Messages();
    // Position of a message in the log, used to check the order of the start steps.
    const auto at = [&messages](const std::string& m) {
        return std::find(messages.begin(), messages.end(), m) - messages.begin();
    };
    EXPECT_LT(at("hooks installed"), at("settings profile: Default"));
    EXPECT_LT(at("settings profile: Default"), at("module loaded: Nameless Module"));
    EXPECT_LT(at("module loaded: Nameless Module"), at("module loaded: Beta"));
    EXPECT_LT(at("module loaded: Alpha One"), at("module loaded: Alpha Two"));
    // The opening line begins with the build and ends with " starting", which is 9 characters.
    EXPECT_EQ(messages[0].rfind("Tarnwick build 25 (", 0), 0u);
    EXPECT_EQ(messages[0].substr(messages[0].size() - 9), " starting");
}

// The read-ahead that the first tick starts also makes the crafts index, of
// the recipe tables in place at that tick, and hands it to the game's thread.
TEST_F(HostStart, TheFirstTickHasTheCraftsIndexMadeAheadForTheTablesInPlace) {
    // Tables put in place before the start, so the read-ahead at the first tick indexes these
    // rows.
    std::vector<ashen::lore::RecipeRow> recipes = {{"Sewing", "Linen", 1, 5, 0, 1}};
    const std::vector<ashen::lore::IngredientRow> ingredients = {{"Flax", 3}, {nullptr, 0}};
    const ashen::test::ScopedMonsterTables tables({}, {}, recipes, ingredients);
    // Drops any index left by an earlier test, so the one checked is made by this session's
    // read-ahead.
    ashen::data::detail::ForgetCraftsIndex();
    EXPECT_EQ(Start(), 1);
    Frame();
    EXPECT_EQ(Stop(), 1);
    // Waits for the read-ahead worker, so its index has been handed over before the lookup.
    ASSERT_TRUE(ashen::internal::detail::WaitForWorkers(ashen::test::kThreadsMs));
    // A change the read-ahead did not see.
    recipes[0].skill = "Weaving";
    // Still "Sewing" despite the change to "Weaving", so the index was made ahead and not at this
    // call; "flax" finds the row "Flax".
    EXPECT_EQ(ashen::data::CraftsUsing("flax"), "Sewing");
    ashen::data::detail::ForgetCraftsIndex();
}

TEST_F(HostStart, NullBlockIsAStartWithTheGame) {
    // Without a block the start behaves as a start with the game and installs the hooks.
    EXPECT_EQ(Start(nullptr), 1);
    EXPECT_TRUE(Logged("hooks installed"));
    EXPECT_EQ(AshenStop(), 1);
    // Stopped by hand here, so the fixture's flag is cleared.
    m_started = false;
}

TEST_F(HostStart, StartIntoTheRunningGameNamesTheBuildItReplaces) {
    struct Case {
        uint32_t reloads;
        bool hasBuild;
        const char* suffix;
    };
    // reloads above 0 means a start into the running game; with no "build" value the replaced
    // build reads as 0, with 24 it reads 24.
    for (const Case& c : {Case{2, false, ", in place of build 0"}, Case{1, true, ", in place of build 24"}}) {
        // Forgets the session and resets the log, so each case's first message is its own start
        // line.
        ashen::internal::detail::ForgetSession();
        ashen::log::detail::Reset(m_folder.Path());
        g_values.clear();
        if (c.hasBuild) g_values["build"] = 24;
        m_block.reloads = c.reloads;
        EXPECT_EQ(Start(), 1);
        const std::string first = Messages().at(0);
        EXPECT_NE(first.find(" starting in the running game"), std::string::npos) << first;
        EXPECT_EQ(first.substr(first.size() - std::strlen(c.suffix)), c.suffix);
        EXPECT_EQ(AshenStop(), 1);
    }
    m_started = false;
}

TEST_F(HostStart, BlockOfVersionZeroInTheRunningGameNeedsANewerLoader) {
    m_block.reloads = 1;
    m_block.version = 0;
    // The start is refused with 0, and nothing is patched or queued.
    EXPECT_EQ(Start(), 0);
    const std::string needsNewer =
        "this build needs a newer loader than the one the game was started with: restart the game to use it";
    EXPECT_EQ(LastHostMessage(), needsNewer);
    const auto lines = ashen::log::AllLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const ashen::log::Line& line) {
        return line.isError && line.text.size() >= needsNewer.size() &&
               line.text.compare(line.text.size() - needsNewer.size(), needsNewer.size(), needsNewer) == 0;
    }));
    EXPECT_TRUE(Unpatched());
    EXPECT_EQ(Patches(), 0);
}

TEST_F(HostStart, UnknownGameStaysInactive) {
    // The fake game stops looking like a known build: the start still answers 1 but stays
    // inactive, with no patches.
    FakeGame::StopPlaying();
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(LastHostMessage(),
              "unsupported game build (the addresses are those of ae-code-builder 228); the SDK stays inactive");
    EXPECT_EQ(Patches(), 0);
}

TEST_F(HostStart, FailedHookUndoesEveryPatch) {
    for (uint32_t reloads : {0u, 1u}) {
        ashen::internal::detail::ForgetSession();
        ashen::log::detail::Reset(m_folder.Path());
        m_block.reloads = reloads;
        // The address of the modal pump is not the function its site calls.
        m_game.Addresses().fnModalPump = m_game.Function([] {});
        m_game.Play();
        // A fresh start answers 1 despite the failure, while a start into the running game
        // (reloads 1) answers 0.
        EXPECT_EQ(Start(), reloads == 0 ? 1 : 0);
        EXPECT_TRUE(Logged("could not install every hook; the SDK stays inactive"));
        EXPECT_FALSE(Logged("hooks installed"));
        // Only the window imports stay replaced, committed before the search.
        EXPECT_TRUE(ashen::patch::g_pending.empty());
        // The three window imports stay replaced, e.g. SetWindowPos now points at
        // ResizeGameWindow.
        EXPECT_EQ(ashen::patch::g_installed.size(), 3u);
        EXPECT_EQ(m_game.Import("USER32.dll", "SetWindowPos"), reinterpret_cast<void*>(&ashen::game::ResizeGameWindow));
        EXPECT_TRUE(Unpatched());
        Frame();
        // No module was ever created, so the frame leaves the journal empty.
        EXPECT_TRUE(g_journal.empty());
    }
}

TEST_F(HostStart, FilesOfTheFormerNameTakeTheNewOne) {
    // Files under the former name: only the .ini, .log and world .ini are expected to move; the
    // DLL files stay, and Quillmere.txt stays because Tarnwick.txt already exists.
    for (const char* name : {"Quillmere.ini", "Quillmere.log", "Quillmere.world.ini", "Quillmere.DLL", "Quillmere.old.Dll.bak",
                             "Quillmere.txt", "Tarnwick.txt"})
        platform::WriteWhole(name, name, false);
    ashen::internal::TakeNewName();
    std::string text;
    EXPECT_EQ(platform::ReadWhole("Tarnwick.ini", text), platform::kOk);
    EXPECT_EQ(text, "Quillmere.ini");
    EXPECT_EQ(platform::ReadWhole("Tarnwick.world.ini", text), platform::kOk);
    EXPECT_TRUE(platform::FileExists("Tarnwick.log"));
    EXPECT_EQ(platform::ReadWhole("Tarnwick.txt", text), platform::kOk);
    EXPECT_EQ(text, "Tarnwick.txt");  // the new name was taken: the old file stays
    EXPECT_TRUE(platform::FileExists("Quillmere.txt"));
    EXPECT_TRUE(platform::FileExists("Quillmere.DLL"));
    EXPECT_TRUE(platform::FileExists("Quillmere.old.Dll.bak"));
    EXPECT_TRUE(Logged("took the new name: Quillmere.ini is now Tarnwick.ini"));
    EXPECT_FALSE(Logged("took the new name: Quillmere.txt is now Tarnwick.txt"));
}

// ---- creation ------------------------------------------------------------------

TEST_F(HostStart, CreationHostsEmptyNamesUnderTheTitleAndLogsDuplicateNames) {
    Start();
    Frame();
    // Entries follow host order, and the nameless module is listed under its title.
    const auto& entries = ashen::internal::Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Nameless Module");
    EXPECT_EQ(ashen::internal::ModuleNamed("Nameless Module"), entries[0].module);
    // "Alpha" finds Alpha One at index 2, the first module with that name.
    EXPECT_EQ(ashen::internal::ModuleNamed("Alpha"), entries[2].module);
    EXPECT_TRUE(Logged(
        "two modules are known as \"Alpha\" (Alpha One and Alpha Two): they share one settings section, and only "
        "the first is found by that name"));
    EXPECT_EQ(Calls("OnLoad"), kHostOrder);
}

TEST_F(HostStart, DeclaredValuesLoadFromAFormerNameClampedAndSaveUnderTheName) {
    // The section is under the former name, with a level above the declared range.
    platform::WriteWhole("Tarnwick.ini", "[OldAlpha]\nlevel = 50\nnote = from before\n", false);
    Start();
    Frame();
    auto* alpha = static_cast<Alpha*>(ashen::internal::Modules()[2]);
    // The stored 50 is clamped to the top of Range(1, 10).
    EXPECT_EQ(alpha->m_level, 10);
    EXPECT_EQ(alpha->m_note, "from before");
    alpha->m_level = 3;
    // The save writes the section under the current name, with CRLF line ends.
    ashen::internal::SaveSettings(false);
    const std::string ini = Read("Tarnwick.ini");
    EXPECT_NE(ini.find("[Alpha]\r\nlevel = 3\r\nnote = from before\r\n"), std::string::npos) << ini;
}

// ---- tick ------------------------------------------------------------------------

TEST_F(HostStart, MessagesAndFlushesReachTheModulesInHostOrder) {
    Start();
    Frame();
    // Cleared after the first tick, so only the delivery calls are counted.
    g_journal.clear();
    Receive(12, "abc");
    EXPECT_EQ(Calls("OnMessage 12"), kHostOrder);
    m_game.Flush("hello");
    EXPECT_EQ(Calls("OnFlush 5"), kHostOrder);
}

TEST_F(HostStart, MessagesBeforeTheFirstTickReachNobody) {
    Start();
    Receive(12, "abc");
    // Before the first tick no module exists, so the message reaches nobody.
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(HostStart, KeyHeldThroughThreeTicksIsPressedOnce) {
    Start();
    Frame();
    // The key goes down between ticks; the next frame reports it as a press once, and holding it
    // through two more frames adds none.
    platform::SetFakeKey(kKeyA, true);
    g_journal.clear();
    Frame();
    EXPECT_EQ(Count("Beta:pressed A"), 1);
    Frame();
    Frame();
    EXPECT_EQ(Count("Beta:pressed A"), 1);

    // Pressed while another window is in front, then held as the game comes back.
    platform::SetFakeKey(kKeyA, false);
    Frame();
    // Pressed while 0x9999 is in front: no press is counted then, nor while it is still held after
    // the game comes back; only a release and a new press count.
    platform::SetFakeForegroundWindow(0x9999);
    platform::SetFakeKey(kKeyA, true);
    g_journal.clear();
    Frame();
    platform::SetFakeForegroundWindow(kGameWindow);
    Frame();
    Frame();
    EXPECT_EQ(Count("Beta:pressed A"), 0);
    platform::SetFakeKey(kKeyA, false);
    Frame();
    platform::SetFakeKey(kKeyA, true);
    Frame();
    EXPECT_EQ(Count("Beta:pressed A"), 1);

    // Codes 0, 256 and -1 report false whatever the fake keys hold.
    EXPECT_FALSE(ashen::sdk::KeyPressed(0));
    EXPECT_FALSE(ashen::sdk::KeyPressed(256));
    EXPECT_FALSE(ashen::sdk::KeyPressed(-1));
}

TEST_F(HostStart, PeriodicSaveNeedsMoreThanThirtySeconds) {
    Start();
    Frame();  // creates the modules: the save clock starts now
    g_journal.clear();
    // Exactly 30000 ms does not save and one more ms does; the wait then starts again, so the
    // second save also needs 30001 ms.
    Frame(30000);
    EXPECT_EQ(Count("Beta:OnSave"), 0);
    Frame(1);
    EXPECT_EQ(Count("Beta:OnSave"), 1);
    Frame(30000);
    EXPECT_EQ(Count("Beta:OnSave"), 1);
    Frame(1);
    EXPECT_EQ(Count("Beta:OnSave"), 2);
    // The learned stores hand their changes a frame each, then the files go.
    FramesUntilSaved();
    // The file begins with Alpha's section holding its defaults.
    EXPECT_EQ(Read("Tarnwick.ini").find("[Alpha]\r\nlevel = 5\r\nnote = first\r\n"), 0u);
}

// The library stopped and started again in one process (a worker thread
// still pinning it): the second session's periodic save writes on the
// writer's thread too, not on the game's.
TEST_F(HostStart, ASecondSessionInTheProcessSavesOnTheWriterThread) {
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(testing::Message() << "session " << session);
        ASSERT_EQ(Start(), 1);
        // Waits up to about ten seconds for the writer thread to run.
        for (int i = 0; i < 10000 && !ashen::files::WriterState().running; ++i) platform::SleepMs(1);
        ASSERT_TRUE(ashen::files::WriterState().running);
        Frame();
        // Sets a value in Alpha's section, so this session's save writes Tarnwick.ini.
        ashen::Config("Alpha").SetInt("session", session);
        std::atomic<uint32_t> writer{0};
        // Records the thread that writes Tarnwick.ini and lets every operation succeed.
        platform::UseFileFault([&writer](const std::string& op, const std::string& path) -> uint32_t {
            if (op == "write" && path.find("Tarnwick.ini") != std::string::npos)
                writer = platform::CurrentThreadId();
            return platform::kOk;
        });
        Frame(30001);
        FramesUntilSaved();
        EXPECT_TRUE(ashen::files::Flush(15000));
        platform::UseFileFault(nullptr);
        EXPECT_NE(writer.load(), 0u);
        // A write happened, and not on the test's thread, which here plays the game's thread.
        EXPECT_NE(writer.load(), platform::CurrentThreadId());
        EXPECT_EQ(Stop(), 1);
    }
}

TEST_F(HostStart, ModalPumpDoesNotTick) {
    Start();
    Frame();
    int work = 0;
    // Queued modal pump work runs once at the pump, while no module ticks.
    ashen::internal::ModalPumpWork().push_back([&work] { ++work; });
    g_journal.clear();
    m_game.ModalPump();
    EXPECT_EQ(work, 1);
    EXPECT_TRUE(g_journal.empty());
    // The pump leaves no SDK code marked as running.
    EXPECT_FALSE(ashen::internal::InsideSdkCode());
}

TEST_F(HostStart, ServiceOrListenerThatFaultsRunsOnce) {
    int runs = 0;
    int heard = 0;
    // A service that throws at its first run; the listener below throws at its first message.
    ashen::internal::RegisterService("the test service", [&runs] {
        ++runs;
        throw std::runtime_error("broken");
    });
    ashen::internal::RegisterMessageListener("the test listener", [&heard](const ashen::net::Message&) {
        ++heard;
        throw std::runtime_error("broken");
    });
    // Registering a null name with no function adds nothing: only the test service is counted
    // afterwards.
    ashen::internal::RegisterService(nullptr, {});
    Start();
    Frame();
    Frame();
    Receive(3, "a");
    // The second message reaches the modules but not the listener switched off by the first.
    Receive(3, "b");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ashen::internal::Services().size(), 1u);
    EXPECT_TRUE(Logged("the test service ran into an error and is not run again in this session"));
    EXPECT_TRUE(Logged("the test listener ran into an error and is not told of messages again in this session"));
    EXPECT_EQ(Count("Beta:OnMessage 3"), 2);  // the modules still hear every message
}

// ---- stop ------------------------------------------------------------------------

TEST_F(HostStart, StopWhileTheGameIsInsideTheSystemAnswersBusyAndChangesNothing) {
    // Four ways the game can be inside the system when the stop comes.
    enum Inside { kSdkCode, kServerMessage, kClientUpdate, kHookReentry };
    for (Inside inside : {kSdkCode, kServerMessage, kClientUpdate, kHookReentry}) {
        SCOPED_TRACE(inside);
        ashen::internal::detail::ForgetSession();
        ashen::log::detail::Reset(m_folder.Path());
        Start();
        Frame();
        const int patches = Patches();
        g_journal.clear();
        int answer = -1;
        switch (inside) {
            case kSdkCode:
                // The stop is asked between entering and leaving SDK code.
                ashen::internal::EnterSdkCode();
                answer = AshenStop();
                ashen::internal::LeaveSdkCode();
                break;
            case kServerMessage:
                // The callback runs while the fake game is handling message 7.
                m_game.Receive({{7, "x"}}, [&answer] { answer = AshenStop(); });
                break;
            case kClientUpdate:
                // Update entered but AfterClientUpdate not yet called.
                ashen::internal::OnUpdate();  // the client's update has not returned yet
                answer = AshenStop();
                ashen::internal::AfterClientUpdate();
                break;
            case kHookReentry:
                // Beta's tick calls AshenStop from inside the tick hook.
                g_stopFromTick = true;
                Frame();
                g_stopFromTick = false;
                answer = g_stopAnswer;
                break;
        }
        // Each busy case answers 0 and leaves patches, modules and the log as they were.
        EXPECT_EQ(answer, 0);
        EXPECT_FALSE(Logged("build 25 is leaving the running game"));
        EXPECT_EQ(Patches(), patches);
        EXPECT_EQ(ashen::internal::Modules().size(), 4u);
        EXPECT_EQ(Count("Beta:OnShutdown"), 0);
        if (inside == kServerMessage) {
            EXPECT_EQ(Count("Beta:OnMessage 7"), 1);
        }

        // Once outside, the same stop succeeds and undoes everything.
        EXPECT_EQ(AshenStop(), 1);
        EXPECT_EQ(Patches(), 0);
        EXPECT_TRUE(ashen::internal::Modules().empty());
    }
    m_started = false;
}

TEST_F(HostStart, StopSavesShutsModulesDownInHostOrderAndUndoesThePatches) {
    Start();
    Frame();
    g_journal.clear();
    EXPECT_EQ(AshenStop(), 1);
    m_started = false;
    EXPECT_EQ(Calls("OnSave"), kHostOrder);
    EXPECT_EQ(Calls("OnShutdown"), kHostOrder);
    EXPECT_TRUE(ashen::internal::Modules().empty());
    EXPECT_TRUE(ashen::internal::Entries().empty());
    EXPECT_TRUE(Unpatched());
    // The stop leaves build 25 through SetValue, the value a later start into the running game
    // reads as the build it replaces.
    EXPECT_EQ(g_values["build"], 25);
    EXPECT_TRUE(Logged("build 25 is leaving the running game"));
    // The closing line is built from FaultedCount; exactly 1 takes the singular.
    const int faulted = static_cast<int>(ashen::internal::FaultedCount());
    EXPECT_EQ(LastHostMessage(), "build 25 has left after 0 s, " + std::to_string(faulted) + " module" +
                                     (faulted == 1 ? "" : "s") + " switched off after an error");
}

TEST_F(HostStart, StopBeforeAnyTickCallsNoModule) {
    Start();
    EXPECT_EQ(AshenStop(), 1);
    m_started = false;
    EXPECT_TRUE(g_journal.empty());
    EXPECT_EQ(Patches(), 0);
    EXPECT_TRUE(Unpatched());
}

TEST_F(HostStart, ClosingLineCountsTheModulesSwitchedOff) {
    const size_t before = ashen::internal::FaultedCount();
    // Alpha Two throws at its first tick and is not ticked again, while Beta keeps ticking.
    g_throwInTick = "Alpha Two";
    Start();
    Frame();
    Frame();
    EXPECT_EQ(Count("Alpha Two:OnTick"), 1);
    EXPECT_EQ(Count("Beta:OnTick"), 2);
    // 61 s on the fake clock is reported as "1 min".
    m_clock.Advance(61000);
    EXPECT_EQ(AshenStop(), 1);
    m_started = false;
    // FaultedCount already held earlier faults when before is above 0, so the exact line is
    // checked only from zero.
    if (before == 0) {
        EXPECT_EQ(LastHostMessage(), "build 25 has left after 1 min, 1 module switched off after an error");
    }
}

TEST_F(HostStart, AModuleMadeWhereAFaultedOneWasRuns) {
    g_throwInTick = "Beta";
    Start();
    Frame();
    Frame();
    EXPECT_EQ(Count("Beta:OnTick"), 1);
    // Address of the Beta that faulted in the first session.
    const ashen::Module* faulted = ashen::internal::ModuleNamed("Beta");
    EXPECT_EQ(Stop(), 1);

    ashen::internal::detail::ForgetSession();
    g_throwInTick.clear();
    g_journal.clear();
    Start();
    Frame();
    Frame();
    // The new Beta takes the freed slot, so it sits at the faulted one's address.
    ASSERT_EQ(ashen::internal::ModuleNamed("Beta"), faulted) << "made in the same memory";
    // It ticks at both frames: the earlier fault does not carry over to it.
    EXPECT_EQ(Count("Beta:OnTick"), 2);
}

TEST_F(HostStart, ShutdownTwiceSavesOnce) {
    Start();
    Frame();
    g_journal.clear();
    ashen::internal::Shutdown();
    // The second shutdown saves, shuts down and logs nothing more.
    ashen::internal::Shutdown();
    EXPECT_EQ(Count("Beta:OnSave"), 1);
    EXPECT_EQ(Count("Beta:OnShutdown"), 1);
    const auto messages = Messages();
    // Exactly one closing line, from the first shutdown.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("session ended after ", 0) == 0; }),
              1);
    // A stop afterwards still lets go of the modules.
    EXPECT_EQ(AshenStop(), 1);
    m_started = false;
    EXPECT_TRUE(ashen::internal::Modules().empty());
}

}  // namespace
