/*
 * Marks the player's attack target and the enemies nearby over the game view, and shows the
 * switches that drive the marks. MarkOf turns one danger rating and the switches into what to
 * draw. Each frame, OnDraw walks the current danger estimate and draws frames, labels and health
 * bars in screen space. SetRules copies the danger switches into the shared danger::g_rules, both
 * on load and on every frame the menu is drawn. The module registers its factory during static
 * initialisation.
 */
#include "modules/map/markers.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "core/game/objects.h"
#include "core/game/projection.h"
#include "core/host/registry.h"
#include "core/lore/lore.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "data/monster_tables.h"

namespace ashen::markers {

// Only the danger settings are passed on. levelsAbove is clamped to the slider's 0..30, whatever
// value was saved.
void SetRules(const Switches& switches, danger::Rules& rules) {
    rules.levelsAbove = std::clamp(switches.levelsAbove, 0, 30);
    rules.poisonAndDisease = switches.warnPoisonAndDisease;
    rules.bosses = switches.cautionBosses;
    rules.cautionLevels = switches.cautionLevels;
}

Mark MarkOf(const danger::Rating& rating, int32_t target, const Switches& switches) {
    Mark mark;
    // A zero target means there is none, so a rating with id 0 never becomes the target.
    const bool isTarget = target != 0 && rating.id == target;
    // A target that is not an enemy is marked only when framing is on.
    mark.marked = (isTarget && switches.target) || (switches.enemies && rating.enemy);
    if (!mark.marked) return mark;
    mark.frame = isTarget && switches.target;
    // Labels follow the enemies switch alone, so when it is on, a marked target is labelled too.
    mark.label = switches.enemies;
    if (!mark.label) return mark;
    mark.text = rating.name;
    mark.colour = isTarget ? kTargetLabel : kLabel;
    // The level, the boss prefix and the danger colour apply only to non-characters. Characters
    // keep their plain name and the target or label colour. A boss of level 12 reads "[Boss]
    // <name> (12)".
    if (!rating.character) {
        if (rating.levelUsed > 0) mark.text += " (" + std::to_string(rating.levelUsed) + ")";
        if (rating.lore.row && (rating.lore.row->flags & lore::Boss) != 0) mark.text = "[Boss] " + mark.text;
        if (switches.colourByDanger && !rating.reasons.empty()) mark.colour = kDangerLabel;
    }
    // The bar shows health over maxHealth, clamped to 0..1: 30 of 120 fills a quarter, which is 10
    // of the 40 px.
    if (rating.maxHealth > 0) {
        mark.bar = true;
        mark.fill = std::clamp(static_cast<float>(rating.health) / static_cast<float>(rating.maxHealth), 0.0f, 1.0f);
    }
    return mark;
}

// The slider's format: at 0 it shows "any number of", at 3 it shows "3 or more".
const char* LevelsFormat(int value) { return value == 0 ? "any number of" : "%d or more"; }

}  // namespace ashen::markers

namespace {

using namespace ashen;

class Markers final : public Module {
public:
    const char* Title() override { return "Enemy markers"; }
    const char* Name() override { return "Markers"; }
    int Kind() override { return 1; }
    const char* Group() override { return "On screen"; }
    int MenuOrder() override { return 20; }
    const char* Description() override { return "Marks your target and the enemies around you in the game view."; }
    int StateNow() override { return m_enabled ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_enabled; }
    void Switch(bool on) override { m_enabled = on; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.OnOff("enabled", m_enabled);
        schema.OnOff("target", m_s.target);
        schema.OnOff("enemies", m_s.enemies);
        schema.OnOff("colour_by_danger", m_s.colourByDanger);
        schema.OnOff("own_tile", m_ownTile);
        schema.OnOff("caution_levels", m_s.cautionLevels);
        schema.Number("levels_above", m_s.levelsAbove).Range(0, 30);
        schema.OnOff("warn_poison_and_disease", m_s.warnPoisonAndDisease);
        schema.OnOff("caution_bosses", m_s.cautionBosses);
    }
    // Pushes the loaded switches into the shared rules, so saved settings apply without opening
    // the menu.
    void OnLoad(Config&) override { markers::SetRules(m_s, danger::g_rules); }
    int RunOrder() override { return 1100; }
    void OnMenu() override;
    void OnDraw() override;

private:
    bool m_enabled = false;
    markers::Switches m_s;
    bool m_ownTile = false;
};

void Markers::OnMenu() {
    ImGui::Checkbox("Frame my attack target", &m_s.target);
    ImGui::Checkbox("Name, level and health over enemies", &m_s.enemies);
    // Colour by danger only affects labels, so it is greyed out while they are off.
    ImGui::BeginDisabled(!m_s.enemies);
    ImGui::Checkbox("Colour by danger", &m_s.colourByDanger);
    ImGui::EndDisabled();
    overlay::HelpMarker(
        "Orange for what is dangerous to you, as said below. A boss has \"[Boss]\" in front of its name either way. "
        "The level is that of the kind, from the game's data and the DU Vozuvuda. An enemy is what is hostile, and "
        "whatever swings at you - a deer that leaves you alone is not marked.");
    overlay::SectionHeading("What counts as dangerous");
    // An unlabelled checkbox turns on the level test; the slider beside it is greyed out while the
    // test is off.
    ImGui::Checkbox("##levels", &m_s.cautionLevels);
    ImGui::SameLine();
    ImGui::BeginDisabled(!m_s.cautionLevels);
    ImGui::SliderInt("levels above mine", &m_s.levelsAbove, 0, 30, markers::LevelsFormat(m_s.levelsAbove));
    ImGui::EndDisabled();
    ImGui::Checkbox("Anything whose hits leave poison or disease", &m_s.warnPoisonAndDisease);
    ImGui::Checkbox("Bosses", &m_s.cautionBosses);
    overlay::DescriptionLine(
        "One answer for every page: the markers, the target frame and the map colour by it. A kind that keeps "
        "killing your characters counts too (the Death Log says which).");
    // Runs on each frame the menu is drawn, so a changed switch reaches the shared rules at once.
    markers::SetRules(m_s, danger::g_rules);
}

void Markers::OnDraw() {
    float vx = 0, vy = 0, vw = 0, vh = 0;
    // Nothing is drawn while the module is off, outside the world, or without the game view's
    // rectangle.
    if (!m_enabled || !game::InWorld() || !game::WorldViewRect(vx, vy, vw, vh)) return;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Clips to the game view, so marks near its edges stay inside it.
    list->PushClipRect(ImVec2(vx, vy), ImVec2(vx + vw, vy + vh), true);
    if (m_ownTile) {
        const game::Object me = game::PlayerObject();
        game::TileQuad quad;
        // The outline of the player's tile is a closed polygon through its four projected corners.
        if (me && game::TileToScreen(game::ObjectX(me), game::ObjectY(me), &quad)) {
            ImVec2 points[4];
            for (size_t i = 0; i < 4; ++i) points[i] = ImVec2(quad.corners[i].x, quad.corners[i].y);
            list->AddPolyline(points, 4, markers::kOwnTile, ImDrawFlags_Closed, 1.5f);
        }
    }
    const danger::Estimate& estimate = danger::Now();
    for (const danger::Rating& rating : estimate.ratings) {
        const markers::Mark mark = markers::MarkOf(rating, estimate.target, m_s);
        if (!mark.marked) continue;
        float cx = 0, cy = 0, w = 0, h = 0;
        // Ratings whose object is not on screen are skipped.
        if (!game::ObjectOnScreen(static_cast<uint32_t>(rating.id), cx, cy, w, h)) continue;
        const float left = cx - w / 2;
        const float top = cy - h / 2;
        // The frame goes around the object's screen box, with 3 px rounding and a 2 px line.
        if (mark.frame) list->AddRect(ImVec2(left, top), ImVec2(left + w, top + h), markers::kTargetFrame, 3.0f, 0, 2.0f);
        if (!mark.label) continue;
        const ImVec2 size = ImGui::CalcTextSize(mark.text.c_str());
        // The text is centred over the object, with its bottom 8 px above the box. The shadow is
        // drawn first, 1 px down and to the right.
        const float x = cx - size.x / 2;
        const float y = top - size.y - 8;
        list->AddText(ImVec2(x + 1, y + 1), markers::kShadow, mark.text.c_str());
        list->AddText(ImVec2(x, y), mark.colour, mark.text.c_str());
        if (!mark.bar) continue;
        // The bar is 40 px wide, centred on the object, and runs from 6 to 2 px above the box, in
        // the gap under the text.
        list->AddRectFilled(ImVec2(cx - 20, top - 6), ImVec2(cx + 20, top - 2), markers::kBarBack);
        list->AddRectFilled(ImVec2(cx - 20, top - 6), ImVec2(cx - 20 + 40 * mark.fill, top - 2), markers::kBarFill);
    }
    list->PopClipRect();
}

// Registers the module's factory during static initialisation; the flag only gives the call a
// place to run.
const bool g_markersRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<Markers>, "Markers");
    return true;
}();

}  // namespace
