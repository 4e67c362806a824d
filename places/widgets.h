// The few widgets the place helpers draw with, in the current Dear ImGui
// window. They stand where the overlay's page widgets will serve.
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
