// The rare watch page's name picker drawn headless: the names on the list,
// the monsters around the player, the bestiary, its search, and a tick
// changing what is watched.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/host/registry.h"
#include "core/settings/config.h"
#include "data/monster_tables.h"
#include "learned/sightings.h"
#include "modules/map/rare_watch.h"
#include "tests/modules/map/world_watch_session.h"
#include "tests/support/headless_frame.h"
#include "tests/support/monster_tables.h"

namespace {

using ashen::test::Has;

// The bestiary of three, in the tables' order.
const ashen::lore::BuiltInRow kBestiary[] = {
    {"Bone Lord", 40, 900, "Undead", "", ashen::lore::Boss, {}, 0, 0},
    {"Cave Bat", 6, 30, "Animal", "", 0, {}, 0, 0},
    {"Grey Wolf", 11, 90, "Animal", "", 0, {}, 0, 0},
};

class RarePicker : public ashen::test::WorldWatchSession {
protected:
    void SetUp() override {
        WorldWatchSession::SetUp();
        ashen::rare_watch::detail::Forget();
        EnterWorld();
        // Two wolves and a bat to fight, a merchant who is not to be fought,
        // and a toad on another map.
        m_game.AddType(46, "beast", ashen::game::kClassNpc);
        for (const auto& [id, name, map, attackable] :
             {std::tuple{3101u, "Grey Wolf", kMap, true}, {3102u, " Grey Wolf ", kMap, true},
              {3103u, "Cave Bat", kMap, true}, {3104u, "Tamsin", kMap, false}, {3105u, "Mire Toad", 2, true}})
            m_game.AddObject({.id = id, .type = 46, .x = 104, .y = 100, .map = map, .health = 30, .maxHealth = 30,
                              .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile, .standing = 100,
                              .attackable = attackable, .name = name});
        StartModules();
        ashen::Config section("Rare Watch");
        section.SetText("names", "Bone Lord, orc");
        ashen::Module& module = *Hosted("Rare Watch");
        const auto hold = ashen::internal::LockHost();
        module.OnLoad(section);
    }
    void TearDown() override {
        WorldWatchSession::TearDown();
        ashen::rare_watch::detail::Forget();
    }
    // The page with the picker open.
    std::string Picker() {
        DrawPage("Rare Watch");
        ashen::test::OpenPagePopup({"And these"}, "pick");
        DrawPage("Rare Watch");
        return DrawPage("Rare Watch");
    }
    // Ticks the checkbox of that name under the picker's list of that
    // identity ("listed", "nearby", "all"): the box "##tick" under the
    // name's bytes.
    void Tick(const char* list, const std::string& name) {
        unsigned names = 0;
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (std::string(window->Name).find("/names_") != std::string::npos) names = window->ID;
        ASSERT_NE(names, 0u) << "the picker's list is drawn";
        const ImGuiID box = ImHashData(name.data(), name.size(), ashen::test::ItemId(names, {list}));
        ashen::test::Press(ashen::test::ItemId(box, {"##tick"}));
    }
    ashen::test::ScopedMonsterTables m_tables{kBestiary, {}};
};

TEST_F(RarePicker, ListsTheNamesTheCreaturesAroundAndTheBestiary) {
    const std::string page = Picker();
    const size_t listed = page.find("On the list"), around = page.find("Around you now"),
                 all = page.find("Every monster (the bestiary)");
    ASSERT_NE(listed, std::string::npos) << page;
    ASSERT_NE(around, std::string::npos) << page;
    ASSERT_NE(all, std::string::npos) << page;
    EXPECT_LT(listed, around);
    EXPECT_LT(around, all);
    const std::string onTheList = page.substr(listed, around - listed);
    EXPECT_TRUE(Has(onTheList, "Bone Lord")) << onTheList;
    EXPECT_TRUE(Has(onTheList, "orc")) << onTheList;
    // Around her: what may be fought on her map, trimmed, once each, sorted.
    const std::string aroundHer = page.substr(around, all - around);
    EXPECT_LT(aroundHer.find("Cave Bat"), aroundHer.find("Grey Wolf")) << aroundHer;
    EXPECT_EQ(aroundHer.find("Grey Wolf"), aroundHer.rfind("Grey Wolf")) << aroundHer;
    EXPECT_FALSE(Has(aroundHer, "Tamsin")) << aroundHer;
    EXPECT_FALSE(Has(aroundHer, "Mire Toad")) << aroundHer;
    // The bestiary with each monster's level.
    const std::string bestiary = page.substr(all);
    for (const char* row : {"Bone Lord   level 40", "Cave Bat   level 6", "Grey Wolf   level 11"})
        EXPECT_TRUE(Has(bestiary, row)) << row << "\n" << bestiary;
    EXPECT_TRUE(Has(page, "A tick adds the full name.")) << page;
}

TEST_F(RarePicker, ATickAddsOrTakesANameAndCountsTheGeneration) {
    Picker();
    const int32_t generation = sightings::g_rareWatchGeneration;
    Tick("all", "Cave Bat");
    EXPECT_EQ(sightings::g_rareWatch.names, "Bone Lord, orc, Cave Bat");
    EXPECT_EQ(sightings::g_rareWatchGeneration, generation + 1);
    Tick("listed", "orc");
    EXPECT_EQ(sightings::g_rareWatch.names, "Bone Lord, Cave Bat");
    EXPECT_EQ(sightings::g_rareWatchGeneration, generation + 2);
    const std::string page = DrawPage("Rare Watch");
    EXPECT_TRUE(Has(page, "Bone Lord, Cave Bat")) << "the names field: " << page;
}

TEST_F(RarePicker, TheSearchNarrowsTheCreaturesAroundAndTheBestiary) {
    Picker();
    // The search field has the keyboard when the picker opens.
    ImGui::GetIO().AddInputCharactersUTF8("WOLF");
    DrawPage("Rare Watch");
    const std::string page = DrawPage("Rare Watch");
    const size_t around = page.find("Around you now"), all = page.find("Every monster (the bestiary)");
    ASSERT_NE(around, std::string::npos) << page;
    ASSERT_NE(all, std::string::npos) << page;
    EXPECT_TRUE(Has(page.substr(around, all - around), "Grey Wolf")) << page;
    EXPECT_FALSE(Has(page.substr(around, all - around), "Cave Bat")) << page;
    EXPECT_TRUE(Has(page.substr(all), "Grey Wolf   level 11")) << page;
    EXPECT_FALSE(Has(page.substr(all), "Cave Bat")) << page;
    EXPECT_TRUE(Has(page.substr(0, around), "orc")) << "the names on the list stay: " << page;

    ImGui::GetIO().AddInputCharactersUTF8("x");
    const std::string none = DrawPage("Rare Watch");
    EXPECT_TRUE(Has(none, "Around you now ###\nnothing")) << none;
}

// Names drawn as they stand by their tick boxes, each ticked apart: a name a
// label would cut at "##", one differing from it only after "##", one with
// "###" and "%s".
TEST_F(RarePicker, NamesShowWholeAndAreTickedApart) {
    ashen::Config section("Rare Watch");
    section.SetText("names", "Rat##2, Rat##3, Bat ###x %s");
    {
        ashen::Module& module = *Hosted("Rare Watch");
        const auto hold = ashen::internal::LockHost();
        module.OnLoad(section);
    }
    const std::string page = Picker();
    for (const char* name : {"Rat##2", "Rat##3", "Bat ###x %s"})
        EXPECT_TRUE(Has(page, std::string("[x] ") + name + "\n")) << name << " in\n" << page;
    Tick("listed", "Rat##2");
    EXPECT_EQ(sightings::g_rareWatch.names, "Rat##3, Bat ###x %s");
    Tick("listed", "Bat ###x %s");
    EXPECT_EQ(sightings::g_rareWatch.names, "Rat##3");
}

}  // namespace
