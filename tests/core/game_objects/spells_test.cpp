// Skills and spells over the fake client: the skill table with its experience
// table, spell records, the rune bar, the cast under way, and the client's own
// answers to whether a spell can be cast and whether a wind-up is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/skills.h"
#include "core/game/spells.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// The fixture starts in the world. LeaveWorld writes 1 to the client's connection word, which the
// readers treat as being outside the world.
class Spells : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.EnterWorld();
    }
    void LeaveWorld() { Write<uint32_t>(m_game.Client() + kClientConnection, 1); }
    uintptr_t Skill(int index, const std::string& name, int32_t level, uint32_t experience) {
        const uintptr_t record = m_game.SetSkill(index, name, level);
        Write<uint32_t>(record + kSkillExperience, experience);
        return record;
    }
};

// With false, a skill at level 0 with 0 experience (Swords) is left out, but one with experience
// (Archery) is kept. A skill without a name is left out either way, and index 255 is still read.
TEST_F(Spells, UntrainedSkillsAreLeftOutOnRequest) {
    EXPECT_TRUE(Skills(true).empty()) << "no skill table";
    Skill(0, "Swords", 0, 0);
    Skill(3, "Archery", 0, 5);
    Skill(7, "Tailoring", 3, 0);
    Skill(9, "", 4, 4);  // no name: no skill
    Skill(255, "Fishing", 1, 1);
    std::vector<std::string> names;
    for (const game::Skill& skill : Skills(false)) names.push_back(skill.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Archery", "Tailoring", "Fishing"}));
    const std::vector<game::Skill> all = Skills(true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].index, 0);
    EXPECT_EQ(all[3].index, 255);
    LeaveWorld();
    EXPECT_EQ(Skills(true).size(), 4u) << "read also outside the world";
}

// The experience table holds 100*i at entry i, and the next level reads entry level+1: level 0
// gives 100 and level 99 gives 10000. Level 100 and level -1 give -1 even though entry 101 exists.
// An icon from 0 to 255 is kept, and anything else reads as -1.
TEST_F(Spells, SkillLevelsReadTheNextEntryOfTheExperienceTable) {
    std::vector<int32_t> table;
    for (int32_t i = 0; i < 104; ++i) table.push_back(100 * i);
    m_game.SetSkillTable(table);
    struct Case {
        int32_t level;
        uint32_t icon;
        int64_t next;
        int32_t iconRead;
    };
    const Case cases[] = {
        {0, 0, 100, 0}, {98, 255, 9900, 255}, {99, 256, 10000, -1}, {100, 0xFFFFFFFFu, -1, -1}, {-1, 7, -1, 7},
    };
    for (const Case& c : cases) {
        const uintptr_t record = Skill(2, "Swords", c.level, 0xFFFFFFF0u);
        Write<int32_t>(record + kSkillBonus, -2);
        Write<uint32_t>(record + kSkillIcon, c.icon);
        game::Skill skill;
        ASSERT_TRUE(SkillByIndex(2, skill));
        EXPECT_EQ(skill.level, c.level);
        EXPECT_EQ(skill.bonus, -2);
        EXPECT_EQ(skill.experience, 0xFFFFFFF0LL) << "widened without sign";
        EXPECT_EQ(skill.nextLevelExperience, c.next) << c.level;
        EXPECT_EQ(skill.icon, c.iconRead) << c.icon;
    }
    game::Skill skill;
    // Index 256 lies outside the table, and index 3 has no name, so both are refused.
    EXPECT_FALSE(SkillByIndex(256, skill));
    EXPECT_FALSE(SkillByIndex(3, skill)) << "a record without a name";
}

TEST_F(Spells, SpellRecordsByNumber) {
    const uintptr_t record = m_game.SetSpell(511, "Storm", "Calls down a storm");
    // Each word from 548 to 640 holds its own offset, so any field taken from the wrong word shows
    // at once.
    for (uintptr_t offset = 548; offset <= 640; offset += 4) Write<int32_t>(record + offset, static_cast<int32_t>(offset));
    Write<uint32_t>(record + kSpellFlag, 9);
    m_game.SetSpell(1, "Spark");

    Spell spell;
    ASSERT_TRUE(SpellInfo(511, spell));
    EXPECT_EQ(spell.number, 511);
    EXPECT_EQ(spell.name, "Storm");
    EXPECT_EQ(spell.description, "Calls down a storm");
    const std::vector<int32_t> copied = {spell.word548, spell.word564, spell.word568, spell.word576, spell.word588,
                                         spell.word580, spell.word584, spell.word640, spell.word632, spell.word556,
                                         spell.word560, spell.word572, spell.word636, spell.word552};
    EXPECT_EQ(copied, (std::vector<int32_t>{548, 564, 568, 576, 588, 580, 584, 640, 632, 556, 560, 572, 636, 552}));
    EXPECT_TRUE(spell.flag);

    Spell untouched;
    // Numbers outside 1 to 511, and a spell without a name, are refused with the output left
    // untouched.
    for (int32_t number : {0, 512, -1, 2 /* no name */}) EXPECT_FALSE(SpellInfo(number, untouched)) << number;
    EXPECT_TRUE(untouched.name.empty());

    // Known spells come back in ascending number, so Spark (1) comes before Storm (511).
    const std::vector<Spell> known = KnownSpells();
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(known[0].name, "Spark");
    EXPECT_EQ(known[1].number, 511);

    LeaveWorld();
    EXPECT_TRUE(SpellInfo(1, spell)) << "read also outside the world";
    Write<uint32_t>(Addresses.pSpells, 0);
    EXPECT_FALSE(SpellInfo(1, spell));
    EXPECT_TRUE(KnownSpells().empty());
}

// Only filled slots are listed, here 2 and 9. The slot count is read separately from the spell
// book, and both readers return nothing outside the world.
TEST_F(Spells, TheRuneBarListsFilledSlots) {
    m_game.SetRune(2, 21, 4);
    m_game.SetRune(9, 30, 1);
    Write<int32_t>(m_game.SpellBook() + kRuneBarSlots, 9);
    const std::vector<RuneSlot> runes = RuneBar();
    ASSERT_EQ(runes.size(), 2u);
    EXPECT_EQ(runes[0].slot, 2);
    EXPECT_EQ(runes[0].typeId, 21);
    EXPECT_EQ(runes[0].count, 4);
    EXPECT_EQ(runes[1].slot, 9);
    EXPECT_EQ(runes[1].typeId, 30);
    EXPECT_EQ(RuneBarSlots(), 9);
    LeaveWorld();
    EXPECT_TRUE(RuneBar().empty());
    EXPECT_EQ(RuneBarSlots(), 0);
}

// A spell is reported only while the targeting and chosen-spell words are both nonzero and the
// number lies from 1 to 511. Every other combination gives -1.
TEST_F(Spells, TheSpellBeingCastWhileTheClientWaitsForItsTarget) {
    const uintptr_t book = m_game.SpellBook();
    struct Case {
        uint32_t targeting;
        uint32_t chosen;
        int32_t number;
        int32_t casting;
    };
    const Case cases[] = {
        {1, 1, 5, 5}, {1, 1, 511, 511}, {1, 0, 5, -1}, {0, 1, 5, -1}, {1, 1, 0, -1}, {1, 1, 512, -1}, {1, 1, -3, -1},
    };
    for (const Case& c : cases) {
        Write<uint32_t>(m_game.GameState() + kGameTargeting, c.targeting);
        Write<uint32_t>(m_game.GameState() + kGameChosenSpell, c.chosen);
        Write<int32_t>(book + kSpellCasting, c.number);
        EXPECT_EQ(CastingSpell(), c.casting) << c.targeting << c.chosen << " " << c.number;
    }
    // SpellInProgress follows the book's in-progress word, and outside the world it is false.
    Write<int32_t>(book + kSpellCasting, 5);
    Write<uint32_t>(book + kSpellInProgress, 1);
    EXPECT_TRUE(SpellInProgress());
    LeaveWorld();
    EXPECT_EQ(CastingSpell(), -1);
    EXPECT_FALSE(SpellInProgress());
}

// The client function is called with the skill table object as self and the arguments (number, 0).
// Its answer becomes the result.
TEST_F(Spells, CanCastAsksTheClientWithTheSkillTableAndTheNumber) {
    m_game.ReadyCasting();
    m_game.SetSpell(7, "Mend");
    m_game.SetSpell(8, "Smite");
    m_game.SetSpell(511, "Storm");
    m_game.castableSpells = {7, 511};
    EXPECT_TRUE(SpellCanCast(7));
    EXPECT_TRUE(SpellCanCast(511));
    EXPECT_FALSE(SpellCanCast(8));
    const std::vector<sim::ClientCall> calls = CallsOf("fnSpellCanCast");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].self, ReadPointer(Addresses.pSkillTable));
    EXPECT_EQ(calls[0].arguments, (std::vector<uint32_t>{7, 0}));

    // Numbers 0 and 512 and an unknown spell are refused before any call, so the count of calls
    // stays at 3.
    for (int32_t number : {0, 512, 9 /* no such spell */}) EXPECT_FALSE(SpellCanCast(number)) << number;
    EXPECT_EQ(CallsOf("fnSpellCanCast").size(), 3u) << "asked only for a known spell";
}

// The wind-up question is put to the mouse object with no arguments, once for each call.
TEST_F(Spells, TheWindupIsAskedOfTheMouseState) {
    m_game.ReadyCasting();
    m_game.windupShown = true;
    EXPECT_TRUE(SpellWindupShown());
    m_game.windupShown = false;
    EXPECT_FALSE(SpellWindupShown()) << "only the low byte counts";
    const std::vector<sim::ClientCall> calls = CallsOf("fnSpellWindupShown");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].self, m_game.Mouse());
    EXPECT_TRUE(calls[0].arguments.empty());
}

TEST_F(Spells, BothClientQuestionsNeedEveryPartOfTheClientsCasting) {
    m_game.ReadyCasting();
    m_game.SetSpell(7, "Mend");
    m_game.castableSpells = {7};
    m_game.windupShown = true;
    // Each of the six pointers is zeroed in turn and restored afterwards, so only one part is
    // missing at a time. Either question then returns false.
    for (uintptr_t place : {Addresses.pSpells, Addresses.pParticles, Addresses.pSound, Addresses.pMouse,
                            Addresses.pSkillTable, Addresses.pUnknown7A88C8}) {
        const uint32_t kept = Read<uint32_t>(place);
        Write<uint32_t>(place, 0);
        EXPECT_FALSE(SpellCanCast(7));
        EXPECT_FALSE(SpellWindupShown());
        Write<uint32_t>(place, kept);
    }
    // Outside the world, both questions return false without calling the client at all.
    LeaveWorld();
    EXPECT_FALSE(SpellCanCast(7));
    EXPECT_FALSE(SpellWindupShown());
    EXPECT_TRUE(CallsOf("fnSpellCanCast").empty());
    EXPECT_TRUE(CallsOf("fnSpellWindupShown").empty());
}

// A type's name is its display name, or its key name when that is empty, and an unknown type gives
// "". Ids 0 and below are refused without asking the type table.
TEST_F(Spells, TypeNamesForTheRuneBar) {
    m_game.PutText(m_game.AddType(21, "gem") + kTypeDisplayName, "Cut Gem");
    m_game.AddType(30, "sword");
    EXPECT_EQ(TypeDefName(21), "Cut Gem");
    EXPECT_EQ(TypeDefName(30), "sword") << "the key name when the display name is empty";
    EXPECT_EQ(TypeDefName(31), "");
    const size_t asked = CallsOf("fnTypeTableGetDef").size();
    EXPECT_EQ(TypeDefName(0), "");
    EXPECT_EQ(TypeDefName(-4), "");
    EXPECT_EQ(CallsOf("fnTypeTableGetDef").size(), asked);
}

}  // namespace
}  // namespace ashen::game
