// Helpers that module pages share so that they look alike: a help marker,
// section headings, a short description line, field widths, and a ready-made
// control for any setting a module declared. Called from module pages only,
// on the game's thread inside the frame.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/sdk.h"

struct ImVec2;
struct ImVec4;

namespace ashen::overlay {

// The menu's and the pages' colours: warnings, quiet text, headings.
extern const ImVec4 kRed;
extern const ImVec4 kGrey;
extern const ImVec4 kAmber;
// Good news and warnings on the modules' pages.
extern const ImVec4 kGreen;
extern const ImVec4 kPaleGreen;
extern const ImVec4 kOrange;

// The text in the table's next column.
void TextCell(const std::string& text);
// On the same line, "(?)" with `text` as its tooltip.
void HelpMarker(const char* text);
// A small gap, then the text as an amber separator heading, drawn as it
// stands ("##" in it is text).
void SectionHeading(const char* text);
// Grey text: the text up to its first stop, wrapped at the page's edge, the
// whole text on hover.
void DescriptionLine(const char* text);
float TextFieldWidth(const char* text);
float NumberFieldWidth(int digits, bool withButtons);
// The control of the module's declared setting `key`; true when the value
// changed.
bool SettingControl(Module* module, const char* key);
// SettingControl for every declared setting with a label, lists left out.
void SettingControls(Module* module);
// A module's window over the game: no title bar, sized to its contents,
// taking no focus when first shown and no keyboard navigation, its background
// at `opacityPercent`; locked, it cannot be moved and lets the mouse through
// to the game. At (x, y) until the layout file places it. As with
// ImGui::Begin, ImGui::End follows whatever it answers.
bool BeginOnScreen(const char* name, int opacityPercent, bool locked, float x, float y);
// A progress bar `width` pixels wide and of the usual height, filled to `fill`
// (0..1) in `colour` (red, green, blue, alpha), with `text` over it from its
// left edge, drawn as it stands. `textSize`: the text's size when measured
// already (ImGui::CalcTextSize), else null.
void FilledBar(float fill, float width, const std::array<float, 4>& colour, const std::string& text,
               const ImVec2* textSize = nullptr);
// The width a FilledBar needs to show all of `text`, or of a text that wide.
float FilledBarWidth(const std::string& text);
float FilledBarWidth(float textWidth);

// ---- Widgets that show text from outside -------------------------------------------
// Names and texts from the game, other players or a web site, on a widget as
// they stand: "##" and "###" in them are text, never an ID marker, and none is
// used as a format. Each widget's ID is `id`, a fixed "##" label of the
// caller's; rows of a list keep apart by the ID the caller pushes for each
// (ImGui::PushID of its index, or PushTextId of its key). Each answers and
// lays out as the Dear ImGui widget of that kind with `text` as its label,
// and stays the last item (for IsItemHovered and tooltips).

// ImGui::Selectable; `flags`: ImGuiSelectableFlags.
bool TextSelectable(const char* id, const std::string& text, bool selected, int flags = 0);
// ImGui::Button, or ImGui::SmallButton when `small`.
bool TextButton(const char* id, const std::string& text, bool small = false);
// ImGui::MenuItem in a pop-up or menu (not in a menu bar).
bool TextMenuItem(const char* id, const std::string& text);
// ImGui::Checkbox: a click on the box or the text flips `value`.
bool TextCheckbox(const char* id, const std::string& text, bool* value);
// ImGui::BeginCombo(label, preview): `label` is the page's own, `preview`
// the text shown in the closed box. ImGui::EndCombo follows when it answers
// true.
bool BeginTextCombo(const char* label, const std::string& preview);
// ImGui::PushID of every byte of the text ("###" in it resets nothing);
// ImGui::PopID follows.
void PushTextId(const std::string& text);

// ---- Decisions, without Dear ImGui ----------------------------------------------
// Where a description is cut: at its first '.', ':' or ';' at index 20 or
// later that a blank and more text follow. A '.' is kept.
struct DescriptionCut {
    std::string shown;
    bool cut = false;
};
DescriptionCut CutDescription(const char* text);

// The text a choice shows for `index`: its label, or "?" outside the labels.
const char* ChoiceShown(const std::vector<std::string>& labels, int index);

// The string field's buffer.
inline constexpr size_t kStringFieldSize = 1024;

}  // namespace ashen::overlay
