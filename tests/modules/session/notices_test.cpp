// Notices: the queue any module posts to, the stack at the top of the
// picture, the chat line, and the page.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <deque>
#include <string>
#include <vector>

#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/platform/platform.h"
#include "modules/session/notices.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"

namespace {

namespace notices = ashen::notices;
using session_test::Has;
using Texts = std::vector<std::string>;

// "notice 1" .. "notice n".
Texts Numbered(int from, int to) {
    // Inclusive on both ends: Numbered(6, 25) gives twenty texts.
    Texts texts;
    for (int i = from; i <= to; ++i) texts.push_back("notice " + std::to_string(i));
    return texts;
}

Texts TextsOf(const std::deque<notices::Shown>& showing) {
    Texts texts;
    for (const notices::Shown& shown : showing) texts.push_back(shown.text);
    return texts;
}

class NoticesQueue : public ::testing::Test {
protected:
    // Both queues are globals, cleared before and after each test so no notices carry over.
    void SetUp() override {
        notices::g_pending.clear();
        notices::g_recent.clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(NoticesQueue, TwentyWaitAndTwentyAreKeptTheOldestGoing) {
    struct Case {
        int posted;
        int firstKept;
    };
    // Pending and recent both keep at most twenty and drop the oldest: 21 posted keep 2..21, 25
    // keep 6..25.
    for (const Case c : {Case{1, 1}, {20, 1}, {21, 2}, {25, 6}}) {
        // Cleared again for each case; the last case's 25 notices stay for the steps below.
        SetUp();
        for (const std::string& text : Numbered(1, c.posted)) notices::Post(text);
        EXPECT_EQ(notices::g_pending, Numbered(c.firstKept, c.posted)) << c.posted << " posted";
        EXPECT_EQ(notices::g_recent, Numbered(c.firstKept, c.posted)) << c.posted << " posted";
    }
    // Taken notices stay among the recent ones; new ones wait alone.
    EXPECT_EQ(notices::TakePending(), Numbered(6, 25));
    EXPECT_TRUE(notices::g_pending.empty());
    for (const std::string& text : Numbered(26, 28)) notices::Post(text);
    EXPECT_EQ(notices::g_pending, Numbered(26, 28));
    // The three new ones push recent to 23, so the oldest three go, leaving 9..28.
    EXPECT_EQ(notices::g_recent, Numbered(9, 28));
}

TEST(NoticesOnScreen, FiveShowTheOldestOnTopUntilTheirLifeIsOver) {
    std::deque<notices::Shown> showing;
    // Show takes the new texts, the time now in ms and the life in seconds.
    notices::Show(showing, Numbered(1, 7), 1000, 2);
    EXPECT_EQ(TextsOf(showing), Numbered(3, 7)) << "seven taken at once: the newest five";
    // "late" arrives with five on screen, so the oldest, notice 3, drops out.
    notices::Show(showing, {"late"}, 2500, 2);
    EXPECT_EQ(TextsOf(showing), (Texts{"notice 4", "notice 5", "notice 6", "notice 7", "late"}));
    notices::Show(showing, {}, 3000, 2);
    EXPECT_EQ(showing.size(), 5u) << "exactly life old: still there";
    // The notices shown at 1000 ms with a 2 s life go once they are older than 2000 ms; "late",
    // shown at 2500, stays.
    notices::Show(showing, {}, 3001, 2);
    EXPECT_EQ(TextsOf(showing), Texts{"late"});
    notices::Show(showing, {}, 4500, 1);
    EXPECT_EQ(TextsOf(showing), Texts{"late"}) << "a life below 2 s counts as 2 s";
    // Shown at 2500 with its life raised to 2 s, "late" goes after 4500.
    notices::Show(showing, {}, 4501, 1);
    EXPECT_TRUE(showing.empty());
}

TEST(NoticesOnScreen, ANoticeFadesInItsLastSecond) {
    struct Case {
        uint64_t age;
        int32_t seconds;
        float fade;
    };
    // Fade is 1 until the last second, then falls in a line: 8 s at 7500 ms gives 0.5, and 2 s at
    // 1750 ms gives 0.25; a life of 0 counts as 2 s.
    const Case cases[] = {
        {0, 8, 1.0f}, {7000, 8, 1.0f}, {7500, 8, 0.5f}, {8000, 8, 0.0f}, {9000, 8, 0.0f},
        {1000, 2, 1.0f}, {1750, 2, 0.25f}, {1750, 0, 0.25f},
    };
    for (const Case& c : cases) {
        const notices::Shown shown{"x", 10000};
        EXPECT_FLOAT_EQ(notices::Fade(shown, 10000 + c.age, c.seconds), c.fade) << c.age << " ms, " << c.seconds << " s";
    }
    EXPECT_EQ(notices::LifeMs(8), 8000u);
    // A negative life is raised to 2000 ms.
    EXPECT_EQ(notices::LifeMs(-3), 2000u);
}

class Notices : public session_test::SessionModules {
protected:
    void Start(const std::string& settings = "") {
        // The settings go into the ini under [Notices] before the modules start, so the module
        // loads them.
        if (!settings.empty()) ashen::platform::WriteWhole("Tarnwick.ini", "[Notices]\r\n" + settings, false);
        StartModules();
        m_module = Hosted("Notices");
        ASSERT_NE(m_module, nullptr);
    }
    void SwitchTo(bool on) {
        // Switches the module as the user would, holding the host lock.
        const auto hold = ashen::internal::LockHost();
        ashen::internal::SwitchByUser(*m_module, on);
    }
    ashen::Module* m_module = nullptr;
};

TEST_F(Notices, TwentyFivePostedBeforeATickGiveTwentyChatLinesAndTheNewestFiveOnScreen) {
    Enter(Wren());
    // Wren is in the world and the chat line is on, so every notice taken also goes to chat.
    Start("chat_line = 1\r\n");
    for (const std::string& text : Numbered(1, 25)) notices::Post(text);
    // All 25 were posted before the first tick; the queue kept the last twenty, so chat gets 6..25
    // and the screen only the newest five.
    Play(16, 16);
    Texts expected;
    for (const std::string& text : Numbered(6, 25)) expected.push_back("[Tarnwick] " + text);
    EXPECT_EQ(m_game.ChatTexts(), expected);

    const std::string drawn = DrawWindows();
    // Notice 20 is one of the chat lines but not one of the five on screen.
    EXPECT_FALSE(Has(drawn, "notice 20\n")) << drawn;
    const size_t oldest = drawn.find("notice 21");
    const size_t newest = drawn.find("notice 25");
    ASSERT_NE(oldest, std::string::npos) << drawn;
    ASSERT_NE(newest, std::string::npos) << drawn;
    EXPECT_LT(oldest, newest) << "the oldest on top";

    // Centred at the top, 46 pixels down, once its first frame measured it.
    DrawWindows();
    const ImGuiWindow* stack = ImGui::FindWindowByName("##notices");
    ASSERT_NE(stack, nullptr);
    EXPECT_FLOAT_EQ(stack->Pos.y, 46.0f);
    EXPECT_NEAR(stack->Pos.x + stack->Size.x / 2, 640.0f, 1.0f);
}

TEST_F(Notices, ANoticeShowsForItsSecondsAndAtTheCharacterSelectionPrintsNothing) {
    Start("chat_line = 1\r\nseconds = 2\r\n");
    notices::Post("Back soon");
    // No character was entered, so nothing goes to chat though the notice is drawn.
    Play(16, 16);
    EXPECT_TRUE(m_game.chatPrinted.empty()) << "not in the world: no chat line";
    EXPECT_TRUE(Has(DrawWindows(), "Back soon"));
    // Shown at the first frame, the notice is exactly 2 s old here and stays; 16 ms later it is
    // gone.
    Play(2000, 16);
    EXPECT_TRUE(Has(DrawWindows(), "Back soon")) << "2 s old: still there";
    Play(16, 16);
    EXPECT_FALSE(Has(DrawWindows(), "Back soon"));
    EXPECT_EQ(ImGui::FindWindowByName("##notices")->Active, false);
}

TEST_F(Notices, SwitchedOffATestNoticeIsOnlyListedAndSwitchingOnDoesNotBringItBack) {
    Enter(Wren());
    Start("chat_line = 1\r\n");
    std::string page = DrawPage("Notices");
    const size_t none = page.find("None yet this session.");
    ASSERT_NE(none, std::string::npos) << page;
    EXPECT_LT(none, page.find("The pages that have something to say")) << "then the description line";

    SwitchTo(false);
    // While switched off, the button's notice is only added to the recent list.
    ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId(), {"Show a test notice"}));
    EXPECT_EQ(notices::g_recent, Texts{"This is how a notice looks."});
    page = DrawPage("Notices");
    EXPECT_TRUE(Has(page, "The last ones")) << page;
    EXPECT_TRUE(Has(page, "This is how a notice looks.")) << page;
    EXPECT_FALSE(Has(page, "None yet this session."));
    Play(100);
    // Switching on does not show or print the notice posted while off.
    SwitchTo(true);
    Play(100);
    EXPECT_FALSE(Has(DrawWindows(), "This is how a notice looks."));
    EXPECT_TRUE(m_game.chatPrinted.empty());
    EXPECT_EQ(StatusOf("Notices"), "on");
}

TEST_F(Notices, TheLastOnesAreListedNewestFirst) {
    Start();
    for (const std::string& text : Numbered(1, 3)) notices::Post(text);
    const std::string page = DrawPage("Notices");
    // The page lists the last notices newest first, along with the settings for how long each
    // shows and for the chat line.
    EXPECT_LT(page.find("notice 3"), page.find("notice 2"));
    EXPECT_LT(page.find("notice 2"), page.find("notice 1"));
    EXPECT_TRUE(Has(page, "Show each for")) << page;
    EXPECT_TRUE(Has(page, "Also print it in my chat window")) << page;
}

}  // namespace
