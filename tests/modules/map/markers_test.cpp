// Enemy markers: how each rating is marked (frame, label, colour, bar), the
// danger rules its settings write with their clamp, its generation of the
// rules at load, and the marks drawn headless into the background list.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/host/registry.h"
#include "core/settings/config.h"
#include "data/monster_tables.h"
#include "modules/combat/danger.h"
#include "modules/map/markers.h"
#include "tests/modules/map/world_watch_session.h"
#include "tests/support/monster_tables.h"

namespace {

namespace mk = ashen::markers;
namespace danger = ashen::danger;

// Every rating built here has 30 of 60 health and level 12, so most cases below expect a fill of
// 0.5 and a " (12)" after the name.
danger::Rating Rating(int32_t id, const char* name, bool enemy) {
    danger::Rating r;
    r.id = id;
    r.name = name;
    r.enemy = enemy;
    r.health = 30;
    r.maxHealth = 60;
    r.levelUsed = 12;
    return r;
}

// Each case runs MarkOf with 7 as the target's id, so ratings with id 7 are the target; `{}`
// switches are the defaults, and each named Switches value below turns just one of them off.
TEST(MarkersMarks, LabelColourFrameAndBarByTheTable) {
    // The boss row is static because the cases keep its address in `lore.row`, so it must outlive
    // the lambda that builds it.
    static const ashen::lore::BuiltInRow boss = [] {
        ashen::lore::BuiltInRow r = ashen::test::BestiaryRow("Bone Lord");
        r.flags = ashen::lore::Boss;
        return r;
    }();
    // Takes the rating by value, applies one change and returns the copy, so a case can differ
    // from Rating() in one field without a named variable.
    const auto with = [](danger::Rating r, auto change) {
        change(r);
        return r;
    };
    mk::Switches noTarget;
    noTarget.target = false;
    mk::Switches noEnemies;
    noEnemies.enemies = false;
    mk::Switches plain;
    plain.colourByDanger = false;
    struct Case {
        const char* what;
        danger::Rating rating;
        mk::Switches switches;
        bool marked, frame, label;
        std::string text;
        uint32_t colour;
        bool bar;
        float fill;
    };
    const Case cases[] = {
        {"an enemy", Rating(1, "Orc", true), {}, true, false, true, "Orc (12)", mk::kLabel, true, 0.5f},
        {"no enemy", Rating(1, "Deer", false), {}, false, false, false, "", mk::kLabel, false, 0},
        {"the friendly target", Rating(7, "Deer", false), {}, true, true, true, "Deer (12)", mk::kTargetLabel, true,
         0.5f},
        {"the target, enemies off", Rating(7, "Deer", false), noEnemies, true, true, false, "", mk::kLabel, false, 0},
        {"a hostile target, target off", Rating(7, "Orc", true), noTarget, true, false, true, "Orc (12)",
         mk::kTargetLabel, true, 0.5f},
        {"a friendly target, target off", Rating(7, "Deer", false), noTarget, false, false, false, "", mk::kLabel,
         false, 0},
        {"a dangerous target", with(Rating(7, "Orc", true), [](auto& r) { r.reasons = "level 12 to your 5"; }), {},
         true, true, true, "Orc (12)", mk::kDangerLabel, true, 0.5f},
        {"danger not coloured", with(Rating(1, "Orc", true), [](auto& r) { r.reasons = "x"; }), plain, true, false,
         true, "Orc (12)", mk::kLabel, true, 0.5f},
        {"an enemy player", with(Rating(1, "Rook", true), [](auto& r) {
             r.character = true;
             r.reasons = "x";
             r.lore.row = &boss;
         }),
         {}, true, false, true, "Rook", mk::kLabel, true, 0.5f},
        {"level 0", with(Rating(1, "Orc", true), [](auto& r) { r.levelUsed = 0; }), {}, true, false, true, "Orc",
         mk::kLabel, true, 0.5f},
        {"a boss", with(Rating(1, "Bone Lord", true), [](auto& r) { r.lore.row = &boss; }), {}, true, false, true,
         "[Boss] Bone Lord (12)", mk::kLabel, true, 0.5f},
        {"no maximum", with(Rating(1, "Orc", true), [](auto& r) { r.maxHealth = 0; }), {}, true, false, true,
         "Orc (12)", mk::kLabel, false, 0},
        {"above the maximum", with(Rating(1, "Orc", true), [](auto& r) { r.health = 90; }), {}, true, false, true,
         "Orc (12)", mk::kLabel, true, 1.0f},
        {"negative health", with(Rating(1, "Orc", true), [](auto& r) { r.health = -5; }), {}, true, false, true,
         "Orc (12)", mk::kLabel, true, 0.0f},
    };
    // Reading the table: a friendly rating is marked only as the target; a hostile target keeps
    // kTargetLabel even with the target switch off; reasons colour the label kDangerLabel only
    // when colourByDanger is on; a player shows no level and no boss tag; the fill is held to 0..1
    // (90 of 60 gives 1, -5 gives 0); maxHealth 0 drops the bar.
    for (const Case& c : cases) {
        const mk::Mark m = mk::MarkOf(c.rating, 7, c.switches);
        EXPECT_EQ(m.marked, c.marked) << c.what;
        EXPECT_EQ(m.frame, c.frame) << c.what;
        EXPECT_EQ(m.label, c.label) << c.what;
        EXPECT_EQ(m.text, c.text) << c.what;
        EXPECT_EQ(m.colour, c.colour) << c.what;
        EXPECT_EQ(m.bar, c.bar) << c.what;
        EXPECT_EQ(m.fill, c.fill) << c.what;
    }
    // A rating with id 0 is unmarked even when the target id is also 0.
    EXPECT_FALSE(mk::MarkOf(Rating(0, "Deer", false), 0, {}).marked) << "no target: id 0 is none";
    EXPECT_STREQ(mk::LevelsFormat(0), "any number of");
    EXPECT_STREQ(mk::LevelsFormat(3), "%d or more");
}

// SetRules copies the four switches into the rules and holds levelsAbove to 0..30 (45 becomes 30,
// -2 becomes 0). It leaves deadlyKinds and foughtGap as they were, and it never writes the clamped
// value back into the switches.
TEST(MarkersRules, FourRulesWithTheClamp) {
    danger::Rules rules;
    rules.deadlyKinds = false;
    rules.foughtGap = 4;
    mk::Switches s;
    s.levelsAbove = 45;
    s.warnPoisonAndDisease = false;
    s.cautionBosses = false;
    s.cautionLevels = false;
    mk::SetRules(s, rules);
    EXPECT_EQ(rules.levelsAbove, 30);
    EXPECT_FALSE(rules.poisonAndDisease);
    EXPECT_FALSE(rules.bosses);
    EXPECT_FALSE(rules.cautionLevels);
    EXPECT_FALSE(rules.deadlyKinds) << "the others stay";
    EXPECT_EQ(rules.foughtGap, 4);
    s.levelsAbove = -2;
    mk::SetRules(s, rules);
    EXPECT_EQ(rules.levelsAbove, 0);
    EXPECT_EQ(s.levelsAbove, -2) << "the setting keeps its value";
}

// The danger state is forgotten both before and after each test, so g_rules and other danger state
// do not carry over between tests; one hostile level-9 orc with 20 of 60 health stands at 101,
// 101.
class MarkersSession : public ashen::test::WorldWatchSession {
protected:
    void SetUp() override {
        WorldWatchSession::SetUp();
        danger::detail::Forget();
        EnterWorld();
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_game.AddType(40, "orc", ashen::game::kClassNpc);
        m_game.AddObject({.id = 3001, .type = 40, .x = 101, .y = 101, .map = kMap, .health = 20, .maxHealth = 60,
                          .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                          .level = 9, .attackable = true, .name = "Orc"});
        m_game.AddSprite(3001, 1, 380, 280, 420, 330);
    }
    void TearDown() override {
        WorldWatchSession::TearDown();
        danger::detail::Forget();
    }
    ashen::Module& Module() { return *Hosted("Markers"); }
    // Counts the vertices in the main viewport's background list, where the marks are drawn; it
    // reads 0 when that list has not been made yet.
    static int BackgroundVertices() {
        auto* viewport = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport());
        return viewport->BgFgDrawLists[0] ? viewport->BgFgDrawLists[0]->VtxBuffer.Size : 0;
    }
};

TEST_F(MarkersSession, TheRulesAtLoadAndTheMarksDrawn) {
    StartModules();
    EXPECT_STREQ(Module().Title(), "Enemy markers");
    EXPECT_EQ(Module().StateNow(), 1);
    // A load as the host makes it: the schema's values, then OnLoad.
    ashen::Config section("Markers");
    // The value 45 is over the limit, so OnLoad must clamp it to 30 in g_rules.
    section.SetInt("levels_above", 45);
    ashen::internal::EntryOf(&Module())->schema.Load(section);
    Module().OnLoad(section);
    EXPECT_EQ(danger::g_rules.levelsAbove, 30);

    DrawWindows();
    // This is the baseline with the module still off: whatever else the frame puts in the
    // background list.
    const int off = BackgroundVertices();
    Module().Switch(true);
    EXPECT_EQ(Module().StateNow(), 2);
    // The module is given a tick before the frame is drawn, so there is something for it to draw.
    Play(200);
    DrawWindows();
    EXPECT_GT(BackgroundVertices(), off) << "a label and a bar over the orc";

    // Once out of the world, the count must fall back to the baseline, which shows the marks were
    // the only thing added.
    m_game.LeaveWorld();
    Play(200);
    DrawWindows();
    EXPECT_EQ(BackgroundVertices(), off) << "nothing out of the world";
}

TEST_F(MarkersSession, ThePageWritesTheRules) {
    StartModules();
    // The rule is cleared first, so the check below shows that drawing the page writes the rules
    // again from the settings.
    danger::g_rules.bosses = false;
    const std::string page = DrawPage("Markers");
    EXPECT_NE(page.find("Frame my attack target"), std::string::npos) << page;
    // LevelsFormat(3) is "%d or more", so this text shows the levels-above setting at 3.
    EXPECT_NE(page.find("3 or more"), std::string::npos) << page;
    EXPECT_TRUE(danger::g_rules.bosses) << "set again from the settings as the page is drawn";
}

}  // namespace
