// The overlay's frame without a device: Dear ImGui's display and time set by
// hand, and its texture requests answered as a renderer would, so the frame's
// logic runs in any program (the tests, the simulated session). A frame's
// texts can be read back, and a failed IM_ASSERT fails the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::test {

// The overlay set up on a played window (the platform layer's fake windows),
// as the first Present of the game's device sets it up; EndPlayedOverlay
// forgets it and the played windows.
void SetUpPlayedOverlay(uintptr_t window);
void EndPlayedOverlay();

// One overlay frame (the menu key, then the frame up to Dear ImGui's render)
// on a display of that size; answers what the frame answers. A failed
// IM_ASSERT inside the frame (also one that a module's guard caught) throws
// std::logic_error naming it when the frame is done.
bool HeadlessFrame(float width = 1280, float height = 1024);

// The texts the last HeadlessFrame drew, in drawing order as Dear ImGui's log
// captures them: a line for each row of items, window titles left out,
// buttons in brackets ("[ Press ]"), each table cell after a "|". Closed tree nodes and
// collapsed windows show nothing of what they hold.
const std::string& FrameText();

// Picks the tab of that label in every tab bar that has one, from the next
// frame on (a frame must have drawn the tab bar).
void SelectTab(const char* label);

// Every failed IM_ASSERT since the overlay was set up, as "IM_ASSERT(...) at
// file:line".
const std::vector<std::string>& ImguiAssertions();

}  // namespace ashen::test
