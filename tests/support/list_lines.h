// Where a line of a page's list lies, so that tests and pictures can click it
// as the user does.
#pragma once

#include <imgui.h>

namespace ashen::test {

// The screen point in the middle of line `line` (from 0) of the list named
// `list` as the last frame laid it out: a table of that id whose first line is
// its header row (`header`), or a child window of that name holding one line
// of text per item; the list scrolled to its top. False when no such list was
// drawn.
bool ListLinePoint(const char* list, int line, bool header, ImVec2& at);

// A left click in the middle of that line, as the user makes it: the pointer
// moves there, the button goes down, then up, with a frame drawn by `frame`
// after each step; then the pointer leaves, so that no tooltip covers what the
// next frame draws. False, with nothing done, when no such list was drawn.
template <class Frame>
bool ClickListLine(const char* list, int line, bool header, Frame&& frame) {
    ImVec2 at;
    if (!ListLinePoint(list, line, header, at)) return false;
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(at.x, at.y);
    frame();
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    frame();
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    frame();
    io.AddMousePosEvent(-1, -1);
    return true;
}

}  // namespace ashen::test
