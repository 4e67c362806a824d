// The target frame: its bars, the lines of knowledge of a kind against the
// weapon in hand, and the frame and page drawn headless over the fake client
// (the target's level from the estimate, lines kept while the kind stays,
// rebuilt within 500 ms of a weapon of another damage kind).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/lore/lore.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "modules/combat/target_frame.h"
#include "tests/modules/combat/fight_session.h"

namespace {

namespace lore = ashen::lore;
namespace tf = ashen::targetframe;
using ashen::test::Has;

// A bar's fill is the value over the maximum, held between 0 and 1, so 90 / 60 fills 1.0 and -5 /
// 60 fills 0.0, while the text keeps the raw numbers. A maximum of zero or below gives no
// fraction: the fill is 0 and the text is only "?".
TEST(TargetFrameBars, FillAndText) {
    struct Case {
        int32_t value, maximum;
        float fill;
        const char* text;
    };
    const Case cases[] = {
        {80, 80, 1.0f, "80 / 80"}, {30, 60, 0.5f, "30 / 60"}, {0, 60, 0.0f, "0 / 60"},
        {90, 60, 1.0f, "90 / 60"}, {-5, 60, 0.0f, "-5 / 60"}, {10, 0, 0.0f, "?"}, {10, -3, 0.0f, "?"},
    };
    for (const Case& c : cases) {
        const tf::Bar bar = tf::BarOf(c.value, c.maximum);
        EXPECT_FLOAT_EQ(bar.fill, c.fill) << c.value << "/" << c.maximum;
        EXPECT_EQ(bar.text, c.text) << c.value << "/" << c.maximum;
    }
}

// Runs over the fight session's tables, so a kind's health is its level times 30: Marsh Troll at
// 13 gives 390 and Bone Lord at 20 gives 600.
class TargetFrame : public ashen::test::FightSession {
protected:
    static constexpr uint32_t kSword = 2100;
    static constexpr int32_t kSwordType = 70;

    void SetUp() override {
        FightSession::SetUp();
        // The names stand in the order of the damage kinds. A weapon of lore::Blunt reads
        // "Crushing", lore::Pierce reads "Piercing" and lore::Normal reads "Plain". A kind of 12
        // or more has no name here.
        m_game.SetDamageTypeNames({"Plain", "Crushing", "Piercing", "Slashing", "Shot", "Missile", "Wild", "Spirit",
                                   "Mental", "Flesh", "Venom", "Plague"});
    }
    // The frame switched on, as the user switches it.
    void ShowFrame() {
        // ASSERT inside a void helper only leaves the helper, so a test that goes on after a
        // failure here tests a hidden frame.
        ashen::Module* frame = Hosted("Frames");
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(ashen::sdk::Hold(*frame, ashen::sdk::UserOwner()));
    }
    // Wren holds a weapon of that damage kind.
    void Wield(int32_t kind) {
        // Registers the weapon type and writes the damage kind into that type's record. It then
        // adds the object and wears it in slot 6, which the frame reads as the weapon in hand, as
        // the weapon test below shows.
        ashen::game::Write<int32_t>(m_game.AddType(kSwordType, "sword", ashen::game::kClassWeapon) +
                                        ashen::game::kTypeDamageType,
                                    kind);
        m_game.AddObject({.id = kSword, .type = kSwordType});
        m_game.Wear(6, kSword);
    }
};

using Lines = std::vector<std::pair<std::string, int32_t>>;

// Keeps only text and kind, so whole lists compare with EXPECT_EQ and print on failure.
Lines Of(const std::vector<tf::Line>& lines) {
    Lines out;
    for (const tf::Line& line : lines) out.emplace_back(line.text, line.kind);
    return out;
}

TEST_F(TargetFrame, KnowledgeLinesOfAKind) {
    EnterWorld();
    StartModules();
    // Copies of bestiary kinds with the game's data marked present. The game's berserker flag then
    // decides "Berserks" in place of the bestiary's flag.
    lore::Creature gameBerserker = *lore::Find("Cave Bat");
    gameBerserker.inData = true;
    gameBerserker.berserker = true;
    lore::Creature gameCalm = *lore::Find("Bone Lord");
    gameCalm.inData = true;
    // Kind 0 is left out of the "resists" line even at 40%, yet a weapon of that kind still gets
    // its highlighted line.
    lore::Creature normalOnly = *lore::Find("Orc");
    normalOnly.resist[lore::Normal] = 40;
    struct Case {
        const char* what;
        lore::Creature creature;
        int32_t weapon;
        Lines lines;
    };
    // Only a positive resistance to the weapon gives the highlighted line: the troll's -10% Blunt
    // gives none. Names are found without regard to case. Of Bone Lord's four drops the three
    // dearest are shown (Bone Crown 500, Old Coin 20, Rib 5), and Dust at 1 is dropped. An unknown
    // name gives no lines at all.
    const Case cases[] = {
        {"every line", *lore::Find("marsh troll"), lore::Pierce,
         {{"level 13, 390 health", tf::Plain},
          {"resists -10% Blunt, 25% Pierce, 50% Nature", tf::Plain},
          {"your weapon (Piercing): resisted 25%", tf::Highlighted},
          {"Social, Skinnable, Tamable", tf::Plain},
          {"Drops: Troll Hide, Moss", tf::Grey}}},
        {"a weakness to the weapon", *lore::Find("Marsh Troll"), lore::Blunt,
         {{"level 13, 390 health", tf::Plain},
          {"resists -10% Blunt, 25% Pierce, 50% Nature", tf::Plain},
          {"Social, Skinnable, Tamable", tf::Plain},
          {"Drops: Troll Hide, Moss", tf::Grey}}},
        {"no weapon known", *lore::Find("Marsh Troll"), -1,
         {{"level 13, 390 health", tf::Plain},
          {"resists -10% Blunt, 25% Pierce, 50% Nature", tf::Plain},
          {"Social, Skinnable, Tamable", tf::Plain},
          {"Drops: Troll Hide, Moss", tf::Grey}}},
        {"the three dearest drops, the bestiary's berserking", *lore::Find("Bone Lord"), lore::Blunt,
         {{"level 20, 600 health", tf::Plain},
          {"resists 30% Blunt", tf::Plain},
          {"your weapon (Crushing): resisted 30%", tf::Highlighted},
          {"Boss, Berserks", tf::Plain},
          {"Drops: Bone Crown, Old Coin, Rib", tf::Grey}}},
        {"the game's data says it does not berserk", gameCalm, lore::Cut,
         {{"level 20, 600 health", tf::Plain},
          {"resists 30% Blunt", tf::Plain},
          {"Boss", tf::Plain},
          {"Drops: Bone Crown, Old Coin, Rib", tf::Grey}}},
        {"the game's data says it berserks", gameBerserker, lore::Cut,
         {{"level 12, 360 health", tf::Plain}, {"Berserks", tf::Plain}}},
        {"nothing resisted, no drops", *lore::Find("Cave Bat"), lore::Blunt, {{"level 12, 360 health", tf::Plain}}},
        {"kind 0 is not among the resistances, but a weapon of it is resisted", normalOnly, lore::Normal,
         {{"level 11, 330 health", tf::Plain}, {"your weapon (Plain): resisted 40%", tf::Highlighted}}},
        {"a weapon kind beyond the table", *lore::Find("Marsh Troll"), 12,
         {{"level 13, 390 health", tf::Plain},
          {"resists -10% Blunt, 25% Pierce, 50% Nature", tf::Plain},
          {"Social, Skinnable, Tamable", tf::Plain},
          {"Drops: Troll Hide, Moss", tf::Grey}}},
        {"a kind nobody knows", *lore::Find("Nobody"), lore::Blunt, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Of(tf::KnowledgeLines(c.creature, c.weapon)), c.lines) << c.what;
}

TEST_F(TargetFrame, NothingIsDrawnUnlessVisibleAndInTheWorld) {
    StartModules();
    ShowFrame();
    // Shown and switched on, yet nothing is drawn before the character is in the world.
    EXPECT_FALSE(Has(DrawWindows(), "Health")) << "outside the world";
    EnterWorld();
    Play(100);
    EXPECT_TRUE(Has(DrawWindows(), "Health"));
    ashen::sdk::SwitchOff(*Hosted("Frames"), ashen::sdk::UserOwner());
    EXPECT_FALSE(Has(DrawWindows(), "Health")) << "switched off";
}

TEST_F(TargetFrame, ThePlayersBarsAndTheTargetWithItsKind) {
    EnterWorld();
    // A maximum stamina of 0 makes the stamina bar read "?".
    m_game.SetBars(60, 80, 0, 0);
    AddCreature(3001, kTrollType, "Marsh Troll", 103, 100);
    StartModules();
    ShowFrame();
    std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "60 / 80 Health\n? Stamina")) << text;
    EXPECT_FALSE(Has(text, "Marsh Troll")) << "no target";

    // The level is 13, from the estimate's bestiary entry, not the object's own level of 7. The
    // troll at (103, 100) is 3 tiles from Wren at (100, 100).
    Fight(true, 3001);
    text = DrawWindows();
    EXPECT_TRUE(Has(text,
                    "Marsh Troll  (level 13, 3 tiles)\n50 / 50\nlevel 13, 390 health\n"
                    "resists -10% Blunt, 25% Pierce, 50% Nature\nSocial, Skinnable, Tamable\nDrops: Troll Hide, Moss"))
        << text;
    // Bare hands count as Blunt. The troll's Blunt resistance is -10, so no weapon line appears.
    EXPECT_FALSE(Has(text, "your weapon")) << "bare hands are Blunt, which it does not resist";

    // A kind nobody knows: its own level, no lines.
    AddCreature(3002, kBatType, "Grey Thing", 101, 100);
    Fight(true, 3002);
    // Plays one 100 ms frame so the estimate is rebuilt with the new creature before drawing.
    Play(100);
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "Grey Thing  (level 7, 1 tiles)\n50 / 50")) << text;
    EXPECT_FALSE(Has(text, "level 12")) << text;

    // Off the player's map the estimate has no rating: the object's own level.
    AddCreature(3003, kTrollType, "Marsh Troll", 140, 100, 100, 2);
    Fight(true, 3003);
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "Marsh Troll  (level 7, 40 tiles)")) << text;

    // A player character: the name and the bar, no knowledge.
    m_game.AddObject({.id = 3004, .type = 1, .x = 101, .y = 101, .map = kMap, .health = 20, .maxHealth = 60,
                      .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .level = 30, .name = "Rook"});
    Fight(true, 3004);
    Play(100);
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "Rook  (level 30, 1 tiles)\n20 / 60")) << text;
    EXPECT_FALSE(Has(text, "Drops")) << text;
}

TEST_F(TargetFrame, LinesStayWithTheKindAndFollowTheWeapon) {
    EnterWorld();
    AddCreature(3001, kTrollType, "Marsh Troll", 103, 100);
    // Of the same object type, under another name: the same kind to the frame.
    AddCreature(3002, kTrollType, "Cave Bat", 102, 100);
    StartModules();
    ShowFrame();
    Fight(true, 3001);
    EXPECT_TRUE(Has(DrawWindows(), "Drops: Troll Hide, Moss"));
    // The level, 12, comes from the name "Cave Bat". The lines are kept for the object type, so
    // the troll's drops stay.
    Fight(true, 3002);
    std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Cave Bat  (level 12, 2 tiles)")) << text;
    EXPECT_TRUE(Has(text, "Drops: Troll Hide, Moss")) << "the lines of the kind already shown";

    // A weapon of another damage kind: the lines are made again, from the
    // knowledge of this target, within 500 ms.
    Wield(lore::Pierce);
    // 400 ms is short of the 500 ms weapon check, so the old lines remain. The next 100 ms reaches
    // it, and the lines are rebuilt from the current target's name: Cave Bat, level 12, no drops.
    Play(400);
    EXPECT_TRUE(Has(DrawWindows(), "Drops: Troll Hide, Moss")) << "the weapon is looked at every 500 ms";
    Play(100);
    text = DrawWindows();
    EXPECT_TRUE(Has(text, "level 12, 360 health")) << text;
    EXPECT_FALSE(Has(text, "Drops")) << text;

    // Back to the first target: its kind's lines are still the ones shown.
    Fight(true, 3001);
    EXPECT_FALSE(Has(DrawWindows(), "Drops")) << text;
    // A new object type forces new lines from the troll's knowledge. Against the wielded Pierce
    // weapon they show the 25% resistance.
    AddCreature(3003, kBatType, "Marsh Troll", 101, 100);
    Fight(true, 3003);
    EXPECT_TRUE(Has(DrawWindows(), "your weapon (Piercing): resisted 25%")) << "another kind";
}

TEST_F(TargetFrame, ThePageAndItsSetting) {
    EnterWorld();
    AddCreature(3001, kTrollType, "Marsh Troll", 103, 100);
    StartModules();
    const std::string page = DrawPage("Frames");
    EXPECT_TRUE(Has(page, "[x] Show what is known about the target (?)")) << page;
    EXPECT_TRUE(Has(page, "Drag it where you want it  (more)")) << page;

    ShowFrame();
    Fight(true, 3001);
    EXPECT_TRUE(Has(DrawWindows(), "Social, Skinnable, Tamable"));
    // Turns the "target_lore" setting off by writing its entry directly. The frame keeps the name,
    // level and bar but drops the knowledge lines.
    for (ashen::settings::Entry& setting : ashen::internal::EntryOf(Hosted("Frames"))->schema.m_entries)
        if (setting.m_key == "target_lore") *setting.OnOffValue() = false;
    const std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Marsh Troll  (level 13, 3 tiles)\n50 / 50")) << text;
    EXPECT_FALSE(Has(text, "Social")) << text;
}

}  // namespace
