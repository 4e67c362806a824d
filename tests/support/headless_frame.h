// The overlay's frame without a device: Dear ImGui's display and time set by
// hand, and its texture requests answered as a renderer would, so the frame's
// logic runs in any test program.
#pragma once

#include <cstdint>

namespace ashen::test {

// The overlay set up on a played window (the platform layer's fake windows),
// as the first Present of the game's device sets it up; EndPlayedOverlay
// forgets it and the played windows.
void SetUpPlayedOverlay(uintptr_t window);
void EndPlayedOverlay();

// One overlay frame (the menu key, then the frame up to Dear ImGui's render)
// on a display of that size; answers what the frame answers.
bool HeadlessFrame(float width = 1280, float height = 1024);

}  // namespace ashen::test
