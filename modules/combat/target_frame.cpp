// TargetFrame: a small movable frame over the game with the player's health
// and stamina, and while the player has a combat target, its name, level,
// distance and health, followed by what is known of its kind. What the frame
// decides is plain functions (target_frame.h); the module draws with them.
#include "modules/combat/target_frame.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/bars.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/type_defs.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "modules/bestiary/bestiary_page.h"
#include "modules/combat/danger.h"
#include "places/habitat.h"

namespace ashen::targetframe {

namespace {

// Only the first rows DropsOf gives are named, in its order.
constexpr size_t kDropsShown = 3;

}  // namespace

Bar BarOf(int32_t value, int32_t maximum) {
    // A maximum below 1 gives an empty bar marked "?", which avoids dividing by zero.
    if (maximum < 1) return {0.0f, "?"};
    const float fill = static_cast<float>(value) / static_cast<float>(maximum);
    // For 30 of 120 the fill is 0.25 and the text is "30 / 120". A value outside 0 to maximum
    // clamps the fill, but the text still shows the real numbers.
    return {std::clamp(fill, 0.0f, 1.0f), record::Decimal(value) + " / " + record::Decimal(maximum)};
}

std::string TraitsText(const lore::Creature& creature) {
    uint32_t flags = creature.row ? creature.row->flags : 0;
    // The row's Berserks bit is cleared first and then set again from the game data when
    // creature.inData is true, so the game data's verdict replaces the row's bit either way.
    // Without a row, the flags start at 0.
    flags &= ~static_cast<uint32_t>(lore::Berserks);
    const bool berserks = creature.inData ? creature.berserker : creature.row && (creature.row->flags & lore::Berserks);
    if (berserks) flags |= lore::Berserks;
    return bestiary::FlagWords(flags);
}

std::vector<Line> KnowledgeLines(const lore::Creature& creature, int32_t weaponKind) {
    std::vector<Line> lines;
    // Empty texts are dropped, so a fact the creature lacks leaves no line at all.
    const auto add = [&lines](std::string text, int32_t kind) {
        if (!text.empty()) lines.push_back({std::move(text), kind});
    };
    add(creature.Summary(), Plain);
    if (creature.resistKnown) {
        const std::string resists = places::ResistanceLine(creature.resist);
        if (!resists.empty()) add("resists " + resists, Plain);
        // The bounds are checked before indexing resist, and a weapon kind of -1 shows nothing.
        // Only a positive resistance to the weapon in hand gets the highlighted line.
        if (weaponKind >= 0 && weaponKind < lore::kDamageKindCount && creature.resist[weaponKind] > 0) {
            add("your weapon (" + std::string(game::DamageTypeName(weaponKind)) + "): resisted " +
                    record::Decimal(creature.resist[weaponKind]) + "%",
                Highlighted);
        }
    }
    add(TraitsText(creature), Plain);
    if (creature.row) {
        std::string drops;
        const std::span<const lore::DropRow> rows = lore::DropsOf(*creature.row);
        for (size_t i = 0; i < rows.size() && i < kDropsShown; ++i) {
            if (!drops.empty()) drops += ", ";
            drops += lore::TextOf(rows[i].name);
        }
        if (!drops.empty()) add("Drops: " + drops, Grey);
    }
    return lines;
}

}  // namespace ashen::targetframe

namespace ashen {

namespace {

namespace tf = targetframe;

// The weapon in hand is polled at most every 500 ms instead of every frame.
constexpr uint64_t kFrameWeaponCheckMs = 500;
constexpr float kBarWidth = 200.0f;
constexpr float kOpacity = 0.55f;
constexpr ImVec4 kHighlight(1.0f, 0.8f, 0.35f, 1.0f);
constexpr ImVec4 kHealthColour(0.75f, 0.15f, 0.15f, 1.0f);
constexpr ImVec4 kStaminaColour(0.2f, 0.55f, 0.2f, 1.0f);
constexpr ImVec4 kTargetColour(0.8f, 0.45f, 0.1f, 1.0f);

void DrawBar(const tf::Bar& bar, const ImVec4& colour) {
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, colour);
    // The colour pushed only affects the bar's fill and is popped straight after, so it does not
    // leak into later widgets.
    ImGui::ProgressBar(bar.fill, ImVec2(kBarWidth, 0), bar.text.c_str());
    ImGui::PopStyleColor();
}

class TargetFrame final : public Module {
public:
    const char* Title() override { return "Target frame"; }
    const char* Name() override { return "Frames"; }
    int Kind() override { return 2; }
    const char* Group() override { return "On screen"; }
    int MenuOrder() override { return 10; }
    const char* Description() override { return "A movable frame with your bars and your target."; }
    int StateNow() override { return m_visible && game::InWorld() ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_visible; }
    void Switch(bool on) override { m_visible = on; }
    void Declare(settings::Schema& schema) override {
        schema.OnOff("visible", m_visible);
        schema.OnOff("target_lore", m_targetLore);
    }
    int RunOrder() override { return 1100; }
    void OnMenu() override;
    void OnDraw() override;

private:
    void DrawTarget(game::Object target);
    void CheckWeapon();
    void RebuildLines(game::Object target);

    bool m_visible = false;
    bool m_targetLore = true;
    std::vector<tf::Line> m_lines;
    // The type id whose lines are in m_lines; -1 forces a rebuild on the next draw of a target.
    int32_t m_lastTypeId = -1;
    int32_t m_weaponKind = -1;
    // A time in ms since start. Starting at 0 makes the first CheckWeapon call poll at once.
    uint64_t m_nextWeaponCheck = 0;
};

void TargetFrame::OnMenu() {
    ImGui::Checkbox("Show what is known about the target", &m_targetLore);
    overlay::HelpMarker(
        "Under the target's bar: the level, health and damage of its kind, what it resists - and by how much it "
        "resists the weapon in your hand - the bestiary's notes and its three dearest drops. A line with nothing to "
        "say is left out. It comes from the game's own data and from the DU Vozuvuda's bestiary carried in the "
        "library, and tells of the kind of creature, not of this one.");
    overlay::DescriptionLine("Drag it where you want it; the position is remembered.");
}

void TargetFrame::OnDraw() {
    if (!m_visible || !game::InWorld()) return;
    ImGui::SetNextWindowBgAlpha(kOpacity);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("Frames", &m_visible, kFlags)) {
        game::Bars bars;
        game::PlayerBars(bars);
        // The x where labels after the bars end is the start of "Stamina"; the target's text wraps
        // there, so long lore lines do not widen the auto-sized frame past the bars and labels.
        const float labelAt = ImGui::GetCursorPosX() + kBarWidth + ImGui::GetStyle().ItemSpacing.x;
        DrawBar(tf::BarOf(bars.health, bars.maxHealth), kHealthColour);
        ImGui::SameLine();
        ImGui::TextUnformatted("Health");
        DrawBar(tf::BarOf(bars.stamina, bars.maxStamina), kStaminaColour);
        ImGui::SameLine();
        ImGui::TextUnformatted("Stamina");
        // The target is looked up again each frame; when there is no target, nothing under the
        // separator is drawn.
        const game::Object target = game::ObjectById(game::CombatTargetId());
        if (target) {
            ImGui::PushTextWrapPos(labelAt + ImGui::CalcTextSize("Stamina").x);
            DrawTarget(target);
            ImGui::PopTextWrapPos();
        }
    }
    // End is called even when Begin returns false, as Dear ImGui requires of every Begin.
    ImGui::End();
}

void TargetFrame::DrawTarget(game::Object target) {
    ImGui::Separator();
    const int32_t id = static_cast<int32_t>(game::ObjectId(target));
    int32_t level = game::ObjectLevel(target);
    // The level a danger rating used for this same object replaces the game's level. An id of 0
    // never matches a rating.
    for (const danger::Rating& rating : danger::Now().ratings) {
        if (id != 0 && rating.id == id) {
            level = rating.levelUsed;
            break;
        }
    }
    const int32_t distance = game::TileDistance(game::PlayerObject(), target);
    ImGui::Text("%s  (level %d, %d tiles)", text::ShortName(game::ObjectName(target)).c_str(), level, distance);
    DrawBar(tf::BarOf(game::ObjectHealth(target), game::ObjectMaxHealth(target)), kTargetColour);
    if (!m_targetLore || game::ObjectIsCharacter(target)) return;
    // The weapon is checked before the type comparison, because a weapon change resets
    // m_lastTypeId and forces a rebuild on this same frame.
    CheckWeapon();
    // Lines are cached per creature type, so a new target of the same type reuses them.
    if (game::ObjectTypeId(target) != m_lastTypeId) RebuildLines(target);
    for (const tf::Line& line : m_lines) {
        // Plain lines keep the default colour; Highlighted uses kHighlight and every other kind
        // the disabled text colour.
        const bool coloured = line.kind != tf::Plain;
        if (coloured)
            ImGui::PushStyleColor(ImGuiCol_Text, line.kind == tf::Highlighted
                                                     ? kHighlight
                                                     : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(line.text.c_str());
        if (coloured) ImGui::PopStyleColor();
    }
}

void TargetFrame::CheckWeapon() {
    const uint64_t now = sdk::MsSinceStart();
    if (now < m_nextWeaponCheck) return;
    m_nextWeaponCheck = now + kFrameWeaponCheckMs;
    const int32_t kind = bestiary::WeaponKindNow();
    // The "your weapon" line depends on the weapon kind, so a change invalidates the cached lines.
    if (kind != m_weaponKind) m_lastTypeId = -1;
    m_weaponKind = kind;
}

void TargetFrame::RebuildLines(game::Object target) {
    m_lastTypeId = game::ObjectTypeId(target);
    const lore::Creature* knowledge = lore::FindRow(m_lastTypeId);
    // Falls back to a lookup by the target's name when the row for its type id is not known.
    if (!knowledge->known) knowledge = lore::Find(game::ObjectName(target));
    m_lines = tf::KnowledgeLines(*knowledge, m_weaponKind);
}

// Runs during static initialisation so that the factory is registered under "TargetFrame"; the
// bool only exists to force that call.
const bool g_targetFrameRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<TargetFrame>, "TargetFrame");
    return true;
}();

}  // namespace

}  // namespace ashen
