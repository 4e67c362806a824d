// Every page of every hosted module can be reached: a click on its entry in
// the menu's sidebar shows it, or a button on a page that the sidebar shows
// opens it. The Knowledge and Game Data pages stand in the group "Records".
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/host/registry.h"
#include "core/overlay/menu.h"
#include "tests/modules/bestiary/pages_fixture.h"

namespace ashen::test {
namespace {

using overlay::MenuGroup;

// The scrolling list of the menu's sidebar; 0 when it was not drawn.
unsigned SidebarId() {
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        const std::string name = window->Name;
        if (name.rfind("Tarnwick###Tarnwick/sidebar_", 0) == 0 && name.find("/entries_") != std::string::npos)
            return window->ID;
    }
    return 0;
}

// Whether the open page's module drew anything below its title.
bool PageDrewSomething() {
    const ImGuiWindow* page = ImGui::FindWindowByID(WindowId());
    return page && page->DC.CursorMaxPos.y > page->DC.CursorStartPos.y;
}

// A page without a sidebar entry, and the button that opens it on a page
// with one.
struct Route {
    const char* page;  // the title of the page opened
    const char* from;  // the title of the page with the button
    const char* tab;   // the tab of `from` that shows the button; null: none
    std::vector<IdStep> button;
};

class PageRoutes : public PageSession {
protected:
    std::vector<MenuGroup> Groups() {
        const auto hold = internal::LockHost();
        return overlay::GroupModules(overlay::MenuModules());
    }
    // The titles of the hosted modules, in host order.
    std::vector<std::string> Titles() {
        const auto hold = internal::LockHost();
        std::vector<std::string> titles;
        for (const overlay::MenuModule& m : overlay::MenuModules()) titles.push_back(m.title);
        return titles;
    }
    // A click on the sidebar's entry of that title.
    void ClickSidebar(const std::string& title) {
        overlay::OpenMenuAt("Home");
        HeadlessFrame();
        Press(ItemId(SidebarId(), {title.c_str(), "##entry"}));
    }
};

TEST_F(PageRoutes, EveryPageIsReachableFromTheSidebar) {
    StartModules();
    std::set<std::string> inSidebar;
    for (const MenuGroup& group : Groups())
        for (const overlay::MenuModule& m : group.modules) inSidebar.insert(m.title);

    const std::vector<Route> routes = {
        {"Shops and Banks", "Knowledge", "Shops and banks",
         {"knowledge tabs", "Shops and banks", "Shop recognition and bank settings"}},
        {"SDK Status", "Settings", nullptr, {"SDK Status"}},
    };
    std::vector<std::string> withPages;
    for (const std::string& title : Titles()) {
        overlay::ShowMenuPage(title.c_str());
        HeadlessFrame();
        if (overlay::SelectedPage != title || !PageDrewSomething()) continue;
        withPages.push_back(title);
        if (inSidebar.count(title)) {
            ClickSidebar(title);
            EXPECT_EQ(overlay::SelectedPage, title);
            EXPECT_TRUE(PageDrewSomething()) << title;
            continue;
        }
        const auto route = std::find_if(routes.begin(), routes.end(), [&](const Route& r) { return r.page == title; });
        if (route == routes.end()) {
            ADD_FAILURE() << "no way to the page " << title;
            continue;
        }
        EXPECT_TRUE(inSidebar.count(route->from)) << route->from;
        ClickSidebar(route->from);
        if (route->tab) {
            SelectTab(route->tab);
            HeadlessFrame();
        }
        unsigned id = WindowId();
        for (const IdStep& step : route->button) id = ItemId(id, {step});
        Press(id);
        EXPECT_EQ(overlay::SelectedPage, title) << "from " << route->from;
        EXPECT_TRUE(PageDrewSomething()) << title;
    }
    for (const char* title : {"Knowledge", "Game Data", "Shops and Banks", "SDK Status", "Item Search"})
        EXPECT_NE(std::find(withPages.begin(), withPages.end(), title), withPages.end()) << title;
}

TEST_F(PageRoutes, KnowledgeAndGameDataStandInRecords) {
    StartModules();
    std::vector<std::string> records;
    for (const MenuGroup& group : Groups())
        if (group.name == "Records")
            for (const overlay::MenuModule& m : group.modules) records.push_back(m.title);
    // By menu order, then title; those with a switch first.
    EXPECT_EQ(records, (std::vector<std::string>{"This session", "Past sessions", "Deaths", "Game Data", "Knowledge"}));
}

}  // namespace
}  // namespace ashen::test
