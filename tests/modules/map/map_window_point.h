// Where a tile of the map lies on the screen in the map window's view, for
// the tests that point at the map's marks.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace ashen::test {

// The screen position of the tile's centre while the map window's view,
// drawn at `pixelsPerTile`, is centred on (cx, cy); (0, 0) without a view.
inline ImVec2 MapTileOnScreen(int32_t x, int32_t y, int32_t cx, int32_t cy, float pixelsPerTile) {
    const ImGuiWindow* view = nullptr;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).rfind("Map##lite/view_", 0) == 0) view = w;
    if (!view) return ImVec2(0, 0);
    const auto cells = [&](float extent) { return std::clamp(static_cast<int32_t>(extent / pixelsPerTile), 32, 1024); };
    const int32_t left = cx - cells(view->Size.x) / 2, top = cy - cells(view->Size.y) / 2;
    return ImVec2(view->Pos.x + (static_cast<float>(x - left) + 0.5f) * pixelsPerTile,
                  view->Pos.y + (static_cast<float>(y - top) + 0.5f) * pixelsPerTile);
}

}  // namespace ashen::test
