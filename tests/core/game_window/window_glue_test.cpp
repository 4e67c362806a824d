// The game window glue on played windows: the scale and its resize cycle, the
// mouse division, the close question, the arrow cursor, the kept window size,
// the frame cap and the network adapters given to the game.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/game/find_addresses.h"
#include "core/game/window.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/patch/patch.h"
#include "core/platform/platform.h"
#include "loader/loader_block.h"
#include "sim/kit/fake_game.h"
#include "tests/support/host_fixture.h"
#include "tests/support/named_values.h"

namespace {

// The test framework owns the environment once added; it prepares the log folder before any test
// in this file runs.
[[maybe_unused]] ::testing::Environment* const g_logFolder =
    ::testing::AddGlobalTestEnvironment(new ashen::test::LogFolder);

namespace game = ashen::game;
namespace platform = ashen::platform;

// Two fake window handles: the game window the glue notes, and one it must leave alone.
constexpr uintptr_t kWindow = 0x7100;
constexpr uintptr_t kOtherWindow = 0x7200;

// The game's own window procedure: what it was sent.
struct Sent {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<Sent> g_sent;

intptr_t GameProcedure(uintptr_t, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    g_sent.push_back({message, wParam, lParam});
    return 0;
}

// Packs two 16-bit values into an lParam, low word first; each is cut to 16 bits, so Pack(-301,
// 1001) keeps -301 as 0xFED3 in the low word and 1001 in the high.
intptr_t Pack(int low, int high) {
    return static_cast<intptr_t>(static_cast<uint16_t>(low) | (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

class WindowGlue : public ::testing::Test {
protected:
    // Glue state from an earlier test is forgotten first; the clock starts at 1,000,000 ms and
    // moves only through Advance; the named values behind the loader block hold the glue's stored
    // settings; every test starts with a captioned 1600 x 1200 window.
    void SetUp() override {
        game::detail::ForgetWindowGlue();
        m_clock.tickMs = 1000000;
        platform::UseFakeClock(&m_clock);
        platform::UseFakeWindows(true);
        platform::UseFakeInput(true);
        g_sent.clear();
        ashen::test::UseNamedValues(m_block);
        ashen::internal::g_block = &m_block;
        SetWindow(1600, 1200);
        m_mark = ashen::test::LogMark();
    }
    // Undoes SetUp in reverse, and also undoes the import patches that HookWindowImports applies
    // and stops any fake game a test played.
    void TearDown() override {
        ashen::internal::g_block = nullptr;
        game::detail::ForgetWindowGlue();
        ashen::patch::UndoAll();
        ashen::sim::FakeGame::StopPlaying();
        platform::UseFakeInput(false);
        platform::UseFakeWindows(false);
        platform::UseFakeClock(nullptr);
    }

    void SetWindow(int32_t width, int32_t height, bool caption = true, bool maximised = false) {
        platform::FakeWindow fake;
        // As used here, the facts' second, third, sixth and seventh fields are the caption, the
        // maximised state, the width and the height; the procedure is GameProcedure, so forwarded
        // messages land in g_sent.
        fake.facts = {true, caption, maximised, false, true, width, height};
        fake.procedure = reinterpret_cast<uintptr_t>(&GameProcedure);
        platform::SetFakeWindow(kWindow, fake);
    }

    // A message through the glue as the overlay's procedure hands it over:
    // whether it handled it.
    bool Message(uint32_t message, uintptr_t& wParam, intptr_t& lParam, intptr_t& result) {
        // The glue gets pointers to wParam, lParam and result and may rewrite them in place; true
        // means it handled the message itself.
        return game::WindowProcedureHook(kWindow, message, &wParam, &lParam, &result);
    }
    bool Message(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        // result starts at -1 and is discarded.
        intptr_t result = -1;
        return Message(message, wParam, lParam, result);
    }

    // True while the fake platform lists the glue's resize timer on kWindow.
    bool TimerRuns() const {
        for (const auto& timer : platform::FakeNotes().timers)
            if (timer == std::make_pair(kWindow, game::kResizeTimer)) return true;
        return false;
    }

    // Each call takes only the lines logged since the last take, so a second call in one test sees
    // only newer lines.
    std::vector<std::string> NewLines() { return ashen::test::TakeLinesSince(m_mark); }

    platform::FakeClock m_clock;
    loader::LoaderBlock m_block;
    size_t m_mark = 0;
};

// ChooseScale takes the largest scale no greater than the choice, and at most 4, at which width
// and height divided by it, in integer division, still reach 800 by 600, and 1 if none does;
// without a caption or with a choice below 2 it is 1. For 2560 x 1440 chosen 4: 1440 / 4 = 360 and
// 1440 / 3 = 480 fall short, 1440 / 2 = 720 passes, so 2. HeldScale clamps to 1 to 4.
TEST(WindowScale, ChoosesTheLargestScaleThatLeaves800By600) {
    struct Case {
        int32_t width, height;
        int chosen;
        bool caption;
        int scale;
    };
    const Case cases[] = {
        {1599, 1200, 2, true, 1},  // 1599 / 2 = 799
        {1600, 1200, 2, true, 2},  //
        {2560, 1440, 4, true, 2},  // 1440 / 3 = 480
        {3200, 2400, 4, true, 4},  //
        {3200, 2400, 9, true, 4},  // at most 4
        {3200, 2400, 3, true, 3},  //
        {3200, 2400, 1, true, 1},  // below 2: 1
        {3200, 2400, 4, false, 1}, // no caption: 1
        {0, 0, 4, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " chosen " + std::to_string(c.chosen));
        EXPECT_EQ(game::ChooseScale(c.width, c.height, c.chosen, c.caption), c.scale);
    }
    EXPECT_EQ(game::HeldScale(-3), 1);
    EXPECT_EQ(game::HeldScale(0), 1);
    EXPECT_EQ(game::HeldScale(3), 3);
    EXPECT_EQ(game::HeldScale(7), 4);
}

// A resize waits 150 ms on the glue's timer; finding the size unchanged, it sends nothing and
// stops the timer. A new scale restarts the wait, and at 150 ms the game gets a restored WM_SIZE
// for the client size divided by the scale, 1600 x 1200 / 2 = 800 x 600.
TEST_F(WindowGlue, AChosenScaleResizesTheGameAfterItsWaitAndScalesItsNextDevice) {
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    game::SetResizeWanted(true, 1600, 1200);
    // The first device asks for a resize, which finds the size unchanged.
    m_clock.Advance(200);
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(TimerRuns());

    game::SetWindowScale(2);
    EXPECT_TRUE(TimerRuns());
    m_clock.Advance(100);
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    EXPECT_TRUE(g_sent.empty()) << "not before 150 ms";
    EXPECT_TRUE(TimerRuns());
    m_clock.Advance(50);
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].message, game::kWmSize);
    EXPECT_EQ(g_sent[0].wParam, game::kSizeRestored);
    EXPECT_EQ(g_sent[0].lParam, Pack(800, 600));
    EXPECT_FALSE(TimerRuns());
    EXPECT_EQ(NewLines(), std::vector<std::string>{
                              "window: now 1600 x 1200, the game makes its Direct3D device for 800 x 600 (scale 2)"});

    // The device the game makes outside the glue's own WM_SIZE has scale 1.
    int32_t width = 0, height = 0;
    // A device made outside the glue's WM_SIZE gets no scaled size, and the scale in force drops
    // back to 1.
    EXPECT_FALSE(game::DeviceSizeForScale(true, width, height));
    EXPECT_EQ(game::WindowScale(), 1);
}

TEST_F(WindowGlue, TheDeviceMadeInsideTheGluesOwnResizeGetsTheScaledSize) {
    // The game makes its device while it handles the glue's WM_SIZE.
    static int32_t s_width = 0, s_height = 0;
    static bool s_scaled = false;
    platform::FakeWindow fake;
    fake.facts = {true, true, false, false, true, 1601, 901 * 2};
    platform::SetFakeWindow(kWindow, fake);
    auto makesDevice = [](uintptr_t, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
        if (message == game::kWmSize) s_scaled = game::DeviceSizeForScale(true, s_width, s_height);
        return 0;
    };
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(+makesDevice));
    game::SetWindowScale(2);
    m_clock.Advance(150);
    // Inside the glue's WM_SIZE the device size is halved in integer division: 1601 / 2 = 800 and
    // 1802 / 2 = 901, and scale 2 stays in force.
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    EXPECT_TRUE(s_scaled);
    EXPECT_EQ(s_width, 800);
    EXPECT_EQ(s_height, 901);
    EXPECT_EQ(game::WindowScale(), 2);
    // A windowed device made outside it, or a full-screen one, has scale 1.
    EXPECT_FALSE(game::DeviceSizeForScale(false, s_width, s_height));
    EXPECT_EQ(game::WindowScale(), 1);
}

// With scale 2 in force both coordinates in lParam are divided by 2, truncating toward zero, so
// -301 gives -150 and 1001 gives 500; 0x20A, 0x20E and 0x100 pass unchanged. The glue never claims
// these messages, so the game still gets each one.
TEST_F(WindowGlue, MouseCoordinatesAreDividedByTheScaleButNotTheWheels) {
    platform::FakeWindow fake;
    fake.facts = {true, true, false, false, true, 1600, 1200};
    auto deviceMaker = [](uintptr_t, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
        int32_t w = 0, h = 0;
        if (message == game::kWmSize) game::DeviceSizeForScale(true, w, h);
        return 0;
    };
    // The procedure makes its device inside the glue's WM_SIZE so that scale 2 stays in force
    // afterwards.
    fake.procedure = reinterpret_cast<uintptr_t>(+deviceMaker);
    platform::SetFakeWindow(kWindow, fake);
    game::NoteGameWindow(kWindow, fake.procedure);
    game::SetWindowScale(2);
    m_clock.Advance(150);
    Message(game::kWmTimer, game::kResizeTimer);
    ASSERT_EQ(game::WindowScale(), 2);

    struct Case {
        uint32_t message;
        bool divided;
    };
    const Case cases[] = {{0x200, true}, {0x201, true}, {0x204, true}, {0x209, true}, {0x20A, false},
                          {0x20B, true}, {0x20D, true}, {0x20E, false}, {0x100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        uintptr_t wParam = 0;
        intptr_t lParam = Pack(-301, 1001), result = 0;
        EXPECT_FALSE(Message(c.message, wParam, lParam, result));
        EXPECT_EQ(lParam, c.divided ? Pack(-150, 500) : Pack(-301, 1001));
    }
}

TEST_F(WindowGlue, WmSizeBecomesMaxShowAndWaitsForTheTimerWhileTheUserDragsTheFrame) {
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    game::SetResizeWanted(true, 1600, 1200);
    m_clock.Advance(200);
    // The first resize is settled here so the drag starts from a known size.
    Message(game::kWmTimer, game::kResizeTimer);

    EXPECT_FALSE(Message(game::kWmEnterSizeMove));
    SetWindow(1700, 1300);
    // While the frame is dragged, a restored WM_SIZE is rewritten to kSizeMaxShow before the game
    // sees it, and the resize waits: timer ticks send nothing, even after 1000 ms. Leaving the
    // drag sends one WM_SIZE at once with the new 1700 x 1300 client size, undivided at scale 1.
    uintptr_t wParam = game::kSizeRestored;
    intptr_t lParam = Pack(1700, 1300), result = 0;
    EXPECT_FALSE(Message(game::kWmSize, wParam, lParam, result));
    EXPECT_EQ(wParam, game::kSizeMaxShow) << "the game leaves its device alone";
    EXPECT_TRUE(TimerRuns());
    m_clock.Advance(1000);
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    EXPECT_TRUE(g_sent.empty()) << "not while the frame is dragged";
    EXPECT_TRUE(TimerRuns());
    EXPECT_FALSE(Message(game::kWmExitSizeMove));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].lParam, Pack(1700, 1300));

    // Minimised: the size message passes as it is.
    wParam = 1;
    EXPECT_FALSE(Message(game::kWmSize, wParam, lParam, result));
    EXPECT_EQ(wParam, 1u);
}

// Without SetAskBeforeClose nothing is asked and the close passes on. Asked and answered no, the
// glue handles the close with result 0 so the window stays open; answered yes, it passes the close
// to the game. Both questions are counted, hence 2.
TEST_F(WindowGlue, CloseAsksOnlyWhenWantedAndNoKeepsTheWindowOpen) {
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    EXPECT_FALSE(Message(game::kWmClose));
    EXPECT_EQ(platform::FakeNotes().questions, 0);

    game::SetAskBeforeClose(true);
    platform::SetFakeAnswer(false);
    uintptr_t wParam = 0;
    intptr_t lParam = 0, result = -1;
    EXPECT_TRUE(Message(game::kWmClose, wParam, lParam, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform::FakeNotes().lastQuestion, "Close Ashen Empires?");
    EXPECT_EQ(platform::FakeNotes().lastCaption, "Tarnwick");
    platform::SetFakeAnswer(true);
    EXPECT_FALSE(Message(game::kWmClose));
    EXPECT_EQ(platform::FakeNotes().questions, 2);
}

TEST_F(WindowGlue, TheArrowCursorShowsOnceTheGameHasNotDrawnForASecond) {
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    // The hit-test code sits in lParam's low word and 0x200 in its high word; only the client
    // hit-test code counts.
    const intptr_t client = game::kHitClient | (0x200 << 16);
    EXPECT_FALSE(Message(game::kWmSetCursor, kWindow, client)) << "no frame noted yet";
    // The arrow shows only once more than a second has passed since the last frame
    // LimitBackgroundFrameRate noted: at exactly 1000 ms nothing happens, and at 1001 ms the glue
    // handles the message with result 1 and shows one arrow.
    game::LimitBackgroundFrameRate();
    m_clock.Advance(1000);
    EXPECT_FALSE(Message(game::kWmSetCursor, kWindow, client));
    m_clock.Advance(1);
    EXPECT_FALSE(Message(game::kWmSetCursor, kWindow, 2)) << "only over the client area";
    uintptr_t wParam = kWindow;
    intptr_t lParam = client, result = 0;
    EXPECT_TRUE(Message(game::kWmSetCursor, wParam, lParam, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(platform::FakeNotes().arrows, 1);
}

// The glue acts only on the noted window with a nonzero procedure; another handle is ignored even
// then.
TEST_F(WindowGlue, OtherWindowsAndAnUnknownProcedureAreLeftAlone) {
    EXPECT_FALSE(Message(game::kWmTimer, game::kResizeTimer)) << "no window noted";
    game::NoteGameWindow(kWindow, 0);
    EXPECT_FALSE(Message(game::kWmTimer, game::kResizeTimer)) << "no procedure noted";
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    uintptr_t wParam = game::kResizeTimer;
    intptr_t lParam = 0, result = 0;
    EXPECT_FALSE(game::WindowProcedureHook(kOtherWindow, game::kWmTimer, &wParam, &lParam, &result));
}

TEST_F(WindowGlue, TheGamesOwnSetWindowPosKeepsTheChosenClientSize) {
    ashen::sim::FakeGame fake;
    fake.Play();
    // HookWindowImports points the game's SetWindowPos import at ResizeGameWindow. At scale 1
    // calls pass unchanged; at scale 2 with a wanted size the game's size is replaced by the outer
    // size for the wanted client size, 16 wider and 39 taller here, unless the call carries
    // kSwpNoSize or targets another window.
    game::HookWindowImports();
    using SetWindowPos = int (*)(uintptr_t, uintptr_t, int, int, int, int, uint32_t);
    auto setWindowPos = reinterpret_cast<SetWindowPos>(fake.Import("USER32.dll", "SetWindowPos"));
    ASSERT_EQ(reinterpret_cast<void*>(setWindowPos), reinterpret_cast<void*>(&game::ResizeGameWindow));
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));

    // Chosen scale 1: the call passes unchanged.
    setWindowPos(kWindow, 0, 5, 6, 1024, 768, 0);
    ASSERT_EQ(fake.windowPositions.size(), 1u);
    EXPECT_EQ(fake.windowPositions[0].cx, 1024);
    EXPECT_EQ(fake.windowPositions[0].cy, 768);

    // Chosen scale 2 with a wanted size: the outer size for that client size.
    game::SetWindowScale(2);
    game::SetGameWindowSize(1700, 1300);
    fake.windowPositions.clear();
    setWindowPos(kWindow, 0, 5, 6, 1024, 768, 0);
    setWindowPos(kWindow, 0, 5, 6, 1024, 768, game::kSwpNoSize);
    setWindowPos(kOtherWindow, 0, 5, 6, 1024, 768, 0);
    ASSERT_EQ(fake.windowPositions.size(), 3u);
    EXPECT_EQ(fake.windowPositions[0].cx, 1700 + 16);
    EXPECT_EQ(fake.windowPositions[0].cy, 1300 + 39);
    EXPECT_EQ(fake.windowPositions[1].cx, 1024);
    EXPECT_EQ(fake.windowPositions[2].cx, 1024);

    // A maximised window gets no wanted size from a resize.
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    int32_t width = 0, height = 0;
    SetWindow(1920, 1080, true, true);
    EXPECT_FALSE(game::GameWindowClientSize(width, height));
    SetWindow(1800, 1200);
    ASSERT_TRUE(game::GameWindowClientSize(width, height));
    EXPECT_EQ(width, 1800);
}

TEST_F(WindowGlue, ShowWindowIsSkippedOnlyDuringTheGluesOwnResize) {
    ashen::sim::FakeGame fake;
    fake.Play();
    game::HookWindowImports();
    using ShowWindow = int (*)(uintptr_t, int);
    auto showWindow = reinterpret_cast<ShowWindow>(fake.Import("USER32.dll", "ShowWindow"));
    // Static so that the captureless lambda can call the hooked ShowWindow.
    static ShowWindow s_show = nullptr;
    s_show = showWindow;
    auto showsItself = [](uintptr_t window, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
        if (message == game::kWmSize) s_show(window, 5);
        return 0;
    };
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(+showsItself));
    // Outside the glue's own resize the game's ShowWindow goes through to the fake and is
    // recorded.
    showWindow(kWindow, 5);
    EXPECT_EQ(fake.shownWindows.size(), 1u);
    game::SetWindowScale(2);
    m_clock.Advance(150);
    EXPECT_TRUE(Message(game::kWmTimer, game::kResizeTimer));
    EXPECT_EQ(fake.shownWindows.size(), 1u) << "the game's ShowWindow inside the glue's WM_SIZE is answered 1";
}

TEST_F(WindowGlue, TheGameGetsNoMoreAdaptersThanItsBufferHolds) {
    ashen::sim::FakeGame fake;
    fake.Play();
    game::HookWindowImports();
    using GetAdaptersInfo = unsigned long (*)(void*, unsigned long*);
    auto getAdaptersInfo = reinterpret_cast<GetAdaptersInfo>(fake.Import("IPHLPAPI.DLL", "GetAdaptersInfo"));
    ASSERT_EQ(reinterpret_cast<void*>(getAdaptersInfo), reinterpret_cast<void*>(&game::GetAdaptersInfoHook));

    // The hook gives the game no more records than its stated length holds: with room for 2 of 5
    // it returns 0, keeps the length, links just those two, ends the chain with null and logs the
    // cut.
    fake.adapters = 5;
    std::vector<game::AdapterRecord> buffer(3);
    unsigned long length = 2 * sizeof(game::AdapterRecord);
    EXPECT_EQ(getAdaptersInfo(buffer.data(), &length), 0u);
    EXPECT_EQ(length, 2 * sizeof(game::AdapterRecord));
    EXPECT_STREQ(buffer[0].adapterName, "adapter 1");
    EXPECT_STREQ(buffer[1].adapterName, "adapter 2");
    EXPECT_EQ(buffer[0].next, &buffer[1]);
    EXPECT_EQ(buffer[1].next, nullptr);
    // Each record handed over is expected to carry a null IP address pointer and a null gateway
    // list link.
    for (const game::AdapterRecord* record : {&buffer[0], &buffer[1]}) {
        EXPECT_EQ(record->currentIpAddress, nullptr);
        EXPECT_EQ(record->gatewayList.next, nullptr);
    }
    EXPECT_EQ(buffer[2].adapterName[0], '\0') << "nothing past the room given";
    EXPECT_EQ(NewLines(), std::vector<std::string>{
                              "network adapters: the game has room for 2 but there are 5; gave it the first 2"});

    // Room for all of them, and a question for the size: the system's answers.
    length = 5 * sizeof(game::AdapterRecord);
    buffer.resize(5);
    EXPECT_EQ(getAdaptersInfo(buffer.data(), &length), 0u);
    EXPECT_EQ(buffer[4].index, 5u);
    length = 0;
    // With no buffer the system's answer, 111, comes back with the length all five records need.
    EXPECT_EQ(getAdaptersInfo(nullptr, &length), 111u);
    EXPECT_EQ(length, 5 * sizeof(game::AdapterRecord));
    length = 10;
    // Fewer bytes than one record: the system's own answer passes through and nothing is logged.
    EXPECT_EQ(getAdaptersInfo(buffer.data(), &length), 111u) << "no room for even one";
    EXPECT_TRUE(NewLines().empty());
}

// Behind another window each frame is held to 1000 / rate ms in integer division: at 60 that is 16
// ms, so a frame 4 ms after the last sleeps 12 ms and one 20 ms after sleeps nothing. In the
// foreground or at rate 0 nothing sleeps; a rate of 1000 is held to 240, giving 4 ms, so 1 ms
// after the last frame it sleeps 3.
TEST_F(WindowGlue, TheBackgroundCapSleepsOnlyBehindAnotherWindow) {
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    game::SetBackgroundFrameRate(60);
    platform::SetFakeForegroundWindow(kOtherWindow);
    game::LimitBackgroundFrameRate();
    // The pause total is read after this first call, so only later waits are counted.
    const uint64_t before = platform::FakeNotes().pausedMs;
    m_clock.Advance(4);
    game::LimitBackgroundFrameRate();
    EXPECT_EQ(platform::FakeNotes().pausedMs - before, 12u) << "1000 / 60 = 16 ms a frame";
    m_clock.Advance(20);
    game::LimitBackgroundFrameRate();
    EXPECT_EQ(platform::FakeNotes().pausedMs - before, 12u) << "a late frame does not wait";

    platform::SetFakeForegroundWindow(kWindow);
    m_clock.Advance(1);
    game::LimitBackgroundFrameRate();
    game::SetBackgroundFrameRate(0);
    platform::SetFakeForegroundWindow(kOtherWindow);
    m_clock.Advance(1);
    game::LimitBackgroundFrameRate();
    EXPECT_EQ(platform::FakeNotes().pausedMs - before, 12u);
    game::SetBackgroundFrameRate(1000);
    m_clock.Advance(1);
    game::LimitBackgroundFrameRate();
    EXPECT_EQ(platform::FakeNotes().pausedMs - before, 12u + 3u) << "held to 240 a second: 4 ms a frame";
}

TEST_F(WindowGlue, TheScaleInForceOutlivesAReloadThroughTheLoader) {
    game::NoteGameWindow(kWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    // LoadWindowScale adopts the stored scale clamped to 1 to 4, 0 giving 1 and 9 giving 4,
    // without starting a resize; ReleaseGameWindow writes the scale in force back under
    // "window.scale"; with no loader block the scale is 1.
    for (const auto& [stored, loaded] : std::vector<std::pair<int64_t, int>>{{3, 3}, {0, 1}, {9, 4}}) {
        ashen::test::NamedValues()["window.scale"] = stored;
        game::LoadWindowScale(true, 800, 600);
        EXPECT_EQ(game::WindowScale(), loaded);
    }
    EXPECT_FALSE(TimerRuns()) << "adoption requests no resize";
    game::ReleaseGameWindow();
    EXPECT_EQ(ashen::test::NamedValues()["window.scale"], 4);
    ashen::internal::g_block = nullptr;
    game::LoadWindowScale(true, 800, 600);
    EXPECT_EQ(game::WindowScale(), 1);
}

}  // namespace
