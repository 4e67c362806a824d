// The host reads every learned store with the modules' settings and writes
// them when it saves the settings: the stores hand it their load and save.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/platform/platform.h"
#include "learned/store.h"
#include "tests/learned/store_rows.h"
#include "tests/support/host_session.h"

namespace {

namespace learned = ashen::learned;
using storetest::Row;

learned::Options<Row> HostOptions() {
    learned::Options<Row> options;
    options.title = "Host Walk";
    options.list = "p";
    options.capacity = 100;
    options.fields = storetest::RowFields;
    options.minCells = 3;
    options.sameKey = [](const Row& a, const Row& b) { return a.name == b.name; };
    return options;
}

using HostWalk = ashen::test::HostSession;

TEST_F(HostWalk, TheStoresAreReadAtTheFirstTickAndWrittenAtTheStop) {
    ASSERT_EQ(ashen::platform::WriteWhole("Tarnwick.world.ini", "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\n",
                                          false),
              0u);
    // Only this store takes part in the walks.
    std::vector<learned::Base*> others;
    std::swap(others, learned::AllStores());
    {
        learned::Store<Row> store(HostOptions());
        Start();
        EXPECT_TRUE(store.m_rows.empty()) << "nothing is read before the first tick";
        Frame();
        ASSERT_EQ(store.m_rows.size(), 1u) << "the host read the store";
        EXPECT_EQ(store.m_rows[0].name, "kept");

        Row learnedRow;
        learnedRow.name = "learned";
        learnedRow.count = 1;
        store.AddOrMerge(learnedRow);
        Stop();
        const std::string world = Read("Tarnwick.world.ini");
        EXPECT_NE(world.find("p0 = kept|2|0"), std::string::npos) << world;
        EXPECT_NE(world.find("p1 = learned|1|0"), std::string::npos) << "the host wrote the store:\n" << world;
    }
    std::swap(others, learned::AllStores());
}

}  // namespace
