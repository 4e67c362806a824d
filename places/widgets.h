// The few widgets the place helpers draw with, in the current Dear ImGui
// window: whole grey lines (a page's description line would cut them), and a
// button that can be greyed out and still show why in its tooltip.
#pragma once

#include <string>

namespace ashen::places::widgets {

// A greyed line of text.
void NoteLine(const std::string& text);
// A button, greyed and not clickable unless `enabled`; true when clicked.
bool Button(const char* label, bool enabled);
// The mouse is over the last item, disabled or not.
bool Hovered();
// Shows the text as the tooltip of this frame.
void Tip(const std::string& text);

}  // namespace ashen::places::widgets
