/*
 * Tests drop-rate learning: RecordCorpse folds the contents of one looted corpse into the monster
 * entry in g_monsters found by its case-folded name, counting corpses, kills and each drop's
 * corpses and quantity. The tests cover the limits: 160 drops per monster with reuse of the least
 * found drop, a limit over the drops of all monsters, and 600 monsters in the store. They also
 * cover loading and taking rows, where rows with one name fold together and over-long drop lists
 * are cut and logged. DropsOf and Stored turn monsters into text for comparison and into
 * world-file rows for loading.
 */
#include "learned/droprates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/row_text.h"
#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using DropRates = CombatRows;
using droprates::Drop;
using droprates::Looted;
using droprates::Monster;

// Lists each drop as name:corpses:quantity in the order held, so the expected strings check order
// as well as counts.
std::string DropsOf(const Monster& m) {
    std::string text;
    for (const Drop& d : m.drops) text += d.name + ":" + std::to_string(d.corpses) + ":" + std::to_string(d.quantity) + " ";
    return text;
}

// A stored monster row and its drops' key, as a save writes them.
std::string Stored(int i, const std::string& cells, const std::vector<Drop>& drops) {
    // A monster row sits under key m<i>, and its drops, if any, go on a separate d<i> line with
    // the same index.
    std::string text = "m" + std::to_string(i) + " = " + cells + "\r\n";
    if (!drops.empty()) text += "d" + std::to_string(i) + " = " + record::NestedListText(drops, droprates::DropFields) + "\r\n";
    return text;
}

// n drops named "Thing 0" upward, each with the given corpse count and a quantity of 1.
std::vector<Drop> ManyDrops(int n, int corpses) {
    std::vector<Drop> drops;
    for (int i = 0; i < n; ++i) drops.push_back(Drop{"Thing " + std::to_string(i), corpses, 1});
    return drops;
}

TEST_F(DropRates, CorpsesCountWhatTheyHeld) {
    droprates::g_store.Load();
    droprates::RecordCorpse("Goblin", {{"Gold", 10}, {"Rope", 0}, {"Dagger", 1}}, 100);
    ASSERT_EQ(droprates::g_monsters.size(), 1u);
    Monster& goblin = droprates::g_monsters[0];
    EXPECT_EQ(goblin.corpses, 1);
    EXPECT_EQ(goblin.kills, 1);
    EXPECT_EQ(goblin.seen, 100);
    // A looted quantity of 0 counts as 1, so Rope shows 1:1.
    EXPECT_EQ(DropsOf(goblin), "Dagger:1:1 Gold:1:10 Rope:1:1 ");

    // An empty corpse still counts.
    droprates::RecordCorpse("GOBLIN", {}, 200);
    EXPECT_EQ(goblin.corpses, 2);
    EXPECT_EQ(goblin.seen, 200);
    EXPECT_EQ(DropsOf(goblin), "Dagger:1:1 Gold:1:10 Rope:1:1 ");

    // One thing twice in a corpse counts one corpse; names fold ignoring case,
    // a new drop taking the name last met.
    droprates::RecordCorpse("goblin", {{"Gold", 2}, {"gold", 3}, {"Gem", 1}, {"GEM", 0}, {"", 5}}, 150);
    EXPECT_EQ(goblin.seen, 200);
    EXPECT_EQ(DropsOf(goblin), "Dagger:1:1 Gold:2:15 Rope:1:1 GEM:1:2 ");
    EXPECT_EQ(goblin.name, "Goblin");

    // Kills raised by the recorder stay above the corpses.
    goblin.kills = 10;
    droprates::RecordCorpse("Goblin", {}, 300);
    EXPECT_EQ(goblin.kills, 10);
    EXPECT_EQ(goblin.corpses, 4);

    // A corpse with an empty monster name records nothing.
    droprates::RecordCorpse("", {{"Gold", 1}}, 300);
    EXPECT_EQ(droprates::g_monsters.size(), 1u);
}

TEST_F(DropRates, AFullDropListReusesItsLeastFoundDrop) {
    droprates::g_store.Load();
    Monster* ogre = droprates::FindOrAddMonster("Ogre");
    ASSERT_NE(ogre, nullptr);
    ogre->corpses = 50;
    ogre->drops = ManyDrops(160, 5);
    ogre->drops[7].corpses = 2;
    ogre->drops[9].corpses = 1;
    // Thing 9, with 1 corpse, is the least found drop, but it is in this corpse, so Thing 7, with
    // 2, is the one given to New.
    droprates::RecordCorpse("Ogre", {{"Thing 9", 1}, {"New", 4}}, 10);
    ASSERT_EQ(ogre->drops.size(), 160u);
    EXPECT_EQ(ogre->drops[7].name, "New") << "the least found drop not in this corpse";
    EXPECT_EQ(ogre->drops[7].corpses, 1);
    EXPECT_EQ(ogre->drops[7].quantity, 4);
    EXPECT_EQ(ogre->drops[9].corpses, 2);

    // With every drop in the corpse the new thing is not recorded.
    std::vector<Looted> all;
    for (int i = 0; i < 160; ++i) all.push_back({ogre->drops[i].name, 1});
    all.push_back({"Another", 1});
    droprates::RecordCorpse("Ogre", all, 10);
    ASSERT_EQ(ogre->drops.size(), 160u);
    for (const Drop& d : ogre->drops) EXPECT_NE(d.name, "Another");

    // The limit over all monsters: 150 monsters of 160 drops fill it.
    for (int m = 0; m < 149; ++m) {
        Monster* other = droprates::FindOrAddMonster("Monster " + std::to_string(m));
        other->corpses = 1;
        other->drops = ManyDrops(160, 1);
    }
    droprates::RecordCorpse("Imp", {{"Tail", 1}}, 10);
    ASSERT_NE(droprates::FindOrAddMonster("Imp"), nullptr);
    EXPECT_EQ(droprates::FindOrAddMonster("Imp")->corpses, 1);
    EXPECT_TRUE(droprates::FindOrAddMonster("Imp")->drops.empty()) << "no room, and no drop to reuse";
}

// The store holds 600 monsters; past that FindOrAddMonster returns null and RecordCorpse adds
// nothing, while existing names are still found by case-folded lookup.
TEST_F(DropRates, AFullStoreRecordsNoNewMonster) {
    droprates::g_store.Load();
    for (int i = 0; i < 600; ++i) ASSERT_NE(droprates::FindOrAddMonster("Kind " + std::to_string(i)), nullptr);
    EXPECT_EQ(droprates::FindOrAddMonster("New kind"), nullptr);
    droprates::RecordCorpse("New kind", {{"Gold", 1}}, 10);
    EXPECT_EQ(droprates::g_monsters.size(), 600u);
    EXPECT_EQ(droprates::FindOrAddMonster("KIND 3"), &droprates::g_monsters[3]);
}

TEST_F(DropRates, StoredRowsAreCappedAndFolded) {
    std::vector<Drop> withCounts = {{"Gold", 9, 90}, {"Rope", 0, 5}, {"Gem", 2, 2}};
    // m0 and m1 fold into one Goblin, and the name and drops come from the row with more corpses.
    // Gold's 9 corpses are cut to the monster's 3, and Rope, with 0 corpses, is left out. m3 has
    // an empty name and m6 only three cells; these two are the problem rows. Bat's drop with an
    // empty name is dropped without counting as one.
    m_files.PutWorld("[Drop Rates]\r\nm.schema = 1\r\n" +
                     Stored(0, "1|3|100|Goblin", withCounts) +     // kills below corpses
                     Stored(1, "5|2|400|GOBLIN", {{"Axe", 2, 2}}) +  // fewer corpses, later
                     Stored(2, "50|10|100|Ogre", ManyDrops(170, 1)) + Stored(3, "9|9|9|", {}) +
                     Stored(4, "1|1|1|Bat", {}) + "d4 = 1:4:Wing|2:2:\r\n" + Stored(5, "1|1|1|Rat", {}) +
                     Stored(6, "1|1|1", {}));
    droprates::g_store.Load();
    ASSERT_EQ(droprates::g_monsters.size(), 4u);
    const Monster& goblin = droprates::g_monsters[0];
    EXPECT_EQ(goblin.name, "Goblin");
    EXPECT_EQ(goblin.kills, 5);
    EXPECT_EQ(goblin.corpses, 3);
    EXPECT_EQ(goblin.seen, 400);
    EXPECT_EQ(DropsOf(goblin), "Gold:3:90 Gem:2:2 ");
    EXPECT_EQ(droprates::g_monsters[1].drops.size(), 160u);
    EXPECT_EQ(droprates::g_monsters[1].drops.back().name, "Thing 159");
    EXPECT_EQ(DropsOf(droprates::g_monsters[2]), "Wing:1:4 ");
    EXPECT_TRUE(droprates::g_monsters[3].drops.empty());
    EXPECT_EQ(droprates::g_store.m_problems, "2 rows could not be read and were left out");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Knowledge: a monster's drops held 170 rows, with room for 160; 10 overflow rows were left out",
                              "Drop Rates: the list \"m\" 2 rows could not be read and were left out"}));
}

TEST_F(DropRates, TheDropsOfAllMonstersAreCappedAtLoad) {
    std::string section = "[Drop Rates]\r\nm.schema = 1\r\n";
    // Monsters 0 to 149 hold 160 drops each, which fills the limit over all monsters, so monster
    // 150's 100 drops and monster 151's 160 are all left out and logged.
    for (int i = 0; i < 152; ++i) section += Stored(i, "1|1|1|Kind " + std::to_string(i), ManyDrops(i == 150 ? 100 : 160, 1));
    m_files.PutWorld(section);
    droprates::g_store.Load();
    ASSERT_EQ(droprates::g_monsters.size(), 152u);
    EXPECT_EQ(droprates::g_monsters[149].drops.size(), 160u);
    EXPECT_EQ(droprates::g_monsters[150].drops.size(), 0u);
    EXPECT_EQ(droprates::g_monsters[151].drops.size(), 0u);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "Knowledge: all monsters' drops held 100 rows, with room for 0; 100 overflow rows were left out",
                  "Knowledge: all monsters' drops held 160 rows, with room for 0; 160 overflow rows were left out"}));

    // A row taken from elsewhere is measured against the others alone: its
    // own held row's drops leave room.
    droprates::g_monsters[0].drops.resize(150);  // 23990 drops in all
    Monster taken;
    taken.name = "KIND 1";
    taken.corpses = 5;
    taken.drops = ManyDrops(160, 1);
    // The other monsters hold 23990 - 160 = 23830 drops, leaving room for 170, so all 160 taken
    // drops are kept; with 5 corpses against 1, the taken row's name replaces the held one.
    EXPECT_EQ(droprates::g_store.Take(CellsOf(droprates::g_store, taken), 1, "peer", 1800000000), 1);
    EXPECT_EQ(droprates::g_monsters[1].name, "KIND 1");
    EXPECT_EQ(droprates::g_monsters[1].drops.size(), 160u);
    taken.name = "Kind 150";
    // Kind 150 holds no drops, so the others hold the full 23990 and only 10 of the 160 taken
    // drops fit.
    EXPECT_EQ(droprates::g_store.Take(CellsOf(droprates::g_store, taken), 1, "peer", 1800000000), 1);
    EXPECT_EQ(droprates::g_monsters[150].drops.size(), 10u);
}

// Folding takes the larger kills and the newer seen, and takes name and drops from the row with
// more corpses, whichever of the two rows arrives first.
TEST_F(DropRates, RowsRecordedAgainOrTakenFold) {
    droprates::g_store.Load();
    Monster held;
    held.name = "Wolf";
    held.kills = 9;
    held.corpses = 2;
    held.seen = 500;
    held.drops = {{"Pelt", 2, 2}};
    droprates::g_store.AddOrMerge(held);
    Monster more = held;
    more.name = "WOLF";
    more.kills = 4;
    more.corpses = 4;
    more.seen = 100;
    more.drops = {{"Fang", 4, 8}};
    droprates::g_store.AddOrMerge(more);
    ASSERT_EQ(droprates::g_monsters.size(), 1u);
    EXPECT_EQ(droprates::g_monsters[0].name, "WOLF");
    EXPECT_EQ(droprates::g_monsters[0].kills, 9);
    EXPECT_EQ(droprates::g_monsters[0].seen, 500);
    EXPECT_EQ(DropsOf(droprates::g_monsters[0]), "Fang:4:8 ");
    Monster fewer = held;
    fewer.corpses = 1;
    fewer.kills = 50;
    fewer.drops = {};
    // With fewer corpses the drops and name stay, but the larger kills of 50 still win.
    droprates::g_store.AddOrMerge(fewer);
    EXPECT_EQ(droprates::g_monsters[0].kills, 50);
    EXPECT_EQ(DropsOf(droprates::g_monsters[0]), "Fang:4:8 ");
}

}  // namespace
}  // namespace ashen::test
