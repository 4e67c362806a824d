// The drops recorder over the fake world: the player's hits from the
// server's combat texts, deaths within the kill window, corpses paired with
// deaths by name, place and time, the corpse read while open, the loot flag
// rule, the log line, the status and a full store. Messages and ticks reach
// it through the Knowledge module, as in the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "learned/droprates.h"
#include "modules/bestiary/drops_recorder.h"
#include "modules/bestiary/knowledge.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/server_messages.h"
#include "tests/modules/bestiary/drops_world.h"

namespace {

namespace game = ashen::game;
using ashen::sim::FakeThing;
using namespace ashen::test::drops_world;

TEST(DropsTexts, FlagRuleAndLootText) {
    struct Flag {
        uint32_t flags;
        bool counts;
    };
    const Flag flags[] = {{0x30, true}, {0x31, true}, {0xFFFFFFFF, true}, {0x10, false}, {0x20, false}, {0, false}};
    for (const Flag& f : flags) EXPECT_EQ(drops::CountsAsLoot(f.flags), f.counts) << std::hex << f.flags;

    EXPECT_EQ(drops::LootText({{"Wolf Pelt", 3}, {"Fang", 1}}), "3 Wolf Pelt, Fang");
    EXPECT_EQ(drops::LootText({{"Fang", 0}}), "Fang");
    EXPECT_EQ(drops::LootText({}), "nothing");

    std::vector<droprates::Monster> rows(2);
    rows[0].kills = 4;
    rows[0].corpses = 2;
    rows[1].kills = 1;
    EXPECT_EQ(drops::StatusOf(rows), "5 kills, 2 corpses read");
    EXPECT_EQ(drops::StatusOf({}), "0 kills, 0 corpses read");
}

using DropsRecording = ashen::test::DropsWorld;

TEST_F(DropsRecording, KillWindowAfterTheLastHit) {
    struct Case {
        const char* what;
        uint64_t beforeDeath;  // ms from the last hit
        bool vanishes;         // the client drops the body instead of showing it dead
        int32_t kills;         // counted at once, with no corpse
    };
    const Case cases[] = {
        {"dead 5 s after the hit, body shown", 5000, false, 1},
        {"dead 7 s after the hit", 7000, false, -1},
        {"gone 5 s after the hit, no corpse yet", 5000, true, -1},
    };
    StartModules();
    uint32_t id = 3001;
    for (const Case& c : cases) {
        ashen::test::Rebuild(droprates::g_store);
        const uintptr_t wolf = Wolf(++id, 102, 100);
        Play(300);
        Hit(id);
        Play(c.beforeDeath - 200);
        if (c.vanishes)
            m_game.RemoveObject(id);
        else
            Dies(wolf);
        Play(600);
        EXPECT_EQ(Kills("Grey Wolf"), c.kills) << c.what;
        m_game.RemoveObject(id);
        Play(11000);
    }
}

TEST_F(DropsRecording, CorpsePairingAndReading) {
    StartModules();
    Play(500);  // a first pass over the world
    // A wolf vanishes 1 s after the hit; its corpse comes 3 s later, a tile
    // away, and the player opens it for 1.2 s.
    Wolf(3001, 104, 100);
    Play(300);
    Hit(3001);
    Play(1000);
    m_game.RemoveObject(3001);
    Play(3000);
    EXPECT_EQ(Kills("Grey Wolf"), -1) << "not counted before its corpse";
    Corpse(5001, 105, 101,
           {{.name = "Wolf Pelt", .count = 3, .type = kPeltType}, {.name = "Fang", .type = kFangType},
            {.name = "Old Bone", .type = kBoneType}, {.name = "Dust", .type = kDustType}});
    Play(300);
    EXPECT_EQ(Kills("Grey Wolf"), 1) << "counted when paired";
    EXPECT_EQ(Corpses("Grey Wolf"), 0) << "read for 1.2 s first";
    Play(2000);
    EXPECT_EQ(Corpses("Grey Wolf"), 1);
    ASSERT_NE(Row("Grey Wolf"), nullptr);
    std::vector<std::string> drops;
    for (const droprates::Drop& drop : Row("Grey Wolf")->drops) drops.push_back(drop.name + " " + std::to_string(drop.quantity));
    EXPECT_EQ(drops, (std::vector<std::string>{"Fang 1", "Wolf Pelt 3"}));
    EXPECT_EQ(DropLines(), (std::vector<std::string>{"Drops: Grey Wolf left 3 Wolf Pelt, Fang"}));
    EXPECT_EQ(Status(), "1 kills, 1 corpses read");
}

TEST_F(DropsRecording, CorpsesThatArePassedOver) {
    struct Case {
        const char* what;
        uint64_t deathToCorpse;
        int32_t x;
        std::string corpseName;
        int32_t kills;
    };
    const Case cases[] = {
        {"three tiles away", 500, 107, "Grey Wolf corpse", -1},
        {"9 s after the death", 9000, 105, "Grey Wolf corpse", -1},
        {"a body of another name", 500, 105, "Grave of Wren", -1},
        {"two tiles away, 7 s after", 7000, 106, "Grey Wolf corpse", 1},
    };
    StartModules();
    Play(500);
    uint32_t id = 3100;
    uint32_t corpse = 5100;
    for (const Case& c : cases) {
        ashen::test::Rebuild(droprates::g_store);
        Wolf(++id, 104, 100);
        Play(300);
        Hit(id);
        Play(500);
        m_game.RemoveObject(id);
        Play(c.deathToCorpse);
        Corpse(++corpse, c.x, 100, {{.name = "Fang", .type = kFangType}}, true, c.corpseName);
        Play(1500);
        EXPECT_EQ(Kills("Grey Wolf"), c.kills) << c.what;
        m_game.RemoveObject(corpse);
        Play(11000);
    }
}

TEST_F(DropsRecording, TwoWolvesSideBySidePairWithTheNearestDeath) {
    StartModules();
    Play(500);
    Wolf(3001, 104, 100);
    Wolf(3002, 106, 100);
    Play(300);
    Hit(3001);
    Hit(3002);
    Play(500);
    m_game.RemoveObject(3001);
    m_game.RemoveObject(3002);
    Play(500);
    // The first corpse lies on the second wolf's tile: it takes that death,
    // and the next corpse takes the other.
    Corpse(5002, 106, 100, {{.name = "Fang", .type = kFangType}});
    Play(300);
    Corpse(5001, 104, 100, {{.name = "Wolf Pelt", .type = kPeltType}});
    Play(2500);
    EXPECT_EQ(Kills("Grey Wolf"), 2);
    EXPECT_EQ(Corpses("Grey Wolf"), 2);
}

TEST_F(DropsRecording, WhatIsNeverRead) {
    // A corpse lying there before recording starts is never read, nor one
    // never opened; a corpse emptied and closed within 1.2 s is recorded
    // with what was read when it goes.
    Corpse(5000, 100, 101, {{.name = "Fang", .type = kFangType}});
    StartModules();
    Play(2000);
    EXPECT_EQ(Corpses("Grey Wolf"), -1);

    KillAWolf(3001, 104, 100);
    m_game.RemoveObject(3001);
    Corpse(5001, 104, 100, {{.name = "Wolf Pelt", .count = 2, .type = kPeltType}});
    Play(500);
    m_game.CloseContainer(5001);  // emptied by the player and closed
    m_game.RemoveObject(5001);
    Play(500);
    EXPECT_EQ(Corpses("Grey Wolf"), 1);
    EXPECT_EQ(DropLines(), (std::vector<std::string>{"Drops: Grey Wolf left 2 Wolf Pelt"}));

    KillAWolf(3002, 104, 100);
    m_game.RemoveObject(3002);
    Corpse(5002, 104, 100, {{.name = "Fang", .type = kFangType}}, false);
    Play(1500);
    m_game.RemoveObject(5002);
    Play(500);
    EXPECT_EQ(Kills("Grey Wolf"), 2);
    EXPECT_EQ(Corpses("Grey Wolf"), 1) << "a corpse never opened is not recorded";
}

TEST_F(DropsRecording, EmptyCorpseAndHitsNotRecorded) {
    m_game.AddObject({.id = 3002, .type = 1, .x = 101, .y = 100, .map = kMap, .health = 60, .maxHealth = 60,
                      .flags = game::kFlagCharacter | game::kFlagListed, .name = "Rook"});
    StartModules();
    Play(500);
    // Hits on a player character are never followed.
    Hit(3002);
    Play(300);
    m_game.RemoveObject(3002);
    Play(1000);
    EXPECT_TRUE(droprates::g_monsters.empty());

    KillAWolf(3001, 104, 100);
    // Further hits on the dead wolf within 10 s are ignored; the body is
    // counted once.
    Hit(3001);
    Play(300);
    Hit(3001);
    Play(300);
    EXPECT_EQ(Kills("Grey Wolf"), 1);
    m_game.RemoveObject(3001);
    Corpse(5001, 104, 100, {});
    Play(2000);
    EXPECT_EQ(Corpses("Grey Wolf"), 1);
    EXPECT_EQ(DropLines(), (std::vector<std::string>{"Drops: Grey Wolf left nothing"}));
    EXPECT_EQ(Status(), "1 kills, 1 corpses read");
}

TEST_F(DropsRecording, DeathMessageAndSwitchForgetPending) {
    StartModules();
    Play(500);
    Wolf(3001, 104, 100);
    Play(300);
    Hit(3001);
    m_game.Receive({ashen::sim::DeathMessage()});
    Play(300);
    m_game.RemoveObject(3001);
    Play(500);
    EXPECT_EQ(Kills("Grey Wolf"), -1) << "the player's death forgets the hits";

    ::DropsRecorder::Instance()->Switch(false);
    const uintptr_t wolf = Wolf(3002, 104, 100);
    Play(300);
    Hit(3002);
    Play(300);
    Dies(wolf);
    Play(500);
    EXPECT_EQ(Kills("Grey Wolf"), -1) << "recording off";
    EXPECT_EQ(::DropsRecorder::Instance()->StateNow(), 1);
}

TEST_F(DropsRecording, StatusAfterLoadAndAFullStore) {
    EXPECT_EQ(Status(), "") << "empty before the first load";
    StartModules();
    EXPECT_EQ(Status(), "0 kills, 0 corpses read");
    for (size_t i = 0; i < droprates::kCapacity; ++i) droprates::FindOrAddMonster("Kind " + std::to_string(i));
    ASSERT_EQ(droprates::g_monsters.size(), droprates::kCapacity);
    Play(500);
    KillAWolf(3001, 104, 100);
    m_game.RemoveObject(3001);
    Corpse(5001, 104, 100, {{.name = "Fang", .type = kFangType}});
    Play(2000);
    // No room for the wolf: neither its kill nor its corpse is kept, but the
    // corpse's line is still written.
    EXPECT_EQ(Row("Grey Wolf"), nullptr);
    EXPECT_EQ(DropLines(), (std::vector<std::string>{"Drops: Grey Wolf left Fang"}));
}

}  // namespace
