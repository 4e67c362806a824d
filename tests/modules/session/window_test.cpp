// The Settings page (module "Window"): its section's bounds, what reaches the
// window glue, the overlay and the build watch and in which order, the hide
// key, the update note and the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/game/window.h"
#include "core/host/profiles.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/update/build_watch.h"
#include "core/update/update_status.h"
#include "modules/session/notices.h"
#include "modules/session/window.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"

namespace {

namespace game = ashen::game;
namespace internal = ashen::internal;
namespace overlay = ashen::overlay;
namespace platform = ashen::platform;
using session_test::Has;

// Windows virtual-key codes: 45 is Insert, the menu key when none is stored; 112 is F1.
constexpr int kInsert = 45;
constexpr int kF1 = 112;

// Its address goes to NoteGameWindow as the game window's procedure, so the glue has a procedure
// to move the window through; it answers every message with 0.
intptr_t GameProcedure(uintptr_t, uint32_t, uintptr_t, intptr_t) { return 0; }

// Helpers that read what the fake platform noted and what a save wrote, over the session modules
// started by StartModules.
class Window : public session_test::SessionModules {
protected:
    // A settings profile of that name whose section "Window" holds `lines`.
    void Profile(const std::string& name, const std::string& lines) {
        // The caller ends each line with "\r\n"; the file takes the name the profile switch looks
        // up, "Tarnwick.<name>.ini".
        platform::WriteWhole("Tarnwick." + name + ".ini", "[Window]\r\n" + lines, false);
    }
    // True while the fake platform lists a timer for the pair (game window, kResizeTimer): a scale
    // above 1 asked for starts it, and a first start with scale 1 does not.
    bool ResizeTimerRuns() const {
        for (const auto& timer : platform::FakeNotes().timers)
            if (timer == std::make_pair(kGameWindow, game::kResizeTimer)) return true;
        return false;
    }
    // The setting's text as the last save wrote it into a file.
    std::string Saved(const std::string& file, const std::string& key) {
        const std::string text = Read(file);
        // The key must begin a line, and the first match anywhere in the file counts, whatever its
        // section.
        const size_t at = text.find("\n" + key + " = ");
        if (at == std::string::npos) return "<absent>";
        // Skips the "\n" and the " = " (1 + 3 characters): for "hide_key" at position p the value
        // starts at p + 12. With no line end after it, the count becomes huge and substr takes the
        // rest of the text.
        const size_t from = at + key.size() + 4;
        return text.substr(from, text.find_first_of("\r\n", from) - from);
    }
};

// The table holds the rules: scale is kept to 1..4, background_fps to 0..60 and version_tag to
// 0..4; confirm_close 7 and auto_reload -2 both read as 1. Client sizes pass as stored, even -20.
// menu_key turns 65 and "x" into the default 45 but keeps 112 and reads "0xC0" as 192, while
// hide_key keeps 65.
TEST_F(Window, EachValueLoadsWithinItsBoundsAndIsWrittenBackSo) {
    StartModules();
    // Maximised: the size written is the one loaded.
    platform::FakeWindow maximised;
    maximised.facts = {true, true, true, false, true, 1920, 1080};
    platform::SetFakeWindow(kGameWindow, maximised);
    struct Case {
        const char* key;
        const char* stored;  // null: the key is absent
        const char* loaded;
    };
    const Case cases[] = {
        {"scale", nullptr, "1"},          {"scale", "0", "1"},          {"scale", "-3", "1"},
        {"scale", "9", "4"},              {"scale", "3", "3"},          {"background_fps", nullptr, "0"},
        {"background_fps", "100", "60"},  {"background_fps", "-5", "0"}, {"confirm_close", nullptr, "0"},
        {"confirm_close", "7", "1"},      {"client_width", nullptr, "0"}, {"client_width", "1700", "1700"},
        {"client_height", "-20", "-20"},  {"menu_key", nullptr, "45"},  {"menu_key", "65", "45"},
        {"menu_key", "112", "112"},       {"menu_key", "0xC0", "192"},  {"menu_key", "x", "45"},
        {"hide_key", nullptr, "0"},       {"hide_key", "65", "65"},     {"version_tag", nullptr, "4"},
        {"version_tag", "-1", "0"},       {"version_tag", "9", "4"},    {"version_tag", "2", "2"},
        {"auto_reload", nullptr, "1"},    {"auto_reload", "0", "0"},    {"auto_reload", "-2", "1"},
    };
    for (const Case& c : cases) {
        ashen::Config section("Window Test");
        // One section name serves every case, so it is forgotten before the single key is set; a
        // key from an earlier row must not leak into the next.
        section.Forget();
        if (c.stored) section.SetText(c.key, c.stored);
        windowsettings::Values values = windowsettings::Load(section);
        ashen::Config written("Window Test Written");
        windowsettings::Save(written, values);
        // A key that Save leaves out reads as "<absent>" and fails against the expected value.
        EXPECT_EQ(written.Text(c.key, "<absent>"), c.loaded) << c.key << " = " << (c.stored ? c.stored : "(absent)");
    }
}

TEST_F(Window, AFirstStartHandsOverTheDefaultsAndNoWindowSize) {
    StartModules();
    Play(100);
    EXPECT_EQ(game::WindowScale(), 1);
    EXPECT_EQ(overlay::MenuKey(), kInsert);
    EXPECT_EQ(internal::VersionTagCorner(), 4);
    EXPECT_TRUE(internal::AutoReload());
    EXPECT_TRUE(m_game.windowPositions.empty()) << "0 x 0 is below 800 x 600";
    EXPECT_FALSE(ResizeTimerRuns());
    // An empty status means the scale asked for is the one in use.
    EXPECT_EQ(StatusOf("Settings"), "");
}

// What a load hands over, seen where the core uses it: the resize timer on the
// game's window, the window moved through the game's SetWindowPos (which
// needs the scale handed over before the size), the frame cap's pause, the
// close question, the tag corner, the automatic reload and the menu key.
TEST_F(Window, ALoadHandsEachValueToItsSetterInOrder) {
    StartModules();
    // Without a noted game window the load has no window to move, and windowPositions would stay
    // empty.
    game::NoteGameWindow(kGameWindow, reinterpret_cast<uintptr_t>(&GameProcedure));
    Profile("Big", "scale = 2\r\nbackground_fps = 30\r\nconfirm_close = 1\r\nversion_tag = 2\r\nauto_reload = 0\r\n"
                   "menu_key = 112\r\nclient_width = 1700\r\nclient_height = 1300\r\n");
    ASSERT_TRUE(ashen::sdk::UseProfile("Big"));

    EXPECT_TRUE(ResizeTimerRuns()) << "scale 2 asked for";
    ASSERT_FALSE(m_game.windowPositions.empty());
    const auto& moved = m_game.windowPositions.back();
    EXPECT_EQ(moved.window, kGameWindow);
    EXPECT_EQ(moved.cx, 1700 + 16) << "the window's client area of 1700 x 1300, its frame around it";
    EXPECT_EQ(moved.cy, 1300 + 39);

    // Another window in front puts the game in the background, where the frame cap pauses: 1000 ms
    // / 30 = 33.3, kept as 33.
    platform::SetFakeForegroundWindow(0x9999);
    game::LimitBackgroundFrameRate();
    game::LimitBackgroundFrameRate();
    EXPECT_EQ(platform::FakeNotes().pausedMs, 33u) << "30 frames a second in the background";
    // The game is put back in front so the steps after this one run as the foreground game.
    platform::SetFakeForegroundWindow(kGameWindow);

    // The user answers no, so the hook keeps WM_CLOSE for itself (returns true) after it has asked
    // the question.
    platform::SetFakeAnswer(false);
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    intptr_t result = -1;
    EXPECT_TRUE(game::WindowProcedureHook(kGameWindow, game::kWmClose, &wParam, &lParam, &result));
    EXPECT_EQ(platform::FakeNotes().lastQuestion, "Close Ashen Empires?");

    EXPECT_EQ(internal::VersionTagCorner(), 2);
    EXPECT_FALSE(internal::AutoReload());
    EXPECT_EQ(overlay::MenuKey(), kF1);
    Play(100);
    // The fake game never makes its device again at scale 2, so the asked scale and the one in use
    // differ.
    EXPECT_EQ(StatusOf("Settings"), "scale 2 asked for, 1 in use");

    // Back to the profile without a section: the defaults again.
    const size_t moves = m_game.windowPositions.size();
    ASSERT_TRUE(ashen::sdk::UseProfile("Default"));
    EXPECT_EQ(overlay::MenuKey(), kInsert);
    EXPECT_EQ(internal::VersionTagCorner(), 4);
    EXPECT_TRUE(internal::AutoReload());
    // The section-less profile hands over a client size of 0 x 0, below 800 x 600, so the window
    // is not moved again.
    EXPECT_EQ(m_game.windowPositions.size(), moves);
    Play(100);
    EXPECT_EQ(StatusOf("Settings"), "");
}

TEST_F(Window, TheHideKeyIsHeldAgainstTheMenuKeyTheProfileBrings) {
    StartModules();
    // Insert opens the menu now; the profile moves the menu to F1 and hides with Insert.
    Profile("Keys", "menu_key = 112\r\nhide_key = 45\r\n");
    ASSERT_TRUE(ashen::sdk::UseProfile("Keys"));
    EXPECT_EQ(overlay::MenuKey(), kF1);
    // Insert does not clash with F1, so the hide key is saved as loaded and no clash is logged.
    Save();
    EXPECT_EQ(Saved("Tarnwick.Keys.ini", "hide_key"), "45");
    for (const std::string& line : Messages()) EXPECT_FALSE(Has(line, "which opens the menu")) << line;

    // One press hides everything, the next shows it again.
    platform::SetFakeKey(kInsert, true);
    Play(16, 16);
    EXPECT_TRUE(overlay::Hidden());
    platform::SetFakeKey(kInsert, false);
    Play(16, 16);
    EXPECT_TRUE(overlay::Hidden()) << "only a key going down counts";
    platform::SetFakeKey(kInsert, true);
    Play(16, 16);
    platform::SetFakeKey(kInsert, false);
    // Only the release follows the second press; the key is shown again as soon as it goes down.
    EXPECT_FALSE(overlay::Hidden());

    // A hide key on the menu key the profile brings is cleared, and said so.
    Profile("Clash", "menu_key = 112\r\nhide_key = 112\r\n");
    // The hide key equals the profile's menu key, so it is cleared to 0, logged and saved as 0.
    ASSERT_TRUE(ashen::sdk::UseProfile("Clash"));
    EXPECT_TRUE(Logged("Settings: its hotkey was set to F1, which opens the menu; the binding was cleared"));
    Save();
    EXPECT_EQ(Saved("Tarnwick.Clash.ini", "hide_key"), "0");
    platform::SetFakeKey(kF1, true);
    Play(16, 16);
    platform::SetFakeKey(kF1, false);
    EXPECT_FALSE(overlay::Hidden()) << "no hide key: F1 only opens the menu";
}

TEST_F(Window, AnUpdateNoteIsPostedOnce) {
    StartModules();
    {
        // The note is written under the mutex that the update status is read under.
        std::lock_guard<std::mutex> hold(ashen::update_logic::g_statusMutex);
        ashen::update_logic::g_updatedNote = "Tarnwick updated to build 31";
    }
    Play(500);
    // After 500 ms of play the note appears once among the recent notices.
    EXPECT_EQ(ashen::notices::g_recent, std::vector<std::string>{"Tarnwick updated to build 31"});
}

TEST_F(Window, SavingTakesTheWindowsSizeUnlessItIsMaximised) {
    Profile("Sized", "client_width = 1700\r\nclient_height = 1300\r\n");
    // Written before StartModules so that the start picks up "Sized" as the profile in use.
    platform::WriteWhole("Tarnwick.profile", "Sized\n1\nv2\n", false);
    StartModules();
    platform::FakeWindow maximised;
    maximised.facts = {true, true, true, false, true, 1920, 1080};
    platform::SetFakeWindow(kGameWindow, maximised);
    Save();
    // Maximised, the window's 1920 x 1080 is not taken: the loaded 1700 x 1300 stays.
    EXPECT_EQ(Saved("Tarnwick.Sized.ini", "client_width"), "1700");
    EXPECT_EQ(Saved("Tarnwick.Sized.ini", "client_height"), "1300");
    platform::FakeWindow framed;
    framed.facts = {true, true, false, false, true, 1600, 1200};
    platform::SetFakeWindow(kGameWindow, framed);
    Save();
    // In a framed window the save takes the window's own client size.
    EXPECT_EQ(Saved("Tarnwick.Sized.ini", "client_width"), "1600");
    EXPECT_EQ(Saved("Tarnwick.Sized.ini", "client_height"), "1200");
}

TEST(WindowStatus, TheAskedScaleAgainstTheOneInUse) {
    struct Case {
        int asked, inUse;
        const char* text;
    };
    // An ask of 0 reads as 1. With an ask of 1, only a scale above 1 in use is reported. An ask
    // above 1 that differs from the scale in use is reported as a mismatch.
    const Case cases[] = {{1, 1, ""},
                          {0, 1, ""},
                          {1, 2, "picture at scale 2"},
                          {3, 3, "picture at scale 3"},
                          {3, 1, "scale 3 asked for, 1 in use"},
                          {2, 3, "scale 2 asked for, 3 in use"}};
    for (const Case& c : cases) EXPECT_EQ(windowsettings::StatusText(c.asked, c.inUse), c.text) << c.asked << c.inUse;
}

TEST_F(Window, ThePageChangesTheScaleAtOnceAndOpensTheSdkStatus) {
    StartModules();
    std::string page = DrawPage("Settings");
    for (const char* part : {"Opens and closes this menu", "Insert", "Hide everything: none", "Size of the game's picture",
                             "Normal", "Install new versions by themselves", "Tarnwick build", "[ SDK Status ]"})
        EXPECT_TRUE(Has(page, part)) << part << " in " << page;

    // "2 x bigger" chosen from the drop-down reaches the window glue at once.
    using ashen::test::ItemId;
    using ashen::test::Press;
    using ashen::test::WindowId;
    Press(ItemId(WindowId(), {"Size of the game's picture"}));
    // WindowId gives 0 while the drop-down list is not open.
    const unsigned list = WindowId("##Combo_00");
    ASSERT_NE(list, 0u) << "the drop-down is open";
    Press(ItemId(list, {"2 x bigger"}));
    // The pick starts the resize timer at once, before any frame is played.
    EXPECT_TRUE(ResizeTimerRuns());
    Play(100);
    EXPECT_EQ(StatusOf("Settings"), "scale 2 asked for, 1 in use");

    Press(ItemId(WindowId(), {"SDK Status"}));
    EXPECT_EQ(overlay::SelectedPage, "SDK Status");
    // The button only selects the page; one frame drawn headless is what puts its text in
    // FrameText.
    ashen::test::HeadlessFrame();
    page = ashen::test::FrameText();
    EXPECT_TRUE(Has(page, "What is not in order")) << "a page without a sidebar entry, shown when asked for: " << page;
}

}  // namespace
