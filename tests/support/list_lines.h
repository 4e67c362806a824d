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

}  // namespace ashen::test
