// Record readers over the object types and skills tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/data/records.h"
#include "core/data/tables.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"

namespace ashen::data {
namespace {

using tools::Record;

std::vector<double> Fifteen(double first) {
    std::vector<double> values(kResistanceCount, 0.5);
    values[0] = first;
    return values;
}

class Readers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tools::WriteRecordFile(
            m_folder / "Data07",
            {
                // 0: an item with every field
                Record()
                    .Text("name", "Long Sword")
                    .Text("desc", "Sword, long")
                    .Text("ttdesc", "Sharp")
                    .Int("fam", 4)
                    .Int("o_purp", 10)
                    .Int("mtrl", 3)
                    .Int("o_prof", 2)
                    .Int("expan_id", 1)
                    .Int("flags", 9)
                    .Int("wght", 12)
                    .Int("cost", 300)
                    .Int("mass", 5)
                    .Int("slots", 2)
                    .Int("icon", 77)
                    .Raw("pal", tools::Int16Value(-4))
                    .Raw("anim", tools::ByteValue(1)),
                // 1: a creature, its family one byte wide
                Record()
                    .Text("name", "Wolf")
                    .Text("desc", "")
                    .Raw("fam", tools::ByteValue(2))
                    .Int("n_level", 12)
                    .Int("n_min_h", 40)
                    .Int("n_max_h", 60)
                    .Int("n_dtype", 1)
                    .Int("n_dtype_dot", 2)
                    .Int("n_duration_dot", 3)
                    .Int("n_alng", 4)
                    .Int("n_msped", 5)
                    .Int("n_ctype", 1)
                    .Int("n_mtype", 6)
                    .Int("n_rwtid", 7)
                    .Int("n_flags", 8)
                    .Int("n_bezerker", 1)
                    .Reals("n_resistances", Fifteen(0.25)),
                // 2: a creature with twelve resistances and no to-hit radius
                Record().Text("name", "Bat").Int("fam", 2).Reals("n_resistances", std::vector<double>(12, 0.5)),
                // 3: a creature with an infinite resistance
                Record().Text("name", "Imp").Int("fam", 2).Int("n_tohit_radius", 3).Reals("n_resistances",
                                                                                            Fifteen(INFINITY)),
                // 4: a nameless record, 5: a family too wide to read
                Record().Text("desc", "Nameless").Int("fam", 2),
                Record().Text("name", "Ghost").Real("fam", 2),
                // 6..9: what the searches sort
                Record().Text("name", "Iron Helm").Int("fam", 5),
                Record().Text("name", "Iron Golem").Int("fam", 2),
                Record().Text("name", "Iron Ore").Int("fam", 6),
                Record().Text("name", "Iron Ring"),
            },
            4));
        std::vector<Record> skills;
        const std::vector<uint32_t> kids = {11, 12, 13, 14, 15};
        for (int32_t numc : {3, 7, -1}) skills.push_back(Record().Text("name", "Skill").Ints("kids", kids).Int("numc", numc));
        skills.push_back(Record().Text("name", "Uncut").Ints("kids", kids));
        skills.push_back(Record()
                             .Text("name", "Mining")
                             .Int("parent", 2)
                             .Int("attrib", 3)
                             .Int("type", 4)
                             .Int("diff", 5)
                             .Int("sort", 6)
                             .Int("max", 100)
                             .Int("cls", 1)
                             .Raw("learn", tools::ByteValue(1))
                             .Int("bool", 0)
                             .Raw("hid", tools::Int16Value(1)));
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data13", skills, 16));
        SetFolder(m_folder.Path());
    }
    void TearDown() override { SetFolder(""); }

    test::TempFolder m_folder;
};

TEST_F(Readers, ItemRecordReadsEveryField) {
    const ItemRecord item(0);
    EXPECT_TRUE(item.present);
    EXPECT_EQ(item.index, 0);
    EXPECT_EQ(item.displayName, "Sword, long");
    EXPECT_EQ(item.name, "Long Sword");
    EXPECT_EQ(item.tooltip, "Sharp");
    EXPECT_EQ(std::vector<int32_t>({item.family, item.purpose, item.material, item.profession, item.expansion,
                                    item.flags, item.weight, item.cost, item.mass, item.slots, item.icon,
                                    item.palette}),
              std::vector<int32_t>({4, 10, 3, 2, 1, 9, 12, 300, 5, 2, 77, -4}));
    EXPECT_TRUE(item.animated);
}

TEST_F(Readers, AbsentRecordsKeepTheirDefaults) {
    for (int32_t index : {-1, 4, 10, 1000}) {
        const ItemRecord item(index);
        EXPECT_FALSE(item.present) << index;
        EXPECT_EQ(item.index, -1);
        EXPECT_EQ(item.name, "");
        const CreatureRecord creature(index);
        EXPECT_FALSE(creature.present);
        EXPECT_EQ(creature.toHitRadius, 1);
    }
    for (int32_t index : {-1, 5}) {
        const SkillRecord skill(index);
        EXPECT_FALSE(skill.present) << index;
        EXPECT_EQ(skill.index, -1);
        EXPECT_TRUE(skill.subSkills.empty());
    }
}

TEST_F(Readers, CreaturesAreFamilyTwoOnly) {
    // An item is no creature; a creature is an item too.
    EXPECT_FALSE(CreatureRecord(0).present);
    EXPECT_TRUE(ItemRecord(1).present);
    EXPECT_FALSE(CreatureRecord(5).present);
    EXPECT_TRUE(ItemRecord(5).present);

    const CreatureRecord wolf(1);
    ASSERT_TRUE(wolf.present);
    EXPECT_EQ(wolf.index, 1);
    EXPECT_EQ(wolf.name, "Wolf");  // its desc is the empty text
    EXPECT_EQ(std::vector<int32_t>({wolf.level, wolf.leastHealth, wolf.mostHealth, wolf.damageKind,
                                    wolf.damageOverTimeKind, wolf.damageOverTimeLength, wolf.alng, wolf.msped,
                                    wolf.toHitRadius, wolf.creatureType, wolf.mtype, wolf.rwtid, wolf.flags}),
              std::vector<int32_t>({12, 40, 60, 1, 2, 3, 4, 5, 1, 1, 6, 7, 8}));
    EXPECT_TRUE(wolf.berserker);
    EXPECT_TRUE(wolf.resistancesKnown);
    EXPECT_EQ(wolf.resistances[0], 0.25);
    EXPECT_EQ(wolf.resistances[14], 0.5);
}

TEST_F(Readers, ResistancesAreFifteenFiniteValuesOrNone) {
    const CreatureRecord bat(2);
    ASSERT_TRUE(bat.present);
    EXPECT_FALSE(bat.resistancesKnown);
    EXPECT_EQ(bat.resistances, Resistances{});
    const CreatureRecord imp(3);
    ASSERT_TRUE(imp.present);
    EXPECT_EQ(imp.toHitRadius, 3);
    EXPECT_FALSE(imp.resistancesKnown);
    EXPECT_EQ(imp.resistances, Resistances{});

    Resistances kept;
    kept.fill(7);
    const Row row = RecordTable(kObjectTypes).Row(2);
    EXPECT_FALSE(ReadResistances(row, "n_resistances", kept));
    EXPECT_EQ(kept[0], 7);
}

TEST_F(Readers, SkillSubSkillsAreCutToTheirCount) {
    const std::vector<size_t> kept = {3, 5, 5, 0};
    for (int32_t index = 0; index < 4; ++index) {
        const SkillRecord skill(index);
        ASSERT_TRUE(skill.present);
        EXPECT_EQ(skill.subSkills.size(), kept[static_cast<size_t>(index)]) << index;
    }
    EXPECT_EQ(SkillRecord(0).subSkills, (std::vector<uint32_t>{11, 12, 13}));

    const SkillRecord mining(4);
    EXPECT_EQ(mining.name, "Mining");
    EXPECT_EQ(std::vector<int32_t>({mining.parent, mining.attribute, mining.type, mining.difficulty,
                                    mining.sortOrder, mining.maximum}),
              std::vector<int32_t>({2, 3, 4, 5, 6, 100}));
    EXPECT_TRUE(mining.classSkill);
    EXPECT_TRUE(mining.learnable);
    EXPECT_FALSE(mining.boolFlag);
    EXPECT_TRUE(mining.hidden);
}

TEST_F(Readers, ObjectLookups) {
    EXPECT_EQ(ObjectText(0), "Sword, long");
    EXPECT_EQ(ObjectText(1), "Wolf");
    EXPECT_EQ(ObjectText(4), "Nameless");
    EXPECT_EQ(ObjectText(99), "");
    EXPECT_EQ(ObjectName(0), "Long Sword");
    EXPECT_EQ(ObjectName(-1), "");
    EXPECT_EQ(ObjectIndexByName("iron ore"), 8);
    EXPECT_EQ(ObjectIndexByName("sword, long"), 0);
    EXPECT_EQ(ObjectIndexByName("Copper"), -1);
}

TEST_F(Readers, SearchesKeepTheirFamilies) {
    EXPECT_EQ(SearchEquipment("iron", 10), (std::vector<int32_t>{6}));
    EXPECT_EQ(SearchEquipment("", 10), (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(SearchEquipment("", 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(SearchCreatures("", 10), (std::vector<int32_t>{1, 2, 3, 4, 7}));
    EXPECT_EQ(SearchCreatures("IRON", 10), (std::vector<int32_t>{7}));
    EXPECT_TRUE(SearchCreatures("", 0).empty());
}

TEST_F(Readers, StatsByPrefix) {
    ASSERT_TRUE(tools::WriteRecordFile(
        m_folder / "Data07", {Record().Text("name", "Helm").Int("r_str", 1).Int("r_dex", 3).Int("m_equip_con", 4)}, 4));
    SetFolder(m_folder.Path());
    const Row row = RecordTable(kObjectTypes).Row(0);
    const Stats required = ReadStats(row, "r_");
    EXPECT_EQ(std::vector<int32_t>({required.strength, required.intelligence, required.dexterity,
                                    required.constitution}),
              std::vector<int32_t>({1, 0, 3, 0}));
    EXPECT_EQ(ReadStats(row, "m_equip_").constitution, 4);
}

TEST(Percent, SinglePrecisionWholePercentages) {
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    const std::vector<std::pair<double, int32_t>> cases = {
        {0.25, 25},      {0.57, 57},   {0.29, 29},         {1.0, 100},        {1.01, -1},       {2.0, -100},
        {1.5, -50},      {0.0, 0},     {-0.001, -1},       {-0.5, -50},       {1e7, -999999900}, {3e7, kLeast},
        {1e300, kLeast}, {-1e300, kLeast}, {std::nan(""), 0}, {INFINITY, 0},   {-INFINITY, 0},
    };
    for (const auto& [x, percent] : cases) EXPECT_EQ(Percent(x), percent) << x;
}

TEST(CreatureTypeName, SixteenNames) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, ""}, {1, "Animal"}, {8, "Humanoid"}, {12, "Sea Creature"}, {16, "Wyvern"}, {17, ""}, {-1, ""}};
    for (const auto& [number, name] : cases) EXPECT_EQ(CreatureTypeName(number), name) << number;
}

}  // namespace
}  // namespace ashen::data
