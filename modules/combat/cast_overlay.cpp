// CastOverlay: the player's own cast as a bar, the casts of enemies in view
// (a bar over each and a line in the cast window), and what the player is
// waiting for (next swing, spells not yet castable again, stated waits).
// The tracker and the rows are plain (cast_overlay.h); the module reads the
// clocks, holds the settings and draws.
#include "modules/combat/cast_overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/game/projection.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"

namespace ashen {

namespace {

namespace co = castoverlay;

// The windows' first places, as parts of the display's width and height, and
// the point of the window put there: the cast bar's top centre under the
// middle of the picture, the cooldowns' top right corner below it to the right.
struct Place {
    ImVec2 at;
    ImVec2 pivot;
};
// On a 1920 x 1080 display the cast bar's top centre starts at (960, 604.8).
constexpr Place kCastBarAt{ImVec2(0.5f, 0.56f), ImVec2(0.5f, 0.0f)};
// On a 1920 x 1080 display the cooldowns window's top right corner starts at (1881.6, 820.8).
constexpr Place kCooldownsAt{ImVec2(0.98f, 0.76f), ImVec2(1.0f, 0.0f)};

// The index chosen here is stored in m_head and handed to MarkerOf as `head`, so the order must
// match co::Head: 0 AboveHead, 1 UnderFeet, 2 OnCreature.
constexpr const char* kHeadChoices[] = {"above its head", "under its feet", "on the creature"};

// The "now" every start, end and swing time in the tracker and rows is compared against.
int64_t NowMs() { return static_cast<int64_t>(sdk::MsSinceStart()); }
// The clock in whole seconds, as milliseconds held at the 64-bit limits.
int64_t UnixMsNow() {
    // kMost is the largest count of seconds whose product with 1000 still fits in int64_t, so the
    // multiplication below cannot overflow.
    constexpr int64_t kMost = INT64_MAX / 1000;
    // The result has no part below a second: its last three digits are always zero.
    return record::HeldTo(platform::UnixSeconds(), -kMost, kMost) * 1000;
}

// Packs the four bytes in r, g, b, a order into ImGui's 32-bit colour.
ImU32 PixelColour(const co::Rgba& c) { return IM_COL32(c[0], c[1], c[2], c[3]); }

// The module wires the tracker to the host: OnTick and OnMessage feed it whether or not the
// overlay is shown, Declare binds the settings to the fields below, and OnDraw builds rows from
// the tracker each frame and draws them.
class CastOverlay final : public Module {
public:
    const char* Title() override { return "Cast bars"; }
    const char* Name() override { return "Cast Overlay"; }
    int Kind() override { return 2; }
    const char* Group() override { return "On screen"; }
    int MenuOrder() override { return 40; }
    const char* Description() override {
        return "Your cast as a bar, the casts of the enemies around you, and what you are waiting for.";
    }
    // The pointer is into tracker.status, which Tick rewrites at most once every kRefreshMs.
    const char* StatusText() override { return m_tracker.status.c_str(); }
    int StateNow() override { return m_visible ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_visible; }
    void Switch(bool on) override { m_visible = on; }
    void Declare(settings::Schema& schema) override;
    // The "cooldown" list setting can hold waits noted earlier; these are measured on the system
    // clock, so ones already over, or with no length, are dropped here before the first tick.
    void OnLoad(Config& section) override {
        (void)section;
        m_tracker.DropEndedCooldowns(UnixMsNow());
    }
    int RunOrder() override { return 1100; }
    void OnTick() override { m_tracker.Tick(NowMs(), UnixMsNow()); }
    void OnMessage(const net::Message& message) override { m_tracker.Message(message, NowMs(), UnixMsNow()); }
    void OnMenu() override;
    void OnDraw() override;

private:
    void DrawMarkers(int64_t now);
    // One window of rows; `empty` is its line when it has none.
    // `place` is its first place; after that the overlay's layout file keeps it.
    void DrawRows(const char* window, const std::vector<co::Row>& rows, const char* empty, int64_t now,
                  const Place& place);

    // Bound to the "visible" setting and to the module's switch. When false, OnDraw draws nothing,
    // but the tracker still ticks and reads messages.
    bool m_visible = false;
    bool m_own = true;
    bool m_enemies = true;
    bool m_cooldowns = true;
    bool m_warnAttackers = true;
    // An index into kHeadChoices.
    int m_head = co::AboveHead;
    bool m_locked = false;
    // A percentage, 0..100, divided by 100 for the windows' background alpha: 55 gives 0.55.
    int m_opacity = 55;
    // The least width of a bar in pixels, 80..400. DrawRows widens it to fit the longest label.
    int m_barWidth = 220;
    // Its `cooldowns` vector is also the "cooldown" list setting.
    co::Tracker m_tracker;
    // One index of learned creature timings, shared by the markers and the cast bar rows so each
    // frame's lookups go through it.
    co::CreatureTimings m_timings;
    std::vector<ImVec2> m_labelSizes;  // a window's row labels measured, kept for their room
};

// OnMenu finds its controls by these keys, so a renamed key has to change there as well.
void CastOverlay::Declare(settings::Schema& schema) {
    schema.OnOff("visible", m_visible);
    schema.OnOff("own", m_own)
        .Label("My own cast")
        .Help("From the moment the wind-up begins until the spell goes off, fizzles or is stopped. The bar fills over "
              "the time this spell took before; the first casts of a spell show how long it has been winding up.");
    schema.OnOff("enemies", m_enemies)
        .Label("Casts of enemies")
        .Help("A creature in view that begins a hostile spell gets a small bar, and a line in the cast window. Once "
              "the server has said which spell a kind of creature casts and its wind-up was timed, the line names the "
              "spell and the bar fills.");
    schema.OnOff("warn_attackers", m_warnAttackers)
        .Label("Blink for a cast of what is fighting me")
        .Help("The server does not say whom a wind-up is aimed at. A creature that swung at you in the last seconds "
              "is taken to aim at you.");
    // 3 is the count of entries in kHeadChoices.
    schema.Choice("head", m_head, kHeadChoices, 3).Label("The bar on an enemy sits");
    schema.OnOff("cooldowns", m_cooldowns)
        .Label("Cooldowns, in a window of their own")
        .Help("Your next swing, a spell that was not seen to go off again sooner, a thing with a stated cooldown, and "
              "the waits the server states: before the next potion, before your corpse can be looted.");
    schema.OnOff("locked", m_locked)
        .Label("Lock the windows in place")
        .Help("Locked, they cannot be dragged, clicks go through them to the game, and one with nothing to show is "
              "not there.");
    schema.Number("opacity", m_opacity).Range(0, 100).Label("Background").Format("%d%%");
    schema.Number("bar_width", m_barWidth).Range(80, 400).Label("Bar width").Format("%d px");
    // Binds the tracker's vector directly, so waits the tracker notes are kept by the settings and
    // are pruned by OnLoad when they come back.
    schema.List("cooldown", m_tracker.cooldowns, casttimes::CooldownFields);
}

void CastOverlay::OnMenu() {
    overlay::SettingControl(this, "own");
    overlay::SettingControl(this, "enemies");
    // The attacker warning and the marker placement only concern enemy casts, so they are greyed
    // out while those are off. Every BeginDisabled must be paired with EndDisabled.
    ImGui::BeginDisabled(!m_enemies);
    overlay::SettingControl(this, "warn_attackers");
    overlay::SettingControl(this, "head");
    ImGui::EndDisabled();
    overlay::SettingControl(this, "cooldowns");
}

void CastOverlay::OnDraw() {
    if (!m_visible || !game::InWorld()) return;
    const int64_t now = NowMs();
    // Skips the world view lookup and the clip push when no enemy is winding up.
    if (m_enemies && !m_tracker.enemyCasts.empty()) DrawMarkers(now);
    const co::Shown shown{m_own, m_enemies, m_warnAttackers};
    // The part after "##" is not shown; it keeps this window's ID, and so its saved place, apart
    // from any other window titled "Cast Bar".
    DrawRows("Cast Bar##casts", co::CastBarRows(m_tracker, shown, now, &m_timings), "Cast Bar: nothing is being cast", now,
             kCastBarAt);
    // The cooldown rows need both clocks: ms since start for swings and recasts, Unix ms for
    // stated waits.
    if (m_cooldowns)
        DrawRows("Cooldowns##casts", co::CooldownRows(m_tracker, now, UnixMsNow()), "Cooldowns: nothing to wait for",
                 now, kCooldownsAt);
}

void CastOverlay::DrawMarkers(int64_t now) {
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0;
    // Without a world view rectangle there is nowhere to place markers.
    if (!game::WorldViewRect(viewX, viewY, viewW, viewH)) return;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Markers are clipped to the world view, so a creature near its edge cannot have its bar drawn
    // outside it. The rectangle is intersected with the current clip and popped after the loop.
    list->PushClipRect(ImVec2(viewX, viewY), ImVec2(viewX + viewW, viewY + viewH), true);
    for (const casttimes::Casting& cast : m_tracker.enemyCasts) {
        float x = 0, y = 0, w = 0, h = 0;
        // Creatures that are gone or not on screen are skipped. The id is stored as int32 in
        // Casting and cast back to the game's uint32 form.
        if (!game::ObjectOnScreen(static_cast<uint32_t>(cast.objectId), x, y, w, h)) continue;
        const co::CreatureTiming timing = co::TimingOfCreature(cast.name, &m_timings);
        const bool attacker = m_warnAttackers && co::FightingPlayer(static_cast<uint32_t>(cast.objectId), now);
        // The text is measured before MarkerOf, which needs its width and height to centre it over
        // the bar.
        const std::string text = co::MarkerText(timing);
        const ImVec2 size = ImGui::CalcTextSize(text.c_str());
        const co::Marker m = co::MarkerOf(x, y, h, m_head, cast, timing, attacker, now, size.x, size.y);
        // The background is one pixel larger on every side than the 60 x 6 bar, giving it a
        // border.
        list->AddRectFilled(ImVec2(m.left - 1, m.top - 1),
                            ImVec2(m.left + co::kMarkerWidth + 1, m.top + co::kMarkerHeight + 1),
                            PixelColour(co::kMarkerBack));
        // No rectangle is drawn for an empty fill, as at the very start of a wind-up.
        if (m.fillWidth > 0)
            list->AddRectFilled(ImVec2(m.left, m.top), ImVec2(m.left + m.fillWidth, m.top + co::kMarkerHeight),
                                PixelColour(m.fill));
        // The shadow goes one pixel down and to the right and is drawn first, so the coloured text
        // lies over it.
        list->AddText(ImVec2(m.textX + 1, m.textY + 1), PixelColour(co::kMarkerShadow), m.text.c_str());
        list->AddText(ImVec2(m.textX, m.textY), PixelColour(m.textColour), m.text.c_str());
    }
    list->PopClipRect();
}

void CastOverlay::DrawRows(const char* window, const std::vector<co::Row>& rows, const char* empty, int64_t now,
                           const Place& place) {
    // Locked with nothing to show, the window is not begun at all. Unlocked, it shows the `empty`
    // line so it can still be found and dragged.
    if (rows.empty() && m_locked) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // ImGuiCond_FirstUseEver applies this position only when ImGui has none stored for the window.
    ImGui::SetNextWindowPos(ImVec2(display.x * place.at.x, display.y * place.at.y), ImGuiCond_FirstUseEver,
                            place.pivot);
    ImGui::SetNextWindowBgAlpha(static_cast<float>(m_opacity) / 100.0f);
    // AlwaysAutoResize fits the window to its bars. NoFocusOnAppearing and NoNav keep it from
    // taking focus or keyboard navigation from the game.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // NoInputs makes the window let clicks through to what lies under it.
    if (m_locked) flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs;
    // ImGui::End is called whether Begin returned true or false, as ImGui requires.
    if (ImGui::Begin(window, nullptr, flags)) {
        if (rows.empty()) ImGui::TextDisabled("%s", empty);
        // Flips every kBlinkPhaseMs (250 ms): at now 600, 600/250 is 2, even, so the usual colour;
        // at 800 it is 3, odd, so kBlinkColour. MarkerOf uses the same formula, so bars and
        // markers blink together.
        const bool oddPhase = (now / co::kBlinkPhaseMs) % 2 == 1;
        // The bars are as wide as the setting, or as the longest label; each
        // label measured once.
        m_labelSizes.resize(rows.size());
        float width = static_cast<float>(m_barWidth);
        for (size_t i = 0; i < rows.size(); ++i) {
            m_labelSizes[i] = ImGui::CalcTextSize(rows[i].label.c_str());
            // A label too wide for the set width widens every bar in this window, not only its
            // own.
            width = std::max(width, overlay::FilledBarWidth(m_labelSizes[i].x));
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const co::Row& row = rows[i];
            co::Colour c = row.colour;
            // A bar of unknown length is drawn full (fill 1.0) at alpha 0.45, so it reads as
            // faint.
            if (row.unknown) c.a = co::kUnknownAlpha;
            // The blink colour replaces all four channels, including the faint alpha.
            if (row.blink && oddPhase) c = co::kBlinkColour;
            overlay::FilledBar(row.unknown ? 1.0f : row.fill, width, {c.r, c.g, c.b, c.a}, row.label,
                               &m_labelSizes[i]);
        }
    }
    ImGui::End();
}

// Registers the module's factory under "CastOverlay" during static initialisation. The bool exists
// only so the lambda runs.
const bool g_castOverlayRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<CastOverlay>, "CastOverlay");
    return true;
}();

}  // namespace

}  // namespace ashen
