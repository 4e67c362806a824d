// The stations recorder: what counts as a station over the fake client's
// things, one row per station within 3 tiles, its log line once, its status,
// and its settings. The Knowledge module that hosts it is not built: the
// tests call its operations directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "learned/stations.h"
#include "modules/map/stations_recorder.h"
#include "tests/modules/map/world_watch_session.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"

namespace {

using ashen::game::kFlagListed;

class StationsSession : public ashen::test::WorldWatchSession {
protected:
    ashen::Module& Recorder() { return StationsRecorder::Instance(); }
    // A second of frames, then the recorder's tick as Knowledge forwards it.
    void Scan() {
        Play(1000);
        Recorder().OnTick();
    }
    void AddThing(uint32_t id, int32_t type, const std::string& typeName, const std::string& name, int32_t x,
                  int32_t y, uint32_t container = 0) {
        m_game.AddType(type, typeName);
        m_game.AddObject({.id = id, .type = type, .x = x, .y = y, .map = kMap, .flags = kFlagListed,
                          .container = container, .name = name});
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const stations::Station& s : stations::g_store.m_rows)
            rows.push_back(s.kind + " " + s.name + " " + std::to_string(s.x) + "," + std::to_string(s.y));
        return rows;
    }
};

TEST_F(StationsSession, WhatIsAStationAndWhereItStands) {
    EnterWorld();
    AddThing(5001, 70, "forge_big", "Flaming forge", 102, 100);
    AddThing(5002, 71, "anvil", "Anvil", 110, 100);
    AddThing(5003, 71, "anvil", "Anvil", 113, 100);   // 3 tiles from the first: the same station
    AddThing(5004, 71, "anvil", "Anvil", 117, 100);   // 4 tiles: another
    AddThing(5005, 72, "ruin", "Burned Anvil", 90, 90);
    AddThing(5006, 73, "house deed", "Loom", 91, 91);
    AddThing(5007, 74, "loom", "Loom", 0, 0, 2001);  // in a bag
    AddThing(5008, 75, "rock", "Rock", 95, 95);
    AddPerson(3001, kPersonType, "smith", "Anvil", 96, 96);  // a creature named so
    StartModules();
    Scan();

    EXPECT_EQ(Rows(), (std::vector<std::string>{"forge Flaming forge 102,100", "anvil Anvil 110,100",
                                                "anvil Anvil 117,100"}));
    EXPECT_EQ(LoggedCount("Stations: saw Flaming forge, a station of the kind \"forge\", at 102, 100 on "
                          "Silverthorn Mines"),
              1u);
    EXPECT_STREQ(Recorder().StatusText(), "3 stations known");
    const int64_t firstSeen = stations::g_store.m_rows[0].seen;

    Play(60000);
    Scan();
    EXPECT_EQ(Rows().size(), 3u) << "seen again: refreshed only";
    EXPECT_EQ(LoggedCount("Stations: saw Flaming forge"), 1u);
    EXPECT_GT(stations::g_store.m_rows[0].seen, firstSeen);
}

TEST_F(StationsSession, ATypeMarkedWithBothBitsIsNoStation) {
    ashen::test::TempFolder data;
    std::vector<ashen::tools::Record> types(72, ashen::tools::Record().Text("name", "Thing"));
    types[70] = ashen::tools::Record().Text("name", "Anvil").Int("flags", 0x30);
    types[71] = ashen::tools::Record().Text("name", "Anvil").Int("flags", 0x10);
    ASSERT_TRUE(ashen::tools::WriteRecordFile(data / "Data07", types, 4));
    ashen::data::SetFolder(data.Path());
    EnterWorld();
    AddThing(5001, 70, "anvil", "Anvil", 102, 100);
    AddThing(5002, 71, "anvil", "Anvil", 110, 100);
    StartModules();
    Scan();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"anvil Anvil 110,100"}));
    // The tables read from the folder go with it: later tests read none.
    ashen::data::SetFolder("");
}

TEST_F(StationsSession, StatusCountsAndTheSwitch) {
    EXPECT_EQ(ashen::stations_recorder::StatusText(0), "0 stations known");
    EXPECT_EQ(ashen::stations_recorder::StatusText(1), "1 station known");
    EXPECT_EQ(ashen::stations_recorder::StatusText(12), "12 stations known");

    // The anvil comes after the start: the Knowledge module ticks the
    // recorder from the first frames on.
    EnterWorld();
    StartModules();
    Recorder().Switch(false);
    AddThing(5001, 71, "anvil", "Anvil", 102, 100);
    EXPECT_EQ(Recorder().StateNow(), 1);
    Scan();
    EXPECT_TRUE(Rows().empty()) << "nothing is learned while off";
    Recorder().Switch(true);
    EXPECT_EQ(Recorder().StateNow(), 3);
    Scan();
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_STREQ(Recorder().StatusText(), "1 station known");
}

TEST_F(StationsSession, LoadingTheKindsLooksAtEveryTypeAnew) {
    EnterWorld();
    StartModules();
    AddThing(5001, 71, "anvil", "Anvil", 102, 100);
    ashen::Config section("Stations Test");
    section.SetText("kinds", "Loom");
    Recorder().OnLoad(section);
    Scan();
    EXPECT_TRUE(Rows().empty()) << "the anvil's type is cached as no station";

    section.Remove("kinds");
    section.SetInt("record", 1);
    Recorder().OnLoad(section);
    EXPECT_EQ(stations::g_kinds, stations::kDefaultKinds);
    Scan();
    EXPECT_EQ(Rows().size(), 1u);

    Recorder().OnSave(section);
    EXPECT_EQ(section.Int("record", -1), 1);
    EXPECT_EQ(section.Text("kinds", ""), stations::kDefaultKinds);
}

}  // namespace
