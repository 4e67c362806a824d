// The overlay's frame without a device: Dear ImGui's display and time set by
// hand, and its texture requests answered as a renderer would, so the frame's
// logic runs in any program (the tests, the simulated session). A frame's
// texts can be read back, and a failed IM_ASSERT fails the frame.
#pragma once

#include <cstdint>
#include <initializer_list>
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

// ---- pressing items by their identity, as the keyboard's activation does ----
// One step of an item's ID path: a pushed text (a label is the last one) or
// a pushed number.
struct IdStep {
    IdStep(const char* text) : text(text) {}
    IdStep(int number) : number(number) {}
    const char* text = nullptr;
    int number = 0;
};
// The ID of the window of that name (a popup's, "##Combo_00"); 0 when none
// was drawn. With an empty name: the child window in which the open menu
// page draws its module's page.
unsigned WindowId(const char* name = "");
// The ID of an item in a window: down the steps from the window's own ID,
// as Dear ImGui hashes a label ("###" included) and a pushed number. Table
// steps are the table's name.
unsigned ItemId(unsigned window, std::initializer_list<IdStep> path);
// Presses the item in one more headless frame; the frame's texts are read
// back after it.
void Press(unsigned item);

// Opens, at the start of the next frame that has the menu's module page, the
// pop-up that the page opens with ImGui::OpenPopup(popup) inside the ID
// scopes `scopes` (pushed by the page in this order): as a click on its
// button would. The page must be drawn within three frames.
void OpenPagePopup(const std::vector<std::string>& scopes, const std::string& popup);

}  // namespace ashen::test
