// Record readers over the record tables, and the object lookups.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/data/records.h"
#include "core/data/tables.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"

namespace ashen::data {
namespace {

using tools::Record;

// Builds kResistanceCount reals, all 0.5 except the first, so a test can tell the first slot from
// the last.
std::vector<double> Fifteen(double first) {
    std::vector<double> values(kResistanceCount, 0.5);
    values[0] = first;
    return values;
}

// Writes Data07 with a 4-byte header and Data13 with a 16-byte header into a temporary folder,
// then points the table readers at that folder. TearDown points them back at "" so that no later
// test reads this fixture's folder.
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
        // Three skills share five kids but carry a numc of 3, 7 and -1; a fourth has no numc. The
        // count cuts the list: 3 keeps three, 7 and -1 keep all five, and a missing count keeps
        // none.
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
        // The skills file uses a 16-byte header, unlike Data07.
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data13", skills, 16));
        // The readers look for Data07 and Data13 in the folder given here.
        SetFolder(m_folder.Path());
    }
    void TearDown() override { SetFolder(""); }

    test::TempFolder m_folder;
};

// Each text comes from its own field: displayName from desc, name from name and tooltip from
// ttdesc. The palette is a 2-byte field and still reads as -4, and an anim of 1 in a single byte
// sets animated.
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

// The absent indexes are -1; record 4, which has a desc but no name; 10, just past the ten
// records; and 1000. Absent readers report index -1 and their defaults, including a to-hit radius
// of 1. For skills, 5 is one past the five records.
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
    // Record 5's family is an 8-byte real, too wide to read as an integer, so it is no creature,
    // yet it is still an item.
    EXPECT_FALSE(CreatureRecord(5).present);
    EXPECT_TRUE(ItemRecord(5).present);

    const CreatureRecord wolf(1);
    ASSERT_TRUE(wolf.present);
    EXPECT_EQ(wolf.index, 1);
    EXPECT_EQ(wolf.name, "Wolf");  // its desc is the empty text
    // The wolf has no n_tohit_radius field, so its radius stays at the default of 1; berserker
    // comes from n_bezerker.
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
    // Twelve values are too few, and a single infinite value among fifteen rejects them all. In
    // both cases the record shows all-zero resistances with resistancesKnown false.
    const CreatureRecord bat(2);
    ASSERT_TRUE(bat.present);
    EXPECT_FALSE(bat.resistancesKnown);
    EXPECT_EQ(bat.resistances, Resistances{});
    const CreatureRecord imp(3);
    ASSERT_TRUE(imp.present);
    // The imp does have a to-hit radius field, read as 3.
    EXPECT_EQ(imp.toHitRadius, 3);
    EXPECT_FALSE(imp.resistancesKnown);
    EXPECT_EQ(imp.resistances, Resistances{});

    // Called directly, ReadResistances returns false for the bat's twelve values and leaves the
    // target as it was, so the 7 filled in beforehand is still there.
    Resistances kept;
    kept.fill(7);
    // RecordTable(kObjectTypes) gives the Data07 rows, and row 2 is the bat.
    const Row row = RecordTable(kObjectTypes).Row(2);
    EXPECT_FALSE(ReadResistances(row, "n_resistances", kept));
    EXPECT_EQ(kept[0], 7);
}

TEST_F(Readers, SkillSubSkillsAreCutToTheirCount) {
    // Expected sizes for the numc cases built in SetUp, in record order.
    const std::vector<size_t> kept = {3, 5, 5, 0};
    for (int32_t index = 0; index < 4; ++index) {
        const SkillRecord skill(index);
        ASSERT_TRUE(skill.present);
        EXPECT_EQ(skill.subSkills.size(), kept[static_cast<size_t>(index)]) << index;
    }
    // The kept sub-skills are the first ones, in their original order.
    EXPECT_EQ(SkillRecord(0).subSkills, (std::vector<uint32_t>{11, 12, 13}));

    const SkillRecord mining(4);
    EXPECT_EQ(mining.name, "Mining");
    EXPECT_EQ(std::vector<int32_t>({mining.parent, mining.attribute, mining.type, mining.difficulty,
                                    mining.sortOrder, mining.maximum}),
              std::vector<int32_t>({2, 3, 4, 5, 6, 100}));
    // Flags are read at any integer width: cls is 4 bytes, learn 1 byte and hid 2 bytes. bool is 0
    // and reads false.
    EXPECT_TRUE(mining.classSkill);
    EXPECT_TRUE(mining.learnable);
    EXPECT_FALSE(mining.boolFlag);
    EXPECT_TRUE(mining.hidden);
}

TEST_F(Readers, ObjectLookups) {
    // ObjectText prefers desc and falls back to name when desc is empty, as for the wolf. Record 4
    // has no name yet still gives its desc. ObjectName reads only the name. ObjectIndexByName
    // ignores case and matches either text: "iron ore" is record 8's name, "sword, long" is record
    // 0's desc.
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
    // Of these records only 0 (family 4) and 6 (family 5) count as equipment, so "iron" finds the
    // helm but not the golem, the ore or the ring without a family. The creature search keeps
    // family 2. It includes nameless record 4 through its desc, though CreatureRecord treats that
    // record as absent, and it leaves out record 5, whose family is a real. Both searches stop at
    // their limit.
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
    // Data07 is rewritten with one record, and SetFolder is called again before the table is read.
    SetFolder(m_folder.Path());
    const Row row = RecordTable(kObjectTypes).Row(0);
    // ReadStats joins the prefix with suffixes such as str, dex and con; a field that is not there
    // reads as 0.
    const Stats required = ReadStats(row, "r_");
    EXPECT_EQ(std::vector<int32_t>({required.strength, required.intelligence, required.dexterity,
                                    required.constitution}),
              std::vector<int32_t>({1, 0, 3, 0}));
    EXPECT_EQ(ReadStats(row, "m_equip_").constitution, 4);
}

// Percent works in single precision and returns whole percentages, so 0.57 and 0.29 give exactly
// 57 and 29. Values above 1 come back negative (1.01 gives -1, 2 gives -100). 3e7 and ±1e300 give
// the int32 minimum, and NaN or infinity give 0.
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
    // Only 1 to 16 have names; 0, 17 and -1 give "".
    for (const auto& [number, name] : cases) EXPECT_EQ(CreatureTypeName(number), name) << number;
}

// Writes Data07 with records that carry fields from several families side by side, so each test
// can check that a family reads only its own fields.
class Equipment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tools::WriteRecordFile(
            m_folder / "Data07",
            {
                // 0: a weapon, with the fields of the other families beside its own
                Record()
                    .Text("name", "Axe")
                    .Int("fam", 4)
                    .Int("cost", 40)
                    .Int("r_str", 10)
                    .Int("r_con", 4)
                    .Int("r_lvl", 12)
                    .Int("m_equip_dex", 2)
                    .Int("m_equip_health", 5)
                    .Int("m_equip_armor", 6)
                    .Int("m_equip_speed", -7)
                    .Ints("m_equip_skill", {5, 0xFFFFFFFF, 9})
                    .Ints("m_equip_skill_amt", {10, 20})
                    .Int("w_ocm", 0x12345)
                    .Raw("w_blm", tools::Int16Value(-2))
                    .Int("w_ovm", 3)
                    .Int("a_ocm", 99)
                    .Int("w_cls", 2)
                    .Int("w_skill", 7)
                    .Int("w_min_d", 3)
                    .Int("w_max_d", 9)
                    .Int("n_dtype", 1)
                    .Int("w_dmgt", 8)
                    .Int("w_hit_mod", -4)
                    .Int("w_ammo", 11)
                    .Int("w_rng", 2)
                    .Int("w_slots", 3)
                    .Int("a_prot", 50)
                    .Int("a_type", 6)
                    .Real("w_speed", 1.5)
                    .Reals("w_bonuses", Fifteen(0.1))
                    .Reals("ar_resitances", Fifteen(0.2)),
                // 1: a weapon without a skill and with no slot to spare
                Record().Text("name", "Club").Int("fam", 4).Int("w_slots", 0),
                // 2: armour
                Record()
                    .Text("name", "Mail")
                    .Int("fam", 5)
                    .Int("ar_ocm", 21)
                    .Int("w_ocm", 98)
                    .Int("a_prot", 50)
                    .Int("a_type", 6)
                    .Int("w_min_d", 3)
                    .Int("w_slots", 3)
                    .Reals("w_bonuses", Fifteen(0.1))
                    .Reals("ar_resitances", Fifteen(0.2)),
                // 3: ammunition
                Record()
                    .Text("name", "Arrow")
                    .Int("fam", 3)
                    .Int("a_ocm", 31)
                    .Int("a_type", 6)
                    .Int("am_rng", 8)
                    .Int("w_rng", 2)
                    .Int("w_min_d", 1)
                    .Int("w_max_d", 2)
                    .Int("n_dtype", 1)
                    .Int("w_dmgt", 8)
                    .Int("w_skill", 7)
                    .Reals("am_bonuses", Fifteen(0.3))
                    .Reals("ar_resitances", Fifteen(0.2)),
                // 4: a ring: attributes and skills only
                Record()
                    .Text("name", "Ring")
                    .Int("fam", 8)
                    .Int("m_equip_int", 3)
                    .Ints("m_equip_skill", {4})
                    .Ints("m_equip_skill_amt", {0xFFFFFFFE})
                    .Int("a_ocm", 31)
                    .Int("w_min_d", 1)
                    .Int("w_skill", 7),
                // 5: a creature, 6: an ore, 7: a nameless weapon
                Record().Text("name", "Wolf").Int("fam", 2),
                Record().Text("name", "Ore").Int("fam", 6),
                Record().Text("desc", "Blade").Int("fam", 4),
            },
            4));
        SetFolder(m_folder.Path());
    }
    void TearDown() override { SetFolder(""); }

    test::TempFolder m_folder;
};

// Gathers the eleven combat fields in a fixed order so one comparison checks them all; the
// expected vectors in the tests follow this order.
std::vector<int32_t> Combat(const EquipmentRecord& e) {
    return {e.weaponClass, e.weaponSkill, e.leastDamage, e.mostDamage, e.damageKind, e.toHitModifier,
            e.range,       e.ammunition,  e.weaponSlots, e.protection, e.armourKind};
}

TEST_F(Equipment, WeaponReadsItsOwnFields) {
    const EquipmentRecord axe(0);
    ASSERT_TRUE(axe.present);
    EXPECT_EQ(axe.index, 0);
    EXPECT_TRUE(axe.item.present);
    EXPECT_EQ(axe.item.name, "Axe");
    EXPECT_EQ(axe.item.displayName, "Axe");
    EXPECT_EQ(axe.item.cost, 40);
    // Only r_str and r_con are set, so intelligence and dexterity read 0; r_lvl gives
    // requiredLevel.
    EXPECT_EQ(std::vector<int32_t>({axe.required.strength, axe.required.intelligence, axe.required.dexterity,
                                    axe.required.constitution, axe.requiredLevel}),
              std::vector<int32_t>({10, 0, 0, 4, 12}));
    // The m_equip_ fields give the attribute bonus and the health, armour and speed bonuses; the
    // speed bonus keeps its sign.
    EXPECT_EQ(std::vector<int32_t>({axe.bonus.dexterity, axe.healthBonus, axe.armorBonus, axe.speedBonus}),
              std::vector<int32_t>({2, 5, 6, -7}));
    // Pairs up to the shorter list, less those whose skill reads negative.
    EXPECT_EQ(axe.skillBonuses, (std::vector<std::pair<int32_t, int32_t>>{{5, 10}}));
    // A w_ocm of 0x12345 comes back as 0x2345, and the 2-byte w_blm of -2 as 0xFFFE, so these
    // values keep only their low 16 bits, read as unsigned. a_ocm is not read for a weapon.
    EXPECT_EQ(std::vector<int>({axe.ocm, axe.blm, axe.ovm}), std::vector<int>({0x2345, 0xFFFE, 3}));
    // No armour fields in a weapon; the damage kind is the creature's field.
    EXPECT_EQ(Combat(axe), std::vector<int32_t>({2, 7, 3, 9, 1, -4, 2, 11, 2, 0, 0}));
    // w_speed is an 8-byte real and w_bonuses fills bonuses. ar_resitances is not read for a
    // weapon, so resistances stay unknown and zero.
    EXPECT_EQ(axe.speed, 1.5);
    EXPECT_EQ(axe.bonuses[0], 0.1);
    EXPECT_EQ(axe.bonuses[14], 0.5);
    EXPECT_FALSE(axe.resistancesKnown);
    EXPECT_EQ(axe.resistances, Resistances{});

    const EquipmentRecord club(1);
    ASSERT_TRUE(club.present);
    EXPECT_EQ(club.weaponSlots, 0);
    // Without w_skill the skill is -1, and without w_bonuses the bonuses are all zero.
    EXPECT_EQ(club.weaponSkill, -1);
    EXPECT_EQ(club.bonuses, Resistances{});
}

TEST_F(Equipment, ArmourAndAmmunitionReadTheirFamilysFields) {
    const EquipmentRecord mail(2);
    ASSERT_TRUE(mail.present);
    // Armour takes ocm from ar_ocm (21), not w_ocm (98).
    EXPECT_EQ(mail.ocm, 21);
    // Of the combat fields armour reads only protection 50 and armour kind 6; the w_min_d and
    // w_slots it carries are not read.
    EXPECT_EQ(Combat(mail), std::vector<int32_t>({0, -1, 0, 0, 0, 0, 0, 0, 0, 50, 6}));
    // Its resistances come from ar_resitances, and its w_bonuses list is not read.
    EXPECT_TRUE(mail.resistancesKnown);
    EXPECT_EQ(mail.resistances[0], 0.2);
    EXPECT_EQ(mail.bonuses, Resistances{});

    // Ammunition: its kind in the ammunition member, its damage kind "w_dmgt".
    const EquipmentRecord arrow(3);
    ASSERT_TRUE(arrow.present);
    EXPECT_EQ(arrow.ocm, 31);
    // The arrow reads damage 1 to 2, range 8 from am_rng rather than w_rng, and ammunition kind 6
    // from a_type. w_skill is not read, so the skill stays -1.
    EXPECT_EQ(Combat(arrow), std::vector<int32_t>({0, -1, 1, 2, 8, 0, 8, 6, 0, 0, 0}));
    // Bonuses come from am_bonuses; ar_resitances is not read for ammunition.
    EXPECT_EQ(arrow.bonuses[0], 0.3);
    EXPECT_FALSE(arrow.resistancesKnown);
    EXPECT_EQ(arrow.resistances, Resistances{});

    const EquipmentRecord ring(4);
    ASSERT_TRUE(ring.present);
    EXPECT_EQ(ring.bonus.intelligence, 3);
    // An amount of 0xFFFFFFFE pairs as -2, and a negative amount does not drop the pair.
    EXPECT_EQ(ring.skillBonuses, (std::vector<std::pair<int32_t, int32_t>>{{4, -2}}));
    // The ring's a_ocm, w_min_d and w_skill are not read.
    EXPECT_EQ(ring.ocm, 0);
    EXPECT_EQ(Combat(ring), std::vector<int32_t>({0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Equipment, OnlyEquipmentFamiliesArePresent) {
    // The wolf (family 2) and the ore (family 6) are not equipment, record 7 is a weapon with no
    // name, and 8 is past the eight records. Each reports index -1, an absent item, skill -1 and
    // no skill bonuses.
    for (int32_t index : {-1, 5, 6, 7, 8, 1000}) {
        const EquipmentRecord absent(index);
        EXPECT_FALSE(absent.present) << index;
        EXPECT_EQ(absent.index, -1);
        EXPECT_FALSE(absent.item.present);
        EXPECT_EQ(absent.weaponSkill, -1);
        EXPECT_TRUE(absent.skillBonuses.empty());
    }
    // ItemRecord still finds the wolf and the ore that EquipmentRecord rejects.
    EXPECT_TRUE(ItemRecord(5).present);
    EXPECT_TRUE(ItemRecord(6).present);
}

// The spells, professions, books, particles, effects and races tables.
class OtherTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Appended as the last record of every table. It has a desc and a font but no name, and
        // each reader must treat it as absent.
        const Record nameless = Record().Text("desc", "Nameless").Int("font", 3);
        // The spells file uses an 8-byte header; the other tables here use 4.
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data16",
                                           {Record()
                                                .Text("name", "Fire Bolt")
                                                .Text("desc", "Burns")
                                                .Int("class", 2)
                                                .Raw("use", tools::ByteValue(1))
                                                .Int("sta", 3)
                                                .Int("numr", 4)
                                                .Int("csped", 5)
                                                .Int("wtime", 6)
                                                .Int("area", 7)
                                                .Int("heal", 0)
                                                .Raw("los", tools::Int16Value(1))
                                                .Int("crime", 1)
                                                .Int("range", 8)
                                                .Int("dmgr", 9)
                                                .Int("dur", 10)
                                                .Int("tcast", 11)
                                                .Int("icon", 12)
                                                .Int("ctrgf", 13)
                                                .Real("bguard", 1),
                                            nameless},
                                           8));
        // Five values: two whole pairs and one left over.
        const std::vector<uint32_t> steq = {100, 1, 101, 2, 102};
        // The professions cover each cut: an nmeq of 5 against two whole pairs, a three-value attr
        // list, a text-shaped attr with an nmeq of -3, and a record with neither nmeq nor stsk.
        ASSERT_TRUE(tools::WriteRecordFile(
            m_folder / "Data22",
            {Record()
                 .Text("name", "Warrior")
                 .Text("desc", "Fights")
                 .Ints("attr", {1, 2, 3, 4, 5})
                 .Ints("steq", steq)
                 .Int("nmeq", 5)
                 .Ints("stsk", {7, 8}),
             Record().Text("name", "Mage").Ints("attr", {1, 2, 3}).Ints("steq", steq).Int("nmeq", 1),
             Record().Text("name", "Thief").Text("attr", "abcdefghijklmno").Ints("steq", steq).Int("nmeq", -3),
             Record().Text("name", "Monk").Ints("steq", steq), nameless},
            4));
        ASSERT_TRUE(tools::WriteRecordFile(
            m_folder / "Data27",
            {Record().Int("bkgd", 2).Int("font", 3).Text("name", "Diary").Text("text", "Day one"), nameless}, 4));
        ASSERT_TRUE(tools::WriteRecordFile(
            m_folder / "Data15",
            {Record().Int("img", 1).Int("life", 2).Int("dur", 3).Int("rate", 4).Int("mult", 5).Text("name", "Spark"),
             nameless},
            4));
        // Twelve event values 0 to 11: two whole groups of five and two left over.
        std::vector<uint32_t> evts(12);
        for (uint32_t k = 0; k < evts.size(); ++k) evts[k] = k;
        // Effects with an nevt of 5, 1 and -1 and one with no nevt, each against those two whole
        // groups.
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data18",
                                           {Record()
                                                .Int("start", 1)
                                                .Int("end", 2)
                                                .Int("loop", 3)
                                                .Text("name", "Glow")
                                                .Real("rate", 0.5)
                                                .Int("rndly", 4)
                                                .Int("uflag", 5)
                                                .Ints("evts", evts)
                                                .Int("nevt", 5),
                                            Record().Text("name", "One").Ints("evts", evts).Int("nevt", 1),
                                            Record().Text("name", "None").Ints("evts", evts).Int("nevt", -1),
                                            Record().Text("name", "Uncounted").Ints("evts", evts), nameless},
                                           4));
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data23",
                                           {Record()
                                                .Int("gend", 1)
                                                .Int("type", 2)
                                                .Text("name", "Elf")
                                                .Text("ndesc", "Elves")
                                                .Text("rdesc", "Old")
                                                .Int("hrnum", 3)
                                                .Int("hrdft", 4)
                                                .Int("sknum", 5)
                                                .Int("skdft", 6)
                                                .Ints("hrclr", {0xFF0000, 0x00FF00})
                                                .Ints("skclr", {0x0000FF}),
                                            nameless},
                                           4));
        // The readers look in this folder for Data15, Data16, Data18, Data22, Data23 and Data27.
        SetFolder(m_folder.Path());
    }
    void TearDown() override { SetFolder(""); }

    test::TempFolder m_folder;
};

TEST_F(OtherTables, SpellRecordReadsEveryField) {
    const SpellRecord spell(0);
    ASSERT_TRUE(spell.present);
    EXPECT_EQ(spell.index, 0);
    EXPECT_EQ(spell.name, "Fire Bolt");
    EXPECT_EQ(spell.description, "Burns");
    EXPECT_EQ(std::vector<int32_t>({spell.spellClass, spell.sta, spell.numr, spell.castSpeed, spell.wtime, spell.area,
                                    spell.range, spell.dmgr, spell.duration, spell.tcast, spell.icon, spell.ctrgf}),
              std::vector<int32_t>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // use is 1 byte, los 2 bytes and crime 4 bytes; heal is 0, so it reads false.
    EXPECT_EQ(std::vector<bool>({spell.use, spell.heal, spell.lineOfSight, spell.crime}),
              std::vector<bool>({true, false, true, true}));
    EXPECT_FALSE(spell.bguard);  // eight bytes wide: no integer
}

TEST_F(OtherTables, ProfessionPairsAreCutToTheirCount) {
    const ProfessionRecord warrior(0);
    ASSERT_TRUE(warrior.present);
    EXPECT_EQ(warrior.name, "Warrior");
    EXPECT_EQ(warrior.description, "Fights");
    // The attribute array takes the first four of the five values.
    EXPECT_EQ(warrior.attributes, (std::array<int32_t, 4>{1, 2, 3, 4}));
    // Five values hold two whole pairs.
    EXPECT_EQ(warrior.startingEquipment, (std::vector<std::pair<uint32_t, uint32_t>>{{100, 1}, {101, 2}}));
    EXPECT_EQ(warrior.startingSkills, (std::vector<uint32_t>{7, 8}));

    const ProfessionRecord mage(1);
    // Three values are too few for four attributes, and all four stay 0 rather than three being
    // filled.
    EXPECT_EQ(mage.attributes, (std::array<int32_t, 4>{}));
    // An nmeq of 1 keeps only the first pair.
    EXPECT_EQ(mage.startingEquipment, (std::vector<std::pair<uint32_t, uint32_t>>{{100, 1}}));
    const ProfessionRecord thief(2);
    ASSERT_TRUE(thief.present);
    EXPECT_EQ(thief.attributes, (std::array<int32_t, 4>{}));  // text-shaped
    // A negative nmeq keeps no pairs.
    EXPECT_TRUE(thief.startingEquipment.empty());
    // Without nmeq no pairs are kept, and without stsk there are no starting skills.
    EXPECT_TRUE(ProfessionRecord(3).startingEquipment.empty());
    EXPECT_TRUE(ProfessionRecord(3).startingSkills.empty());
}

TEST_F(OtherTables, BooksParticlesAndRaces) {
    const BookRecord book(0);
    ASSERT_TRUE(book.present);
    EXPECT_EQ(std::vector<int32_t>({book.background, book.font}), std::vector<int32_t>({2, 3}));
    EXPECT_EQ(book.name, "Diary");
    EXPECT_EQ(book.text, "Day one");

    const ParticleRecord particle(0);
    ASSERT_TRUE(particle.present);
    EXPECT_EQ(std::vector<int32_t>({particle.image, particle.life, particle.duration, particle.rate, particle.mult}),
              std::vector<int32_t>({1, 2, 3, 4, 5}));
    EXPECT_EQ(particle.name, "Spark");

    const RaceRecord race(0);
    ASSERT_TRUE(race.present);
    EXPECT_EQ(race.name, "Elf");
    EXPECT_EQ(race.ndesc, "Elves");
    EXPECT_EQ(race.rdesc, "Old");
    EXPECT_EQ(std::vector<int32_t>({race.gender, race.type, race.hairCount, race.hairDefault, race.skinCount,
                                    race.skinDefault}),
              std::vector<int32_t>({1, 2, 3, 4, 5, 6}));
    // Colours are kept as unsigned words.
    EXPECT_EQ(race.hairColours, (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
    EXPECT_EQ(race.skinColours, (std::vector<uint32_t>{0x0000FF}));
}

TEST_F(OtherTables, EffectEventsAreWholeFivesCutToTheirCount) {
    const EffectRecord glow(0);
    ASSERT_TRUE(glow.present);
    EXPECT_EQ(std::vector<int32_t>({glow.start, glow.end, glow.loop, glow.uflag}), std::vector<int32_t>({1, 2, 3, 5}));
    EXPECT_EQ(glow.name, "Glow");
    EXPECT_EQ(glow.rate, 0.5);
    EXPECT_EQ(glow.rndly, 0);  // four bytes wide: no real
    // Twelve values hold two whole events.
    EXPECT_EQ(glow.events, (std::vector<std::array<uint32_t, 5>>{{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}}));
    // An nevt of 1 keeps one event.
    EXPECT_EQ(EffectRecord(1).events.size(), 1u);
    // An nevt of -1 keeps no events, unlike a skill's numc of -1, which keeps the whole list; a
    // missing nevt also keeps none.
    EXPECT_TRUE(EffectRecord(2).events.empty());
    EXPECT_TRUE(EffectRecord(3).events.empty());
}

TEST_F(OtherTables, AbsentRecordsKeepTheirDefaults) {
    // Outside every table.
    for (int32_t index : {-1, 1000}) {
        EXPECT_FALSE(SpellRecord(index).present) << index;
        EXPECT_FALSE(ProfessionRecord(index).present) << index;
        EXPECT_FALSE(BookRecord(index).present) << index;
        EXPECT_FALSE(ParticleRecord(index).present) << index;
        EXPECT_FALSE(EffectRecord(index).present) << index;
        EXPECT_FALSE(RaceRecord(index).present) << index;
    }
    // The nameless records.
    const BookRecord book(1);
    // The nameless book is absent, with index -1 and a font of 0, although the record holds font
    // 3.
    EXPECT_FALSE(book.present);
    EXPECT_EQ(book.index, -1);
    EXPECT_EQ(book.font, 0);
    EXPECT_EQ(SpellRecord(1).index, -1);
    EXPECT_EQ(SpellRecord(1).description, "");
    EXPECT_EQ(ParticleRecord(1).index, -1);
    EXPECT_EQ(RaceRecord(1).index, -1);
    // Profession 4 is the nameless record, since it follows four professions.
    EXPECT_EQ(ProfessionRecord(4).index, -1);
    EXPECT_EQ(ProfessionRecord(4).description, "");
    EXPECT_EQ(EffectRecord(4).index, -1);
    // No data files at all.
    SetFolder(m_folder / "missing");
    EXPECT_FALSE(SpellRecord(0).present);
    // EquipmentRecord reads Data07, which the missing folder lacks as well.
    EXPECT_FALSE(EquipmentRecord(0).present);
    EXPECT_FALSE(ProfessionRecord(0).present);
    EXPECT_FALSE(BookRecord(0).present);
    EXPECT_FALSE(ParticleRecord(0).present);
    EXPECT_FALSE(EffectRecord(0).present);
    EXPECT_FALSE(RaceRecord(0).present);
}

}  // namespace
}  // namespace ashen::data
