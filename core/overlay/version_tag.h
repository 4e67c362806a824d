// The version tag: "Tarnwick" and the build number in the corner the Window
// module chose, with the line about a different installed build when there
// is one (then always, in the bottom right when the tag is off).
#pragma once

namespace ashen::internal {

// Draws on Dear ImGui's background draw list; the frame calls it before the
// menu, inside a Dear ImGui frame.
void DrawVersionTag();

}  // namespace ashen::internal
