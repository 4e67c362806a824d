// Tests of the combat and holdings rows: the world and people rows' fixture,
// with the stores of these rows (and their namespaces' globals) also as the
// library's start built them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "learned/effects.h"
#include "learned/fightrecord.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {

inline void RebuildCombatStores() {
    Rebuild(fightrecord::g_store);
    Rebuild(deathlog::g_store);
    Rebuild(effects::g_store);
    Rebuild(casttimes::g_store);
    Rebuild(guildlog::g_eventStore);
    Rebuild(guildlog::g_memberStore);
    Rebuild(holdings::g_dayStore);
    Rebuild(holdings::g_rowStore);
    Rebuild(droprates::g_store);
    learned::ReservedRows(droprates::g_store, droprates::kCapacity);
    effects::TheBoard() = effects::Board{};
}

// Every store of the combat and holdings rows, in the order they are built.
inline std::vector<learned::Base*> CombatStores() {
    return {&fightrecord::g_store,      &deathlog::g_store,       &effects::g_store,
            &casttimes::g_store,        &guildlog::g_eventStore,  &guildlog::g_memberStore,
            &holdings::g_dayStore,      &holdings::g_rowStore,    &droprates::g_store};
}

class CombatRows : public Rows {
protected:
    void SetUp() override {
        Rows::SetUp();
        RebuildCombatStores();
    }
    void TearDown() override {
        RebuildCombatStores();
        Rows::TearDown();
    }
    static void LoadCombat() {
        for (learned::Base* store : CombatStores()) store->Load();
    }
};

}  // namespace ashen::test
