/*
 * Draws a small build label in one corner of the screen, on Dear ImGui's background draw list so
 * it sits under every window. It reads the installed-build text and the chosen corner. Corners 1
 * to 4 place the tag; any other value hides it, unless installed-build text exists, in which case
 * it goes bottom right. With that text the label is full size, in an accent colour on a dark
 * rounded box. Without it the label is smaller, translucent white, with a one-pixel dark shadow.
 */
#include "core/overlay/version_tag.h"

#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <string>

#include "core/update/build_identity.h"
#include "core/update/build_watch.h"

namespace ashen::internal {

namespace {

constexpr float kMargin = 6.0f;
// The plain tag is smaller than the current font.
constexpr float kPlainScale = 0.85f;

}  // namespace

void DrawVersionTag() {
    // Without a current context there is no frame to draw into.
    if (!ImGui::GetCurrentContext()) return;
    const std::string text = InstalledBuildText();
    // From the left/top tests below: 1 is top left, 2 top right, 3 bottom left, 4 bottom right.
    int corner = VersionTagCorner();
    if (corner < 1 || corner > 4) {
        // A different installed build is shown also with the tag off.
        if (text.empty()) return;
        corner = 4;
    }
    char label[512];
    if (text.empty())
        std::snprintf(label, sizeof label, "Tarnwick %d", BuildNumber());
    else
        std::snprintf(label, sizeof label, "Tarnwick %d  -  %s", BuildNumber(), text.c_str());

    ImFont* font = ImGui::GetFont();
    const float size = text.empty() ? ImGui::GetFontSize() * kPlainScale : ImGui::GetFontSize();
    const ImVec2 measured = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const bool left = corner == 1 || corner == 3;
    const bool top = corner == 1 || corner == 2;
    // The right and bottom corners subtract the measured text. For example, on a 1920-pixel-wide
    // display with a 200-pixel label: x = 1920 - 200 - 6 = 1714.
    const ImVec2 at(left ? kMargin : display.x - measured.x - kMargin,
                    top ? kMargin : display.y - measured.y - kMargin);

    ImDrawList* list = ImGui::GetBackgroundDrawList();
    if (!text.empty()) {
        // The box reaches 5 pixels beyond the text on each side and 3 above and below, so it eats
        // into the margin.
        const ImVec2 end(at.x + measured.x + 5.0f, at.y + measured.y + 3.0f);
        list->AddRectFilled(ImVec2(at.x - 5.0f, at.y - 3.0f), end, IM_COL32(20, 22, 28, 225), 4.0f);
        list->AddText(font, size, at, IM_COL32(255, 168, 92, 255), label);
    } else {
        list->AddText(font, size, ImVec2(at.x + 1.0f, at.y + 1.0f), IM_COL32(0, 0, 0, 110), label);
        list->AddText(font, size, at, IM_COL32(255, 255, 255, 105), label);
    }
}

}  // namespace ashen::internal
