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

void WrappedTooltip(const char* text, float fontSizes) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * fontSizes);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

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
    if (!setting.m_hasRange) return ImGui::InputInt(label, value, 1, 100);
    const char* format = setting.m_format.empty() ? "%d" : setting.m_format.c_str();
    return ImGui::SliderInt(label, value, setting.m_lowest, setting.m_highest, format);
}

// The string is edited in a buffer and written back only when edited: a
// longer string shows cut and stays whole until then.
bool StringControl(const settings::Entry& setting, const char* label) {
    std::string* value = setting.StringValue();
    if (!value) return false;
    char buffer[kStringFieldSize];
    const size_t length = std::min(value->size(), kStringFieldSize - 1);
    std::memcpy(buffer, value->data(), length);
    buffer[length] = '\0';
    if (!ImGui::InputText(label, buffer, sizeof buffer)) return false;
    *value = buffer;
    return true;
}

bool TextControl(const settings::Entry& setting, const char* label) {
    char* value = setting.TextValue();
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
            if (ImGui::Selectable(setting.m_choices[i].c_str(), current) && !current) {
                *index = i;
                changed = true;
            }
            if (current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return changed;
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
    ImGui::PushStyleColor(ImGuiCol_Text, kAmber);
    ImGui::SeparatorText(text ? text : "");
    ImGui::PopStyleColor();
}

DescriptionCut CutDescription(const char* text) {
    DescriptionCut result;
    if (!text) return result;
    const size_t length = std::strlen(text);
    result.shown.assign(text, length);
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
    if (line.cut) WrappedTooltip(text, 30);
}

float TextFieldWidth(const char* text) {
    return ImGui::CalcTextSize(text ? text : "").x + 2 * ImGui::GetStyle().FramePadding.x +
           ImGui::GetFontSize() * 0.5f;
}

float NumberFieldWidth(int digits, bool withButtons) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = static_cast<float>(std::max(digits, 1)) * ImGui::CalcTextSize("0").x + ImGui::CalcTextSize("-").x +
                  2 * style.FramePadding.x + ImGui::GetFontSize() * 0.5f;
    if (withButtons) width += 2 * (ImGui::GetFrameHeight() + style.ItemInnerSpacing.x);
    return width;
}

const char* ChoiceShown(const std::vector<std::string>& labels, int index) {
    return index >= 0 && index < static_cast<int>(labels.size()) ? labels[index].c_str() : "?";
}

bool SettingControl(Module* module, const char* key) {
    const settings::Entry* setting = DeclaredSetting(module, key);
    if (!setting || setting->m_label.empty()) {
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
    default:
        return false;
    }
    if (!setting->m_help.empty()) HelpMarker(setting->m_help.c_str());
    return changed;
}

void SettingControls(Module* module) {
    const internal::Entry* entry = module ? internal::EntryOf(module) : nullptr;
    if (!entry) return;
    for (const settings::Entry& setting : entry->schema.m_entries)
        if (!setting.m_label.empty() && setting.m_kind != settings::Kind::List)
            SettingControl(module, setting.m_key.c_str());
}

bool BeginOnScreen(const char* name, int opacityPercent, bool locked, float x, float y) {
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (locked) flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoMouseInputs;
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_FirstUseEver);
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
    const ImVec2 size = ImGui::CalcItemSize(ImVec2(width, 0.0f), ImGui::CalcItemWidth(),
                                            ImGui::GetFontSize() + style.FramePadding.y * 2.0f);
    const ImVec2 from = window->DC.CursorPos;
    const ImRect bar(from, ImVec2(from.x + size.x, from.y + size.y));
    ImGui::ItemSize(size, style.FramePadding.y);
    const char* end = text.c_str() + text.size();
    const ImVec2 at(bar.Min.x + style.FramePadding.x, bar.Min.y);
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&at, text.c_str(), end);
    // Outside the window's clip rectangle: nothing to draw.
    if (!ImGui::ItemAdd(bar, 0)) return;

    ImDrawList* list = window->DrawList;
    const float border = style.FrameBorderSize;
    if (border > 0.0f && (ImGui::GetColorU32(ImGuiCol_BorderShadow) & IM_COL32_A_MASK) == 0) {
        list->PathRect(ImVec2(bar.Min.x + 0.5f, bar.Min.y + 0.5f), ImVec2(bar.Max.x - 0.5f, bar.Max.y - 0.5f),
                       style.FrameRounding);
        list->AddConvexPolyFilled(list->_Path.Data, list->_Path.Size, ImGui::GetColorU32(ImGuiCol_FrameBg));
        list->AddPolyline(list->_Path.Data, list->_Path.Size, ImGui::GetColorU32(ImGuiCol_Border), ImDrawFlags_Closed,
                          border);
        list->PathClear();
    } else {
        ImGui::RenderFrame(bar.Min, bar.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
    }
    ImRect inside = bar;
    inside.Expand(-border);
    const float filled = fill == fill ? ImSaturate(fill) : 0.0f;
    ImGui::RenderRectFilledRangeH(list, inside, ImGui::GetColorU32(ImVec4(colour[0], colour[1], colour[2], colour[3])),
                                  0.0f, filled, style.FrameRounding);
    ImGui::RenderTextClippedEx(list, at, bar.Max, text.c_str(), end, textSize, ImVec2(0.0f, 0.5f), &bar);
}

float FilledBarWidth(const std::string& text) {
    return FilledBarWidth(ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x);
}

float FilledBarWidth(float textWidth) { return textWidth + ImGui::GetStyle().FramePadding.x * 2.0f; }

}  // namespace ashen::overlay
