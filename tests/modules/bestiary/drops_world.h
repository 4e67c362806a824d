// What the tests of the drops recorder and of the Knowledge module share:
// Wren in the world on map 1 at (100, 100), grey wolves to hit, corpses to
// open (of a type that carries flag 21 and is no container) with loot of
// flagged types, and the drops recorder and its store as
// at the library's start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "learned/droprates.h"
#include "modules/bestiary/drops_recorder.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/server_messages.h"
#include "tests/support/learned_stores.h"
#include "tests/support/module_session.h"

namespace ashen::test {

namespace drops_world {
constexpr uint32_t kWren = 1001;
constexpr int32_t kMap = 1;
constexpr int32_t kWolfType = 40;
constexpr int32_t kCorpseType = 70;
constexpr int32_t kPeltType = 71;  // loot: flags 0x10 and 0x20
constexpr int32_t kFangType = 72;  // loot
constexpr int32_t kBoneType = 73;  // 0x10 alone: not counted
constexpr int32_t kDustType = 74;  // 0x20 alone: not counted
}  // namespace drops_world

class DropsWorld : public ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        Rebuild(droprates::g_store);
        drops::detail::Forget();
        using namespace drops_world;
        m_game.AddType(1, "human");
        const uintptr_t wolf = m_game.AddType(kWolfType, "wolf", ashen::game::kClassNpc);
        m_game.PutText(wolf + ashen::game::kTypeDisplayName, "Grey Wolf");
        m_game.AddType(kCorpseType, "corpse", 0, ashen::game::kTypeFlag21);
        m_game.AddType(kPeltType, "pelt", 0, 0x30 | ashen::game::kTypeFlagStackable);
        m_game.AddType(kFangType, "fang", 0, 0x30);
        m_game.AddType(kBoneType, "bone", 0, 0x10);
        m_game.AddType(kDustType, "dust", 0, 0x20);
        m_game.AddObject({.id = kWren, .type = 1, .x = 100, .y = 100, .map = kMap, .health = 80, .maxHealth = 80,
                          .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .name = "Wren"});
        m_game.EnterWorld(kWren, kWren);
    }
    void TearDown() override {
        ModuleSession::TearDown();
        Rebuild(droprates::g_store);
        drops::detail::Forget();
    }

    uintptr_t Wolf(uint32_t id, int32_t x, int32_t y) {
        return m_game.AddObject({.id = id, .type = drops_world::kWolfType, .x = x, .y = y, .map = drops_world::kMap, .health = 50,
                                 .maxHealth = 50, .flags = ashen::game::kFlagListed | ashen::game::kFlagMobile});
    }
    // A wolf comes up, the player hits it and it dies, its body shown.
    void KillAWolf(uint32_t id, int32_t x, int32_t y) {
        const uintptr_t wolf = Wolf(id, x, y);
        Play(300);
        Hit(id);
        Play(300);
        Dies(wolf);
        Play(300);
    }
    void Hit(uint32_t id) { m_game.Receive({ashen::sim::CombatTextMessage(1, id, 7)}); }
    static void Dies(uintptr_t record) { ashen::game::Write<int32_t>(record + ashen::game::kObjectHealth, 0); }
    void Corpse(uint32_t id, int32_t x, int32_t y, const std::vector<sim::FakeThing>& inside, bool open = true,
                const std::string& name = "Grey Wolf corpse") {
        m_game.PlaceVault({.id = id, .type = drops_world::kCorpseType, .name = name, .map = drops_world::kMap, .x = x, .y = y,
                           .inside = inside, .open = open});
    }
    static const droprates::Monster* Row(const std::string& name) {
        for (const droprates::Monster& row : droprates::g_monsters)
            if (row.name == name) return &row;
        return nullptr;
    }
    static int32_t Kills(const std::string& name) { return Row(name) ? Row(name)->kills : -1; }
    static int32_t Corpses(const std::string& name) { return Row(name) ? Row(name)->corpses : -1; }
    static std::vector<std::string> DropLines() {
        std::vector<std::string> lines;
        for (const std::string& line : Messages())
            if (line.rfind("Drops: ", 0) == 0) lines.push_back(line);
        return lines;
    }
    static std::string Status() { return ::DropsRecorder::Instance()->StatusText(); }
};

}  // namespace ashen::test
