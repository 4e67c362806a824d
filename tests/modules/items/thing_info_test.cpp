// The thing information text of the prices page: its drop and material lines
// over a table of droppers and recipes, names matched in full without regard
// to case, and at most six new names worked out in one overlay frame.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "core/data/recipes.h"
#include "modules/price_book_module.h"

namespace {

using price_book::Dropper;
using price_book::ThingInfo;

// Recipes of two crafts; "Iron Ore" is taken by two smithing recipes and one
// of jewellery, "Iron" only as part of a longer name.
const ashen::data::BuiltinIngredient kIngredients[] = {
    {"Iron Ore", 2}, {"Coal", 1},  // 0, 1: Smithing
    {"iron ore", 5},               // 2: Smithing again
    {"Flax", 3},                   // 3: Sewing
    {"IRON ORE", 1}, {"Gem", 1},   // 4, 5: Jewellery
};
const ashen::data::BuiltinRecipe kRecipes[] = {
    {"Smithing", "Iron Bar", 1, 10, 0, 2},
    {"Smithing", "Iron Plate", 5, 40, 2, 1},
    {"Sewing", "Linen", 1, 5, 3, 1},
    {"Jewellery", "Iron Ring", 3, 20, 4, 2},
};

// Monsters in the bestiary's (name) order that drop a thing.
std::vector<Dropper> Monsters(int count) {
    std::vector<Dropper> monsters;
    for (int i = 0; i < count; ++i) monsters.push_back({"Monster " + std::string(1, static_cast<char>('A' + i)), 20 - i});
    return monsters;
}

class ThingInfo_ : public ::testing::Test {
protected:
    void TearDown() override { price_book::g_droppersOf = nullptr; }
    static ThingInfo Info(const std::string& name) {
        return price_book::ComputeThingInfo(name, 12, kRecipes, kIngredients);
    }
};

TEST_F(ThingInfo_, NineDroppersShowTheSixLowestAndHowManyMore) {
    price_book::g_droppersOf = [](const std::string&) {
        std::vector<Dropper> monsters = Monsters(9);
        monsters[8].level = 11;
        return monsters;
    };
    const ThingInfo info = Info("Wolf Pelt");
    EXPECT_EQ(info.monsterCount, 9);
    EXPECT_EQ(price_book::DroppersLine(info),
              "Dropped by, lowest level first: Monster I (level 11), Monster H (level 13), Monster G (level 14), "
              "Monster F (level 15), Monster E (level 16), Monster D (level 17) and 3 more");
}

TEST_F(ThingInfo_, SixDroppersShowAllWithoutATail) {
    price_book::g_droppersOf = [](const std::string&) { return Monsters(6); };
    const ThingInfo info = Info("Wolf Pelt");
    EXPECT_EQ(price_book::DroppersLine(info),
              "Dropped by: Monster F (level 15), Monster E (level 16), Monster D (level 17), Monster C (level 18), "
              "Monster B (level 19), Monster A (level 20)");
}

TEST_F(ThingInfo_, EqualLevelsKeepTheBestiarysOrder) {
    price_book::g_droppersOf = [](const std::string&) {
        return std::vector<Dropper>{{"Bear", 5}, {"Crab", 3}, {"Wolf", 5}, {"Adder", 3}};
    };
    EXPECT_EQ(price_book::DroppersLine(Info("Pelt")),
              "Dropped by: Crab (level 3), Adder (level 3), Bear (level 5), Wolf (level 5)");
}

TEST_F(ThingInfo_, DroppersAreAskedForTheLowerCasedName) {
    std::string asked;
    price_book::g_droppersOf = [&](const std::string& name) {
        asked = name;
        return std::vector<Dropper>{};
    };
    const ThingInfo info = Info("Wolf PELT");
    EXPECT_EQ(asked, "wolf pelt");
    EXPECT_EQ(price_book::DroppersLine(info), "");
}

TEST_F(ThingInfo_, MaterialsMatchWholeNamesInAnyCaseEachSkillOnce) {
    EXPECT_EQ(price_book::SkillsLine(Info("Iron Ore")), "A material in: Smithing, Jewellery");
    EXPECT_EQ(price_book::SkillsLine(Info("iRoN oRe")), "A material in: Smithing, Jewellery");
    EXPECT_EQ(price_book::SkillsLine(Info("Iron")), "") << "part of a name does not match";
    EXPECT_EQ(price_book::SkillsLine(Info("Iron Ore Chunk")), "");
    EXPECT_EQ(price_book::SkillsLine(Info("Flax")), "A material in: Sewing");
}

// The tooltip in frames of a bare Dear ImGui context.
class ThingInfoFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
        price_book::g_droppersOf = [this](const std::string& name) {
            m_computed.push_back(name);
            return std::vector<Dropper>{};
        };
    }
    void TearDown() override {
        price_book::g_droppersOf = nullptr;
        ImGui::DestroyContext();
    }
    // One frame in which the mouse passes over these names.
    void Frame(const std::vector<std::string>& names) {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        for (const std::string& name : names) PriceBookModule::ThingInfoText(name);
        ImGui::EndFrame();
    }
    std::vector<std::string> m_computed;
};

TEST_F(ThingInfoFrames, AtMostSixNewNamesAFrameEachOnce) {
    // Names no other test worked out: the cache lives as long as the program.
    const std::vector<std::string> names = {"Frame Thing 1", "Frame Thing 2", "Frame Thing 3", "Frame Thing 4",
                                            "Frame Thing 5", "Frame Thing 6", "Frame Thing 7"};
    Frame(names);
    EXPECT_EQ(m_computed.size(), 6u);
    Frame(names);
    EXPECT_EQ(m_computed, (std::vector<std::string>{"frame thing 1", "frame thing 2", "frame thing 3",
                                                    "frame thing 4", "frame thing 5", "frame thing 6",
                                                    "frame thing 7"}))
        << "the seventh in the next frame; the six known ones not again";
    Frame({"FRAME THING 1", "frame thing 7"});
    EXPECT_EQ(m_computed.size(), 7u) << "known whatever the case";
}

}  // namespace
