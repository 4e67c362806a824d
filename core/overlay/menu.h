// The menu window: a sidebar of pages grouped by topic, a home page that
// lists every module with a switch, and the page of the selected module,
// which the module draws in its OnMenu. Drawn by the frame under the host
// lock while the menu is open and nothing is hidden.
#pragma once

#include <string>
#include <vector>

#include "core/sdk.h"

namespace ashen::internal {
struct Entry;
}

namespace ashen::overlay {

// The page the menu shows: "Home", a module's title, or a key that named no
// module. Lives for the whole run.
extern std::string SelectedPage;
// The title of the module whose page is being drawn; null outside a page.
extern const char* g_pageOwner;
// The scroll position the page applies on its next frames; -1: none.
extern float g_scrollRequest;
extern int g_scrollFrames;

// The sidebar's groups after "Home", in this order; any other group follows.
inline constexpr const char* MenuGroups[] = {"Items", "Map", "On screen", "Monsters", "Guild", "Records", "Settings"};

// What the menu knows of one module this frame.
struct MenuModule {
    Module* module = nullptr;
    internal::Entry* entry = nullptr;
    std::string name;
    std::string title;
    std::string group;
    std::string description;
    int menuOrder = 100;
    bool listed = true;
    bool hasSwitch = false;
    bool isOn = false;
    bool faulted = false;
};

struct MenuGroup {
    std::string name;
    std::vector<MenuModule> modules;
};

// The sidebar's groups from the modules in host order: the fixed groups that
// have a listed module, then any other group in the order of its first
// module; within a group by menu order and title, those with a switch first.
std::vector<MenuGroup> GroupModules(const std::vector<MenuModule>& modules);
// The hosted modules in host order, as the menu sees them now.
std::vector<MenuModule> MenuModules();
// The module whose page is shown for `page`: the last one in host order with
// that title; null: the home page. A module without a sidebar entry is only
// shown when its page is asked for (ShowMenuPage): the sidebar never selects it.
const MenuModule* PageModule(const std::vector<MenuModule>& modules, const std::string& page);

// Opens the menu at the page of the module known by `key`; an empty key
// closes the menu.
void OpenMenuAt(const char* key);
void ShowMenuPage(const char* key);
// Like ShowMenuPage, and the page scrolls to `y` (negative: 0).
void OpenMenuScrolled(const char* key, float y);

// A switch drawn as a pill; a click flips *on. True when clicked.
bool ToggleSwitch(const char* id, bool* on);
// One row of the sidebar.
void SidebarEntry(const char* name, bool hasSwitch, bool isOn);

namespace detail {
void ForgetMenu();
}  // namespace detail

}  // namespace ashen::overlay
