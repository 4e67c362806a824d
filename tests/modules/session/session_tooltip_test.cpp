// The tooltip of a row of the Past sessions page's list, the mouse resting on
// the row as the user's does, drawn headless.
#include <gtest/gtest.h>
#include <imgui.h>


#include <string>

#include "core/overlay/menu.h"
#include "learned/sessionhistory.h"
#include "tests/modules/session/session_fixture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/list_lines.h"

namespace {

using session_test::Has;
using sessionhistory::Session;

// 2026-03-14 12:00 UTC, 13:00 local: the fixture's start.
constexpr int64_t kTooltipStart = 1773489600;

class SessionTooltip : public session_test::SessionModules {
protected:
    // The page with the mouse resting on line `line` of the sessions, long
    // enough for its tooltip; the mouse leaves afterwards.
    std::string Hover(int line) {
        DrawPage("Past sessions");
        // The list is at the page's end.
        ashen::overlay::OpenMenuScrolled("Past sessions", 100000);
        ashen::test::HeadlessFrame();
        ashen::test::HeadlessFrame();
        ImVec2 at;
        EXPECT_TRUE(ashen::test::ListLinePoint("sessions", line, true, at));
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        for (int frame = 0; frame < 40; ++frame) ashen::test::HeadlessFrame();
        const std::string page = ashen::test::FrameText();
        io.AddMousePosEvent(-1, -1);
        ashen::test::HeadlessFrame();
        return page;
    }
};

TEST_F(SessionTooltip, APastSessionTellsItsCharacterTimesGoldKillsSkillsAndPlaces) {
    StartModules();
    Session row;
    row.server = "Dawnmere";
    row.character = "Wren";
    row.started = kTooltipStart - 7200;
    row.seconds = 3600;
    row.ended = row.started + 3600;
    row.gold_from = 1000;
    row.gold_to = 21500;
    row.killed = "Grey Wolf 12, Cave Bat 3";
    row.skills = "Mining 11>12";
    row.maps = "Dawnmere 900, Underground 2700";
    sessionhistory::g_store.AddOrMerge(row);
    Session bare;
    bare.character = "Moss";
    bare.started = kTooltipStart - 90000;
    bare.seconds = 600;
    bare.ended = bare.started + 600;
    sessionhistory::g_store.AddOrMerge(bare);

    std::string page = Hover(0);
    for (const char* line :
         {"Wren on Dawnmere", "03-14 11:00 to 03-14 12:00, 1 h 00 min in the world",
          "Gold: 1,000 at the start, 21,500 at the end", "Killed most: Grey Wolf 12, Cave Bat 3",
          "Skills: Mining 11>12", "Where: Underground 45 min, Dawnmere 15 min"})
        EXPECT_TRUE(Has(page, line)) << line << "\n" << page;

    // Without a server, kills, skills or places: those lines are left out.
    page = Hover(1);
    EXPECT_TRUE(Has(page, "Moss on an unnamed server")) << page;
    EXPECT_TRUE(Has(page, "03-13 12:00 to 03-13 12:10, 10 min in the world")) << page;
    EXPECT_TRUE(Has(page, "Gold: 0 at the start, 0 at the end")) << page;
    for (const char* left : {"Killed most:", "Skills:", "Where:", "Wren on"}) EXPECT_FALSE(Has(page, left)) << left;
}

TEST_F(SessionTooltip, TheLiveSessionEndsNow) {
    Enter(Wren());
    StartModules();
    Play(7000);
    const std::string page = Hover(0);
    EXPECT_TRUE(Has(page, "| Wren (now) |")) << page;
    EXPECT_TRUE(Has(page, "Wren on Dawnmere")) << page;
    EXPECT_TRUE(Has(page, "03-14 13:00 to now, ")) << page;
}

}  // namespace
