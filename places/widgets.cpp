#include "places/widgets.h"

#include <imgui.h>

namespace ashen::places::widgets {

void NoteLine(const std::string& text) { ImGui::TextDisabled("%s", text.c_str()); }

bool Button(const char* label, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    ImGui::EndDisabled();
    return clicked;
}

bool Hovered() { return ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled); }

void Tip(const std::string& text) { ImGui::SetTooltip("%s", text.c_str()); }

}  // namespace ashen::places::widgets
