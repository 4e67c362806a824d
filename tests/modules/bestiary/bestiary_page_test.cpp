// The Bestiary page drawn headless over the generated tables: its table with
// the level band and the notes, the details of a clicked monster (spawn
// places, drops with the player's own kills, tradeskills), the game's own
// data across a new data generation, and the player's weapon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "learned/droprates.h"
#include "learned/pricebook.h"
#include "tests/modules/bestiary/pages_fixture.h"
#include "tests/support/learned_stores.h"
#include "tests/support/monster_tables.h"
#include "tests/support/spawn_table.h"

namespace {

using ashen::test::Count;
using ashen::test::Has;
using ashen::tools::Record;

// The generated tables; the player is Wren on map 1 at (100, 100) once in the
// world. Line 1 of the table is "Beast 000 Wyrm": a boss of level 97 with five
// drops, resisting Blunt 75% and Cut 50%.
class BestiaryPage : public ashen::test::PageSession {
protected:
    // The base session is set up first; the learned stores are then rebuilt, so no kill or price
    // record from another test shows on the page.
    void SetUp() override {
        PageSession::SetUp();
        ashen::test::Rebuild(droprates::g_store);
        ashen::test::Rebuild(pricebook::g_store);
    }
    void TearDown() override {
        PageSession::TearDown();
        ashen::test::Rebuild(droprates::g_store);
        ashen::test::Rebuild(pricebook::g_store);
    }
    void EnterWorld() { m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"}); }
    // The page after a click on line `line` of the monster table.
    std::string Pick(int line) {
        // The page is drawn before the click and again after it. The returned text is the second
        // frame, which shows what the click did.
        DrawPage("Bestiary");
        ClickLine("mobs", line, true);
        return DrawPage("Bestiary");
    }
    static Record Creature(const std::string& name, int32_t least, int32_t most, int32_t left) {
        // `n_min_h` and `n_max_h` carry the spawn health range and `n_dtype_dot` the leave kind,
        // as read back by the game-data line.
        return Record().Text("name", name).Int("fam", 2).Int("n_level", 97).Int("n_min_h", least).Int("n_max_h", most)
            .Int("n_dtype", 1).Int("n_dtype_dot", left);
    }

    ashen::test::MadeUpMonsterTables m_tables;
    // Declared after `m_tables`, so the generated tables exist before they are put in scope.
    ashen::test::ScopedMonsterTables m_scope{m_tables};
};

TEST_F(BestiaryPage, TheTableListsTheBestiaryAndTheBandFollowsThePlayer) {
    StartModules();
    std::string text = DrawPage("Bestiary");
    EXPECT_TRUE(Has(text, "{ a monster, a kind, or something it drops } [ ] Skinnable [ ] Tamable [ ] No bosses"))
        << text;
    EXPECT_TRUE(Has(text, "| Monster | Level | Health | Kind | Hits with | Notes |"));
    EXPECT_TRUE(Has(text, "| Beast 000 Wyrm | 97 | 2791 | Humanoid | Pierce | Boss |"));
    EXPECT_TRUE(Has(text, "| Beast 273 drake | 138 | 1496636 | Giant | Mind / Nature | Berserks |"));
    EXPECT_TRUE(Has(text, "547 of 547 monsters. From the DU Vozuvuda. Click a column to sort."));
    EXPECT_FALSE(Has(text, "Around my level")) << "outside the world";

    EnterWorld();
    m_game.SetLevel(40, 0);
    text = DrawPage("Bestiary");
    // The band row appears only inside the world with a level above 0.
    EXPECT_TRUE(Has(text, "[ ] Around my level (level 40: from 35 to 43)")) << text;
    m_game.SetLevel(0, 0);
    EXPECT_FALSE(Has(DrawPage("Bestiary"), "Around my level")) << "level 0";
}

// Monster names drawn as they stand, each row picked apart: a name a label
// would cut at "##", one differing from it only after "##", one with "###"
// and "%s" (in the table's order, which is the list's).
TEST_F(BestiaryPage, NamesShowWholeAndEachRowIsPickedApart) {
    const ashen::lore::BuiltInRow rows[] = {{"Bat ###x %s", 3, 20, "Animal", "", 0, {}, 0, 0},
                                            {"Rat##2", 4, 30, "Animal", "", 0, {}, 0, 0},
                                            {"Rat##3", 5, 40, "Animal", "", 0, {}, 0, 0}};
    // For this test's scope these three rows make up the whole table, so line i of the list is
    // rows[i].
    const ashen::test::ScopedMonsterTables scope(rows, {});
    StartModules();
    const std::string text = DrawPage("Bestiary");
    for (int line = 0; line < 3; ++line) {
        const std::string name = rows[line].name;
        EXPECT_TRUE(Has(text, "| " + name + " | " + std::to_string(rows[line].level) + " |")) << name << " in\n"
                                                                                             << text;
        // Clicking each line must open that exact row, even for names differing only after "##".
        EXPECT_TRUE(Has(Pick(line), "--- " + name + "\n")) << name;
    }
}

TEST_F(BestiaryPage, NotesLookUpFourMonstersAFrameAndKeepWhatTheyFound) {
    std::vector<Record> records;
    // Ten records are written; the one at index 2 leaves kind 10, which reads as "Poison" rather
    // than "leaves Nature".
    for (size_t i = 0; i < 10; ++i) records.push_back(Creature(m_tables.m_bestiary[i].name, 0, 0, i == 2 ? 10 : 6));
    WriteObjectTypes(records);
    StartModules();
    std::string text = DrawPage("Bestiary");
    // Four monsters are looked up per frame, and one of the first four leaves Poison. So the count
    // is 3 after the first frame, 7 after the second, and 9 after the third, once all ten are
    // read.
    EXPECT_EQ(Count(text, "leaves Nature"), 3u) << text;
    EXPECT_TRUE(Has(text, "| Beast 001 drake | 194 | 5532 | Giant | Cut | Poison, Berserks |"));
    EXPECT_EQ(Count(DrawPage("Bestiary"), "leaves Nature"), 7u);
    text = DrawPage("Bestiary");
    EXPECT_EQ(Count(text, "leaves Nature"), 9u);
    EXPECT_TRUE(Has(text, "| Beast 004 Wyrm | 21 | 24719 | Goblin | Poison / Blunt | leaves Nature, Boss, Skinnable |"));

    // What was found stays for the module's life, also over new client data.
    for (size_t i = 0; i < records.size(); ++i) records[i] = Creature(m_tables.m_bestiary[i].name, 0, 0, 11);
    WriteObjectTypes(records);
    // Every record now leaves kind 11, yet the nine found values stay as they were.
    EXPECT_EQ(Count(DrawPage("Bestiary"), "leaves Nature"), 9u);
}

TEST_F(BestiaryPage, AClickedMonsterShowsWhereItSpawnsAndWhatItDrops) {
    std::vector<ashen::places::SpawnPoint> spawns;
    // The player is on map 1 at (100, 100), so spawn k lies max(k, 3) tiles away: four at 3 tiles,
    // then 4 through 12.
    for (int16_t k = 0; k < 13; ++k)
        spawns.push_back({1, static_cast<int16_t>(100 + k), 103, "beast 000 WYRM", "many", "Zule Cave", ""});
    spawns.push_back({0, 5, 5, "Beast 000 drake", "few", "Far", "Around Town"});
    const ashen::test::ScopedSpawnPoints spawnScope(spawns);
    droprates::Monster kills;
    kills.name = "BEAST 000 WYRM";
    kills.kills = 10;
    kills.corpses = 8;
    kills.drops = {{"Gold", 8, 400}, {"thing 0037", 1, 1}};
    // The record's name differs from the table's only in case and still matches. 400 gold over 8
    // corpses gives 50 per kill.
    droprates::g_monsters.push_back(kills);
    EnterWorld();
    StartModules();

    std::string text = Pick(1);
    EXPECT_TRUE(Has(text, "--- Beast 000 Wyrm")) << text;
    EXPECT_TRUE(Has(text, "Level 97, 2791 health, hits with Pierce. Resists 75% Blunt, 50% Cut,"));
    EXPECT_TRUE(Has(text, "A boss."));
    EXPECT_TRUE(Has(text, "### Where it spawns (13) ###"));
    EXPECT_TRUE(Has(text, "[ Map ]    3 tiles  Zule Cave  (many)")) << "nearest first";
    EXPECT_TRUE(Has(text, "[ Map ]   11 tiles  Zule Cave  (many)"));
    // Only 12 places are listed, so the one at 12 tiles is counted but not shown.
    EXPECT_FALSE(Has(text, "  12 tiles")) << "the 13th is counted, not listed";
    EXPECT_EQ(Count(text, "[ Map ]"), 12u);
    EXPECT_TRUE(Has(text, "... and 1 more; the Map page's search lists them all."));
    EXPECT_TRUE(Has(text, "### What it drops (5) ###"));
    EXPECT_TRUE(Has(text, "Your own kills: 10, 8 corpses opened. A kill gave 50 gold in coin, about 50 with the things."));
    EXPECT_TRUE(Has(text, "| Item | Gold | A merchant paid | Confirmed | Your kills | Used in |"));
    // 1 of 8 is 12.5%, which shows as 13%.
    EXPECT_TRUE(Has(text, "| Thing 0037 | 185000 | - | +38 | 1 of 8 (13%) | Carpentry |")) << text;
    EXPECT_TRUE(Has(text, "| Thing 0441 | 2205000 | - | logs, +2 | 0 of 8 |"));
    EXPECT_TRUE(Has(text, "\"Gold\" is the item's listed value, dearest first  (more)"));

    text = Pick(0);
    EXPECT_TRUE(Has(text, "--- Beast 000 drake"));
    EXPECT_TRUE(Has(text, "### Where it spawns (1) ###"));
    // This spawn is on map 0 while the player is on map 1, so it shows "overworld" instead of a
    // distance.
    EXPECT_TRUE(Has(text, "[ Map ] overworld    Far, Around Town  (few)")) << "another map: no distance";
    EXPECT_TRUE(Has(text, "### What it drops (0) ###"));
    EXPECT_TRUE(Has(text, "Nothing is listed."));
    // No kill record matches the drake, so the own-kills line is absent.
    EXPECT_FALSE(Has(text, "Your own kills"));
    EXPECT_FALSE(Has(text, "A boss."));
}

TEST_F(BestiaryPage, TheGamesOwnDataIsLookedUpAgainAfterANewGeneration) {
    WriteObjectTypes({Creature("Beast 000 Wyrm", 30, 40, 10)});
    StartModules();
    std::string text = Pick(1);
    EXPECT_TRUE(Has(text, "The game's own data: it spawns with 30 to 40 health, and its hits leave Poison.")) << text;
    EXPECT_TRUE(Has(text, "Map landmarks near its habitat")) << "the game knows its type";

    // The client data is read again between two frames: the page holds no
    // record of the old generation.
    WriteObjectTypes({Record().Text("name", "Rock").Int("fam", 3), Creature("Beast 000 Wyrm", 50, 60, 0)});
    text = DrawPage("Bestiary");
    EXPECT_TRUE(Has(text, "The game's own data: it spawns with 50 to 60 health.")) << text;
    WriteObjectTypes({Record().Text("name", "Rock").Int("fam", 3)});
    text = DrawPage("Bestiary");
    // Once the type is gone, the landmarks line goes as well as the game-data line.
    EXPECT_FALSE(Has(text, "The game's own data")) << text;
    EXPECT_FALSE(Has(text, "Map landmarks near its habitat"));
}

TEST_F(BestiaryPage, TheWeaponIsReadAgainOnceASecond) {
    EnterWorld();
    StartModules();
    EXPECT_TRUE(Has(Pick(1), "your weapon (Blunt): resisted 75%")) << "bare hands";
    ashen::game::Write<int32_t>(m_game.AddType(70, "axe", ashen::game::kClassWeapon) + ashen::game::kTypeDamageType, 3);
    m_game.AddObject({.id = 8000, .type = 70});
    m_game.Wear(6, 8000);
    // The axe is worn, but the frame drawn right away still shows the bare-hands kind.
    EXPECT_TRUE(Has(DrawPage("Bestiary"), "your weapon (Blunt): resisted 75%"));
    Play(1000);
    std::string text = DrawPage("Bestiary");
    // After a second of play the weapon is read again. The written kind 3 shows as Cut, which this
    // monster resists 50%.
    EXPECT_TRUE(Has(text, "your weapon (Cut): resisted 50%")) << text;
    m_game.LeaveWorld();
    Play(1000);
    text = DrawPage("Bestiary");
    EXPECT_FALSE(Has(text, "your weapon")) << "outside the world";
    EXPECT_TRUE(Has(text, "--- Beast 000 Wyrm")) << "the monster stays picked";
}

}  // namespace
