/*
 * Marks the tab named `label` in each tab bar of the current ImGui context as the one to select
 * next, so the following frame shows that tab.
 */
#include "tests/modules/guild/guild_fixture.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

namespace guild_test {

void GuildModules::SelectTab(const char* label) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
        if (!bar) continue;
        for (ImGuiTabItem& tab : bar->Tabs)
            if (std::strcmp(ImGui::TabBarGetTabName(bar, &tab), label) == 0) bar->NextSelectedTabId = tab.ID;
    }
}

}  // namespace guild_test
