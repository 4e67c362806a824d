// The monster knowledge: the game's creature records merged with the
// bestiary, the caches by name and type id, the name index, the one-line
// summary, and what a new client data generation does to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/lore/lore.h"
#include "tests/support/monster_tables.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"

namespace ashen::lore {
namespace {

using test::BestiaryRow;

// A creature record of the Object types table with the fields the
// knowledge reads.
tools::Record CreatureRecord(const std::string& name, const std::string& desc, int32_t level, int32_t least,
                             int32_t most, int32_t dealt, int32_t left) {
    // level and the least/most pair become the level and the health range; dealt and left are the
    // kinds that Summary names, so the wolf's 1 and 10 read as Blunt and Poison.
    tools::Record r;
    r.Text("name", name);
    // An empty desc leaves the field out, so record 2 "lava blob" has no display text and is found
    // by its name alone.
    if (!desc.empty()) r.Text("desc", desc);
    r.Int("fam", 2).Int("n_level", level).Int("n_min_h", least).Int("n_max_h", most);
    r.Int("n_dtype", dealt).Int("n_dtype_dot", left).Int("n_ctype", 7);
    return r;
}

tools::Record Thing(const std::string& name) { return tools::Record().Text("name", name).Int("fam", 3); }

// A client data folder of the test's own and a small bestiary:
//   0 "Rock" (a thing), 1 "Wolf" shown as "Grey Wolf", 2 "lava blob", 3 "Bat"
//   shown as "Grey Wolf" too, 4 "Spider", 5 "Lava Blob" (a thing named as a
//   monster of the bestiary), 6 a creature without a name.
class Lore : public ::testing::Test {
protected:
    void SetUp() override {
        // Row 1 fills in record 2's health and resistances; row 2 stands alone for a name that no
        // record has.
        m_bestiary[0] = BestiaryRow("Bat");
        m_bestiary[1] = BestiaryRow("Lava Blob");
        m_bestiary[1].level = 39;
        m_bestiary[1].health = 734;
        m_bestiary[1].hitsWith = "Nature";
        m_bestiary[1].resist[6] = 50;
        m_bestiary[1].resist[10] = 50;
        m_bestiary[2] = BestiaryRow("Stone Troll");
        m_bestiary[2].level = 50;
        m_bestiary[2].health = 900;
        m_bestiary[2].hitsWith = "Pierce / Body";
        m_bestiary[2].resist[1] = 25;
        m_bestiary[2].flags = Boss | Berserks;
        tools::Record wolf = CreatureRecord("Wolf", "Grey Wolf", 5, 30, 40, 1, 10);
        // Fractions become percentages: 0.25 at index 1 shows as resist[1] 25, while the 0.5 at
        // index 12 lies past the first twelve and is not taken.
        wolf.Reals("n_resistances", {0, 0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0});
        wolf.Int("n_bezerker", 1);
        // A record's place in this list is its type id, which gives the ids listed above the
        // class; the last record has no name.
        Write({Thing("Rock"), wolf, CreatureRecord("lava blob", "", 0, 0, 0, 6, 0),
               CreatureRecord("Bat", "Grey Wolf", 2, 0, 0, 0, 0), CreatureRecord("Spider", "", 8, 12, 12, 0, 0),
               Thing("Lava Blob"), tools::Record().Int("fam", 2).Int("n_level", 3)});
    }
    void TearDown() override { data::SetFolder(""); }

    // Writes the Object types table and takes the folder as a new generation.
    void Write(const std::vector<tools::Record>& records) {
        // ASSERT_TRUE in this void helper leaves only the helper; the calling test carries on.
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / data::RecordTableFile(data::kObjectTypes), records, 4));
        data::SetFolder(m_folder.Path());
    }

    BuiltInRow m_bestiary[3];
    // Members are built in declaration order, so m_bestiary must stay above m_scope, which takes
    // it at construction.
    test::ScopedMonsterTables m_scope{m_bestiary, {}};
    test::TempFolder m_folder;
};

TEST_F(Lore, RowOfIndexesCreatureNamesAndDescriptions) {
    struct Case {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        {"Wolf", 1},      {"WOLF", 1},   {"grey wolf", 1}, {"Bat", 3},  {"Lava Blob", 2}, {"Spider", 4},
        {"Rock", -1},     {"Stone Troll", -1},              {"", 6},    {"Wol", -1},      {"Wolf ", -1},
    };
    // Lookup ignores case and covers names and descriptions, but needs the whole text: "Wol" and
    // "Wolf " miss. Bat's description repeats Wolf's, and "grey wolf" gives 1, the earlier record.
    // "Rock" is a thing and "Stone Troll" is only in the bestiary, so both give -1.
    for (const Case& c : cases) EXPECT_EQ(RowOf(c.name), c.id) << '"' << c.name << '"';
}

TEST_F(Lore, TheGamesRecordWinsFieldByFieldAndTheBestiaryFillsIn) {
    // With a type id in the data, the name argument is ignored and the name comes from the
    // record's desc.
    const Creature wolf = Make(1, "whatever");
    EXPECT_EQ(wolf.typeId, 1);
    EXPECT_TRUE(wolf.inData && wolf.known && wolf.resistKnown && wolf.berserker);
    EXPECT_EQ(wolf.name, "Grey Wolf") << "the game's display text";
    EXPECT_EQ(wolf.creatureType, 7);
    EXPECT_EQ(wolf.resist[1], 25);
    EXPECT_EQ(wolf.resist[12 - 1], 0);
    EXPECT_EQ(wolf.resist[10], 0) << "only the first twelve fractions count";
    // No bestiary row is named "Wolf" or "Grey Wolf", so row stays null and everything comes from
    // the record.
    EXPECT_EQ(wolf.row, nullptr);
    EXPECT_EQ(wolf.Summary(), "level 5, 30-40 health, hits with Blunt and leaves Poison");

    // Level 0 stays; a highest health of 0 takes the row's.
    const Creature blob = Make(2, "");
    EXPECT_EQ(blob.row, &m_bestiary[1]);
    EXPECT_EQ(blob.level, 0);
    // The record's least and most are both 0, so both take the row's 734, and Summary prints it
    // once.
    EXPECT_EQ(blob.minHealth, 734);
    EXPECT_EQ(blob.maxHealth, 734);
    EXPECT_TRUE(blob.resistKnown);
    EXPECT_EQ(blob.resist[6], 50) << "the game stated none: the row's";
    EXPECT_EQ(blob.Summary(), "level 0, 734 health, hits with Nature");

    // A type id of -1 means no record: the row is found by the name, ignoring case, and the
    // creature is known but not inData.
    const Creature troll = Make(-1, "STONE troll");
    EXPECT_EQ(troll.typeId, -1);
    EXPECT_FALSE(troll.inData);
    EXPECT_TRUE(troll.known && troll.resistKnown);
    EXPECT_EQ(troll.name, "STONE troll") << "the name as asked";
    EXPECT_EQ(troll.row, &m_bestiary[2]);
    EXPECT_EQ(troll.level, 50);
    EXPECT_EQ(troll.minHealth, 900);
    EXPECT_EQ(troll.maxHealth, 900);
    EXPECT_EQ(troll.resist[1], 25);
    // damageKind stays -1, so Summary takes "hits with" from the row's hitsWith text.
    EXPECT_EQ(troll.damageKind, -1);
    EXPECT_EQ(troll.Summary(), "level 50, 900 health, hits with Pierce / Body");

    const Creature nobody = Make(-1, "Nobody");
    EXPECT_FALSE(nobody.known || nobody.resistKnown || nobody.inData);
    EXPECT_EQ(nobody.name, "Nobody");
    EXPECT_EQ(nobody.Summary(), "");
}

TEST_F(Lore, ATypeThatIsNoCreatureStillFindsTheRowOfItsName) {
    const Creature* thing = FindRow(5);
    // Record 5 is a thing, so typeId stays -1 and the name stays empty, yet the row is still
    // looked up by the record's own name.
    EXPECT_EQ(thing->typeId, -1);
    EXPECT_EQ(thing->name, "");
    EXPECT_EQ(thing->row, &m_bestiary[1]) << "found by the type's own name";
    EXPECT_TRUE(thing->known);
    const Creature* nameless = FindRow(6);
    EXPECT_FALSE(nameless->inData) << "a record without a name is no creature";
    // The pointers are dereferenced at once, also for -1 and 99, so ids with no creature yield an
    // empty creature, not null.
    const Creature* none = FindRow(-1);
    EXPECT_EQ(none->typeId, -1);
    EXPECT_EQ(none->name, "");
    EXPECT_EQ(none->row, nullptr);
    EXPECT_EQ(none->Summary(), "");
    EXPECT_EQ(FindRow(99)->Summary(), "");
}

TEST_F(Lore, FindCachesByTheLowerCasedName) {
    // The cache key is the lower-cased name, so all three spellings share one entry.
    const Creature* first = Find("grey WOLF");
    EXPECT_EQ(Find("Grey Wolf"), first);
    EXPECT_EQ(Find("GREY WOLF"), first);
    EXPECT_EQ(first->name, "Grey Wolf");
    EXPECT_EQ(first->typeId, 1);
    const Creature* troll = Find("stone TROLL");
    EXPECT_EQ(Find("Stone Troll"), troll);
    EXPECT_EQ(troll->name, "stone TROLL") << "the first caller's spelling";
    const Creature* unknown = Find("Nobody");
    EXPECT_EQ(Find("nobody"), unknown) << "what nothing knows is cached too";
    // FindRow caches by type id apart from Find, so the same wolf has two entries.
    EXPECT_EQ(FindRow(1), FindRow(1));
    EXPECT_NE(FindRow(1), first) << "the caches by type and by name are apart";
}

TEST_F(Lore, ANewGenerationBuildsFreshRecordsWhileKeptCopiesStay) {
    const Creature* before = Find("Wolf");
    const Creature kept = *before;  // how a caller keeps a creature past a tick
    const int32_t keptId = before->typeId;
    ASSERT_EQ(before->level, 5);
    EXPECT_EQ(RowOf("Spider"), 4);

    // The client data is read again: the wolf moved to record 0 and grew.
    Write({CreatureRecord("Wolf", "", 9, 50, 60, 2, 0), Thing("Rock")});
    // After Write the name cache starts over, so "wolf" is built from the new record 0.
    const Creature* after = Find("wolf");
    EXPECT_EQ(after->level, 9);
    EXPECT_EQ(after->typeId, 0);
    EXPECT_EQ(after->name, "Wolf");
    EXPECT_EQ(RowOf("Spider"), -1) << "the name index is built again";
    // keptId is 1, now "Rock", a thing, so the creature there has no name.
    EXPECT_EQ(FindRow(keptId)->name, "") << "record 1 is a thing now";
    // The copy taken before Write keeps its old values and its summary.
    EXPECT_EQ(kept.level, 5);
    EXPECT_EQ(kept.name, "Grey Wolf");
    EXPECT_EQ(kept.Summary(), "level 5, 30-40 health, hits with Blunt and leaves Poison");
}

TEST(LoreNames, TheEarlierRecordKeepsACollidingText) {
    test::TempFolder folder;
    const BuiltInRow none[] = {BestiaryRow("Zz")};
    // A bestiary of the single row "Zz" leaves only the game's records to match.
    const test::ScopedMonsterTables scope(none, {});
    // Record 0's description is record 1's name.
    ASSERT_TRUE(tools::WriteRecordFile(folder / data::RecordTableFile(data::kObjectTypes),
                                       {CreatureRecord("Imp", "Devil", 1, 0, 0, 0, 0),
                                        CreatureRecord("devil", "", 2, 0, 0, 0, 0)},
                                       4));
    data::SetFolder(folder.Path());
    // Record 0's description "Devil" and record 1's name "devil" are the same text ignoring case;
    // the earlier record keeps it.
    EXPECT_EQ(RowOf("Devil"), 0);
    EXPECT_EQ(Find("DEVIL")->level, 1);
    data::SetFolder("");
}

TEST(CreatureSummary, ThePartsThatAreKnown) {
    BuiltInRow pierce = BestiaryRow("X");
    pierce.hitsWith = "Pierce / Body";
    struct Case {
        int32_t level, least, most, dealt, left;
        const BuiltInRow* row;
        const char* summary;
    };
    // Level prints when 0 or above. Health prints as "a-b" when both ends are set and differ, with
    // no reordering (9-4), and as one number when they match or one end is 0. A damage kind wins
    // over the row's hitsWith (4 gives Arrow), 0 falls back to the row, and -1 is left out. A
    // leave kind of 0 is left out, and "and" joins the leaves part only after a hits part;
    // otherwise a comma does.
    const Case cases[] = {
        {39, 0, 734, 6, 0, nullptr, "level 39, 734 health, hits with Nature"},
        {12, 30, 40, 1, 10, nullptr, "level 12, 30-40 health, hits with Blunt and leaves Poison"},
        {-1, 0, 0, 0, 10, &pierce, "hits with Pierce / Body and leaves Poison"},
        {-1, 0, 0, 0, 0, nullptr, ""},
        {-1, 0, 0, -1, 11, nullptr, "leaves Disease"},
        {3, 0, 0, 0, 7, nullptr, "level 3, leaves Soul"},
        {-1, 5, 5, 0, 0, nullptr, "5 health"},
        {-1, 0, 8, 12, 0, nullptr, "8 health, hits with "},
        {-1, 0, 0, 1, 12, nullptr, "hits with Blunt and leaves "},
        {-1, 0, 0, 0, -3, nullptr, "leaves "},
        {0, 9, 4, 4, 0, &pierce, "level 0, 9-4 health, hits with Arrow"},
    };
    for (const Case& c : cases) {
        // A fresh Creature per case keeps the fields the table leaves alone at their defaults;
        // kinds with no name, such as 12 and -3, print their label with nothing after it.
        Creature creature;
        creature.level = c.level;
        creature.minHealth = c.least;
        creature.maxHealth = c.most;
        creature.damageKind = c.dealt;
        creature.leaveKind = c.left;
        creature.row = c.row;
        EXPECT_EQ(creature.Summary(), c.summary);
    }
}

}  // namespace
}  // namespace ashen::lore
