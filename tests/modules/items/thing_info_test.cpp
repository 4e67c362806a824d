// The thing information text of the prices page: its drop and material lines
// over small monster and recipe tables put in place of the built-in ones,
// names matched in full without regard to case, and at most six new names
// worked out in one overlay frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/monster_tables.h"
#include "modules/items/price_book_module.h"
#include "tests/support/monster_tables.h"

namespace {

using ashen::lore::BuiltInRow;
using ashen::lore::DropRow;
using ashen::lore::IngredientRow;
using ashen::lore::RecipeRow;

// A monster of that level whose drops are `count` rows from `first`.
BuiltInRow Monster(const char* name, int16_t level, int32_t first, int32_t count) {
    BuiltInRow row{};
    row.name = name;
    row.level = level;
    row.firstDrop = first;
    row.dropCount = count;
    return row;
}

const char* const kNames[] = {"Adder", "Bear", "Crab", "Dog", "Eel", "Fox", "Gnoll", "Hawk", "Imp"};

// Tables of monsters named in order, each dropping a "Wolf Pelt" (written in
// changing case) and something else; recipes of three skills.
class ThingInfoTables : public ::testing::Test {
protected:
    // The first `count` monsters of kNames with these levels drop the pelt.
    void Lay(const std::vector<int16_t>& levels) {
        for (size_t i = 0; i < levels.size(); ++i) {
            m_bestiary.push_back(Monster(kNames[i], levels[i], static_cast<int32_t>(m_drops.size()), 2));
            m_drops.push_back({i % 2 ? "WOLF PELT" : "Wolf Pelt", 1, 0, 30});
            m_drops.push_back({"Wolf Pelt Scrap", 1, 0, 2});
        }
        m_scope = std::make_unique<ashen::test::ScopedMonsterTables>(m_bestiary, m_drops, m_recipes, m_ingredients);
    }
    std::vector<BuiltInRow> m_bestiary;
    std::vector<DropRow> m_drops;
    // Iron Ore: two smithing recipes and one of jewellery; Flax: sewing.
    std::vector<RecipeRow> m_recipes = {
        {"Iron Forging", "Iron Bar", 1, 10, 0, 2},
        {"Iron Forging", "Iron Plate", 5, 40, 2, 1},
        {"Sewing", "Linen", 1, 5, 3, 1},
        {"Jewelry Making", "Iron Ring", 3, 20, 4, 2},
    };
    std::vector<IngredientRow> m_ingredients = {{"Iron Ore", 2}, {"Coal", 1}, {"iron ore", 5}, {"Flax", 3},
                                                {"IRON ORE", 1}, {"Gem", 1},  {nullptr, 0}};
    std::unique_ptr<ashen::test::ScopedMonsterTables> m_scope;
};

TEST_F(ThingInfoTables, NineDroppersShowTheSixLowestAndHowManyMore) {
    Lay({20, 19, 18, 17, 16, 15, 14, 13, 11});
    const price_book::ThingInfo info = price_book::ComputeThingInfo("Wolf Pelt", 12);
    EXPECT_EQ(info.monsterCount, 9);
    EXPECT_EQ(price_book::DroppersLine(info),
              "Dropped by, lowest level first: Imp (level 11), Hawk (level 13), Gnoll (level 14), Fox (level 15), "
              "Eel (level 16), Dog (level 17) and 3 more");
}

TEST_F(ThingInfoTables, SixDroppersShowAllWithoutATail) {
    Lay({20, 19, 18, 17, 16, 15});
    EXPECT_EQ(price_book::DroppersLine(price_book::ComputeThingInfo("Wolf Pelt", 12)),
              "Dropped by: Fox (level 15), Eel (level 16), Dog (level 17), Crab (level 18), Bear (level 19), "
              "Adder (level 20)");
}

TEST_F(ThingInfoTables, EqualLevelsKeepTheBestiarysOrder) {
    Lay({5, 3, 5, 3});
    EXPECT_EQ(price_book::DroppersLine(price_book::ComputeThingInfo("wolf pelt", 12)),
              "Dropped by: Bear (level 3), Dog (level 3), Adder (level 5), Crab (level 5)");
}

TEST_F(ThingInfoTables, NamesMatchInFullInAnyCase) {
    Lay({4, 7});
    EXPECT_EQ(price_book::ComputeThingInfo("wOLF pELT", 12).monsterCount, 2);
    EXPECT_EQ(price_book::ComputeThingInfo("Wolf", 12).monsterCount, 0) << "part of a drop's name";
    EXPECT_EQ(price_book::ComputeThingInfo("Wolf Pelt Scrap", 12).monsterCount, 2);
    EXPECT_EQ(price_book::DroppersLine(price_book::ComputeThingInfo("Wolf", 12)), "");
}

TEST_F(ThingInfoTables, MaterialsEachSkillOnceInRecipeOrder) {
    Lay({});
    EXPECT_EQ(price_book::SkillsLine(price_book::ComputeThingInfo("Iron Ore", 12)),
              "A material in: Iron Forging, Jewelry Making");
    EXPECT_EQ(price_book::SkillsLine(price_book::ComputeThingInfo("iRoN oRe", 12)),
              "A material in: Iron Forging, Jewelry Making");
    EXPECT_EQ(price_book::SkillsLine(price_book::ComputeThingInfo("Iron", 12)), "") << "part of a name";
    EXPECT_EQ(price_book::SkillsLine(price_book::ComputeThingInfo("Flax", 12)), "A material in: Sewing");
    EXPECT_EQ(price_book::ComputeThingInfo("Nothing At All", -1).listedValue, -1);
}

TEST(ThingInfoFrames, AtMostSixNewNamesAFrame) {
    price_book::FrameBudget budget;
    int taken = 0;
    for (int name = 0; name < 7; ++name) taken += budget.Take(40) ? 1 : 0;
    EXPECT_EQ(taken, 6) << "seven new names in one frame: six worked out";
    EXPECT_FALSE(budget.Take(40));
    EXPECT_TRUE(budget.Take(41)) << "the seventh in the next frame";
    for (int name = 0; name < 5; ++name) EXPECT_TRUE(budget.Take(41));
    EXPECT_FALSE(budget.Take(41));
}

}  // namespace
