// What the tests of the danger estimate, the target frame, the use recorder
// and the death log share: the session over a small bestiary of their own,
// Wren in the world on map 1 ("Silverthorn Mines") at (100, 100), creatures
// laid out around her, and the shared records as at the library's start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "data/monster_tables.h"
#include "learned/deathlog.h"
#include "learned/fightrecord.h"
#include "learned/worldgraph.h"
#include "modules/combat/danger.h"
#include "modules/combat/use_recorder.h"
#include "tests/modules/bestiary/pages_fixture.h"
#include "tests/support/learned_stores.h"
#include "tests/support/monster_tables.h"

namespace ashen::test {

// Four kinds: "Bone Lord" (a berserking boss of level 20 resisting Blunt by
// 30, four drops), "Cave Bat" (level 12, nothing else), "Marsh Troll" (level
// 13, social, skinnable, tamable, resisting Pierce 25, Nature 50, Blunt -10,
// two drops) and "Orc" (level 11).
class FightTables {
public:
    FightTables() {
        const auto row = [](const char* name, int16_t level, uint32_t flags, int32_t first, int32_t count) {
            lore::BuiltInRow r = BestiaryRow(name);
            r.level = level;
            r.health = level * 30;
            r.flags = flags;
            r.firstDrop = first;
            r.dropCount = count;
            return r;
        };
        m_bestiary = {row("Bone Lord", 20, lore::Boss | lore::Berserks, 0, 4), row("Cave Bat", 12, 0, 4, 0),
                      row("Marsh Troll", 13, lore::Social | lore::Skinnable | lore::Tamable, 4, 2),
                      row("Orc", 11, 0, 6, 0)};
        m_bestiary[0].resist[lore::Blunt] = 30;
        m_bestiary[2].resist[lore::Pierce] = 25;
        m_bestiary[2].resist[lore::Nature] = 50;
        m_bestiary[2].resist[lore::Blunt] = -10;
        m_drops = {{"Bone Crown", 1, 0, 500}, {"Old Coin", 1, 0, 20}, {"Rib", 1, 0, 5},
                   {"Dust", 1, 0, 1},         {"Troll Hide", 1, 0, 40}, {"Moss", 1, 0, 2}};
    }

    std::vector<lore::BuiltInRow> m_bestiary;
    std::vector<lore::DropRow> m_drops;
};

class FightSession : public PageSession {
protected:
    static constexpr uint32_t kWren = 1001;
    static constexpr int32_t kMap = 1;
    // Object types of the fake client: creatures of class Npc.
    static constexpr int32_t kTrollType = 40;
    static constexpr int32_t kBatType = 41;
    static constexpr int32_t kBoneLordType = 42;

    void SetUp() override {
        PageSession::SetUp();
        Reset();
    }
    void TearDown() override {
        PageSession::TearDown();
        Reset();
    }
    static void Reset() {
        danger::detail::Forget();
        Rebuild(deathlog::g_store);
        Rebuild(fightrecord::g_store);
        Rebuild(worldgraph::g_store);
        uses::detail::Forget();
    }

    // Wren on "Dawnmere" at her level with full bars, on map 1 at (100, 100).
    void EnterWorld(int32_t level = 10) {
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        if (!m_mapRecord) m_mapRecord = m_game.AddGameMap(kMap, 4, 4, "Silverthorn Mines");
        m_game.SetLevel(level, 0);
        m_game.SetBars(80, 80, 50, 50);
        for (const auto& [type, key] : {std::pair{kTrollType, "troll"}, {kBatType, "bat"}, {kBoneLordType, "lord"}})
            m_game.AddType(type, key, game::kClassNpc);
    }
    // The player fights the object (0: no combat target), or stops.
    void Fight(bool fighting, uint32_t target) {
        game::Write<uint32_t>(m_game.GameState() + game::kGameFighting, fighting ? 1 : 0);
        game::Write<uint32_t>(m_game.View() + game::kViewCombatTarget, target);
    }
    // The estimate rebuilt after a frame of 100 ms.
    const danger::Estimate& Rebuilt() {
        Play(danger::kRebuildEveryMs, danger::kRebuildEveryMs);
        return danger::Now();
    }
    // A living attackable creature, hostile unless `standing` says friendly.
    uint32_t AddCreature(uint32_t id, int32_t type, const std::string& name, int32_t x, int32_t y,
                         int32_t standing = 100, int32_t map = kMap) {
        m_game.AddObject({.id = id, .type = type, .x = x, .y = y, .map = map, .health = 50, .maxHealth = 50,
                          .flags = game::kFlagListed | game::kFlagMobile, .standing = standing, .level = 7,
                          .attackable = true, .name = name});
        return id;
    }

    FightTables m_tables;
    ScopedMonsterTables m_scope{m_tables.m_bestiary, m_tables.m_drops};
    uintptr_t m_mapRecord = 0;  // the game's record of map 1
};

}  // namespace ashen::test
