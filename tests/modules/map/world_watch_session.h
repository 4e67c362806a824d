// What the tests of the world recorders share: the session with Wren in the
// world on map 1 ("Silverthorn Mines") at (100, 100), the stores they write
// and their shared texts as at the library's start, and creatures and things
// laid out around her.
#pragma once

#include <cstdint>
#include <string>

#include "core/game/client_records.h"
#include "core/host/tick.h"
#include "learned/players.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "learned/worldgraph.h"
#include "modules/session/notices.h"
#include "modules/map/players_recorder.h"
#include "modules/map/stations_recorder.h"
#include "modules/combat/use_recorder.h"
#include "tests/support/learned_stores.h"
#include "tests/support/module_session.h"
#include "tests/support/test_support.h"

namespace ashen::test {

// Whether a drawn page's text holds the piece.
using ashen::test::Has;

class WorldWatchSession : public ModuleSession {
protected:
    static constexpr uint32_t kWren = 1001;
    static constexpr int32_t kMap = 1;
    static constexpr int32_t kPersonType = 60;  // class Npc

    void SetUp() override {
        ModuleSession::SetUp();
        Reset();
    }
    void TearDown() override {
        ModuleSession::TearDown();
        Reset();
    }
    static void Reset() {
        Rebuild(townsfolk::g_store);
        Rebuild(stations::g_store);
        Rebuild(players::g_store);
        Rebuild(worldgraph::g_store);
        Rebuild(sightings::g_placeStore);
        Rebuild(sightings::g_checkStore);
        Rebuild(sightings::g_rareStore);
        townsfolk::g_bankerKinds = "Banker";
        townsfolk::g_merchantKinds = "Shopkeep, Merchant, Vendor";
        townsfolk::g_learnedLast.clear();
        uses::detail::Forget();
        stations_recorder::detail::Forget();
        players_recorder::detail::Forget();
        notices::g_pending.clear();
        notices::g_recent.clear();
    }

    void EnterWorld() {
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        uses::LearnMapName(kMap, "Silverthorn Mines");
    }
    // A creature of a type whose key name is `typeName`.
    uint32_t AddPerson(uint32_t id, int32_t type, const std::string& typeName, const std::string& name, int32_t x,
                       int32_t y, int32_t map = kMap) {
        m_game.AddType(type, typeName, game::kClassNpc);
        m_game.AddObject({.id = id, .type = type, .x = x, .y = y, .map = map, .health = 50, .maxHealth = 50,
                          .flags = game::kFlagListed | game::kFlagMobile, .name = name});
        return id;
    }
    int64_t Now() const { return static_cast<int64_t>(sdk::MsSinceStart()); }
    size_t LoggedCount(const std::string& part) const {
        size_t n = 0;
        for (const std::string& message : Messages()) n += message.find(part) != std::string::npos;
        return n;
    }
};

}  // namespace ashen::test
