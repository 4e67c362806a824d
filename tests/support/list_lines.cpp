#include "tests/support/list_lines.h"

#include <imgui_internal.h>

#include <string>

namespace ashen::test {

bool ListLinePoint(const char* list, int line, bool header, ImVec2& at) {
    // A table that scrolls and a child window both draw into a child window
    // named after the parent, the list and an id.
    const std::string part = std::string("/") + list + "_";
    ImGuiWindow* window = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && std::string(w->Name).find(part) != std::string::npos) window = w;
    if (!window) return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float font = ImGui::GetFontSize();
    // A table's rows hold one line of text between their cell paddings; a
    // child window's lines follow each other at the item spacing.
    const float pitch = header ? font + 2 * style.CellPadding.y : font + style.ItemSpacing.y;
    const float top = header ? window->Pos.y + pitch : window->Pos.y + style.WindowPadding.y;
    at = ImVec2(window->Pos.x + 30, top + pitch * static_cast<float>(line) + (header ? pitch : font) / 2);
    return true;
}

}  // namespace ashen::test
