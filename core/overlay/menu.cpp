/*
 * Builds the menu window anew on each frame. MenuModules takes a snapshot of every hosted module,
 * asking each healthy one whether it is listed and how its switch stands, under guard;
 * GroupModules orders that snapshot into sidebar groups; DrawMenu uses the same snapshot for the
 * sidebar, the home page and PageModule's choice of page. SelectedPage holds a module title, set
 * by a sidebar click or by ShowMenuPage, which turns a module name into the title of the page to
 * show. g_pageOwner is set only while a module's OnMenu runs, and g_scrollRequest is applied to
 * the settings area for a fixed number of frames.
 */
#include "core/overlay/menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/overlay.h"
#include "core/overlay/widgets.h"

namespace ashen::overlay {

// Holds a title, not a module name: a click stores the sidebar row's text and ShowMenuPage stores
// the shown module's title.
std::string SelectedPage = "Home";
const char* g_pageOwner = nullptr;
// A request at 0 or above is applied by DrawModulePage; -1 means none.
float g_scrollRequest = -1;
int g_scrollFrames = 0;

namespace {

// A scroll request is applied on this many consecutive frames of the settings area before it is
// dropped.
constexpr int kScrollFrames = 7;
constexpr float kSidebarWidth = 190;
constexpr float kHomeTitleWidth = 170;
constexpr float kHomeTextAt = 240;
constexpr float kTitleScale = 1.35f;

const ImVec4 kFaultRed(1.0f, 0.5f, 0.4f, 1.0f);
const ImVec4 kSidebarBackground(0.13f, 0.14f, 0.17f, 1.0f);
const ImVec4 kDotOff(0.30f, 0.32f, 0.37f, 1.0f);
const ImVec4 kSwitchOffHovered(0.32f, 0.34f, 0.40f, 1.0f);
const ImVec4 kSwitchOff(0.24f, 0.26f, 0.31f, 1.0f);

bool IsFixedGroup(const std::string& group) {
    return std::find(std::begin(MenuGroups), std::end(MenuGroups), group) != std::end(MenuGroups);
}

void Title(const char* text) {
    // A null font keeps the current one at 1.35 times its size, e.g. 17 pixels become about 23.
    ImGui::PushFont(nullptr, ImGui::GetFontSize() * kTitleScale);
    ImGui::TextUnformatted(text);
    ImGui::PopFont();
}

void GroupHeading(const std::string& name) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleColor(ImGuiCol_Text, kAmber);
    ImGui::SeparatorText(name.c_str());
    ImGui::PopStyleColor();
}

void Switch(Module& module, bool on) { internal::SwitchByUser(module, on); }

void DrawSidebar(const std::vector<MenuGroup>& groups) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kSidebarBackground);
    // Fixed width of 190 and full height; the inner "entries" child holds the rows, and both must
    // be ended in reverse order.
    ImGui::BeginChild("sidebar", ImVec2(kSidebarWidth, 0), ImGuiChildFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleColor();
    ImGui::BeginChild("entries");
    // Home has no switch, so it is never dimmed and gets no dot.
    SidebarEntry("Home", false, false);
    for (const MenuGroup& group : groups) {
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::TextColored(kGrey, "%s", group.name.c_str());
        for (const MenuModule& m : group.modules) SidebarEntry(m.title.c_str(), m.hasSwitch, m.isOn);
    }
    ImGui::EndChild();
    ImGui::EndChild();
}

void DrawModulePage(const MenuModule& page) {
    // Both pointers are set for every MenuModule that MenuModules produces, because entries
    // without a module are skipped there.
    internal::Entry& entry = *page.entry;
    Module& module = *page.module;
    Title(entry.title.c_str());
    if (page.hasSwitch) {
        // Places the switch 44 pixels left of the right edge of the remaining width.
        ImGui::SameLine(ImGui::GetContentRegionAvail().x - 44);
        bool on = page.isOn;
        ImGui::BeginDisabled(page.faulted);
        // A faulted module is drawn disabled and is never switched, even if the click registers.
        if (ToggleSwitch("##main", &on) && !page.faulted) Switch(module, on);
        ImGui::EndDisabled();
    }
    if (!entry.description.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", entry.description.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 2));

    ImGui::BeginChild("settings");
    // Applied inside the settings child, so it scrolls that area and not the whole page.
    if (g_scrollRequest >= 0) {
        ImGui::SetScrollY(g_scrollRequest);
        if (++g_scrollFrames >= kScrollFrames) {
            g_scrollRequest = -1;
            g_scrollFrames = 0;
        }
    }
    // Widgets in the page take 42% of the available width unless the module pushes its own.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.42f);
    if (page.faulted) {
        ImGui::PushStyleColor(ImGuiCol_Text, kFaultRed);
        ImGui::TextWrapped(
            "This stopped after an error. Restart the game to get it back (Tarnwick.log in the game folder says "
            "what happened).");
        ImGui::PopStyleColor();
    } else {
        // A fault inside the page leaves Dear ImGui's stacks as they were
        // at the fault: they are put back to what they are now.
        ImGuiErrorRecoveryState before;
        ImGui::ErrorRecoveryStoreState(&before);
        // HotkeyButton calls made by OnMenu register this title as their owner; the pointer is
        // cleared after Guarded returns, whether the call ran or not.
        g_pageOwner = entry.title.c_str();
        const bool ran = internal::Guarded(module, "OnMenu", [&module] { module.OnMenu(); });
        g_pageOwner = nullptr;
        if (!ran) {
            ImGuiIO& io = ImGui::GetIO();
            // Recovery normally asserts on each scope it closes; that is turned off for the
            // recovery and set back afterwards.
            const bool asserts = io.ConfigErrorRecoveryEnableAssert;
            io.ConfigErrorRecoveryEnableAssert = false;
            ImGui::ErrorRecoveryTryToRecoverState(&before);
            io.ConfigErrorRecoveryEnableAssert = asserts;
        }
    }
    ImGui::PopItemWidth();
    ImGui::EndChild();
}

// Lists only modules with a switch; a group without any gets no heading.
void DrawHomePage(const std::vector<MenuGroup>& groups) {
    Title("Tarnwick");
    ImGui::TextDisabled("The guild tool of the Corvaine");
    ImGui::TextDisabled("Switch on what you want to see. Click a name to see what it does.");
    // The child's negative height leaves room below it for the 6-pixel gap and the menu-key line.
    const float footer = 6 + ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("overview", ImVec2(0, -footer));
    for (const MenuGroup& group : groups) {
        bool first = true;
        for (const MenuModule& m : group.modules) {
            if (!m.hasSwitch) continue;
            if (first) GroupHeading(group.name);
            first = false;
            // The module title scopes the "##switch" ID, so each row's switch is a separate
            // widget; two modules with the same title would share one.
            ImGui::PushID(m.title.c_str());
            bool on = m.isOn;
            ImGui::BeginDisabled(m.faulted);
            if (ToggleSwitch("##switch", &on) && !m.faulted) Switch(*m.module, on);
            ImGui::EndDisabled();
            ImGui::SameLine();
            // Passes the module's name, not its title, so the module's PageFor answer can redirect
            // to another page.
            if (ImGui::Selectable(m.title.c_str(), false, 0, ImVec2(kHomeTitleWidth, 0)))
                ShowMenuPage(m.name.c_str());
            ImGui::SameLine(kHomeTextAt);
            if (m.faulted)
                ImGui::TextColored(kRed, "stopped after an error: restart the game");
            else {
                // Long descriptions wrap in their column rather than run off the page.
                ImGui::PushTextWrapPos(0.0f);
                ImGui::TextDisabled("%s", m.description.c_str());
                ImGui::PopTextWrapPos();
            }
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::TextDisabled("%s opens and closes this menu.", KeyName(g_menuKey));
}

}  // namespace

// Example: listed modules in groups "Map", "Extra" and "Items", in that host order, give the
// groups Items, Map, Extra, because the fixed groups come first in MenuGroups order; unlisted
// modules create no group.
std::vector<MenuGroup> GroupModules(const std::vector<MenuModule>& modules) {
    std::vector<MenuGroup> groups;
    // Adds a group only once, keeping the order of first appearance.
    auto take = [&groups](const std::string& name) {
        for (const MenuGroup& g : groups)
            if (g.name == name) return;
        groups.push_back({name, {}});
    };
    for (const char* fixed : MenuGroups)
        for (const MenuModule& m : modules)
            if (m.listed && m.group == fixed) {
                take(fixed);
                break;
            }
    for (const MenuModule& m : modules)
        if (m.listed && !IsFixedGroup(m.group)) take(m.group);

    for (MenuGroup& group : groups) {
        for (const MenuModule& m : modules)
            if (m.listed && m.group == group.name) group.modules.push_back(m);
        // Stable, so modules equal in menu order and title keep host order.
        std::stable_sort(group.modules.begin(), group.modules.end(), [](const MenuModule& a, const MenuModule& b) {
            if (a.menuOrder != b.menuOrder) return a.menuOrder < b.menuOrder;
            return a.title < b.title;
        });
        // Switch modules move ahead without losing their sorted order: A (order 50, no switch) and
        // B (order 100, switch) end up B, A.
        std::stable_partition(group.modules.begin(), group.modules.end(),
                              [](const MenuModule& m) { return m.hasSwitch; });
    }
    return groups;
}

std::vector<MenuModule> MenuModules() {
    std::vector<MenuModule> modules;
    for (internal::Entry& entry : internal::Entries()) {
        // Entries without a module object do not appear in the menu at all.
        if (!entry.module) continue;
        Module& module = *entry.module;
        MenuModule m;
        m.module = &module;
        m.entry = &entry;
        m.name = entry.name;
        m.title = entry.title;
        m.group = entry.group.empty() ? "Other" : entry.group;
        m.description = entry.description;
        m.menuOrder = entry.menuOrder;
        m.faulted = internal::HasFaulted(&module);
        // A faulted module is not asked anything: it stays listed, shows the switch its entry
        // records, and counts as off.
        if (m.faulted) {
            m.hasSwitch = entry.hasSwitch;
        } else {
            // If Listed throws, m.listed keeps its default of true.
            internal::Guarded(module, "Listed", [&] { m.listed = module.Listed(); });
            const internal::SwitchState state = internal::SwitchOf(module);
            m.hasSwitch = state.hasSwitch;
            m.isOn = state.isOn;
            // A fault in the questions above leaves the module as faulted.
            if (internal::HasFaulted(&module)) {
                m.faulted = true;
                m.hasSwitch = entry.hasSwitch;
                m.isOn = false;
            }
        }
        modules.push_back(std::move(m));
    }
    return modules;
}

// Every match replaces the previous one, so the last module in host order with the title wins; no
// match, "Home" included unless a module has that title, gives null and the home page.
const MenuModule* PageModule(const std::vector<MenuModule>& modules, const std::string& page) {
    const MenuModule* found = nullptr;
    for (const MenuModule& m : modules)
        if (m.title == page) found = &m;
    return found;
}

// A module named by the key may name another module's page through PageFor: e.g. key "loot"
// answered with "map" selects the title of the module named "map". An unknown answer, or a key
// that names no module, leaves the key itself selected, which usually matches no title and shows
// the home page.
void ShowMenuPage(const char* key) {
    const std::string asked = key ? key : "";
    g_menuOpen = !asked.empty();
    if (!asked.empty()) {
        const internal::Entry* entry = nullptr;
        if (Module* module = internal::ModuleNamed(asked)) {
            std::string page;
            internal::Guarded(*module, "PageFor", [&] {
                const char* answer = module->PageFor(asked.c_str());
                if (answer) page = answer;
            });
            Module* shown = page.empty() ? module : internal::ModuleNamed(page);
            entry = shown ? internal::EntryOf(shown) : nullptr;
        }
        SelectedPage = entry ? entry->title : asked;
    }
    // Every call, closing included, scrolls the page to the top; OpenMenuScrolled then overrides
    // the position.
    g_scrollRequest = 0;
    g_scrollFrames = 0;
}

void OpenMenuAt(const char* key) { ShowMenuPage(key); }

void OpenMenuScrolled(const char* key, float y) {
    ShowMenuPage(key);
    // Negative positions become 0, the top.
    g_scrollRequest = std::max(y, 0.0f);
}

bool ToggleSwitch(const char* id, bool* on) {
    // With a frame height of 27 (17-pixel font plus 5 pixels of padding above and below), the pill
    // is about 22 high and 40 wide.
    const float height = ImGui::GetFrameHeight() * 0.82f;
    const float width = height * 1.8f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, height));
    // A null pointer still reports the click but flips nothing, and the switch is drawn off.
    if (clicked && on) *on = !*on;
    const bool value = on && *on;
    const ImVec4& fill = value ? kAmber : ImGui::IsItemHovered() ? kSwitchOffHovered : kSwitchOff;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float half = height * 0.5f;
    // Rounding by half the height makes both ends fully round.
    draw->AddRectFilled(at, ImVec2(at.x + width, at.y + height), ImGui::GetColorU32(fill), half);
    // The knob's centre sits half a height from the end it is on, with a radius 2.5 pixels smaller
    // than that half.
    const float knobX = value ? at.x + width - half : at.x + half;
    draw->AddCircleFilled(ImVec2(knobX, at.y + half), half - 2.5f, IM_COL32(245, 245, 245, 255));
    return clicked;
}

void SidebarEntry(const char* name, bool hasSwitch, bool isOn) {
    if (!name) return;
    ImGui::PushID(name);
    const bool wasSelected = SelectedPage == name;
    const float height = ImGui::GetTextLineHeight() + 8;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The selectable has an empty visible label; the dot and the name are drawn over it by the
    // draw list.
    if (ImGui::Selectable("##entry", wasSelected, 0, ImVec2(0, height))) SelectedPage = name;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (hasSwitch)
        draw->AddCircleFilled(ImVec2(at.x + 10, at.y + height * 0.5f), 4, ImGui::GetColorU32(isOn ? kAmber : kDotOff));
    // An off switch dims its name, except on the row that is selected.
    const bool dim = hasSwitch && !isOn && !wasSelected;
    draw->AddText(ImVec2(at.x + 24, at.y + 4), ImGui::GetColorU32(dim ? ImGuiCol_TextDisabled : ImGuiCol_Text), name);
    ImGui::PopID();
}

void DrawMenu() {
    ImGui::SetNextWindowSize(ImVec2(900, 600), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(700, 400), ImVec2(4000, 4000));
    // The window's close button writes false into g_menuOpen; BuildFrame notices the change and
    // starts saving.
    if (ImGui::Begin("Tarnwick###Tarnwick", &g_menuOpen, ImGuiWindowFlags_NoCollapse)) {
        const std::vector<MenuModule> modules = MenuModules();
        const std::vector<MenuGroup> groups = GroupModules(modules);
        DrawSidebar(groups);
        ImGui::SameLine();
        ImGui::BeginChild("page", ImVec2(0, 0), ImGuiChildFlags_AlwaysUseWindowPadding);
        if (const MenuModule* page = PageModule(modules, SelectedPage))
            DrawModulePage(*page);
        else
            DrawHomePage(groups);
        ImGui::EndChild();
    }
    // End must follow Begin even when Begin returns false, as when the window is collapsed or
    // clipped.
    ImGui::End();
}

void detail::ForgetMenu() {
    SelectedPage = "Home";
    g_pageOwner = nullptr;
    g_scrollRequest = -1;
    g_scrollFrames = 0;
}

}  // namespace ashen::overlay
