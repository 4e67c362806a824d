// The overlay's frame without a device: Dear ImGui's display and time set by
// hand, and its texture requests answered as a renderer would, so the frame's
// logic runs in any test program.
#pragma once

namespace ashen::test {

// One overlay frame (the menu key, then the frame up to Dear ImGui's render)
// on a display of that size; answers what the frame answers.
bool HeadlessFrame(float width = 1280, float height = 1024);

}  // namespace ashen::test
