// What the bestiary page decides: the filter and the sort of the monster
// table, the notes and flag words of a row, and the texts of a monster's
// details.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/text/text.h"
#include "learned/droprates.h"
#include "learned/pricebook.h"
#include "modules/bestiary/bestiary_page.h"
#include "tests/places/places_fixture.h"
#include "tests/support/learned_stores.h"
#include "tests/support/monster_tables.h"
#include "tests/support/spawn_table.h"

namespace ashen::bestiary {
namespace {

using lore::BuiltInRow;
using lore::DropRow;
using test::BestiaryRow;

// Five monsters in lower-cased name order with their drops.
class SmallBestiary : public ::testing::Test {
protected:
    // Fills the five rows. The last two arguments index `m_drops`: Ash Drake gets Ember; cave rat
    // gets Dragon Scale and Rat Tail; Marsh Piercer gets Bog Water; Blue Dragon and Zebra get no
    // drops, because their count is 0.
    SmallBestiary() {
        Row(0, "Ash Drake", 0, 500, "Dragon", "Pierce / Poison", lore::Boss, 0, 1);
        Row(1, "Blue Dragon", 44, 9000, "Dragon", "Cut", lore::Boss | lore::Berserks, 1, 0);
        Row(2, "cave rat", 3, 20, "Vermin", "Pierce", lore::Skinnable | lore::Tamable, 1, 2);
        Row(3, "Marsh Piercer", 43, 700, "Insect", "Poison", lore::Social, 3, 1);
        Row(4, "Zebra", 65, 968, "Animal", "Blunt", lore::Skinnable | lore::Tamable, 4, 0);
    }

    // Starts from a fresh `BestiaryRow(name)` and then sets every field the tests read, so nothing
    // is left over from the default row.
    void Row(size_t i, const char* name, int16_t level, int32_t health, const char* kind, const char* hits,
             uint32_t flags, int32_t first, int32_t count) {
        BuiltInRow& row = m_rows[i];
        row = BestiaryRow(name);
        row.level = level;
        row.health = health;
        row.kind = kind;
        row.hitsWith = hits;
        row.flags = flags;
        row.firstDrop = first;
        row.dropCount = count;
    }

    static std::vector<std::string> NamesOf(const std::vector<const BuiltInRow*>& rows) {
        std::vector<std::string> names;
        for (const BuiltInRow* row : rows) names.push_back(row->name);
        return names;
    }

    // Only the typed text is lower-cased here, before it reaches `FilterRows`. The filter fields
    // are, in order: find text, Skinnable, Tamable, No bosses, and the player level (0 for no
    // band).
    std::vector<std::string> Kept(const std::string& typed, bool skinnable = false, bool tamable = false,
                                  bool noBosses = false, int32_t level = 0) {
        return NamesOf(FilterRows({text::Lower(typed), skinnable, tamable, noBosses, level}));
    }

    // The members are built in declaration order, so both arrays exist before `m_scope` takes
    // them. The rows are filled in the constructor body afterwards.
    BuiltInRow m_rows[5];
    // `ConfirmedText` shows how these numbers are read: the second is shown as "+n", and a nonzero
    // third adds "logs".
    DropRow m_drops[4] = {{"Ember", 1, 0, 10}, {"Dragon Scale", 3, 1, 50}, {"Rat Tail", 1, 0, 1}, {"Bog Water", 2, 0, 0}};
    test::ScopedMonsterTables m_scope{m_rows, m_drops};
};

using Names = std::vector<std::string>;

TEST_F(SmallBestiary, TheFindTextSearchesNamesKindsAndDropsButNotHitsWith) {
    const Names all = {"Ash Drake", "Blue Dragon", "cave rat", "Marsh Piercer", "Zebra"};
    EXPECT_EQ(Kept(""), all);
    // Each of the three matches comes from a different place: Ash Drake through its kind "Dragon",
    // Blue Dragon through its name, and cave rat through its drop "Dragon Scale".
    EXPECT_EQ(Kept("DRAGON"), (Names{"Ash Drake", "Blue Dragon", "cave rat"})) << "kind, name, a drop's name";
    EXPECT_EQ(Kept("dragon"), Kept("DrAgOn"));
    // Ash Drake and cave rat both hit with Pierce but are dropped. Only Marsh Piercer's name
    // matches.
    EXPECT_EQ(Kept("pierce"), (Names{"Marsh Piercer"})) << "never through the hits-with text";
    // "Poison" appears only in the hits-with texts of Ash Drake and Marsh Piercer, so no row is
    // kept.
    EXPECT_EQ(Kept("poison"), Names{});
    EXPECT_EQ(Kept("scale"), (Names{"cave rat"}));
    EXPECT_EQ(Kept("drake "), Names{}) << "a trailing blank is part of the text";
    // The match is on the text as typed, blank included: "ash " occurs inside "ash drake", while
    // "drake " does not occur because the name ends there.
    EXPECT_EQ(Kept("ash "), (Names{"Ash Drake"}));
    EXPECT_EQ(Kept("bog water"), (Names{"Marsh Piercer"}));
}

// `BandText` shows the band as the level minus 5 (never shown below 1) up to the level plus 3.
// `AboveBand` is true only past the top, and never for level 0.
TEST_F(SmallBestiary, TheFlagsAndTheLevelBand) {
    EXPECT_EQ(Kept("", true), (Names{"cave rat", "Zebra"}));
    EXPECT_EQ(Kept("", false, true), (Names{"cave rat", "Zebra"}));
    EXPECT_EQ(Kept("", false, false, true), (Names{"cave rat", "Marsh Piercer", "Zebra"}));
    // The filter itself runs from 3 - 5 = -2 up to 6, so Ash Drake (0) and cave rat (3) are both
    // kept, even though the shown band starts at 1.
    EXPECT_EQ(Kept("", false, false, false, 3), (Names{"Ash Drake", "cave rat"})) << "level 0 is not below 3 - 5";
    EXPECT_EQ(Kept("", false, false, false, 40), (Names{"Marsh Piercer"})) << "35 to 43, both ends kept";
    // At 41 the band is 36 to 44, which now takes in Blue Dragon at 44.
    EXPECT_EQ(Kept("", false, false, false, 41), (Names{"Blue Dragon", "Marsh Piercer"}));
    // All filters together: cave rat is skinnable, tamable, not a boss, and its level 3 lies
    // inside 0 to 8.
    EXPECT_EQ(Kept("rat", true, true, true, 5), (Names{"cave rat"}));
    EXPECT_EQ(BandText(3), "(level 3: from 1 to 6)");
    EXPECT_EQ(BandText(5), "(level 5: from 1 to 8)");
    EXPECT_EQ(BandText(40), "(level 40: from 35 to 43)");
    EXPECT_TRUE(AboveBand(44, 40));
    EXPECT_FALSE(AboveBand(43, 40));
    EXPECT_FALSE(AboveBand(400, 0)) << "outside the world nothing is red";
}

// When a column holds equal values, rows stay in ascending name order in both directions. For
// example, Ash Drake stays before Blue Dragon under "Dragon" even when sorting by kind descending.
TEST_F(SmallBestiary, SortingKeepsNameOrderAmongEquals) {
    struct Case {
        int32_t column;
        bool descending;
        Names order;
    };
    // The Notes order follows the flag values Ash 1, Blue 3, Marsh 4, cave rat 24 and Zebra 24,
    // not the alphabetical order of the note texts. That is why "Social" comes before "Skinnable,
    // Tamable".
    const Case cases[] = {
        {kMonster, false, {"Ash Drake", "Blue Dragon", "cave rat", "Marsh Piercer", "Zebra"}},
        {kMonster, true, {"Zebra", "Marsh Piercer", "cave rat", "Blue Dragon", "Ash Drake"}},
        {kLevel, false, {"Ash Drake", "cave rat", "Marsh Piercer", "Blue Dragon", "Zebra"}},
        {kLevel, true, {"Zebra", "Blue Dragon", "Marsh Piercer", "cave rat", "Ash Drake"}},
        {kHealth, true, {"Blue Dragon", "Zebra", "Marsh Piercer", "Ash Drake", "cave rat"}},
        {kKind, false, {"Zebra", "Ash Drake", "Blue Dragon", "Marsh Piercer", "cave rat"}},
        {kKind, true, {"cave rat", "Marsh Piercer", "Ash Drake", "Blue Dragon", "Zebra"}},
        {kHitsWith, false, {"Zebra", "Blue Dragon", "cave rat", "Ash Drake", "Marsh Piercer"}},
        {kNotes, false, {"Ash Drake", "Blue Dragon", "Marsh Piercer", "cave rat", "Zebra"}},
        {kNotes, true, {"cave rat", "Zebra", "Marsh Piercer", "Blue Dragon", "Ash Drake"}},
    };
    // Each case filters afresh with an empty filter, so every sort starts from the name order of
    // all five rows.
    for (const Case& c : cases) {
        std::vector<const BuiltInRow*> rows = FilterRows({});
        SortRows(rows, c.column, c.descending);
        EXPECT_EQ(NamesOf(rows), c.order) << "column " << c.column << (c.descending ? " descending" : "");
    }
}

TEST_F(SmallBestiary, TheCountLineCountsTheTable) {
    // The first number is the one passed in; the second is the size of the whole table.
    EXPECT_EQ(CountLine(2), "2 of 5 monsters. From the DU Vozuvuda. Click a column to sort.");
}

// The bits are 1 Boss, 2 Berserks, 4 Social, 8 Skinnable and 16 Tamable, always named in that
// order. Bits 32 and 64 add no word, so 64 | 4 gives only "Social".
TEST(BestiaryNotes, FlagWordsInTheirOrder) {
    struct Case {
        uint32_t flags;
        const char* words;
    };
    const Case cases[] = {{0, ""},      {9, "Boss, Skinnable"}, {31, "Boss, Berserks, Social, Skinnable, Tamable"},
                          {32, ""},     {64 | 4, "Social"},     {24, "Skinnable, Tamable"}};
    for (const Case& c : cases) EXPECT_EQ(FlagWords(c.flags), c.words) << c.flags;
}

// A leave kind of 0 or below adds nothing. Otherwise its text comes first and the flag words
// follow after a comma. 10 and 11 show only the kind's name, 6 shows it after "leaves", and 12
// shows "leaves ?".
TEST(BestiaryNotes, TheLeaveKindThenTheFlags) {
    struct Case {
        uint32_t flags;
        int32_t leaves;
        const char* notes;
    };
    const Case cases[] = {
        {0, 6, "leaves Nature"},        {lore::Boss | lore::Berserks, 10, "Poison, Boss, Berserks"},
        {24, 0, "Skinnable, Tamable"},  {0, 11, "Disease"},
        {0, 0, ""},                     {0, -1, ""},
        {lore::Social, 12, "leaves ?, Social"},
    };
    for (const Case& c : cases) {
        BuiltInRow row = BestiaryRow("X");
        row.flags = c.flags;
        EXPECT_EQ(NotesText(row, c.leaves), c.notes);
    }
}

TEST(BestiaryDetails, TheSummaryTraitsAndTheGamesOwnData) {
    BuiltInRow row = BestiaryRow("Zombie Pirate");
    row.level = 42;
    row.health = 670;
    row.hitsWith = "Pierce";
    // With no resistances set, the sentence ends with "No resistances listed."
    EXPECT_EQ(SummaryText(row), "Level 42, 670 health, hits with Pierce. No resistances listed.");
    row.resist[lore::Nature] = 50;
    row.resist[lore::Disease] = 50;
    // The Normal resistance of 10 does not appear in the summary; only Nature and Disease are
    // listed.
    row.resist[lore::Normal] = 10;
    EXPECT_EQ(SummaryText(row), "Level 42, 670 health, hits with Pierce. Resists 50% Nature, 50% Disease.");

    EXPECT_EQ(TraitsText(0), "");
    // The traits come in a different order from `FlagWords`: Social is described before Berserks.
    EXPECT_EQ(TraitsText(31), "A boss. Social: the others nearby join in when you attack one. Berserks: hits harder "
                              "when nearly dead. Its corpse can be skinned. Can be tamed.");
    EXPECT_EQ(TraitsText(lore::Tamable | lore::Berserks), "Berserks: hits harder when nearly dead. Can be tamed.");

    struct Case {
        int32_t dealt, least, most, left;
        const char* text;
    };
    // The health range appears only when the damage kind is not negative and the least health is
    // below the most; 40 to 40 and 0 to 0 give nothing. Leave kind 10 reads as Poison, 13 as "?",
    // and 0 adds no clause.
    const Case cases[] = {
        {1, 30, 40, 0, "it spawns with 30 to 40 health"},
        {0, 30, 40, 10, "it spawns with 30 to 40 health, and its hits leave Poison"},
        {-1, 30, 40, 10, "its hits leave Poison"},
        {2, 40, 40, 0, ""},
        {2, 0, 0, 0, ""},
        {2, 5, 9, 13, "it spawns with 5 to 9 health, and its hits leave ?"},
        {-1, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        lore::Creature creature;
        creature.damageKind = c.dealt;
        creature.minHealth = c.least;
        creature.maxHealth = c.most;
        creature.leaveKind = c.left;
        EXPECT_EQ(GameDataText(creature), c.text);
    }
}

// The line appears only once resistances are known, and only for a kind from 0 to 11 with a
// nonzero resistance. A negative value prints as is.
TEST(BestiaryDetails, TheWeaponLineNeedsAResistanceToItsKind) {
    lore::Creature creature;
    creature.resist[lore::Cut] = 50;
    creature.resist[lore::Blunt] = -20;
    EXPECT_EQ(WeaponText(creature, lore::Cut), "") << "resistances not known";
    creature.resistKnown = true;
    EXPECT_EQ(WeaponText(creature, lore::Cut), "your weapon (Cut): resisted 50%");
    EXPECT_EQ(WeaponText(creature, lore::Blunt), "your weapon (Blunt): resisted -20%");
    EXPECT_EQ(WeaponText(creature, lore::Pierce), "");
    EXPECT_EQ(WeaponText(creature, -1), "");
    EXPECT_EQ(WeaponText(creature, 12), "");
}

class Weapon : public places::test::FakeClient {};

// The weapon is the object worn in slot 6. Its kind is the int at `kTypeDamageType` inside its
// type record, and with nothing worn the kind is Blunt.
TEST_F(Weapon, BareHandsAreBluntAndAWeaponGivesItsKind) {
    EXPECT_EQ(WeaponKindNow(), -1) << "outside the world";
    StandAt(0, 10, 10);
    EXPECT_EQ(WeaponKindNow(), lore::Blunt);
    // Writes Cut into the new axe type's damage-type field. Type 71 below gets no such write, and
    // type 72 is never added.
    game::Write<int32_t>(m_game.AddType(70, "axe", game::kClassWeapon) + game::kTypeDamageType, lore::Cut);
    m_game.AddObject({.id = 80, .type = 70});
    m_game.Wear(6, 80);
    EXPECT_EQ(WeaponKindNow(), lore::Cut);
    m_game.AddType(71, "stick", game::kClassWeapon);
    m_game.AddObject({.id = 81, .type = 71});
    m_game.Wear(6, 81);
    EXPECT_EQ(WeaponKindNow(), -1) << "a weapon of no damage kind shows no line";
    m_game.AddObject({.id = 82, .type = 72});
    m_game.Wear(6, 82);
    EXPECT_EQ(WeaponKindNow(), -1) << "no type definition";
}

// Shares round half up: 1 of 8 is 12.5% and shows as "13%", 2 of 3 shows as "67%". A nonzero share
// under 1%, such as 1 of 150, shows as "<1%". A whole of 0 shows as "0%".
TEST(BestiaryDetails, PercentagesOfCorpses) {
    struct Case {
        int32_t part, whole;
        const char* text;
    };
    const Case cases[] = {{1, 150, "<1%"}, {3, 4, "75%"},   {1, 8, "13%"},  {0, 5, "0%"},
                          {5, 5, "100%"},  {1, 100, "1%"},  {1, 0, "0%"},   {2, 3, "67%"}};
    for (const Case& c : cases) EXPECT_EQ(PercentText(c.part, c.whole), c.text) << c.part << " of " << c.whole;
}

TEST(BestiaryDetails, SpawnPlacesNearestFirstAndTheirLines) {
    std::vector<places::SpawnPoint> rows;
    // Rows 0 to 9 lie on map 0 at x = 100 + i, y = 200; rows 10 to 12 lie on map 1. Odd rows carry
    // the "Around Hammerfist" landmark.
    for (int16_t i = 0; i < 13; ++i)
        rows.push_back({static_cast<int16_t>(i < 10 ? 0 : 1), static_cast<int16_t>(100 + i), 200, "Cave Rat", "many",
                        "Zule Cave", i % 2 ? "Around Hammerfist" : ""});
    rows[5] = {0, 107, 197, "CAVE RAT", "boss", "Den", "East of town"};  // 7 east and 3 north of (100, 200)
    rows.push_back({0, 100, 200, "Wolf", "few", "Den", ""});
    // The Wolf row gives a check that only the asked-for name is kept.
    const test::ScopedSpawnPoints scope(rows);

    const int32_t here[2] = {100, 200};
    // Names match whole and without regard to case, so 13 rows come back and the Wolf row is left
    // out.
    const std::vector<Spawn> near = SpawnsOf("cave rat", 0, here);
    ASSERT_EQ(near.size(), 13u);
    EXPECT_EQ(near[0].distance, 0);
    EXPECT_EQ(near[1].distance, 1);
    EXPECT_EQ(SpawnLine(near[0]), "   0 tiles  Zule Cave  (many)");
    EXPECT_EQ(SpawnLine(near[1]), "   1 tiles  Zule Cave, Around Hammerfist  (many)");
    const auto seven = std::find_if(near.begin(), near.end(), [](const Spawn& s) { return s.row->amounts[0] == 'b'; });
    // 7 east and 3 north gives 7: the distance is the larger of the two offsets.
    EXPECT_EQ(seven->distance, 7);
    EXPECT_EQ(SpawnLine(*seven), "   7 tiles  Den, East of town  (boss)");
    EXPECT_EQ(near[10].distance, kOffMap) << "the underground rows come last, in table order";
    EXPECT_EQ(near[10].row, &rows[10]);
    EXPECT_EQ(SpawnLine(near[10]), "underground  Zule Cave  (many)");
    // Given 13 places, the line counts 1 beyond the 12 that are listed.
    EXPECT_EQ(MoreSpawnsLine(near.size()), "... and 1 more; the Map page's search lists them all.");

    const std::vector<Spawn> away = SpawnsOf("Cave Rat", 0, nullptr);
    ASSERT_EQ(away.size(), 13u);
    // With no position given, the rows come in table order and map 0 shows as "overworld".
    for (size_t i = 0; i < away.size(); ++i) EXPECT_EQ(away[i].row, &rows[i]) << "table order when nowhere";
    EXPECT_EQ(SpawnLine(away[0]), "overworld    Zule Cave  (many)");
    // "Rat" is not a whole name, so nothing is found.
    EXPECT_TRUE(SpawnsOf("Rat", 0, here).empty());
}

// The learned stores are rebuilt both before and after each test, so kill records and offers do
// not carry from one test to the next.
class KillRecords : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        test::Rebuild(droprates::g_store);
        test::Rebuild(pricebook::g_store);
    }
};

TEST_F(KillRecords, YourKillsAndWhatAMerchantPaid) {
    droprates::Monster rat;
    rat.name = "Cave Rat";
    rat.kills = 160;
    rat.corpses = 150;
    rat.drops = {{"Gold", 140, 3000}, {"rat tail", 1, 1}, {"Cheese", 0, 0}};
    droprates::g_monsters.push_back(rat);
    droprates::Monster empty;
    empty.name = "Ghost";
    empty.kills = 3;
    droprates::g_monsters.push_back(empty);

    // Kill records are found by whole name without regard to case; "Cave" alone finds nothing.
    const droprates::Monster* kills = FindKillRecord("CAVE rat");
    ASSERT_NE(kills, nullptr);
    EXPECT_EQ(FindKillRecord("Cave"), nullptr);
    EXPECT_EQ(FindDropRecord(*kills, "RAT TAIL"), &kills->drops[1]);
    EXPECT_EQ(FindDropRecord(*kills, "tail"), nullptr);
    // The coin per kill is 3000 gold over 150 corpses, which is 20.
    EXPECT_EQ(OwnKillsText(*kills),
              "Your own kills: 160, 150 corpses opened. A kill gave 20 gold in coin, about 20 with the things.");

    struct Case {
        const char* drop;
        const char* text;
        bool grey;
    };
    // Cheese has a record with 0 and is not grey. Ruby has no record, so it loses the percentage
    // and is grey.
    const Case cases[] = {{"Rat Tail", "1 of 150 (<1%)", false}, {"gold", "140 of 150 (93%)", false},
                          {"Cheese", "0 of 150 (0%)", false},    {"Ruby", "0 of 150", true}};
    for (const Case& c : cases) {
        const Cell cell = YourKillsCell(kills, DropRow{c.drop, 1, 0, 1});
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.grey, c.grey) << c.drop;
    }
    EXPECT_EQ(YourKillsCell(nullptr, DropRow{"Gold", 1, 0, 1}).text, "-");
    // A record with no corpses gives a grey cell.
    EXPECT_TRUE(YourKillsCell(FindKillRecord("ghost"), DropRow{"Gold", 1, 0, 1}).grey) << "no corpses yet";

    EXPECT_EQ(ConfirmedText(DropRow{"Gold", 44, 1, 1}), "logs, +44");
    EXPECT_EQ(ConfirmedText(DropRow{"Gold", 2, 0, 1}), "+2");

    ASSERT_TRUE(pricebook::NoteOffer("Rat Tail", false, 12345, "Ann", 1000));
    ASSERT_TRUE(pricebook::NoteOffer("Cheese", false, 99, "Ann", 1000));
    // The noted 12345 shows as 123, so the offer is held in hundredths and cut down to whole gold.
    EXPECT_EQ(MerchantPaidCell(DropRow{"rat tail", 1, 0, 1}).text, "123");
    EXPECT_FALSE(MerchantPaidCell(DropRow{"rat tail", 1, 0, 1}).grey);
    // 99 hundredths is under one gold, so the cell shows "-".
    EXPECT_EQ(MerchantPaidCell(DropRow{"Cheese", 1, 0, 1}).text, "-") << "under one gold";
    EXPECT_TRUE(MerchantPaidCell(DropRow{"Ruby", 1, 0, 1}).grey);
}

// Recipe ingredients are the ranges named by the last two fields: Apple Tree takes Apple and Soil,
// Apple Pie takes APPLE, Cider takes Water and apple, and Hat takes Cloth.
TEST(UsedIn, EachSkillOnceInTheOrderOfItsFirstRecipe) {
    const lore::RecipeRow recipes[] = {
        {"Planting", "Apple Tree", 0, 1, 0, 2}, {"Planting", "Apple Pie", 0, 1, 2, 1},
        {"Brewing", "Cider", 0, 1, 3, 2},       {"Sewing", "Hat", 0, 1, 5, 1},
    };
    const lore::IngredientRow ingredients[] = {{"Apple", 1}, {"Soil", 2}, {"APPLE", 3}, {"Water", 1},
                                               {"apple", 9}, {"Cloth", 1}, {"", 0}};
    BuiltInRow row = BestiaryRow("Orchard Ghost");
    row.dropCount = 3;
    const DropRow drops[] = {{"Apple", 1, 0, 5}, {"Cloth", 1, 0, 3}, {"Bone", 1, 0, 1}};
    const test::ScopedMonsterTables scope({&row, 1}, drops, recipes, ingredients);
    // Apple matches without regard to case in Planting twice and in Brewing once, and each skill
    // is listed once. Bone is in no recipe, so it gets an empty text.
    EXPECT_EQ(ComputeUsedIn(row), (std::vector<std::string>{"Planting, Brewing", "Sewing", ""}));
    // A row with no drops gives an empty list.
    EXPECT_TRUE(ComputeUsedIn(BestiaryRow("Nothing")).empty());
}

}  // namespace
}  // namespace ashen::bestiary
