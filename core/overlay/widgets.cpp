/*
 * Builds the controls that module pages share, on top of Dear ImGui and its internal API.
 * SettingControl finds a module's declared schema entry by key and dispatches on its kind to a
 * control that edits the value in place through the entry's value pointer. SettingControls repeats
 * this for each labelled entry. The Text* widgets rebuild Selectable, Button, MenuItem, Checkbox
 * and a combo preview from ImGui internals, so outside text is drawn and logged whole and is never
 * read for "##" or as a format. The rest covers description cutting, field widths, on-screen
 * windows and progress bars. Everything here needs an ImGui frame with a current window.
 */
#include "core/overlay/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/host/registry.h"
#include "core/overlay/hotkeys.h"
#include "core/settings/schema.h"

namespace ashen::overlay {

const ImVec4 kRed(1.0f, 0.5f, 0.42f, 1.0f);
const ImVec4 kGrey(0.6f, 0.62f, 0.66f, 1.0f);
const ImVec4 kAmber(0.9f, 0.62f, 0.22f, 1.0f);
const ImVec4 kGreen(0.45f, 0.8f, 0.45f, 1.0f);
const ImVec4 kPaleGreen(0.55f, 0.85f, 0.55f, 1.0f);
const ImVec4 kOrange(1.0f, 0.66f, 0.36f, 1.0f);

namespace {

constexpr size_t kFirstCut = 20;

// The wrap width is given in multiples of the font size: 28 at a 13-pixel font wraps at 364
// pixels. The tooltip opens only after the short hover delay.
void WrappedTooltip(const char* text, float fontSizes) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * fontSizes);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A linear search of the module's schema. The first entry with the key wins, so among duplicate
// keys only the first is ever found. The result is null for a null module or key, or a module
// without an entry.
const settings::Entry* DeclaredSetting(Module* module, const char* key) {
    const internal::Entry* entry = module ? internal::EntryOf(module) : nullptr;
    if (!entry || !key) return nullptr;
    for (const settings::Entry& setting : entry->schema.m_entries)
        if (setting.m_key == key) return &setting;
    return nullptr;
}

bool NumberControl(const settings::Entry& setting, const char* label) {
    int* value = setting.IntValue();
    if (!value) return false;
    // Without a declared range the field steps by 1, or by 100 with the fast step.
    if (!setting.m_hasRange) return ImGui::InputInt(label, value, 1, 100);
    // An empty format falls back to a plain integer.
    const char* format = setting.m_format.empty() ? "%d" : setting.m_format.c_str();
    return ImGui::SliderInt(label, value, setting.m_lowest, setting.m_highest, format);
}

// The string is edited in a buffer and written back only when edited: a
// longer string shows cut and stays whole until then.
bool StringControl(const settings::Entry& setting, const char* label) {
    std::string* value = setting.StringValue();
    if (!value) return false;
    char buffer[kStringFieldSize];
    // At most kStringFieldSize - 1 characters fit, leaving room for the terminator. A
    // 1500-character string shows its first 1023. It keeps its tail unless the user edits the
    // field, which replaces it with the cut copy.
    const size_t length = std::min(value->size(), kStringFieldSize - 1);
    std::memcpy(buffer, value->data(), length);
    buffer[length] = '\0';
    if (!ImGui::InputText(label, buffer, sizeof buffer)) return false;
    *value = buffer;
    return true;
}

bool TextControl(const settings::Entry& setting, const char* label) {
    char* value = setting.TextValue();
    // m_size is the caller's buffer capacity including the terminator. Zero or less leaves nothing
    // to edit.
    if (!value || setting.m_size <= 0) return false;
    return ImGui::InputText(label, value, static_cast<size_t>(setting.m_size));
}

bool ChoiceControl(const settings::Entry& setting, const char* label) {
    int* index = setting.IntValue();
    if (!index) return false;
    bool changed = false;
    if (ImGui::BeginCombo(label, ChoiceShown(setting.m_choices, *index))) {
        for (int i = 0; i < static_cast<int>(setting.m_choices.size()); ++i) {
            const bool current = i == *index;
            // Picking the choice that is already current is not reported as a change.
            if (ImGui::Selectable(setting.m_choices[i].c_str(), current) && !current) {
                *index = i;
                changed = true;
            }
            // When the list opens, keyboard focus starts on the current choice.
            if (current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return changed;
}

// ImGui::RenderTextClipped without its cut at "##": the whole text, and the
// whole text in the frame's log.
void WholeTextClipped(const ImVec2& from, const ImVec2& to, const std::string& text, const ImVec2& size,
                      const ImVec2& align, const ImRect& clip) {
    // Empty text draws and logs nothing.
    if (text.empty()) return;
    const char* begin = text.data();
    const char* end = begin + text.size();
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), from, to, begin, end, &size, align, &clip);
    // Logs the full text, because RenderTextClippedEx only draws.
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&from, begin, end);
}

// The last item was added and drew itself: in view, or out of view with the
// frame's texts logged (the log takes every item's text).
bool ItemDrawn() { return ImGui::IsItemVisible() || ImGui::GetCurrentContext()->ItemUnclipByLog; }

ImVec2 WholeTextSize(const std::string& text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
}

}  // namespace

void TextCell(const std::string& text) {
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(text.c_str());
}

void HelpMarker(const char* text) {
    ImGui::SameLine();
    ImGui::TextDisabled("(?)");
    WrappedTooltip(text ? text : "", 28);
}

void SectionHeading(const char* text) {
    ImGui::Dummy(ImVec2(0, 4));
    // The gap above is laid out even in a skipped window, so the layout matches a visible one.
    if (ImGui::GetCurrentWindow()->SkipItems) return;
    if (!text) text = "";
    ImGui::PushStyleColor(ImGuiCol_Text, kAmber);
    // ImGui::SeparatorText with the whole text: it would end it at "##".
    ImGui::SeparatorTextEx(0, text, text + std::strlen(text), 0.0f);
    ImGui::PopStyleColor();
}

bool TextSelectable(const char* id, const std::string& text, bool selected, int flags) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    // Laid out for the text as Selectable lays out its label: as wide as the
    // text, its box reaching the right edge (or the text's end beyond it).
    const ImVec2 size = WholeTextSize(text);
    // Text is offset by the line's baseline, as Selectable offsets its label, so it lines up with
    // other text on the row.
    const ImVec2 at(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    // With SpanAllColumns the box may cover the parent's whole work width. Otherwise it may cover
    // the space from the cursor to the right edge.
    const float room = (flags & ImGuiSelectableFlags_SpanAllColumns) ? window->ParentWorkRect.GetWidth()
                                                                     : window->WorkRect.Max.x - at.x;
    // For example, with 300 pixels of room a 120-pixel text gets a box stretched to the edge. A
    // 400-pixel text keeps a 400-pixel box, so the box stays as long as the text.
    if (size.x < room) flags |= ImGuiSelectableFlags_SpanAvailWidth;
    // The label is the caller's "##" ID, so Selectable draws no text of its own.
    const bool pressed = ImGui::Selectable(id, selected, flags, size);
    // Drawn after Selectable so the text lies over the highlight. It is clipped to the item's box.
    if (ItemDrawn()) {
        const ImRect box(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        WholeTextClipped(at, ImVec2(window->WorkRect.Max.x, at.y + size.y), text, size,
                         ImGui::GetStyle().SelectableTextAlign, box);
    }
    return pressed;
}

bool TextButton(const char* id, const std::string& text, bool small) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 size = WholeTextSize(text);
    // A small button has no padding above and below and sits on the line's
    // text base, as SmallButton has it.
    const float paddingY = style.FramePadding.y;
    // The padding is zeroed only for the ButtonEx call and restored right after. The copy taken at
    // the next step keeps the value the button was laid out with, for placing the text.
    if (small) style.FramePadding.y = 0.0f;
    const ImVec2 padding = style.FramePadding;
    const bool pressed =
        ImGui::ButtonEx(id, ImVec2(size.x + padding.x * 2.0f, size.y + padding.y * 2.0f),
                        small ? static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_AlignTextBaseLine) : 0);
    style.FramePadding.y = paddingY;
    if (ItemDrawn()) {
        const ImRect box(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        // ButtonEx left its brackets waiting for a label it did not log.
        if (ImGui::GetCurrentContext()->LogEnabled)
            ImGui::LogSetNextTextDecoration(text.empty() ? nullptr : "[", text.empty() ? nullptr : "]");
        WholeTextClipped(ImVec2(box.Min.x + padding.x, box.Min.y + padding.y),
                         ImVec2(box.Max.x - padding.x, box.Max.y - padding.y), text, size, style.ButtonTextAlign, box);
    }
    return pressed;
}

bool TextMenuItem(const char* id, const std::string& text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    // As MenuItem lays out an item of a menu's column: the row reaches the
    // menu's edge, the width declared to the menu's columns for the next frame.
    const ImVec2 at = window->DC.CursorPos;
    const ImVec2 size = WholeTextSize(text);
    // Room for MenuItem's check mark column: 1.2 font sizes, truncated to whole pixels.
    const float tick = IM_TRUNC(ImGui::GetFontSize() * 1.20f);
    // Declares this row's widths to the menu. The menu's total width comes back, so the row spans
    // the menu.
    const float width = window->DC.MenuColumns.DeclColumns(0.0f, size.x, 0.0f, tick);
    ImGui::PushID(id);
    // An empty label under the pushed ID gives a stable ID from `id` with no visible label.
    const bool pressed = ImGui::Selectable("", false,
                                           ImGuiSelectableFlags_SelectOnRelease | ImGuiSelectableFlags_NoSetKeyOwner |
                                               ImGuiSelectableFlags_SetNavIdOnHover | ImGuiSelectableFlags_SpanAvailWidth,
                                           ImVec2(width, size.y));
    // The text starts at the menu's label column so it lines up with ordinary MenuItems.
    if (ImGui::IsItemVisible())
        ImGui::RenderText(ImVec2(at.x + window->DC.MenuColumns.OffsetLabel, at.y), text.data(),
                          text.data() + text.size(), false);
    ImGui::PopID();
    return pressed;
}

bool TextCheckbox(const char* id, const std::string& text, bool* value) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems || !value) return false;
    // Checkbox's box and layout, its label the whole text.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiID itemId = window->GetID(id);
    const ImVec2 size = WholeTextSize(text);
    const float square = ImGui::GetFrameHeight();
    const ImVec2 at = window->DC.CursorPos;
    // An empty text adds no inner spacing, so the item is just the square.
    const float textWidth = size.x > 0.0f ? style.ItemInnerSpacing.x + size.x : 0.0f;
    const ImRect whole(at, ImVec2(at.x + square + textWidth, at.y + size.y + style.FramePadding.y * 2.0f));
    // ItemSize runs before ItemAdd so the layout advances even when the item is clipped. A clipped
    // item then returns false without drawing.
    ImGui::ItemSize(whole, style.FramePadding.y);
    if (!ImGui::ItemAdd(whole, itemId)) return false;
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(whole, itemId, &hovered, &held);
    // MarkItemEdited lets IsItemEdited and IsItemDeactivatedAfterEdit see the flip.
    if (pressed) {
        *value = !*value;
        ImGui::MarkItemEdited(itemId);
    }
    const ImRect box(at, ImVec2(at.x + square, at.y + square));
    ImGui::RenderNavCursor(whole, itemId);
    ImGui::RenderFrame(box.Min, box.Max,
                       ImGui::GetColorU32(held && hovered ? ImGuiCol_FrameBgActive
                                          : hovered       ? ImGuiCol_FrameBgHovered
                                                          : ImGuiCol_FrameBg),
                       true, style.FrameRounding);
    if (*value) {
        // The inset is a sixth of the square, at least one pixel. A 19-pixel square gets
        // trunc(3.17) = 3, so the mark is 13 pixels.
        const float pad = std::max(1.0f, IM_TRUNC(square / 6.0f));
        ImGui::RenderCheckMark(window->DrawList, ImVec2(box.Min.x + pad, box.Min.y + pad),
                               ImGui::GetColorU32(ImGuiCol_CheckMark), square - pad * 2.0f);
    }
    const ImVec2 textAt(box.Max.x + style.ItemInnerSpacing.x, box.Min.y + style.FramePadding.y);
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&textAt, *value ? "[x]" : "[ ]");
    ImGui::RenderText(textAt, text.data(), text.data() + text.size(), false);
    return pressed;
}

bool BeginTextCombo(const char* label, const std::string& preview) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // A skipped window still calls BeginCombo, so the return and any EndCombo the caller pairs
    // with it match ImGui.
    if (window->SkipItems) return ImGui::BeginCombo(label, nullptr);
    // The closed box as BeginCombo lays it out; the preview goes over it
    // once drawn, in this window's own draw list (the open list has its own).
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 at = window->DC.CursorPos;
    // The frame is computed from the cursor before BeginCombo moves the cursor past it.
    const ImRect frame(at, ImVec2(at.x + ImGui::CalcItemWidth(), at.y + ImGui::GetFrameHeight()));
    const ImVec2 from(frame.Min.x + style.FramePadding.x, frame.Min.y + style.FramePadding.y);
    // The preview stops before the arrow button, which is one frame height wide. It never ends
    // left of the frame's start.
    const ImVec2 to(std::max(frame.Min.x, frame.Max.x - ImGui::GetFrameHeight()), frame.Max.y);
    const bool shown = !preview.empty() && (ImGui::IsRectVisible(frame.Min, frame.Max) ||
                                            ImGui::GetCurrentContext()->ItemUnclipByLog);
    const char* begin = preview.data();
    const char* end = begin + preview.size();
    // Logged before the label, as BeginCombo logs its preview.
    if (shown && ImGui::GetCurrentContext()->LogEnabled) {
        ImGui::LogSetNextTextDecoration("{", "}");
        ImGui::LogRenderedText(&from, begin, end);
    }
    ImDrawList* list = window->DrawList;
    const bool open = ImGui::BeginCombo(label, nullptr);
    // Drawn after BeginCombo so the text lies over the frame it just drew. It is clipped to the
    // stretch between the padding and the arrow.
    if (shown) ImGui::RenderTextClippedEx(list, from, to, begin, end, nullptr, ImVec2(0.0f, 0.0f), nullptr);
    return open;
}

void PushTextId(const std::string& text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The hash is seeded with the current top of the ID stack, so the same text under different
    // parents gives different IDs. Every byte counts, "###" included.
    ImGui::PushOverrideID(ImHashData(text.data(), text.size(), window->IDStack.back()));
}

DescriptionCut CutDescription(const char* text) {
    DescriptionCut result;
    if (!text) return result;
    const size_t length = std::strlen(text);
    result.shown.assign(text, length);
    // The search starts at index 20 and needs at least one character after the blank, so a stop
    // near the start or at the very end never cuts. In "Tracks every open trade: prices, counts."
    // the ':' at 23 qualifies, and shown becomes "Tracks every open trade" (the ':' is dropped).
    for (size_t i = kFirstCut; i + 2 < length; ++i) {
        const char c = text[i];
        if ((c != '.' && c != ':' && c != ';') || text[i + 1] != ' ') continue;
        result.shown.assign(text, c == '.' ? i + 1 : i);
        result.cut = true;
        break;
    }
    return result;
}

void DescriptionLine(const char* text) {
    const DescriptionCut line = CutDescription(text);
    // A first sentence wider than the page wraps at its edge.
    ImGui::PushTextWrapPos(0.0f);
    if (!line.cut) {
        ImGui::TextColored(kGrey, "%s", line.shown.c_str());
    } else {
        ImGui::TextColored(kGrey, "%s  (more)", line.shown.c_str());
    }
    ImGui::PopTextWrapPos();
    // The full text appears as a tooltip only when something was cut.
    if (line.cut) WrappedTooltip(text, 30);
}

float TextFieldWidth(const char* text) {
    // The text's width plus the frame padding on both sides and half a font size of slack.
    return ImGui::CalcTextSize(text ? text : "").x + 2 * ImGui::GetStyle().FramePadding.x +
           ImGui::GetFontSize() * 0.5f;
}

float NumberFieldWidth(int digits, bool withButtons) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // At least one digit, plus room for a minus sign. For example, 3 digits with a 7-pixel '0', a
    // 4-pixel '-', padding 4 and a 14-pixel font: 21 + 4 + 8 + 7 = 40.
    float width = static_cast<float>(std::max(digits, 1)) * ImGui::CalcTextSize("0").x + ImGui::CalcTextSize("-").x +
                  2 * style.FramePadding.x + ImGui::GetFontSize() * 0.5f;
    // Adds InputInt's two step buttons, each one frame height square, with spacing before each.
    if (withButtons) width += 2 * (ImGui::GetFrameHeight() + style.ItemInnerSpacing.x);
    return width;
}

const char* ChoiceShown(const std::vector<std::string>& labels, int index) {
    return index >= 0 && index < static_cast<int>(labels.size()) ? labels[index].c_str() : "?";
}

bool SettingControl(Module* module, const char* key) {
    const settings::Entry* setting = DeclaredSetting(module, key);
    if (!setting || setting->m_label.empty()) {
        // A missing or unlabelled setting shows a red line in place of the control.
        ImGui::TextColored(kRed, "(no setting \"%s\" with a label was declared)", key ? key : "");
        return false;
    }
    const char* label = setting->m_label.c_str();
    bool changed = false;
    switch (setting->m_kind) {
    case settings::Kind::Number:
        changed = NumberControl(*setting, label);
        break;
    case settings::Kind::OnOff:
        // No bool behind the entry leaves nothing drawn and nothing changed.
        if (bool* value = setting->OnOffValue()) changed = ImGui::Checkbox(label, value);
        break;
    case settings::Kind::String:
        changed = StringControl(*setting, label);
        break;
    case settings::Kind::Text:
        changed = TextControl(*setting, label);
        break;
    case settings::Kind::Hotkey:
        changed = HotkeyButton(label, setting->IntValue());
        break;
    case settings::Kind::Choice:
        changed = ChoiceControl(*setting, label);
        break;
    // Any other kind draws nothing and gets no help marker.
    default:
        return false;
    }
    if (!setting->m_help.empty()) HelpMarker(setting->m_help.c_str());
    return changed;
}

void SettingControls(Module* module) {
    const internal::Entry* entry = module ? internal::EntryOf(module) : nullptr;
    if (!entry) return;
    // Each call looks the key up again. With duplicate keys, each duplicate row shows the first
    // declared entry's control.
    for (const settings::Entry& setting : entry->schema.m_entries)
        if (!setting.m_label.empty() && setting.m_kind != settings::Kind::List)
            SettingControl(module, setting.m_key.c_str());
}

bool BeginOnScreen(const char* name, int opacityPercent, bool locked, float x, float y) {
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // NoMouseInputs lets clicks pass through the window to the game below.
    if (locked) flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoMouseInputs;
    // FirstUseEver applies the position only when the window has no saved one.
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_FirstUseEver);
    // Percent maps to alpha: 100 is fully opaque, 50 gives 0.5.
    ImGui::SetNextWindowBgAlpha(static_cast<float>(opacityPercent) / 100.0f);
    return ImGui::Begin(name, nullptr, flags);
}

void FilledBar(float fill, float width, const std::array<float, 4>& colour, const std::string& text,
               const ImVec2* textSize) {
    // Laid out as ImGui::ProgressBar lays out a bar of that width and drawn as
    // it draws one, with one path for the frame's inside and its border, and
    // the text from the left edge (ProgressBar's follows the fill's edge).
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Uses ImGui's item sizing: a width of 0 takes the default item width, and a negative width is
    // measured back from the right edge. The height is one frame height.
    const ImVec2 size = ImGui::CalcItemSize(ImVec2(width, 0.0f), ImGui::CalcItemWidth(),
                                            ImGui::GetFontSize() + style.FramePadding.y * 2.0f);
    const ImVec2 from = window->DC.CursorPos;
    const ImRect bar(from, ImVec2(from.x + size.x, from.y + size.y));
    ImGui::ItemSize(size, style.FramePadding.y);
    const char* end = text.c_str() + text.size();
    const ImVec2 at(bar.Min.x + style.FramePadding.x, bar.Min.y);
    // Logged before ItemAdd, so a bar scrolled out of view still appears in a log.
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&at, text.c_str(), end);
    // Outside the window's clip rectangle: nothing to draw.
    if (!ImGui::ItemAdd(bar, 0)) return;

    ImDrawList* list = window->DrawList;
    const float border = style.FrameBorderSize;
    // With a border and a fully transparent border shadow, a single path is filled and then
    // stroked. Otherwise RenderFrame draws the frame with its shadow.
    if (border > 0.0f && (ImGui::GetColorU32(ImGuiCol_BorderShadow) & IM_COL32_A_MASK) == 0) {
        // A half-pixel inset centres the border stroke on pixel rows and columns.
        list->PathRect(ImVec2(bar.Min.x + 0.5f, bar.Min.y + 0.5f), ImVec2(bar.Max.x - 0.5f, bar.Max.y - 0.5f),
                       style.FrameRounding);
        list->AddConvexPolyFilled(list->_Path.Data, list->_Path.Size, ImGui::GetColorU32(ImGuiCol_FrameBg));
        list->AddPolyline(list->_Path.Data, list->_Path.Size, ImGui::GetColorU32(ImGuiCol_Border), ImDrawFlags_Closed,
                          border);
        // AddConvexPolyFilled and AddPolyline leave the path in place, so it must be cleared
        // before other drawing.
        list->PathClear();
    } else {
        ImGui::RenderFrame(bar.Min, bar.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
    }
    ImRect inside = bar;
    inside.Expand(-border);
    // fill == fill is false only for NaN, which counts as empty. Other values are clamped: 1.4
    // fills the bar, -0.2 leaves it empty.
    const float filled = fill == fill ? ImSaturate(fill) : 0.0f;
    ImGui::RenderRectFilledRangeH(list, inside, ImGui::GetColorU32(ImVec4(colour[0], colour[1], colour[2], colour[3])),
                                  0.0f, filled, style.FrameRounding);
    // The text is left aligned, vertically centred and clipped to the bar. A given textSize spares
    // a second measurement.
    ImGui::RenderTextClippedEx(list, at, bar.Max, text.c_str(), end, textSize, ImVec2(0.0f, 0.5f), &bar);
}

float FilledBarWidth(const std::string& text) {
    return FilledBarWidth(ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x);
}

// Frame padding on both sides: an 80-pixel text with padding 4 needs 88.
float FilledBarWidth(float textWidth) { return textWidth + ImGui::GetStyle().FramePadding.x * 2.0f; }

}  // namespace ashen::overlay
