// The spell book window's decisions: the class and amount of a spell's text,
// the filter and the order of its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/combat/buff_bar_spells.h"

namespace {

namespace spells = ashen::spells;
using ashen::game::Spell;

// A spell record by what its numbers mean.
Spell MakeSpell(int32_t number, const std::string& name, const std::string& text = "", int32_t school = 0,
                int32_t runes = 0, bool attack = false, int32_t targets = 8) {
    Spell spell;
    spell.number = number;
    spell.name = name;
    spell.description = text;
    spell.word548 = school;
    spell.word580 = runes;
    spell.word576 = targets;
    spell.flag = attack;
    return spell;
}

std::vector<std::string> Names(const std::vector<Spell>& list) {
    std::vector<std::string> names;
    for (const Spell& spell : list) names.push_back(spell.name);
    return names;
}

TEST(SpellChooser, ClassesOfSpellTexts) {
    const struct {
        const char* text;
        bool attack;
        spells::Class expected;
        const char* does;
    } cases[] = {
        {"Raises the deceased to fight again.", true, spells::Raise, "Raise"},
        {"Calls the fallen from their grave.", false, spells::Raise, "Raise"},
        // The cure rule comes before the heal rule.
        {"Cures poison and restores 30 health.", false, spells::Cure, "Cure 30"},
        {"Cleanses the body of disease.", false, spells::Cure, "Cure"},
        {"Cures poison.", true, spells::Damage, "Damage"},
        // "stamina" and "resistance" stop the heal rule.
        {"Restores 30 stamina and health.", false, spells::Other, "Other"},
        {"Restores 30 stamina and health.", true, spells::Damage, "Damage"},
        {"Restores stamina and 30 health.", false, spells::Other, "Other 30"},
        {"Raises fire resistance and health.", false, spells::Other, "Other"},
        {"Heals 10 health every 2 seconds over 20 seconds.", false, spells::HealOverTime, "Heal over time 10"},
        {"Slowly regenerates health.", false, spells::HealOverTime, "Heal over time"},
        {"Gradually recovers.", false, spells::HealOverTime, "Heal over time"},
        {"Closes 40 wounds.", false, spells::Heal, "Heal"},
        {"Heals 40 health.", true, spells::Damage, "Damage 40"},
        {"A bolt of fire for 25-40 damage.", true, spells::Damage, "Damage 40"},
        {"Raises your strength.", false, spells::Other, "Other"},
    };
    for (const auto& c : cases) {
        const Spell spell = MakeSpell(1, "x", c.text, 0, 0, c.attack);
        EXPECT_EQ(spells::Classify(spell), c.expected) << c.text;
        EXPECT_EQ(spells::DoesText(spell, false), c.does) << c.text;
    }
    // From the Spells table a spell of the class Other shows only its amount.
    EXPECT_EQ(spells::DoesText(MakeSpell(1, "x", "Restores stamina and 30 health."), true), "30");
    EXPECT_EQ(spells::DoesText(MakeSpell(1, "x", "Raises your strength."), true), "");
    EXPECT_EQ(spells::DoesText(MakeSpell(1, "x", "Heals 5 health."), true), "Heal 5");
}

TEST(SpellChooser, TheAmountATextNames) {
    const struct {
        const char* text;
        int32_t amount;
    } cases[] = {
        {"Deals 25-40 damage.", 40},
        {"Restores 40 health over 10 seconds.", 40},
        {"Heals 12 HEALTH.", 12},
        {"Deals 5 fire damage, then 7 damage more.", 7},
        {"Lasts 10 minutes.", 0},
        {"10 damaged", 10},
        {"99999999999999 damage", 2147483647},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(spells::AmountOf(c.text), c.amount) << c.text;
    EXPECT_EQ(spells::LevelOf(0), 0);
    EXPECT_EQ(spells::LevelOf(1), 0);
    EXPECT_EQ(spells::LevelOf(2), 10);
    EXPECT_EQ(spells::LevelOf(4), 30);
    EXPECT_EQ(spells::LevelOf(INT32_MAX), INT32_MAX) << "the game's most runes: held, not wrapped";
    EXPECT_EQ(spells::SchoolWord(3), std::string("Nature"));
    EXPECT_EQ(spells::SchoolWord(4), std::string("-"));
    Spell reach = MakeSpell(1, "x");
    reach.word564 = 1;
    EXPECT_EQ(spells::ReachText(reach), "Touch");
    reach.word564 = 2;
    reach.word568 = 1;
    EXPECT_EQ(spells::ReachText(reach), "Ranged, area");
    reach.word564 = 7;
    EXPECT_EQ(spells::ReachText(reach), "-, area");
}

TEST(SpellChooser, TheOrderOfTheTable) {
    const std::vector<Spell> list = {
        MakeSpell(1, "Ward", "", 2, 4),   MakeSpell(2, "Bless", "", 2, 1), MakeSpell(3, "Aura", "", 1, 0),
        MakeSpell(4, "Zap", "", 0, 3),    MakeSpell(5, "Mend", "", 1, 4),  MakeSpell(6, "Glow", "", 0, 1),
    };
    const auto sorted = [&list](std::vector<spells::SortSpec> specs) {
        std::vector<Spell> out = list;
        std::stable_sort(out.begin(), out.end(), [&](const Spell& a, const Spell& b) { return spells::LessBySpecs(a, b, specs); });
        return Names(out);
    };
    using S = spells::SortSpec;
    // The default: by school; within a school by level, then by name.
    EXPECT_EQ(sorted({S{spells::SchoolColumn, false}}), (std::vector<std::string>{"Glow", "Zap", "Aura", "Mend", "Bless", "Ward"}));
    // Equal rows go by level and name ascending even when the column is descending.
    EXPECT_EQ(sorted({S{spells::SchoolColumn, true}}), (std::vector<std::string>{"Bless", "Ward", "Aura", "Mend", "Glow", "Zap"}));
    // 0 and 1 rune are one level: those spells go by name.
    EXPECT_EQ(sorted({S{spells::LevelColumn, false}}), (std::vector<std::string>{"Aura", "Bless", "Glow", "Zap", "Mend", "Ward"}));
    EXPECT_EQ(sorted({S{spells::RunesColumn, false}}), (std::vector<std::string>{"Aura", "Bless", "Glow", "Zap", "Mend", "Ward"}));
    // A second column sorts within the first.
    EXPECT_EQ(sorted({S{spells::LevelColumn, true}, S{spells::SchoolColumn, true}}),
              (std::vector<std::string>{"Ward", "Mend", "Zap", "Bless", "Aura", "Glow"}));
    EXPECT_EQ(sorted({S{spells::SpellColumn, true}}), (std::vector<std::string>{"Zap", "Ward", "Mend", "Glow", "Bless", "Aura"}));
    // Names by their bytes: a name before a longer one that begins with it; capitals first.
    const Spell a = MakeSpell(1, "Bless"), b = MakeSpell(2, "Blessing"), c = MakeSpell(3, "bless");
    EXPECT_TRUE(spells::LessBySpecs(a, b, {S{spells::SpellColumn, false}}));
    EXPECT_TRUE(spells::LessBySpecs(b, c, {S{spells::SpellColumn, false}}));
    // "Does": by class, then by amount.
    const Spell heal10 = MakeSpell(1, "H10", "Heals 10 health."), heal5 = MakeSpell(2, "H5", "Heals 5 health."),
                cure = MakeSpell(3, "C", "Cures poison.");
    EXPECT_TRUE(spells::LessBySpecs(heal5, heal10, {S{spells::DoesColumn, false}}));
    EXPECT_TRUE(spells::LessBySpecs(heal10, cure, {S{spells::DoesColumn, false}}));
}

TEST(SpellChooser, TheFilter) {
    const std::vector<Spell> list = {
        MakeSpell(1, "Bless", "Raises your strength.", 2, 2),
        MakeSpell(2, "Greater Bless", "Raises it more.", 2, 4),
        MakeSpell(3, "Mend", "Slowly regenerating wounds.", 1, 2),
        MakeSpell(4, "Fire Bolt", "Burns for 10 damage.", 0, 2, true, 2),
        MakeSpell(5, "Curse", "Weakens a friend.", 3, 2, false, 1),
        MakeSpell(6, "Ice Lance", "Cold.", 0, 2, true, 8),
    };
    const auto kept = [&list](const spells::Filter& filter) { return Names(spells::Filtered(list, filter)); };
    spells::Filter any;
    EXPECT_EQ(kept(any).size(), 6u);
    // Helping spells: no attack, target bit 8; attacks: target bit 2 or 4.
    spells::Filter helping;
    helping.kind = spells::Helping;
    EXPECT_EQ(kept(helping), (std::vector<std::string>{"Bless", "Greater Bless", "Mend"}));
    spells::Filter attacks;
    attacks.kind = spells::Attacks;
    EXPECT_EQ(kept(attacks), (std::vector<std::string>{"Fire Bolt"}));
    attacks.state.alsoOthers = true;
    EXPECT_EQ(kept(attacks).size(), 6u);
    // The Spells table has no attack flags: the kind does not filter it.
    helping.fromTable = true;
    EXPECT_EQ(kept(helping).size(), 6u);

    // The school, and the find text lower-cased and taken as typed.
    spells::Filter find;
    find.state.school = 2;
    EXPECT_EQ(kept(find), (std::vector<std::string>{"Bless", "Greater Bless"}));
    find.state.school = -1;
    std::snprintf(find.state.find, sizeof find.state.find, "%s", " BLESS");
    EXPECT_EQ(kept(find), (std::vector<std::string>{"Greater Bless"}));
    std::snprintf(find.state.find, sizeof find.state.find, "%s", "heal");
    EXPECT_EQ(kept(find), (std::vector<std::string>{"Mend"})) << "through its class word, Heal over time";
    std::snprintf(find.state.find, sizeof find.state.find, "%s", "other");
    EXPECT_EQ(kept(find), (std::vector<std::string>{"Bless", "Greater Bless", "Curse"})) << "an attack is Damage";
    std::snprintf(find.state.find, sizeof find.state.find, "%s", "cold");
    EXPECT_EQ(kept(find), (std::vector<std::string>{"Ice Lance"}));

    // The hide test never hides the selected spell.
    spells::Filter hidden;
    hidden.hide = [](int32_t number) { return number != 3; };
    EXPECT_EQ(kept(hidden), (std::vector<std::string>{"Mend"}));
    hidden.selected = 5;
    EXPECT_EQ(kept(hidden), (std::vector<std::string>{"Mend", "Curse"}));

    // What can be cast now, from the spell book only.
    spells::Filter castable;
    castable.state.castableOnly = true;
    castable.castable = [](int32_t number) { return number == 1 || number == 6; };
    EXPECT_EQ(kept(castable), (std::vector<std::string>{"Bless", "Ice Lance"}));
    castable.fromTable = true;
    EXPECT_EQ(kept(castable).size(), 6u) << "nothing from the table can be checked";
}

}  // namespace
