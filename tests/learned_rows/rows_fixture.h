// Each test of the learned rows starts from fresh settings files, every
// store of these row types as the library's start built it, the row
// namespaces' counters and texts at their first values, and an empty log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <cstdint>

#include "core/log/log.h"
#include "core/text/text.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sessionhistory.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "learned/vaults.h"
#include "learned/worldgraph.h"
#include "tests/support/learned_stores.h"

namespace ashen::test {

// A Unix time (2023-11-14) that the rows of the tests are stamped near.
inline constexpr int64_t T = 1700000000;

inline void RebuildRowStores() {
    Rebuild(worldgraph::g_store);
    Rebuild(townsfolk::g_store);
    Rebuild(sightings::g_rareStore);
    Rebuild(sightings::g_checkStore);
    Rebuild(sightings::g_placeStore);
    Rebuild(sessionhistory::g_store);
    Rebuild(vaults::g_store);
    Rebuild(players::g_store);
    Rebuild(stations::g_store);
    Rebuild(pricebook::g_store);
    learned::ReservedRows(townsfolk::g_store, 500);
    learned::ReservedRows(sightings::g_rareStore, 200);
    learned::ReservedRows(sightings::g_checkStore, 600);
    learned::ReservedRows(sightings::g_placeStore, 1500);
    learned::ReservedRows(stations::g_store, 800);
    townsfolk::g_nextSerial = 1;
    townsfolk::g_bankerKinds = "Banker";
    townsfolk::g_merchantKinds = "Shopkeep, Merchant, Vendor";
    townsfolk::g_learnedLast.clear();
    sightings::g_nextId = 1;
    stations::g_kinds = stations::kDefaultKinds;
    stations::g_nextNumber = 0;
}

class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        log::detail::Reset(m_logFolder.Path());
        RebuildRowStores();
    }
    void TearDown() override {
        RebuildRowStores();
        log::detail::Reset("");
    }
    // The log's messages without their time stamps.
    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        for (const std::string& text : log::AllLineTexts()) lines.push_back(text.substr(9));
        return lines;
    }
    // Every store of these row types loaded from the world file as it stands.
    static void LoadAll() {
        for (learned::Base* store : std::vector<learned::Base*>{
                 &worldgraph::g_store, &townsfolk::g_store, &sightings::g_rareStore, &sightings::g_checkStore,
                 &sightings::g_placeStore, &sessionhistory::g_store, &vaults::g_store, &players::g_store,
                 &stations::g_store, &pricebook::g_store})
            store->Load();
    }

    TempFolder m_logFolder;
    WorldFiles m_files;
};

}  // namespace ashen::test
