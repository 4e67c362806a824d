// Type definitions and object details over the fake client: the copy of a
// type definition, damage percentages, description bonuses, equipment slots,
// the usability and requirement tests, the object summary and ObjectInfo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/game/containers.h"
#include "core/game/type_defs.h"
#include "core/net/message.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

using TypeDefs = test::World;

// A weapon type exercises the widest copy: every field group that weapons share with ammo and
// armour, plus the weapon-only words, while the container number and the armour word and fractions
// written here must not reach the record.
TEST_F(TypeDefs, AWeaponIsCopiedWhole) {
    // The flags word is copied whole, the extra bits 0x30 included, and the stackable and flag15
    // booleans are derived from their own bits of it.
    const uintptr_t def = m_game.AddType(30, "long_sword", kClassWeapon, kTypeFlagStackable | kTypeFlag15 | 0x30);
    m_game.PutText(def + kTypeDisplayName, "Long Sword");
    m_game.PutText(def + kTypeDescription, "+5 Strength");
    Write<uint32_t>(def + kTypeWord232, 232);
    Write<uint32_t>(def + kTypeWord236, 236);
    Write<uint32_t>(def + kTypeWord272, 272);
    Write<uint32_t>(def + kTypeContainerNumber, 77);  // not a container: not copied
    // Bits 14 and 15 are set so the copy can be seen to drop them; of the remaining bits 6 and 7,
    // the lowest set one, 6, becomes firstSlot.
    Write<uint16_t>(def + kTypeSlotMask, 0xC000 | (1u << 7) | (1u << 6));
    Write<uint16_t>(def + kTypeSecondMask, 0x80);
    Write<int32_t>(def + kTypeRequiredLevel, 20);
    // The four attribute requirements are written out of order; the record's array follows the
    // offsets named 1 to 4, not the order of writing.
    Write<int32_t>(def + kTypeAttribute1, 11);
    Write<int32_t>(def + kTypeAttribute3, 33);
    Write<int32_t>(def + kTypeAttribute2, 22);
    Write<int32_t>(def + kTypeAttribute4, 44);
    Write<uint32_t>(def + kTypeWeaponKind, 4);
    Write<int32_t>(def + kTypeRequiredSkill, 7);
    Write<double>(def + kTypeNumber376, 1.25);
    Write<uint32_t>(def + kTypeWord368, 368);
    Write<uint32_t>(def + kTypeWord384, 384);
    Write<uint32_t>(def + kTypeWord388, 388);
    Write<int32_t>(def + kTypeDamageType, 3);
    // Stored as 9 so the copy's subtraction of one shows as 8; the class test checks that a stored
    // 0 is not decremented.
    Write<uint32_t>(def + kTypeWord396, 9);
    Write<uint32_t>(def + kTypeWord672, 672);
    Write<uint32_t>(def + kTypeWord664, 664);  // armour only
    // Weapon fractions are doubles 8 bytes apart: index 3 holds 0.255, which DamagePercentage
    // floors to 25, and index 11 holds 1.0, giving 100.
    Write<double>(def + kTypeWeaponFractions + 8 * 3, 0.255);
    Write<double>(def + kTypeWeaponFractions + 8 * 11, 1.0);
    Write<double>(def + kTypeArmorFractions, 0.9);  // armour only

    // ReadTypeDefinition fills the record in place from the type id and returns whether the type
    // was found.
    TypeDefinition d;
    ASSERT_TRUE(ReadTypeDefinition(30, d));
    EXPECT_EQ(d.typeId, 30);
    EXPECT_EQ(d.name, "Long Sword");
    EXPECT_EQ(d.keyName, "long_sword");
    EXPECT_EQ(d.description, "+5 Strength");
    EXPECT_EQ(d.typeClass, kClassWeapon);
    EXPECT_EQ(d.flags, kTypeFlagStackable | kTypeFlag15 | 0x30);
    EXPECT_TRUE(d.stackable);
    EXPECT_TRUE(d.flag15);
    EXPECT_EQ(d.word232, 232u);
    EXPECT_EQ(d.word236, 236u);
    EXPECT_EQ(d.word272, 272u);
    EXPECT_EQ(d.containerNumber, 0u);
    EXPECT_EQ(d.slotMask, (1u << 7) | (1u << 6)) << "bits 14 and 15 cleared";
    EXPECT_EQ(d.firstSlot, 6);
    EXPECT_EQ(d.secondMask, 0x80);
    EXPECT_TRUE(d.weaponMaskFlag);
    EXPECT_EQ(d.requiredLevel, 20);
    EXPECT_EQ(d.attributeRequirements, (std::array<int32_t, 4>{11, 22, 33, 44}));
    EXPECT_EQ(d.weaponKind, 4u);
    EXPECT_EQ(d.requiredSkill, 7);
    EXPECT_EQ(d.number376, 1.25);
    EXPECT_EQ(d.word368, 368u);
    EXPECT_EQ(d.word384, 384u);
    EXPECT_EQ(d.word388, 388u);
    EXPECT_EQ(d.damageType, 3);
    EXPECT_EQ(d.word396, 8u) << "less one";
    EXPECT_EQ(d.word672, 672u);
    EXPECT_EQ(d.word664, 0u);
    // Every damage type not written above must stay at 0 percent.
    std::array<int32_t, kDamageTypeCount> percentages{};
    percentages[3] = 25;
    percentages[11] = 100;
    EXPECT_EQ(d.damagePercentages, percentages);
}

// Every type carries the same values in every field group, so each expectation shows which groups
// its class copies and which keep the record's defaults.
TEST_F(TypeDefs, WhatIsCopiedDependsOnTheClass) {
    struct Case {
        int32_t typeClass;
        bool slots;         // slot masks read
        bool requirements;  // level and attributes read
        bool weapon;        // weapon-only words read
        bool ammo;          // damage type and the weapon fractions read
        bool armor;         // the armour words and fractions read
    };
    // Class 0, the NPC class and class 11 copy no group; ammo copies slots, the damage type and
    // weapon fractions; a weapon adds requirements and its own words; armour copies slots,
    // requirements and its armour word and fractions.
    const Case cases[] = {
        {0, false, false, false, false, false},           {kClassNpc, false, false, false, false, false},
        {kClassAmmo, true, false, false, true, false},    {kClassWeapon, true, true, true, true, false},
        {kClassArmor, true, true, false, false, true},    {11, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeClass);
        // Each class gets its own type id, 100 plus the class, so cases do not overwrite one
        // another.
        const int32_t id = 100 + c.typeClass;
        const uintptr_t def = m_game.AddType(id, "thing", c.typeClass);
        Write<uint16_t>(def + kTypeSlotMask, 1u << 8);
        Write<uint16_t>(def + kTypeSecondMask, 0xC0);
        Write<int32_t>(def + kTypeRequiredLevel, 5);
        Write<int32_t>(def + kTypeAttribute1, 6);
        Write<int32_t>(def + kTypeRequiredSkill, 3);
        Write<uint32_t>(def + kTypeWord396, 0);
        Write<int32_t>(def + kTypeDamageType, 2);
        Write<uint32_t>(def + kTypeWord664, 664);
        // Weapon fraction 0 is 0.5 and armour fractions 0 and 1 are -0.1 and 0.75; a class fills
        // damagePercentages from its own array, so index 0 reads 50 for ammo and weapons and 0 for
        // armour, whose negative fraction gives 0.
        Write<double>(def + kTypeWeaponFractions, 0.5);
        Write<double>(def + kTypeArmorFractions, -0.1);
        Write<double>(def + kTypeArmorFractions + 8, 0.75);
        TypeDefinition d;
        ASSERT_TRUE(ReadTypeDefinition(id, d));
        EXPECT_EQ(d.slotMask, c.slots ? 1u << 8 : 0u);
        // Without slots read, firstSlot keeps its default of -1; requiredSkill likewise keeps -1
        // unless the class is a weapon.
        EXPECT_EQ(d.firstSlot, c.slots ? 8 : -1);
        EXPECT_EQ(d.secondMask, c.slots ? 0xC0 : 0);
        EXPECT_EQ(d.weaponMaskFlag, c.weapon);
        EXPECT_EQ(d.requiredLevel, c.requirements ? 5 : 0);
        EXPECT_EQ(d.attributeRequirements[0], c.requirements ? 6 : 0);
        EXPECT_EQ(d.requiredSkill, c.weapon ? 3 : -1);
        EXPECT_EQ(d.word396, 0u) << "0 stays 0";
        EXPECT_EQ(d.damageType, c.ammo ? 2 : 0);
        EXPECT_EQ(d.word664, c.armor ? 664u : 0u);
        EXPECT_EQ(d.damagePercentages[0], c.ammo ? 50 : 0) << "an armour fraction of -0.1 gives 0";
        EXPECT_EQ(d.damagePercentages[1], c.armor ? 75 : 0);
    }
}

// Container numbers are copied only for types flagged as containers; an empty key name, an unknown
// id, 0 or a negative id is not found; and a failed read resets the record instead of leaving it
// as it was.
TEST_F(TypeDefs, NamesContainersAndMissingTypes) {
    m_game.AddType(20, "bag", 0, kTypeFlagContainer);
    // The container flag is what lets the number 12 through, unlike the weapon in the first test.
    Write<uint32_t>(m_game.AddType(21, "chest", 0, kTypeFlagContainer) + kTypeContainerNumber, 12);
    // A 40-character key name comes back cut to 31 characters.
    m_game.AddType(22, std::string(40, 'k'));
    m_game.AddType(23, "");

    TypeDefinition d;
    ASSERT_TRUE(ReadTypeDefinition(20, d));
    EXPECT_EQ(d.name, "bag") << "no display name: the key name";
    ASSERT_TRUE(ReadTypeDefinition(21, d));
    EXPECT_EQ(d.containerNumber, 12u);
    ASSERT_TRUE(ReadTypeDefinition(22, d));
    EXPECT_EQ(d.keyName, std::string(31, 'k'));

    // An empty key name, a type the client does not know, id 0: not found,
    // and the record keeps its defaults.
    for (int32_t id : {23, 99, 0, -5}) {
        // Stale values are planted before each failed read so the expectations prove the reset to
        // defaults, -1 for firstSlot and requiredSkill.
        d.typeId = 5;
        d.name = "stale";
        d.firstSlot = 3;
        d.requiredSkill = 2;
        EXPECT_FALSE(ReadTypeDefinition(id, d)) << id;
        EXPECT_EQ(d.typeId, 0);
        EXPECT_EQ(d.name, "");
        EXPECT_EQ(d.firstSlot, -1);
        EXPECT_EQ(d.requiredSkill, -1);
    }
    m_game.EnterWorld();
    m_game.AddObject({.id = 50, .type = 20});
    // ReadObjectTypeDefinition reads the definition of an object's type, here the bag of type 20.
    EXPECT_TRUE(ReadObjectTypeDefinition(Find(50), d));
    EXPECT_EQ(d.keyName, "bag");
    // A default Object has no type to read; the record is still reset, so the key name left by the
    // bag is cleared.
    EXPECT_FALSE(ReadObjectTypeDefinition(Object{}, d));
    EXPECT_EQ(d.keyName, "");
    // With the type table pointer zeroed, even a type that was found before cannot be read.
    Write<uint32_t>(Addresses.pTypeTable, 0);
    EXPECT_FALSE(ReadTypeDefinition(20, d));
}

// DamagePercentage multiplies the fraction by 100 in single precision and rounds down; negatives,
// zero and NaN give 0, and anything past INT32_MAX, infinity included, is held to INT32_MAX. For
// example 2.5e7 gives 2.5e9, past the largest int32, and 0.004 gives 0.4, so 0.
TEST(DamagePercentage, IsRoundedDownInSinglePrecision) {
    struct Case {
        double fraction;
        int32_t percent;
    };
    const Case cases[] = {
        {0.255, 25}, {0.5, 50},   {0.004, 0},  {-0.2, 0},
        {0.01, 1},   {1.0, 100},  {0.0, 0},    {std::numeric_limits<double>::quiet_NaN(), 0},
        {2.5e7, INT32_MAX},  {1e300, INT32_MAX}, {-1e300, 0}, {std::numeric_limits<double>::infinity(), INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(DamagePercentage(c.fraction), c.percent) << c.fraction;
}

TEST(ParseTypeBonuses, PairsOfWords) {
    struct Case {
        std::string text;
        std::vector<std::pair<int32_t, std::string>> bonuses;
    };
    // A bonus is a signed number paired with a word beside it, in either order; spaces between
    // tokens are skipped and underscores become spaces trimmed at the ends, so a word of
    // underscores alone names nothing. Tokens pair off from the left: in "Hits +2 of +3 Focus"
    // Hits goes with +2 and of with +3, leaving Focus. Two numbers side by side, a lone sign or a
    // ten-digit number give no bonus, while nine digits still do.
    const Case cases[] = {
        {"+5_Strength", {{5, "Strength"}}},
        {"+10 Fire_Resist", {{10, "Fire Resist"}}},
        {"Dexterity -3", {{-3, "Dexterity"}}},
        {"+5 +6", {}},
        {"+5Str +3Dex", {{5, "Str"}}},
        {"+1234567890 Luck", {}},
        {"+123456789 Luck", {{123456789, "Luck"}}},
        {"Luck +5x", {}},
        {"  +2   Speed   Mana  +4 ", {{2, "Speed"}, {4, "Mana"}}},
        {"+3 _Wits", {{3, "Wits"}}},
        {"+3 __", {}},
        {"- 4", {}},
        {"+ 4", {}},
        {"Speed", {}},
        {"", {}},
        {"+7", {}},
        {"Hits +2 of +3 Focus", {{2, "Hits"}, {3, "of"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int32_t, std::string>> got;
        for (const TypeBonus& b : ParseTypeBonuses(c.text)) got.emplace_back(b.value, b.name);
        EXPECT_EQ(got, c.bonuses) << "'" << c.text << "'";
    }
}

// A type whose key name is empty counts as not found here too, so type 31 gives no bonuses despite
// its description; unknown ids and 0 give none.
TEST_F(TypeDefs, BonusesOfAType) {
    m_game.PutText(m_game.AddType(30, "ring") + kTypeDescription, "+2 Wisdom");
    m_game.PutText(m_game.AddType(31, "") + kTypeDescription, "+2 Wisdom");
    ASSERT_EQ(TypeBonuses(30).size(), 1u);
    EXPECT_EQ(TypeBonuses(30)[0].name, "Wisdom");
    EXPECT_TRUE(TypeBonuses(31).empty()) << "no key name";
    EXPECT_TRUE(TypeBonuses(99).empty());
    EXPECT_TRUE(TypeBonuses(0).empty());
}

TEST_F(TypeDefs, ClassAndDamageTypeNames) {
    // Thirteen class names fill indices 0 to 12, so 12 is the last valid index and 13 is out of
    // range; out-of-range, negative and null entries, and a zeroed damage-name table address, all
    // give an empty string.
    m_game.SetClassNames({"Default", "Portal", "Npc", "Ammo", "Weapon", "Armor", "", "", "", "", "", "", "Last"});
    m_game.SetDamageTypeNames({"Slash", "Pierce", "Blunt"});
    EXPECT_STREQ(ClassName(2), "Npc");
    EXPECT_STREQ(ClassName(12), "Last");
    EXPECT_STREQ(ClassName(13), "");
    EXPECT_STREQ(ClassName(-1), "");
    EXPECT_STREQ(DamageTypeName(0), "Slash");
    EXPECT_STREQ(DamageTypeName(3), "") << "a null entry";
    EXPECT_STREQ(DamageTypeName(12), "");
    EXPECT_STREQ(DamageTypeName(-1), "");
    Addresses.kDamageTypeNames = 0;
    EXPECT_STREQ(DamageTypeName(0), "");
}

// EquipSlotsOfType lists the slots its mask allows from the lowest bit up; for armour, slot 8
// brings slot 12 after the mask's own slots, without a duplicate when bit 12 is already set, so
// bits 8 and 13 give 8, 13, 12. Bits 14 and 15 are dropped, and class 0 has no slots.
TEST_F(TypeDefs, EquipmentSlotsOfATypeAndWhatIsWornThere) {
    struct Case {
        int32_t typeClass;
        uint16_t mask;
        std::vector<uint32_t> slots;
    };
    const Case cases[] = {
        {kClassArmor, 1u << 8, {8, 12}},
        {kClassArmor, (1u << 8) | (1u << 12), {8, 12}},
        {kClassArmor, (1u << 8) | (1u << 13), {8, 13, 12}},
        {kClassArmor, 0xC000, {}},
        {kClassWeapon, (1u << 6) | (1u << 7), {6, 7}},
        {kClassAmmo, 1u << 3, {3}},
        {0, 1u << 0, {}},
    };
    // Pre-increment makes the first case's id 301.
    int32_t id = 300;
    for (const Case& c : cases) {
        Write<uint16_t>(m_game.AddType(++id, "item", c.typeClass) + kTypeSlotMask, c.mask);
        EXPECT_EQ(EquipSlotsOfType(id), c.slots) << std::hex << c.mask;
    }
    EXPECT_TRUE(EquipSlotsOfType(999).empty());

    // A ring would go to slot 8 or 12; the player wears one in 12 only.
    m_game.EnterWorld();
    Write<uint16_t>(m_game.AddType(50, "ring", kClassArmor) + kTypeSlotMask, 1u << 8);
    m_game.AddObject({.id = 60, .type = 50});
    m_game.AddObject({.id = 61, .type = 50});
    // Nothing is worn yet, so no item is found.
    EXPECT_EQ(EquippedItemForObject(60), 0u);
    // EquippedItemForObject gives an item worn in a slot the object's type can go to: with 61 in
    // slot 12 that is 61 for object 60, and once 60 is in slot 8, 60 for object 61. An unknown
    // object gives 0.
    m_game.Wear(12, 61);
    EXPECT_EQ(EquippedItemForObject(60), 61u);
    m_game.Wear(8, 60);
    EXPECT_EQ(EquippedItemForObject(61), 60u);
    EXPECT_EQ(EquippedItemForObject(12345), 0u);
}

// OwnsExpansion(0) answers true without calling the client; other numbers go to the client's
// function with the client as self and the number as the argument, and with the client pointer
// zeroed the answer is false.
TEST_F(TypeDefs, ExpansionsAreAskedOfTheClient) {
    m_game.ownedExpansions = {2};
    EXPECT_TRUE(OwnsExpansion(0));
    EXPECT_TRUE(CallsOf("fnOwnsExpansion").empty());
    EXPECT_TRUE(OwnsExpansion(2));
    EXPECT_FALSE(OwnsExpansion(3)) << "only the low byte counts";
    for (const sim::ClientCall& call : CallsOf("fnOwnsExpansion")) EXPECT_EQ(call.self, m_game.Client());
    EXPECT_EQ(CallsOf("fnOwnsExpansion").back().argument, 3u);
    Write<uint32_t>(Addresses.pClient, 0);
    EXPECT_FALSE(OwnsExpansion(2));
}

TEST_F(TypeDefs, UsableItems) {
    m_game.EnterWorld(1001, 1002);
    // The player's object 1002 has type 1, whose word 708 each case rewrites, so one type record
    // drives that check for every case.
    const uintptr_t body = m_game.AddType(1, "human");
    m_game.AddObject({.id = 1002, .type = 1});
    m_game.AddType(30, "sword", kClassWeapon);
    m_game.AddType(31, "scroll", 11);
    m_game.AddType(32, "rock", 0);
    Write<uint32_t>(m_game.AddType(33, "relic", kClassArmor) + kTypeExpansion, 4);
    struct Case {
        const char* what;
        int32_t type;
        uint32_t flags;
        uint32_t word708;
        std::vector<uint32_t> owned;
        bool usable;
    };
    // Weapons and class 11 are usable by class and other classes are not; the not-usable flag, a
    // nonzero word 708 on the player's type, an expansion not owned or an unknown type each make
    // an item unusable.
    const Case cases[] = {
        {"a weapon", 30, 0, 0, {}, true},
        {"class 11", 31, 0, 0, {}, true},
        {"another class", 32, 0, 0, {}, false},
        {"flag bit 8", 30, kFlagNotUsable, 0, {}, false},
        {"the player's type word 708 set", 30, 0, 1, {}, false},
        {"an expansion not owned", 33, 0, 0, {}, false},
        {"an expansion owned", 33, 0, 0, {4}, true},
        {"no type", 99, 0, 0, {}, false},
    };
    uint32_t id = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.AddObject({.id = ++id, .type = c.type, .flags = c.flags});
        Write<uint32_t>(body + kTypeWord708, c.word708);
        m_game.ownedExpansions = c.owned;
        EXPECT_EQ(ObjectUsable(id), c.usable);
    }
    // An object id not in the world is never usable.
    EXPECT_FALSE(ObjectUsable(12345));
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(ObjectUsable(501)) << "out of the world";
}

TEST_F(TypeDefs, RequirementsAgainstLevelSkillAndAttributes) {
    m_game.EnterWorld();
    const uintptr_t game = m_game.GameState();
    // The player has level 30, attributes 10, 20, 30 and 40 in blocks 16 bytes apart, and skill 7
    // at level 12.
    Write<int32_t>(game + kGameLevel, 30);
    const int32_t attributes[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) Write<int32_t>(game + kGameAttributes + 16 * i, attributes[i]);
    m_game.SetSkill(7, "Swords", 12);

    struct Case {
        const char* what;
        int32_t typeClass;
        int32_t level;
        int32_t skill;
        std::array<int32_t, 4> requirements;
        bool meets;
    };
    // Level and each attribute must reach the requirement. For a weapon with a required skill, the
    // level is compared with that skill's level, 12, so 12 passes and 13 fails; a skill the player
    // lacks uses the player's level, 30, instead. Armour ignores the skill, so its 13 is checked
    // against 30.
    const Case cases[] = {
        {"level and attributes met", kClassArmor, 30, -1, {10, 20, 30, 40}, true},
        {"level too high", kClassArmor, 31, -1, {0, 0, 0, 0}, false},
        {"one attribute short", kClassArmor, 1, -1, {10, 21, 30, 40}, false},
        {"the fourth block against the fourth", kClassArmor, 1, -1, {0, 0, 0, 41}, false},
        {"a weapon's skill level", kClassWeapon, 12, 7, {0, 0, 0, 0}, true},
        {"a weapon's skill level short", kClassWeapon, 13, 7, {0, 0, 0, 0}, false},
        {"a skill not found: the player's level", kClassWeapon, 30, 8, {0, 0, 0, 0}, true},
        {"an armour's skill is not looked at", kClassArmor, 13, 7, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeDefinition d;
        d.typeClass = c.typeClass;
        d.requiredLevel = c.level;
        d.requiredSkill = c.skill;
        d.attributeRequirements = c.requirements;
        EXPECT_EQ(MeetsRequirements(d), c.meets);
    }
    // Out of the world, even a default definition with no requirements fails.
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(MeetsRequirements(TypeDefinition{}));
}

// ReadObjectSummary copies flag bits 24 and 23, word 40, health, maximum health and the second
// text of an object found by id.
TEST_F(TypeDefs, ObjectSummary) {
    m_game.EnterWorld();
    const uintptr_t record = m_game.AddObject(
        {.id = 70, .health = 30, .maxHealth = 90, .flags = kFlagBit24 | kFlagBit23 | kFlagListed});
    Write<uint32_t>(record + kObjectWord40, 40);
    // A text over fifteen characters is stored in the client's own text layout and must come back
    // whole.
    m_game.PutClientText(record + kObjectSecondText, "second text, longer than fifteen");
    const ObjectSummary s = ReadObjectSummary(70);
    EXPECT_TRUE(s.flag24);
    EXPECT_TRUE(s.flag23);
    EXPECT_EQ(s.word40, 40u);
    EXPECT_EQ(s.health, 30);
    EXPECT_EQ(s.maxHealth, 90);
    EXPECT_EQ(s.secondText, "second text, longer than fifteen");

    // Zeroing the word 16 bytes into that text record makes the text read as absent.
    Write<uint32_t>(record + kObjectSecondText + 16, 0);
    EXPECT_EQ(ReadObjectSummary(70).secondText, "") << "an absent text";
    // An unknown id gives a default summary, health 0; out of the world the summary is default
    // too.
    EXPECT_EQ(ReadObjectSummary(71).health, 0);
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(ReadObjectSummary(70).flag24);
}

// DecodeObjectInfo accepts only opcode 121 with at least four bytes: a 3-byte little-endian object
// id and a kind byte, then fields chosen by the kind. A refused message leaves the record
// untouched; a decoded one resets every field it does not read, which is why the decoded cases
// expect an empty text.
TEST(DecodeObjectInfo, KindsAndRefusals) {
    auto message = [](const std::vector<uint8_t>& bytes, uint8_t opcode = 121) {
        return std::make_pair(opcode, std::string(bytes.begin(), bytes.end()));
    };
    struct Case {
        const char* what;
        std::pair<uint8_t, std::string> m;
        bool decoded;
        ObjectInfo want;
    };
    ObjectInfo untouched;
    untouched.objectId = 42;
    untouched.text = "old";
    ObjectInfo stats;
    // Bytes 1, 2, 3 give the id 0x030201, low byte first.
    stats.objectId = 0x030201;
    stats.kind = 2;
    stats.value = 0x0A0B0C0D;
    stats.statsPresent = true;
    // Six 16-bit little-endian stats follow the present byte: 0x2C, 1 gives 300 and 0xD4, 0xFE
    // gives -300.
    stats.stats = {1, -1, 2, -2, 300, -300};
    ObjectInfo noStats;
    noStats.objectId = 5;
    noStats.kind = 10;
    noStats.value = 7;
    // Kind 9 reads one 16-bit number, 0xFE 0xFF giving -2; value stays 0 and the trailing bytes
    // are ignored.
    ObjectInfo kind9;
    kind9.objectId = 5;
    kind9.kind = 9;
    kind9.number = -2;
    // Kind 4 reads a 16-bit number, 12, two 32-bit values, 1 and 2, and then a zero-terminated
    // text.
    ObjectInfo kind4;
    kind4.objectId = 5;
    kind4.kind = 4;
    kind4.number = 12;
    kind4.valueA = 1;
    kind4.valueB = 2;
    kind4.text = "Hi";
    // Kind 4 with nothing after the kind byte still decodes, leaving number -1, both values
    // 0xFFFFFFFF and an empty text.
    ObjectInfo shortKind4;
    shortKind4.objectId = 5;
    shortKind4.kind = 4;
    shortKind4.number = -1;
    shortKind4.valueA = 0xFFFFFFFF;
    shortKind4.valueB = 0xFFFFFFFF;
    const Case cases[] = {
        {"three bytes", message({5, 0, 0}), false, untouched},
        {"another opcode", message({5, 0, 0, 4, 0, 0}, 120), false, untouched},
        {"stats",
         message({1, 2, 3, 2, 0x0D, 0x0C, 0x0B, 0x0A, 1,  // id, kind, value, present
                  1, 0, 0xFF, 0xFF, 2, 0, 0xFE, 0xFF, 0x2C, 1, 0xD4, 0xFE}),
         true, stats},
        {"kind 10 without stats", message({5, 0, 0, 10, 7, 0, 0, 0, 0}), true, noStats},
        {"kind 9", message({5, 0, 0, 9, 0xFE, 0xFF, 1, 2, 3}), true, kind9},
        {"kind 4", message({5, 0, 0, 4, 12, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'H', 'i', 0}), true, kind4},
        {"kind 4 cut short", message({5, 0, 0, 4}), true, shortKind4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net::Message m;
        m.opcode = c.m.first;
        m.data = reinterpret_cast<const unsigned char*>(c.m.second.data());
        m.size = static_cast<uint32_t>(c.m.second.size());
        // Each case starts from the untouched record so a refusal can be seen to change nothing.
        ObjectInfo info = untouched;
        EXPECT_EQ(DecodeObjectInfo(m, info), c.decoded);
        EXPECT_EQ(info.objectId, c.want.objectId);
        EXPECT_EQ(info.kind, c.want.kind);
        EXPECT_EQ(info.value, c.want.value);
        EXPECT_EQ(info.statsPresent, c.want.statsPresent);
        EXPECT_EQ(info.stats, c.want.stats);
        EXPECT_EQ(info.number, c.want.number);
        EXPECT_EQ(info.valueA, c.want.valueA);
        EXPECT_EQ(info.valueB, c.want.valueB);
        EXPECT_EQ(info.text, c.want.text);
    }
    // A message that claims 8 bytes but has no data pointer is refused, and the record keeps its
    // id 42.
    net::Message empty;
    empty.opcode = 121;
    empty.size = 8;
    ObjectInfo info = untouched;
    EXPECT_FALSE(DecodeObjectInfo(empty, info)) << "no data";
    EXPECT_EQ(info.objectId, 42u);
}

}  // namespace
}  // namespace ashen::game
