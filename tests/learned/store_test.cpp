#include "learned/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files/writer.h"
#include "core/game/client_string.h"
#include "core/json/json.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/ini.h"
#include "core/settings/save.h"
#include "learned/nested_lists.h"
#include "learned/row_text.h"
#include "sim/kit/fake_game.h"
#include "tests/learned/store_rows.h"
#include "tests/support/test_support.h"

namespace {

using ashen::Config;
using ashen::learned::Options;
using ashen::learned::Store;
namespace record = ashen::record;
namespace settings = ashen::settings;
using storetest::Counted;
using storetest::Fragile;
using storetest::FragileFields;
using storetest::MapName;
using storetest::MapNameFields;
using storetest::Row;
using storetest::RowFields;

Row MakeRow(const std::string& name, int64_t count = 1, int64_t seen = 0) {
    Row row;
    row.name = name;
    row.count = count;
    row.seen = seen;
    return row;
}

Options<Row> RowOptions(const std::string& title, const std::string& list = "p", int capacity = 100) {
    Options<Row> options;
    options.title = title;
    options.list = list;
    options.version = 1;
    options.capacity = capacity;
    options.fields = RowFields;
    options.minCells = 3;
    options.sameKey = [](const Row& a, const Row& b) { return a.name == b.name; };
    options.mergeRecorded = [](Row& kept, const Row& incoming) {
        kept.count += incoming.count;
        kept.seen = std::max(kept.seen, incoming.seen);
    };
    return options;
}

// The "Maps" section's store: rows keyed by their own numbers.
Options<MapName> MapOptions(int capacity) {
    Options<MapName> options;
    options.title = "Maps";
    options.list = "map";
    options.capacity = capacity;
    options.fields = MapNameFields;
    options.minCells = 1;
    options.sameKey = [](const MapName& a, const MapName& b) { return a.number == b.number; };
    return options;
}

std::vector<std::string> Names(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (const Row& row : rows) names.push_back(row.name);
    return names;
}

// Every test runs on settings files of its own in a fresh folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings::SetMainFile(m_folder / "Tarnwick.ini");
        settings::ForgetWorldLoad();
        settings::LoadAll();
    }
    void TearDown() override { ashen::platform::UseFileFault(nullptr); }

    // Writes a world file and reads the settings again.
    void WriteWorld(const std::string& text) {
        ASSERT_EQ(ashen::platform::WriteWhole(settings::WorldFile(), text, false), 0u);
        settings::LoadAll();
    }
    void WriteMain(const std::string& text) {
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.ini", text, false), 0u);
        settings::LoadAll();
    }
    std::string ReadFile(const std::string& path) {
        std::string text;
        ashen::platform::ReadWhole(path, text);
        return text;
    }
    std::string World() { return ReadFile(settings::WorldFile()); }
    // The world file's keys of one section, as the settings layer reads them.
    settings::KeyValues Section(const std::string& title) {
        settings::Sections sections;
        settings::ParseIni(settings::WorldFile(), sections);
        return sections[title];
    }
    std::string Value(const std::string& title, const std::string& key) {
        return Config::Exact(title.c_str()).Text(key.c_str(), "<absent>");
    }
    // The options of a store of `rows` Counted rows under `title`, whose
    // section holds them: c0 = r0, c1 = r1 and on.
    Options<Counted> CountedSection(const std::string& title, int rows) {
        Options<Counted> options;
        options.title = title;
        options.list = "c";
        options.capacity = rows;
        options.fields = storetest::CountedFields;
        options.minCells = 1;
        const Config section = Config::Exact(title.c_str());
        section.SetText("c.schema", "1");
        for (int i = 0; i < rows; ++i) section.SetText(("c" + std::to_string(i)).c_str(), "r" + std::to_string(i));
        return options;
    }

    ashen::test::TempFolder m_folder;
};

TEST_F(StoreTest, FingerprintStartsFromItsOwnValue) {
    EXPECT_EQ(ashen::learned::Fingerprint(""), 0x44BD44D473CD2214ull);
    EXPECT_NE(ashen::learned::Fingerprint("a"), ashen::learned::Fingerprint("b"));
    // Chaining two texts differs from hashing them as one.
    EXPECT_NE(ashen::learned::FingerprintMore(ashen::learned::Fingerprint("ab"), "c"),
              ashen::learned::FingerprintMore(ashen::learned::Fingerprint("a"), "bc"));
}

TEST_F(StoreTest, ConstructionListsTheRowTypeAndJoinsTheList) {
    const size_t before = ashen::learned::AllStores().size();
    {
        Store<Row> store(RowOptions("Layout"));
        EXPECT_EQ(store.m_columns, (std::vector<std::string>{"name", "count", "seen"}));
        EXPECT_EQ(store.Columns(), std::vector<std::string>{"w"});
        EXPECT_FALSE(store.HasOwnIds());
        ASSERT_EQ(ashen::learned::AllStores().size(), before + 1);
        EXPECT_EQ(ashen::learned::AllStores().back(), &store);
        EXPECT_TRUE(settings::StoreFiles().count("Layout"));
    }
    EXPECT_EQ(ashen::learned::AllStores().size(), before);
}

TEST_F(StoreTest, DestroyedStoreLeavesTheOthersInOrder) {
    auto first = std::make_unique<Store<Row>>(RowOptions("One"));
    auto second = std::make_unique<Store<Row>>(RowOptions("Two"));
    auto third = std::make_unique<Store<Row>>(RowOptions("Three"));
    second.reset();
    const auto& all = ashen::learned::AllStores();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], first.get());
    EXPECT_EQ(all.back(), third.get());
}

TEST_F(StoreTest, NoteJoinsProblems) {
    Store<Row> store(RowOptions("Notes"));
    store.Note("first");
    EXPECT_EQ(store.m_problems, "first");
    store.Note("second");
    EXPECT_EQ(store.m_problems, "first; second");
}

TEST_F(StoreTest, FileLayoutOfRowsNestedListsAndSchema) {
    {
        Store<Row> store(RowOptions("Layout"));
        store.Load();
        Row merchant = MakeRow(" Bob|the \\smith ", 3, 1700000000);
        merchant.wares = {{"Iron Sword", 120}, {"Bread", 5}};
        store.AddOrMerge(merchant);
        store.AddOrMerge(MakeRow("Ann", 4, 0));
        store.SaveIfChanged(1000, false);
        settings::SaveAll();
    }
    const settings::KeyValues keys = Section("Layout");
    EXPECT_EQ(keys, (settings::KeyValues{
                        {"p.schema", "1"},
                        {"p0", "\\sBob\\|the \\\\smith\\s|3|1700000000"},
                        {"p1", "Ann|4|0"},
                        {"w0", "record:1|120\\|Iron Sword|5\\|Bread"},
                    }));
    EXPECT_NE(World().find("[Layout]\r\np.schema = 1\r\np0 = \\sBob"), std::string::npos);

    Store<Row> again(RowOptions("Layout"));
    again.Load();
    ASSERT_EQ(again.m_rows.size(), 2u);
    EXPECT_EQ(again.m_rows[0].name, " Bob|the \\smith ");
    EXPECT_EQ(again.m_rows[0].seen, 1700000000);
    ASSERT_EQ(again.m_rows[0].wares.size(), 2u);
    EXPECT_EQ(again.m_rows[0].wares[1].name, "Bread");
    EXPECT_EQ(again.m_rows[1].name, "Ann");
    EXPECT_TRUE(again.m_problems.empty());
}

TEST_F(StoreTest, SaveThenLoadGivesTheSameRows) {
    std::vector<Row> rows;
    for (int i = 0; i < 50; ++i) {
        Row row = MakeRow("row " + std::to_string(i) + (i % 3 ? "\t|\\n" : " "), i, 1600000000 + i);
        if (i % 4 == 0) row.wares = {{"a|b", i}, {" c\n", 1}};
        rows.push_back(row);
    }
    {
        Store<Row> store(RowOptions("Round"));
        store.Load();
        for (const Row& row : rows) store.AddOrMerge(row);
        store.SaveIfChanged(5, false);
        settings::SaveAll();
    }
    settings::LoadAll();
    Store<Row> again(RowOptions("Round"));
    again.Load();
    ASSERT_EQ(again.m_rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(again.m_rows[i].name, rows[i].name);
        EXPECT_EQ(again.m_rows[i].count, rows[i].count);
        EXPECT_EQ(again.m_rows[i].seen, rows[i].seen);
        ASSERT_EQ(again.m_rows[i].wares.size(), rows[i].wares.size());
        for (size_t w = 0; w < rows[i].wares.size(); ++w) {
            EXPECT_EQ(again.m_rows[i].wares[w].name, rows[i].wares[w].name);
            EXPECT_EQ(again.m_rows[i].wares[w].price, rows[i].wares[w].price);
        }
    }
    // Loading left the store unchanged: nothing to write.
    EXPECT_FALSE(again.m_dirty);
    EXPECT_TRUE(again.SaverOf().savedKnown);
}

TEST_F(StoreTest, RowsAreReadInNumberOrderAndOtherKeysAreNotRows) {
    WriteWorld(
        "[Order]\r\np.schema = 1\r\np10 = ten|1|0\r\np2 = two|1|0\r\np1 = one|1|0\r\np007 = seven|1|0\r\n"
        "p05 = five|1|0\r\np5 = five|2|0\r\np1234567890 = big|1|0\r\np-3 = minus|1|0\r\npx3 = other|1|0\r\n"
        "w7 = record:1|9\\|Rope\r\nq1 = list q|1|0\r\n");
    Store<Row> store(RowOptions("Order"));
    store.Load();
    EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"one", "two", "five", "seven", "ten"}));
    // p05 is read before p5; the later row of the same key is dropped, not counted.
    EXPECT_EQ(store.m_rows[2].count, 1);
    ASSERT_EQ(store.m_rows[3].wares.size(), 1u);
    EXPECT_EQ(store.m_rows[3].wares[0].name, "Rope");
    EXPECT_TRUE(store.m_problems.empty());

    // A full save renumbers the rows and keeps every key that is not one of its forms.
    store.Changed(nullptr, true);
    store.SaveIfChanged(1, true);
    const auto& keys = settings::g_worldSections["Order"].keys;
    for (const char* kept : {"p1234567890", "p-3", "px3", "q1", "p.schema"}) EXPECT_TRUE(keys.count(kept)) << kept;
    for (const char* gone : {"p10", "p007", "p05", "p5", "w7"}) EXPECT_FALSE(keys.count(gone)) << gone;
    EXPECT_EQ(Value("Order", "p3"), "seven|1|0");
    EXPECT_EQ(Value("Order", "w3"), "record:1|9\\|Rope");
}

TEST_F(StoreTest, VersionZeroRowsSplitAtEveryBar) {
    WriteWorld("[Old]\r\np0 = a\\|b|2|0\r\n");
    Store<Row> store(RowOptions("Old"));
    store.Load();
    ASSERT_EQ(store.m_rows.size(), 1u);
    EXPECT_EQ(store.m_rows[0].name, "a\\");
    EXPECT_EQ(store.m_rows[0].count, 0);  // the cell "b" holds no number

    WriteWorld("[Old]\r\np.schema = 1\r\np0 = a\\|b|2|0\r\n");
    Store<Row> current(RowOptions("Old"));
    current.Load();
    ASSERT_EQ(current.m_rows.size(), 1u);
    EXPECT_EQ(current.m_rows[0].name, "a|b");
    EXPECT_EQ(current.m_rows[0].count, 2);
}

TEST_F(StoreTest, BadRowsAreCountedAndNoted) {
    struct Case {
        const char* rows;
        const char* note;
    };
    const Case cases[] = {
        {"p0 = fine|1|0\r\n", ""},
        {"p0 = fine|1|0\r\np1 = short\r\n", "1 row could not be read and was left out"},
        {"p0 = |1|0\r\np1 = short\r\np2 = two|cells\r\n", "3 rows could not be read and were left out"},
    };
    for (const Case& c : cases) {
        WriteWorld(std::string("[Bad]\r\np.schema = 1\r\n") + c.rows);
        Options<Row> options = RowOptions("Bad");
        options.keep = [](Row& row) { return !row.name.empty(); };
        Store<Row> store(options);
        store.Load();
        EXPECT_EQ(store.m_problems, c.note) << c.rows;
    }
}

TEST_F(StoreTest, FirstSaveAfterLoadIsFullThenOnlyChangedRowsAreWritten) {
    WriteWorld("[Pace]\r\np.schema = 1\r\np0 = a|1|0\r\np1 = b|1|0\r\np2 = c|1|0\r\np9 = stray|1|0\r\n");
    Store<Row> store(RowOptions("Pace"));
    store.Load();
    ASSERT_EQ(store.m_rows.size(), 4u);
    store.m_rows.pop_back();  // forget "stray"
    store.Changed(nullptr, true);
    store.SaveIfChanged(1000, false);
    EXPECT_EQ(Value("Pace", "p3"), "<absent>");
    EXPECT_EQ(Value("Pace", "p9"), "<absent>");
    EXPECT_TRUE(store.SaverOf().fullSaveDone);

    // Tamper with row 0's key: a partial save that rewrites only row 1 leaves it.
    Config::Exact("Pace").SetText("p0", "tampered");
    store.m_rows[1].count = 7;
    store.Changed(&store.m_rows[1], true);
    store.SaveIfChanged(2000, false);
    EXPECT_EQ(Value("Pace", "p0"), "tampered");
    EXPECT_EQ(Value("Pace", "p1"), "b|7|0");

    // Erasing a row marks every state stale: the partial save rewrites every row
    // and removes the key of the position that is gone.
    store.m_rows.erase(store.m_rows.begin() + 1);
    store.Changed(nullptr, true);
    store.SaveIfChanged(3000, false);
    EXPECT_EQ(Value("Pace", "p0"), "a|1|0");
    EXPECT_EQ(Value("Pace", "p1"), "c|1|0");
    EXPECT_EQ(Value("Pace", "p2"), "<absent>");

    // A stray row key survives partial saves and goes at the next full save,
    // 600000 ms after the last one.
    Config::Exact("Pace").SetText("p40", "x|1|0");
    store.m_rows[0].count = 2;
    store.Changed(&store.m_rows[0], true);
    store.SaveIfChanged(1000 + 599999, false);
    EXPECT_EQ(Value("Pace", "p40"), "x|1|0");
    store.m_rows[0].count = 3;
    store.Changed(&store.m_rows[0], true);
    store.SaveIfChanged(1000 + 600000, false);
    EXPECT_EQ(Value("Pace", "p40"), "<absent>");
    EXPECT_EQ(store.SaverOf().lastFullSave, 601000u);
}

// A section changed from outside (another copy's save) is written whole at
// the next full save: the rows' texts it needs stay with the saver through
// the partial saves before it, however the rows changed meanwhile.
TEST_F(StoreTest, TheFullSaveAfterAnOutsideChangeWritesEveryRow) {
    struct Case {
        const char* name;
        std::function<void(Store<Row>&)> change;
        std::vector<std::string> rows;  // the rows written at the full save
    };
    const Case cases[] = {
        {"a row erased, the store told changed as a whole",
         [](Store<Row>& store) {
             store.m_rows.erase(store.m_rows.begin());
             store.Changed(nullptr, true);
         },
         {"b|2|0", "c|1|0", "d|1|0", "e|1|0"}},
        {"a row dropped",
         [](Store<Row>& store) { ashen::learned::DropRows(store, [](const Row& row) { return row.name == "a"; }); },
         {"b|2|0", "c|1|0", "d|1|0", "e|1|0"}},
        {"a row changed",
         [](Store<Row>& store) {
             store.m_rows[0].count = 5;
             store.Changed(&store.m_rows[0], true);
         },
         {"a|5|0", "b|2|0", "c|1|0", "d|1|0", "e|1|0"}},
    };
    std::string world;
    for (size_t i = 1; i <= std::size(cases); ++i)
        world += "[Outside " + std::to_string(i) + "]\r\np.schema = 1\r\np0 = a|1|0\r\np1 = b|1|0\r\np2 = c|1|0\r\n";
    WriteWorld(world);
    int title = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Outside " + std::to_string(++title);
        Store<Row> store(RowOptions(name));
        store.Load();
        ASSERT_EQ(store.m_rows.size(), 3u);
        store.m_rows[1].count = 2;
        store.Changed(&store.m_rows[1], true);
        store.SaveIfChanged(1000, false);
        ASSERT_TRUE(store.SaverOf().fullSaveDone);
        // Another copy's save rewrites a key of the section.
        Config::Exact(name.c_str()).SetText("p2", "c|9|0");
        c.change(store);
        store.SaveIfChanged(2000, false);
        store.AddOrMerge(MakeRow("d"));
        store.SaveIfChanged(3000, false);
        EXPECT_EQ(Value(name, "p" + std::to_string(c.rows.size() - 2)), "d|1|0");
        store.AddOrMerge(MakeRow("e"));
        store.SaveIfChanged(1000 + 600000, false);
        EXPECT_FALSE(store.Unsaved());
        EXPECT_FALSE(store.SaverOf().wantsAll.load());
        settings::KeyValues expected{{"p.schema", "1"}};
        for (size_t i = 0; i < c.rows.size(); ++i) expected.emplace("p" + std::to_string(i), c.rows[i]);
        EXPECT_EQ(settings::g_worldSections[name].keys, expected);
    }
}

// The positions whose rows' texts the store's saver holds.
std::vector<size_t> RowsWithText(Store<Row>& store) {
    ashen::learned::detail::Saver& saver = store.SaverOf();
    const std::lock_guard<std::mutex> hold(saver.lock);
    std::vector<size_t> held;
    for (size_t i = 0; i < saver.states.size(); ++i)
        if (saver.states[i].text) held.push_back(i);
    return held;
}

// A store told changed as a whole hands every row. The writer keeps the text
// of a row only where its keys do not hold it as the store last found or
// left them: here after every part of a save in parts but the last, which a
// forced save (a stop) hands. After that save, whose writes the keys then
// hold, a second such round keeps no text at all.
TEST_F(StoreTest, AStoreToldChangedAsAWholeKeepsOnlyTheTextsOfRowsToWrite) {
    struct Case {
        const char* name;
        const char* storedP2;  // the section's p2 as the load finds it
        std::function<void(Store<Row>&, const Config&)> change;
        std::vector<size_t> withText;  // rows whose texts wait for the last part
        settings::KeyValues written;   // the keys the save changes
    };
    const Case cases[] = {
        {"rows as the section holds them", "c|3|300", [](Store<Row>&, const Config&) {}, {}, {}},
        {"a local cell changed", "c|3|300", [](Store<Row>& store, const Config&) { store.m_rows[1].seen = 250; },
         {1}, {{"p1", "b|2|250"}}},
        {"a row stored in another form", "c|03|300", [](Store<Row>&, const Config&) {}, {2}, {{"p2", "c|3|300"}}},
        {"the section changed from outside", "c|3|300",
         [](Store<Row>&, const Config& section) { section.SetText("p2", "c|9|300"); }, {0, 1, 2},
         {{"p2", "c|3|300"}}},
    };
    const auto sectionOf = [](const char* p2) {
        return settings::KeyValues{{"p.schema", "1"}, {"p0", "a|1|100"}, {"p1", "b|2|200"},
                                   {"w1", "record:1|5\\|Bread"}, {"p2", p2}, {"p3", "d|4|400"}};
    };
    std::string world;
    for (size_t k = 0; k < std::size(cases); ++k) {
        world += "[Whole " + std::to_string(k) + "]\r\n";
        for (const auto& [key, value] : sectionOf(cases[k].storedP2)) world += key + " = " + value + "\r\n";
    }
    WriteWorld(world);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string title = "Whole " + std::to_string(k);
        Store<Row> store(RowOptions(title));
        store.Load();
        ASSERT_EQ(store.m_rows.size(), 4u);
        ASSERT_EQ(store.m_rows[1].wares.size(), 1u);
        c.change(store, Config::Exact(title.c_str()));
        store.Changed(nullptr, true);
        for (int part = 0; part < 3; ++part) EXPECT_TRUE(store.SavePart(1000, 1)) << part;
        ashen::files::Flush(15000);
        EXPECT_EQ(RowsWithText(store), c.withText);
        store.SaveIfChanged(2000, true);
        ashen::files::Flush(15000);
        EXPECT_FALSE(store.Unsaved());
        EXPECT_EQ(RowsWithText(store), std::vector<size_t>{});
        settings::KeyValues expected = sectionOf("c|3|300");
        for (const auto& [key, value] : c.written) expected[key] = value;
        EXPECT_EQ(settings::g_worldSections[title].keys, expected);

        store.Changed(nullptr, true);
        for (int part = 0; part < 3; ++part) EXPECT_TRUE(store.SavePart(3000, 1)) << part;
        ashen::files::Flush(15000);
        EXPECT_EQ(RowsWithText(store), std::vector<size_t>{}) << "the keys hold what the save wrote";
        store.SaveIfChanged(4000, false);
        ashen::files::Flush(15000);
        EXPECT_FALSE(store.Unsaved());
        EXPECT_EQ(RowsWithText(store), std::vector<size_t>{});
        EXPECT_EQ(settings::g_worldSections[title].keys, expected);
    }
}

// Rows that moved up are written from the keys of their old places: those
// keys then hold another row than the one this store last wrote there, and a
// row that comes to be that one again is written.
TEST_F(StoreTest, KeysFilledFromAnotherPlaceAreWrittenForTheRowTheyHeldBefore) {
    WriteWorld("[Copied]\r\np.schema = 1\r\np0 = a|1|100\r\np1 = b|2|200\r\np2 = c|3|300\r\n");
    Store<Row> store(RowOptions("Copied"));
    store.Load();
    ashen::learned::DropRows(store, [](const Row& row) { return row.name == "a"; });
    store.SaveIfChanged(1000, false);
    ASSERT_EQ(Value("Copied", "p0"), "b|2|200");
    store.m_rows[0] = MakeRow("a", 1, 100);
    store.Changed(&store.m_rows[0], true);
    store.SaveIfChanged(2000, false);
    EXPECT_EQ(Value("Copied", "p0"), "a|1|100");
    EXPECT_EQ(Value("Copied", "p1"), "c|3|300");
    EXPECT_EQ(Value("Copied", "p2"), "<absent>");
}

// A row changed to cells whose std::hash is the old cells' (these two
// texts' on a 64-bit libstdc++) is written by the save that follows, by the
// forced one and by the full one, and a fresh load reads it back.
TEST_F(StoreTest, ARowChangedToCellsOfTheSameStdHashIsWritten) {
    const std::string before = "AAAAAAAAAAAAAAAA tail";
    const std::string after = "uXeaaaaaDnygdhUz tail";
    if constexpr (sizeof(size_t) == 8) {
        const std::hash<std::string_view> hash;
        ASSERT_EQ(hash(before + "|5"), hash(after + "|5")) << "the pair no longer shows the fault";
    }
    Options<Row> options = RowOptions("Chance", "q");
    options.minCells = 2;
    options.fields = [](record::Fields& fields, Row& row) {
        fields.Text("name", row.name);
        fields.Count("count", row.count, 1000000, false);
    };
    WriteWorld("[Chance]\r\nq.schema = 1\r\nq0 = " + before + "|5\r\nq1 = other|1\r\n");
    {
        Store<Row> store(options);
        store.Load();
        ASSERT_EQ(store.m_rows.size(), 2u);
        store.m_rows[0].name = after;
        store.Changed(&store.m_rows[0], true);
        store.SaveIfChanged(1000, false);
        ashen::files::Flush(15000);
        EXPECT_EQ(Value("Chance", "q0"), after + "|5") << "the save";
        store.SaveIfChanged(2000, true);
        ashen::files::Flush(15000);
        EXPECT_EQ(Value("Chance", "q0"), after + "|5") << "the forced save";
        store.m_rows[1].count = 2;
        store.Changed(&store.m_rows[1], true);
        store.SaveIfChanged(1000 + ashen::learned::kFullSaveEveryMs, false);
        ashen::files::Flush(15000);
        EXPECT_EQ(Value("Chance", "q0"), after + "|5") << "the full save";
        EXPECT_EQ(Value("Chance", "q1"), "other|2");
        settings::SaveAll();
    }
    settings::LoadAll();
    Store<Row> again(options);
    again.Load();
    ASSERT_EQ(again.m_rows.size(), 2u);
    EXPECT_EQ(again.m_rows[0].name, after);
}

// The keys a save wrote, its row and record keys kept as numbers: a key is
// held as it was added, letter for letter, whatever was added or looked up
// before it.
TEST(StoreWrittenKeysTest, HoldsEachKeyAsItWasAdded) {
    enum Step { kAdd, kHeld, kAbsent };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, const char*>> steps;
    };
    const Case cases[] = {
        {"leading zeros make another key",
         {{kAdd, "p7"}, {kHeld, "p7"}, {kAbsent, "p007"}, {kAbsent, "p07"}, {kAbsent, "p70"}, {kAdd, "p007"},
          {kHeld, "p007"}, {kAbsent, "p07"}}},
        {"only leading zeros", {{kAdd, "p007"}, {kHeld, "p007"}, {kAbsent, "p7"}}},
        {"number zero", {{kAdd, "p0"}, {kHeld, "p0"}, {kAbsent, "p00"}, {kAbsent, "p"}, {kAbsent, "w0"}}},
        {"nine digits and ten",
         {{kAdd, "p999999999"}, {kAdd, "p1234567890"}, {kHeld, "p999999999"}, {kHeld, "p1234567890"},
          {kAbsent, "p123456789"}, {kAbsent, "p234567890"}, {kAbsent, "p99999999"}}},
        {"a key of no prefix given", {{kAdd, "q7"}, {kHeld, "q7"}, {kAbsent, "p7"}, {kAbsent, "q07"}}},
        {"a nested list", {{kAdd, "w3"}, {kHeld, "w3"}, {kAbsent, "p3"}, {kAbsent, "w03"}}},
        {"removed-row and origin records",
         {{kAdd, "p.gone3"}, {kAdd, "p.from0"}, {kHeld, "p.gone3"}, {kHeld, "p.from0"}, {kAbsent, "p3"},
          {kAbsent, "p0"}, {kAbsent, "p.gone0"}, {kAbsent, "p.from3"}, {kAbsent, "p.gone03"}, {kAbsent, "p.from00"}}},
        {"a key that is no numbered key",
         {{kAdd, "p.schema"}, {kHeld, "p.schema"}, {kAbsent, "p"}, {kAbsent, "p.schema0"}, {kAdd, "p-1"},
          {kHeld, "p-1"}, {kAbsent, "p1"}}},
        {"numbers out of order, added after a lookup",
         {{kAdd, "p5"}, {kAdd, "p30"}, {kAdd, "p3"}, {kHeld, "p3"}, {kAbsent, "p4"}, {kAdd, "p1"}, {kAdd, "p40"},
          {kHeld, "p1"}, {kHeld, "p5"}, {kHeld, "p30"}, {kHeld, "p40"}, {kAbsent, "p2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ashen::learned::detail::WrittenKeys written({"p", "w", "p.gone", "p.from"});
        for (const auto& [step, key] : c.steps) {
            if (step == kAdd)
                written.Add(key);
            else
                EXPECT_EQ(written.Holds(key), step == kHeld) << key;
        }
    }
}

// A save leaves the format version's key alone while the section holds it as
// the store left it, and writes it again once anything else changed it.
TEST_F(StoreTest, TheFormatKeyIsWrittenAgainAfterAnOutsideChange) {
    WriteWorld("[Schema]\r\np.schema = 01\r\np0 = a|1|0\r\n");
    Store<Row> store(RowOptions("Schema"));
    store.Load();
    const auto change = [&store](int64_t count) {
        store.m_rows[0].count = count;
        store.Changed(&store.m_rows[0], true);
    };
    change(2);
    store.SaveIfChanged(1000, false);
    EXPECT_EQ(Value("Schema", "p.schema"), "1") << "the first save is full";
    Config::Exact("Schema").Remove("p.schema");
    change(3);
    store.SaveIfChanged(2000, false);
    EXPECT_EQ(Value("Schema", "p.schema"), "1") << "a partial save";
    Config::Exact("Schema").SetText("p.schema", "0");
    change(4);
    store.SaveIfChanged(3000, true);
    EXPECT_EQ(Value("Schema", "p.schema"), "1") << "a full save";
    EXPECT_EQ(Value("Schema", "p0"), "a|4|0");
}

TEST_F(StoreTest, LocalOnlyChangesWaitTenMinutesUnlessForced) {
    WriteWorld("[Local]\r\np.schema = 1\r\np0 = a|1|100\r\n");
    Store<Row> store(RowOptions("Local"));
    store.Load();
    store.m_rows[0].seen = 200;  // a local cell: the fingerprint does not move
    store.Changed(&store.m_rows[0], true);

    store.SaveIfChanged(50000, false);
    EXPECT_EQ(Value("Local", "p0"), "a|1|100");
    EXPECT_EQ(store.SaverOf().sameSince, 50000u);
    EXPECT_TRUE(store.Unsaved());
    store.SaveIfChanged(50000 + 599999, false);
    EXPECT_EQ(Value("Local", "p0"), "a|1|100");
    store.SaveIfChanged(50000 + 600000, false);
    EXPECT_EQ(Value("Local", "p0"), "a|1|200");
    EXPECT_FALSE(store.Unsaved());
    EXPECT_EQ(store.SaverOf().sameSince, 0u);

    // With force (the end of a session) it is written at once, fully.
    store.m_rows[0].seen = 300;
    store.Changed(&store.m_rows[0], true);
    store.SaveIfChanged(700000, true);
    EXPECT_EQ(Value("Local", "p0"), "a|1|300");
}

TEST_F(StoreTest, SameSinceStartsAtOneWhenNowIsZero) {
    WriteWorld("[Zero]\r\np.schema = 1\r\np0 = a|1|100\r\n");
    Store<Row> store(RowOptions("Zero"));
    store.Load();
    store.m_rows[0].seen = 5;
    store.Changed(&store.m_rows[0], true);
    store.SaveIfChanged(0, false);
    EXPECT_EQ(store.SaverOf().sameSince, 1u);
}

TEST_F(StoreTest, UnchangedStoreWritesNothing) {
    WriteWorld("[Quiet]\r\np0 = a|1|0\r\n");
    const std::string before = World();
    Store<Row> store(RowOptions("Quiet"));
    store.Load();
    store.SaveIfChanged(1, true);
    settings::SaveAll();
    EXPECT_EQ(World(), before);
    EXPECT_EQ(Value("Quiet", "p.schema"), "<absent>");
}

TEST_F(StoreTest, EmptyStoreFullSaveKeepsOnlyTheSchema) {
    WriteWorld("[Empty]\r\np.schema = 1\r\np0 = a|1|0\r\nw0 = record:1|1\\|x\r\np.gone0 = 5|0|\\||a\\|1\\|\r\n"
               "p.from3 = 1|x|0000000000000001\r\nother = 1\r\n");
    Store<Row> store(RowOptions("Empty"));
    store.Load();
    store.m_rows.clear();
    store.m_gone.clear();
    store.m_origins.clear();
    store.Changed(nullptr, true);
    store.SaveIfChanged(1, false);
    EXPECT_EQ(settings::g_worldSections["Empty"].keys, (settings::KeyValues{{"other", "1"}, {"p.schema", "1"}}));
}

// A file may hold more removed-row records than a load keeps: the newest
// stay, whatever their numbers' order as texts ("gone999" after "gone1000").
TEST_F(StoreTest, ALoadKeepsTheNewestRemovedRowRecords) {
    constexpr size_t kMore = 150;
    Store<Row> store(RowOptions("Gone cut"));
    const Config section = Config::Exact("Gone cut");
    for (size_t k = 0; k < ashen::learned::kMostGone + kMore; ++k)
        section.SetText(("p.gone" + std::to_string(k)).c_str(),
                        ashen::learned::detail::GoneText(static_cast<int64_t>(1000 + k), 0,
                                                         store.RowText(MakeRow("r" + std::to_string(k)),
                                                                       record::kWriteShared)));
    store.Load();
    std::vector<size_t> kept;
    for (const auto& gone : store.m_gone) kept.push_back(std::stoul(gone.row.name.substr(1)));
    std::sort(kept.begin(), kept.end());
    std::vector<size_t> newest(ashen::learned::kMostGone);
    for (size_t i = 0; i < newest.size(); ++i) newest[i] = kMore + i;
    EXPECT_EQ(kept, newest);
}

// Two removal records of one row (a file that two copies of the system
// wrote): the newer removal is the one in force, whatever the records'
// numbers; a restoration counts by its own time.
TEST_F(StoreTest, OfTwoRemovalRecordsOfARowALoadKeepsTheNewer) {
    struct Record {
        const char* key;
        int64_t removedAt;
        int64_t restoredAt;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        int64_t removedAt;  // the record kept
        int64_t restoredAt;
    };
    const Case cases[] = {
        {"the newer numbered after", {{"p.gone2", 100, 0}, {"p.gone10", 200, 0}}, 200, 0},
        {"the newer numbered first", {{"p.gone2", 200, 0}, {"p.gone10", 100, 0}}, 200, 0},
        {"the newer of equal removals restored", {{"p.gone2", 100, 0}, {"p.gone10", 100, 150}}, 100, 150},
        {"a restoration newer than the other removal", {{"p.gone2", 100, 150}, {"p.gone10", 120, 0}}, 100, 150},
    };
    int title = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store<Row> store(RowOptions("Gone twice " + std::to_string(++title)));
        const Config section = Config::Exact(store.Title().c_str());
        section.SetText("p.gone0", ashen::learned::detail::GoneText(50, 0, store.RowText(MakeRow("other"), record::kWriteShared)));
        for (const Record& r : c.records)
            section.SetText(r.key, ashen::learned::detail::GoneText(r.removedAt, r.restoredAt,
                                                                    store.RowText(MakeRow("k"), record::kWriteShared)));
        store.Load();
        ASSERT_EQ(store.m_gone.size(), 2u);
        const auto k = std::find_if(store.m_gone.begin(), store.m_gone.end(), [](const auto& g) { return g.row.name == "k"; });
        ASSERT_NE(k, store.m_gone.end());
        EXPECT_EQ(k->removedAt, c.removedAt);
        EXPECT_EQ(k->restoredAt, c.restoredAt);
    }
}

TEST_F(StoreTest, TrimDropsTheLeastUsedOrTheLastRows) {
    std::string rows = "[Trim]\r\np.schema = 1\r\n";
    for (int i = 0; i < 5; ++i) rows += "p" + std::to_string(i) + " = r" + std::to_string(i) + "|1|" + std::to_string(i % 2 ? 10 : 20) + "\r\n";
    WriteWorld(rows);
    {
        Store<Row> store(RowOptions("Trim", "p", 3));
        store.Load();
        EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"r0", "r1", "r2"}));
        EXPECT_EQ(store.m_problems, "had 5 rows to keep and has room for 3: 2 at the end were dropped");
        EXPECT_TRUE(store.m_dirty);
        EXPECT_EQ(store.Generation(), 1);
    }
    {
        Options<Row> options = RowOptions("Trim", "p", 3);
        options.lessUsed = [](const Row& a, const Row& b) { return a.seen < b.seen; };
        Store<Row> store(options);
        store.Load();
        // r1 and r3 are older; equal ones keep their order.
        EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"r0", "r2", "r4"}));
        EXPECT_EQ(store.m_problems, "had 5 rows to keep and has room for 3: 2 of the least use were dropped");
    }
    {
        Store<Row> store(RowOptions("Trim", "p", 5));
        store.Load();
        EXPECT_EQ(store.m_rows.size(), 5u);
        EXPECT_TRUE(store.m_problems.empty());
    }
}

TEST_F(StoreTest, AddOrMergeMergesAddsAndMakesRoom) {
    Options<Row> options = RowOptions("Add", "p", 3);
    {
        Store<Row> store(options);
        store.Load();
        bool added = false;
        const Row* row = store.AddOrMerge(MakeRow("a", 1, 30), &added);
        EXPECT_TRUE(added);
        EXPECT_EQ(row, &store.m_rows.back()) << "the appended copy";
        EXPECT_EQ(store.AddOrMerge(MakeRow("a", 2, 10), &added), &store.m_rows[0]) << "the kept row";
        EXPECT_FALSE(added);
        ASSERT_EQ(store.m_rows.size(), 1u);
        EXPECT_EQ(store.m_rows[0].count, 3);
        EXPECT_EQ(store.Generation(), 2);
        store.AddOrMerge(MakeRow("b"));
        store.AddOrMerge(MakeRow("c"));
        // Full and no ranking: nothing is added, yet the generation rises.
        EXPECT_EQ(store.AddOrMerge(MakeRow("d"), &added), nullptr);
        EXPECT_FALSE(added);
        EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(store.Generation(), 5);
        // Merges go on while full.
        EXPECT_EQ(store.AddOrMerge(MakeRow("c", 5)), &store.m_rows[2]);
        EXPECT_EQ(store.m_rows[2].count, 6);
    }
    options.lessUsed = [](const Row& a, const Row& b) { return a.seen < b.seen; };
    Store<Row> store(options);
    store.Load();
    store.AddOrMerge(MakeRow("a", 1, 30));
    store.AddOrMerge(MakeRow("b", 1, 10));
    store.AddOrMerge(MakeRow("c", 1, 10));
    bool added = false;
    const Row* row = store.AddOrMerge(MakeRow("d", 1, 40), &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(row, &store.m_rows.back());
    // The earliest of the least used goes; the new row comes last.
    EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"a", "c", "d"}));
}

// A row handed over whole is merged by the hook that may take its parts,
// when the store has one; a row lent is merged by the other.
TEST_F(StoreTest, AddOrMergeOfATemporaryTakesItsParts) {
    Options<Row> options = RowOptions("Take");
    options.mergeRecordedTaking = [](Row& kept, Row&& incoming) {
        kept.count += 100 * incoming.count;
        kept.wares = std::move(incoming.wares);
    };
    Store<Row> store(options);
    store.Load();
    Row lent = MakeRow("a", 1);
    lent.wares.resize(3);
    store.AddOrMerge(lent);
    EXPECT_EQ(lent.wares.size(), 3u) << "a lent row is copied";
    store.AddOrMerge(lent);
    EXPECT_EQ(store.m_rows[0].count, 2);
    Row handed = MakeRow("a", 1);
    handed.wares.resize(5);
    bool added = true;
    EXPECT_EQ(store.AddOrMerge(std::move(handed), &added), &store.m_rows[0]);
    EXPECT_FALSE(added);
    EXPECT_EQ(store.m_rows[0].count, 102);
    EXPECT_EQ(store.m_rows[0].wares.size(), 5u);
    EXPECT_EQ(store.Generation(), 3);
}

TEST_F(StoreTest, AddOrMergeWithoutKeyAppendsEveryRow) {
    Options<Row> options = RowOptions("Log");
    options.sameKey = nullptr;
    Store<Row> store(options);
    store.Load();
    store.AddOrMerge(MakeRow("a"));
    store.AddOrMerge(MakeRow("a"));
    EXPECT_EQ(store.m_rows.size(), 2u);
}

TEST_F(StoreTest, RowsTakenOverFromTheOldMainFile) {
    {
        // Registered before the settings are read, as at static initialisation.
        Store<Row> store(RowOptions("Moved"));
        WriteWorld("[Moved]\r\np.schema = 1\r\np0 = new|1|0\r\n");
        WriteMain("[Moved]\r\nenabled = 1\r\np0 = old|2|0\r\np1 = new|9|0\r\np2 = pipe\\|x|3|0\r\n");
        store.Load();
        EXPECT_TRUE(store.m_tookOldRows);
        // Old rows come after the world file's, read in the version-0 form;
        // "new" was held already.
        EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"new", "old", "pipe\\"}));
        EXPECT_EQ(store.Generation(), 1);
        EXPECT_TRUE(store.m_dirty);
        // Even unchanged later, the next save is a full one.
        store.SaveIfChanged(1, false);
        EXPECT_TRUE(store.SaverOf().fullSaveDone);
        EXPECT_FALSE(store.m_tookOldRows);
    }
    settings::SaveAll();
    settings::SaveAll();
    const std::string main = ReadFile(m_folder / "Tarnwick.ini");
    EXPECT_NE(main.find("enabled = 1"), std::string::npos);
    EXPECT_EQ(main.find("p0"), std::string::npos);
    EXPECT_EQ(Section("Moved").size(), 4u);  // schema and three rows
}

// Rows taken from the old main file stay in it while every walk of a save
// in parts ends early (the store told changed as a whole before each part):
// no world save holds them yet. The walk that hands them all lets them go.
TEST_F(StoreTest, RowsTakenOverStayInTheOldFileUntilAWalkWritesThem) {
    std::string main = "[Moved many]\r\nenabled = 1\r\n";
    for (int i = 1; i <= 100; ++i) main += "p" + std::to_string(i) + " = o" + std::to_string(i) + "|1|0\r\n";
    Store<Row> store(RowOptions("Moved many", "p", 1000));
    WriteWorld("[Moved many]\r\np.schema = 1\r\np0 = new|1|0\r\n");
    WriteMain(main);
    store.Load();
    ASSERT_TRUE(store.m_tookOldRows);
    uint64_t now = 1;
    const auto onDisk = [&] {
        return ReadFile(m_folder / "Tarnwick.ini").find("o50|") != std::string::npos ||
               World().find("o50|") != std::string::npos;
    };
    for (int walk = 0; walk < 4; ++walk) {
        for (bool more = true; more;) {
            store.m_rows[0].count += 1;
            store.Changed(nullptr, true);
            more = store.SavePart(++now, 30);
            ashen::files::Flush(15000);
        }
        settings::SaveAll();
        ashen::files::Flush(15000);
        EXPECT_TRUE(onDisk()) << "walk " << walk;
    }
    while (store.SavePart(++now, 30)) {
    }
    for (int save = 0; save < 2; ++save) {
        settings::SaveAll();
        ashen::files::Flush(15000);
    }
    EXPECT_EQ(ReadFile(m_folder / "Tarnwick.ini").find("o50|"), std::string::npos);
    EXPECT_NE(World().find("o50|"), std::string::npos);
}

TEST_F(StoreTest, LaterRowFormatIsReadOnlyForTheSession) {
    const std::string world = "[Newer]\r\np.schema = 2\r\np0 = a|1|0\r\np1 = b|1|0|more\r\np.gone0 = x\r\n";
    Store<Row> store(RowOptions("Newer"));
    WriteWorld(world);
    WriteMain("[Newer]\r\np5 = old|1|0\r\n");
    store.Load();
    EXPECT_TRUE(store.m_readOnly);
    EXPECT_EQ(store.m_problems,
              "was written by a later version (rows of version 2, this build knows 1): read as far as it goes, and "
              "not written to in this session");
    EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(store.m_tookOldRows);
    EXPECT_FALSE(store.TakesShared());
    EXPECT_FALSE(store.GivesShared());

    store.AddOrMerge(MakeRow("c"));
    EXPECT_EQ(store.m_rows.size(), 3u);
    store.SaveIfChanged(1, true);
    ashen::learned::SaveAllStores(2, true);
    settings::SaveAll();
    EXPECT_EQ(World(), world);
    EXPECT_NE(ReadFile(m_folder / "Tarnwick.ini").find("p5 = old"), std::string::npos);

    // Still nothing written after a later load in the same session.
    store.m_readOnly = false;
    store.SaveIfChanged(3, true);
    settings::SaveAll();
    EXPECT_EQ(World(), world);
}

TEST_F(StoreTest, ReloadKeepsRowsLearnedInTheSession) {
    WriteWorld("[Reload]\r\np.schema = 1\r\np0 = a|1|0\r\n");
    Store<Row> store(RowOptions("Reload"));
    store.AddOrMerge(MakeRow("a", 5));
    store.AddOrMerge(MakeRow("z", 1));
    store.Load();
    EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"a", "z"}));
    EXPECT_EQ(store.m_rows[0].count, 5);
    EXPECT_FALSE(store.SaverOf().savedKnown);
    store.SaveIfChanged(1, false);
    EXPECT_EQ(Value("Reload", "p0"), "a|5|0");
    EXPECT_EQ(Value("Reload", "p1"), "z|1|0");
}

TEST_F(StoreTest, NeverLoadedStoreIsNeverSaved) {
    WriteWorld("[Unread]\r\np.schema = 1\r\np0 = a|1|0\r\np1 = b|1|0\r\n");
    Store<Row> store(RowOptions("Unread"));
    store.AddOrMerge(MakeRow("c"));
    store.SaveIfChanged(1, true);
    EXPECT_EQ(Value("Unread", "p0"), "a|1|0");
    EXPECT_EQ(Value("Unread", "p1"), "b|1|0");
}

Options<Fragile> FragileOptions(const std::string& title, const std::string& list) {
    Options<Fragile> options;
    options.title = title;
    options.list = list;
    options.capacity = 100;
    options.fields = FragileFields;
    options.minCells = 1;
    options.sameKey = [](const Fragile& a, const Fragile& b) { return a.name == b.name; };
    return options;
}

TEST_F(StoreTest, FailedLoadLeavesThatStoreAndTheNextOnesUntouched) {
    const std::string world =
        "[Walk A]\r\na.schema = 1\r\na0 = one\r\n\r\n"
        "[Walk B]\r\nb.schema = 1\r\nb0 = two\r\nb1 = boom\r\nb2 = three\r\nd.schema = 1\r\nd0 = five\r\n\r\n"
        "[Walk C]\r\nc.schema = 1\r\nc0 = four\r\n\r\n";
    WriteWorld(world);
    // Only these four stores take part in the walk.
    std::vector<ashen::learned::Base*> others;
    std::swap(others, ashen::learned::AllStores());
    {
        Store<Fragile> a(FragileOptions("Walk A", "a"));
        Store<Fragile> b(FragileOptions("Walk B", "b"));
        Store<Fragile> c(FragileOptions("Walk C", "c"));
        Store<Fragile> d(FragileOptions("Walk B", "d"));  // shares the failing store's section
        EXPECT_THROW(ashen::learned::LoadAllStores(), std::runtime_error);
        for (auto* store : {&a, &b, &c, &d}) store->AddOrMerge(Fragile{"learned"});
        ashen::learned::SaveAllStores(1000, true);
        settings::SaveAll();
        const settings::KeyValues walkA = Section("Walk A");
        EXPECT_EQ(walkA.at("a0"), "one");
        EXPECT_EQ(walkA.at("a1"), "learned");
        EXPECT_EQ(Section("Walk B"), (settings::KeyValues{{"b.schema", "1"},
                                                          {"b0", "two"},
                                                          {"b1", "boom"},
                                                          {"b2", "three"},
                                                          {"d.schema", "1"},
                                                          {"d0", "five"}}));
        EXPECT_EQ(Section("Walk C"), (settings::KeyValues{{"c.schema", "1"}, {"c0", "four"}}));
        EXPECT_FALSE(b.m_loadFinished);
        EXPECT_FALSE(b.m_reading);  // the throw ended the read
    }
    std::swap(others, ashen::learned::AllStores());
}

TEST_F(StoreTest, SaveWalkGivesEveryStoreTheSameTimeAndFlag) {
    std::vector<ashen::learned::Base*> others;
    std::swap(others, ashen::learned::AllStores());
    {
        Store<Row> a(RowOptions("Walk E"));
        Store<Row> b(RowOptions("Walk F"));
        ashen::learned::LoadAllStores();
        a.AddOrMerge(MakeRow("x"));
        b.AddOrMerge(MakeRow("y"));
        ashen::learned::SaveAllStores(777, true);
        EXPECT_EQ(a.SaverOf().lastFullSave, 777u);
        EXPECT_EQ(b.SaverOf().lastFullSave, 777u);
        EXPECT_FALSE(a.Unsaved());
        EXPECT_FALSE(b.Unsaved());
    }
    std::swap(others, ashen::learned::AllStores());
}

TEST_F(StoreTest, StoresSharingASectionKeepToTheirOwnKeys) {
    WriteWorld("[Shared]\r\nr.schema = 1\r\nr0 = rare|1|0\r\nr.gone0 = 5|0||x\\|1\\|\r\n"
               "c.schema = 1\r\nc0 = check|1|0\r\np.schema = 1\r\np0 = place|1|0\r\np1 = spot|1|0\r\n");
    Store<Row> rare(RowOptions("Shared", "r"));
    Store<Row> check(RowOptions("Shared", "c"));
    Options<Row> placeOptions = RowOptions("Shared", "p");
    placeOptions.isPrivate = true;
    Store<Row> place(placeOptions);
    for (auto* store : {&rare, &check, &place}) store->Load();
    place.m_rows.pop_back();
    place.Changed(nullptr, true);
    place.SaveIfChanged(1, true);
    check.AddOrMerge(MakeRow("check2"));
    check.SaveIfChanged(1, true);
    const auto& keys = settings::g_worldSections["Shared"].keys;
    EXPECT_EQ(keys, (settings::KeyValues{{"c.schema", "1"},
                                         {"c0", "check|1|0"},
                                         {"c1", "check2|1|0"},
                                         {"p.schema", "1"},
                                         {"p0", "place|1|0"},
                                         {"r.gone0", "5|0||x\\|1\\|"},
                                         {"r.schema", "1"},
                                         {"r0", "rare|1|0"}}));
}

TEST_F(StoreTest, KeyClaimedByAnotherStoreOfTheSectionIsNotRemoved) {
    // "w" is the nested list of the first store and the list of the second.
    WriteWorld("[Clash]\r\np.schema = 1\r\np0 = a|1|0\r\nw.schema = 1\r\nw5 = b|1|0\r\n");
    Store<Row> first(RowOptions("Clash", "p"));
    Store<Row> second(RowOptions("Clash", "w"));
    first.Load();
    second.Load();
    first.AddOrMerge(MakeRow("c"));
    first.SaveIfChanged(1, true);
    EXPECT_EQ(Value("Clash", "w5"), "b|1|0");
}

TEST_F(StoreTest, OwnNumbersNameTheKeys) {
    WriteWorld("[Maps]\r\nmap.schema = 1\r\nmap12 = Dungeon\r\nmap3 = Town\r\n");
    Store<MapName> store(MapOptions(1000000));
    EXPECT_TRUE(store.HasOwnIds());
    store.Load();
    ASSERT_EQ(store.m_rows.size(), 2u);
    EXPECT_EQ(store.m_rows[0].number, 3);
    EXPECT_EQ(store.m_rows[1].number, 12);
    EXPECT_EQ(store.m_rows[1].name, "Dungeon");
    store.AddOrMerge(MapName{40, "Cave"});
    store.SaveIfChanged(1, false);
    EXPECT_EQ(Value("Maps", "map40"), "Cave");
    EXPECT_EQ(Value("Maps", "map12"), "Dungeon");
    EXPECT_EQ(Value("Maps", "map2"), "<absent>");
    EXPECT_EQ(store.RowText(store.m_rows[2], record::kWrite), "40|Cave");
}

// A load tells which rows the file holds as they are: rows it read under
// another key or in another form, and held rows that a keep hook changed
// while it read, are written at the next save (here, after a new row).
TEST_F(StoreTest, TheSaveAfterALoadWritesEveryRowTheFileDoesNotHoldAsItIs) {
    struct Case {
        const char* what;
        const char* rows;
        std::vector<std::string> expected;  // p0 to p3
    };
    const Case cases[] = {
        {"rows under other positions", "p3 = a|1|0\r\np7 = b|1|0\r\n", {"a|1|0", "b|1|0", "z|1|0", "<absent>"}},
        {"a cell in another form", "p0 = a|01|0\r\np1 = b|1|0\r\n", {"a|1|0", "b|1|0", "z|1|0", "<absent>"}},
        {"a held row changed by the keep hook", "p0 = a|1|0\r\np1 = b|1|0\r\np2 = c|1|0\r\n",
         {"a|11|0", "b|1|0", "c|1|0", "z|1|0"}},
    };
    std::string world = "[Maps]\r\nmap.schema = 1\r\nmap05 = Cave\r\nmap7 = Town\r\n";
    for (size_t k = 0; k < std::size(cases); ++k)
        world += "[Read" + std::to_string(k) + "]\r\np.schema = 1\r\n" + cases[k].rows;
    WriteWorld(world);
    Store<MapName> mapStore(MapOptions(100));
    mapStore.Load();
    mapStore.AddOrMerge(MapName{40, "Hall"});
    mapStore.SaveIfChanged(1, false);
    EXPECT_EQ(Value("Maps", "map5"), "Cave");
    EXPECT_EQ(Value("Maps", "map05"), "<absent>");
    EXPECT_EQ(Value("Maps", "map7"), "Town");
    EXPECT_EQ(Value("Maps", "map40"), "Hall");

    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::string title = "Read" + std::to_string(k);
        Store<Row>* self = nullptr;
        Options<Row> options = RowOptions(title);
        // As a hook that folds a repeated row into the held one: the held row changes.
        options.keep = [&self](Row& row) {
            if (row.name == "c" && self && !self->m_rows.empty()) {
                self->m_rows[0].count += 10;
                self->Changed(&self->m_rows[0], true);
            }
            return true;
        };
        Store<Row> store(options);
        self = &store;
        store.Load();
        store.AddOrMerge(MakeRow("z"));
        store.SaveIfChanged(1, false);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Value(title, "p" + std::to_string(i)), c.expected[i]) << i;
        EXPECT_EQ(Value(title, "p7"), "<absent>");
    }
}

// A load of a store while the writer's thread saves it (a reload of the
// settings in play): the two take the store's saver and the world's
// sections in one order, so neither waits for the other for ever.
TEST_F(StoreTest, ALoadWhileTheWriterSavesTheSameStoreGoesOn) {
    WriteWorld("[Race]\r\np.schema = 1\r\np0 = a|1|0\r\n");
    Store<Row> store(RowOptions("Race", "p", 1000));
    store.Load();
    std::thread writer([] { ashen::files::WriterLoop(); });
    for (int round = 0; round < 300; ++round) {
        store.AddOrMerge(MakeRow("r" + std::to_string(round)));
        store.SaveIfChanged(static_cast<uint64_t>(round + 1), true);
        store.Load();
    }
    ashen::files::StopWriter(60000);
    writer.join();
    ashen::files::ReopenWriter();
    EXPECT_EQ(store.m_rows.size(), 301u);
    EXPECT_EQ(Value("Race", "p300"), "r299|1|0");
}

// The copies of the rows that a save in turns hands the writer's thread are
// let go on the thread that handed them, at the store's next handings, a part
// at most of them each time: the writer frees none of that thread's
// allocations.
TEST_F(StoreTest, TheCopiesOfASaveInTurnsAreLetGoWhereTheyWereMade) {
    constexpr int kRows = 400;
    constexpr size_t kPart = 50;
    const Options<Counted> options = CountedSection("Copies let go", kRows);
    Store<Counted> store(options);
    store.Load();
    ASSERT_EQ(store.m_rows.size(), static_cast<size_t>(kRows));
    for (Counted& row : store.m_rows) row.name += "!";
    store.Changed(nullptr, true);

    const std::thread::id here = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    std::atomic<int> dropped{0};
    // Rows moved from (as a list of copies grows) hold no name.
    Counted::onDrop = [&](const Counted& row) {
        if (row.name.empty()) return;
        ++dropped;
        if (std::this_thread::get_id() != here) ++elsewhere;
    };
    std::thread writer([] { ashen::files::WriterLoop(); });
    bool more = true;
    for (size_t parts = 0; more && parts <= kRows; ++parts) {
        const int before = dropped.load();
        more = store.SavePart(1000, kPart);
        // What the writer is done with goes, no more than a part of it.
        EXPECT_LE(dropped.load() - before, static_cast<int>(kPart));
        if (!ashen::files::Flush(60000)) {
            ADD_FAILURE() << "the writer did not finish";
            break;
        }
    }
    ashen::files::StopWriter(60000);
    writer.join();
    ashen::files::ReopenWriter();
    // The last parts' copies go at the next handings, changes or none.
    for (int i = 0; i < kRows && !store.SaverOf().spent.empty(); ++i) store.SavePart(2000, kPart);
    Counted::onDrop = nullptr;
    EXPECT_GE(dropped.load(), kRows);
    EXPECT_TRUE(store.SaverOf().spent.empty());
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(Value(options.title, "c7"), "r7!");
}

// A reload of a store whose save is still queued on the writer (a writer
// slower than the load's wait): the rows held, and what the save brings the
// file, stay those of the save; the section's older rows do not come back.
TEST_F(StoreTest, ALoadLeavesAStoreWhoseSaveTheWriterHasNotDoneAsItIs) {
    const std::string rows = "p.schema = 1\r\np0 = a|1|0\r\np1 = b|1|0\r\np2 = c|1|0\r\n";
    WriteWorld("[Queued]\r\n" + rows + "[QueuedPlain]\r\n" + rows);
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "rows with a key" : "rows without one");
        const std::string title = keyed ? "Queued" : "QueuedPlain";
        Options<Row> options = RowOptions(title);
        if (!keyed) options.sameKey = nullptr;
        Store<Row> store(options);
        store.Load();
        // The writer busy with a job on a thread of its own until the gate
        // opens; what is handed meanwhile waits for that thread.
        ashen::test::Signal gate;
        std::thread performer([&gate] { ashen::files::Enqueue([&gate] { gate.Wait(); }); });
        gate.WaitEntered();
        ashen::learned::DropRows(store, [](const Row& row) { return row.name == "a"; });
        store.AddOrMerge(MakeRow("d"));
        store.SaveIfChanged(1, true);
        store.Load();
        const std::vector<std::string> held = Names(store.m_rows);
        const bool unsaved = store.Unsaved();
        gate.Raise();
        performer.join();
        EXPECT_EQ(held, (std::vector<std::string>{"b", "c", "d"}));
        EXPECT_TRUE(unsaved) << "handed, not yet written";
        EXPECT_FALSE(store.Unsaved());
        for (const auto& [key, value] :
             {std::pair{"p0", "b|1|0"}, {"p1", "c|1|0"}, {"p2", "d|1|0"}, {"p3", "<absent>"}})
            EXPECT_EQ(Value(title, key), value) << key;
        store.Load();
        EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"b", "c", "d"})) << "read back";
    }
}

// The save at the stop is forced while the periodic save may still wait on
// the writer: it writes everything the store holds changed, a change of a
// local time among it, which the unforced save would defer.
TEST_F(StoreTest, AForcedSaveWritesWhatASaveQueuedBeforeItDefers) {
    for (const bool writerBusy : {false, true}) {
        SCOPED_TRACE(writerBusy ? "the periodic save still queued" : "the periodic save applied");
        const std::string title = writerBusy ? "Forced busy" : "Forced idle";
        Config::Exact(title.c_str()).SetText("p.schema", "1");
        Config::Exact(title.c_str()).SetText("p0", "alpha|5|1000");
        Store<Row> store(RowOptions(title));
        store.Load();
        ASSERT_EQ(store.m_rows.size(), 1u);
        store.m_rows[0].seen = 2000;
        store.Changed(&store.m_rows[0], true);
        // The writer busy with a job on a thread of its own until the gate
        // opens; what is handed meanwhile waits for that thread.
        ashen::test::Signal gate;
        std::thread performer;
        if (writerBusy) {
            performer = std::thread([&gate] { ashen::files::Enqueue([&gate] { gate.Wait(); }); });
            gate.WaitEntered();
        }
        store.SaveIfChanged(50000, false);
        store.SaveIfChanged(50016, true);
        if (writerBusy) {
            gate.Raise();
            performer.join();
        }
        EXPECT_EQ(Value(title, "p0"), "alpha|5|2000");
        EXPECT_FALSE(store.Unsaved());
    }
}

// A NUL byte may come with any outside text; neither the rows that hold it
// nor the files beside them may be lost for it.
TEST_F(StoreTest, ANulByteFromAnyWayInLeavesTheSettingsFilesReadable) {
    // A client text copied with its size.
    std::string fromClient;
    {
        ashen::sim::LowBlock block(sizeof(ashen::game::ClientString));
        ashen::game::ClientString text;
        ASSERT_TRUE(ashen::game::MakeClientString("Ann\0Lee", 7, text));
        std::memcpy(reinterpret_cast<void*>(block.At()), &text, sizeof text);
        ASSERT_TRUE(ashen::game::ReadClientString(block.At(), fromClient));
    }
    // An answer of a web service.
    std::string fromJson;
    {
        json::Json value;
        size_t pos = 0;
        ASSERT_TRUE(json::Read("\"Bo\\u0000b \"", pos, value, 0));
        fromJson = value.text;
    }
    // A row text from elsewhere with the byte as it is.
    const std::string fromPeer("|Cy\0d\\|5\\|0", 11);
    ASSERT_EQ(fromClient, std::string("Ann\0Lee", 7));
    ASSERT_EQ(fromJson, std::string("Bo\0b ", 5));

    {
        Store<Row> store(RowOptions("Nul rows"));
        Store<Row> other(RowOptions("Other rows"));
        store.Load();
        other.Load();
        store.AddOrMerge(MakeRow(fromClient, 1));
        Row row = MakeRow(fromJson, 2);
        row.wares = {{fromClient, 3}};
        store.AddOrMerge(row);
        ASSERT_EQ(store.Take(fromPeer, 1, std::string("peer\0", 5), 1700000000), 0);
        other.AddOrMerge(MakeRow("plain", 4));
        store.SaveIfChanged(1, true);
        other.SaveIfChanged(1, true);
        // A setting of a module.
        Config("Nul setting").SetText("name", fromJson);
        settings::SaveAll();
    }

    // The next start reads both files as they were written.
    settings::ForgetWorldLoad();
    settings::LoadAll();
    EXPECT_EQ(settings::ProblemText(), "");
    EXPECT_FALSE(ashen::platform::FileExists(settings::WorldFile() + ".damaged"));
    EXPECT_FALSE(ashen::platform::FileExists(m_folder / "Tarnwick.ini.damaged"));
    Store<Row> store(RowOptions("Nul rows"));
    Store<Row> other(RowOptions("Other rows"));
    store.Load();
    other.Load();
    ASSERT_EQ(Names(store.m_rows), (std::vector<std::string>{fromClient, fromJson, std::string("Cy\0d", 4)}));
    ASSERT_EQ(store.m_rows[1].wares.size(), 1u);
    EXPECT_EQ(store.m_rows[1].wares[0].name, fromClient);
    ASSERT_NE(store.FromOf(store.RowText(store.m_rows[2], record::kWriteShared)), nullptr);
    EXPECT_EQ(store.FromOf(store.RowText(store.m_rows[2], record::kWriteShared))->from, std::string("peer\0", 5));
    EXPECT_EQ(Names(other.m_rows), std::vector<std::string>{"plain"});
    // A plain setting cannot escape the byte: it is left out.
    EXPECT_EQ(Config("Nul setting").Text("name", ""), "Bob");
}

// A profile switch after a failed write of the world file: what never reached
// the disk is written by the next save that can, for every kind of store.
TEST_F(StoreTest, ARowThatNeverReachedTheDiskIsWrittenAfterAReload) {
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "a store with a key" : "a store of a log kind");
        const std::string title = keyed ? "Keyed reload" : "Log reload";
        Options<Row> options = RowOptions(title);
        if (!keyed) {
            options.sameKey = nullptr;
            options.mergeRecorded = nullptr;
        }
        {
            Store<Row> store(options);
            store.Load();
            store.AddOrMerge(MakeRow("kept", 1));
            store.SaveIfChanged(1, true);
            settings::SaveAll();
            store.AddOrMerge(MakeRow("learned", 2));
            store.SaveIfChanged(2, false);

            const std::string temporary = settings::WorldFile() + ".tmp";
            ashen::platform::UseFileFault([temporary](const std::string& operation, const std::string& path) {
                return operation == "write" && path == temporary ? ashen::platform::kErrorDiskFull : ashen::platform::kOk;
            });
            settings::SaveAll();
            // The settings are loaded again, as a profile switch does.
            settings::LoadAll();
            store.Load();
            EXPECT_EQ(Names(store.m_rows), (std::vector<std::string>{"kept", "learned"}));
            ashen::platform::UseFileFault(nullptr);
            store.SaveIfChanged(3, false);
            settings::SaveAll();
        }
        // The next start finds the row.
        settings::ForgetWorldLoad();
        settings::LoadAll();
        Store<Row> again(options);
        again.Load();
        EXPECT_EQ(Names(again.m_rows), (std::vector<std::string>{"kept", "learned"}));
    }
}

// A world file may hold a store's rows by the thousand, repeated keys among
// them (damaged or made by hand): with key texts the load finds the repeats by
// index, without comparing rows, and keeps what a scan keeps.
TEST_F(StoreTest, AKeyTextFindsRepeatedKeysOnLoadWithoutComparingRows) {
    std::string world = "[Many]\r\np.schema = 1\r\n";
    for (int i = 0; i < 3000; ++i) {
        // Every tenth row repeats the key of the row nine before it.
        const int name = i % 10 == 9 ? i - 9 : i;
        world += "p" + std::to_string(i) + " = row " + std::to_string(name) + "|" + std::to_string(i) + "|0\r\n";
    }
    for (int k = 0; k < 50; ++k) {
        const std::string removed = record::Join({"", record::Join({"gone " + std::to_string(k % 20), "1", "0"})});
        world += "p.gone" + std::to_string(k) + " = " + record::Join({"1700000000", "0", removed}) + "\r\n";
    }
    WriteWorld(world);

    std::vector<std::vector<std::string>> loaded;
    std::vector<std::vector<std::string>> gone;
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "with key texts" : "by scan");
        int compared = 0;
        Options<Row> options = RowOptions("Many", "p", 5000);
        options.sameKey = [&compared](const Row& a, const Row& b) {
            ++compared;
            return a.name == b.name;
        };
        if (keyed) options.keyText = [](const Row& row) { return row.name; };
        Store<Row> store(options);
        store.Load();
        if (keyed) {
            EXPECT_EQ(compared, 0);
        }
        EXPECT_EQ(store.m_rows.size(), 2700u);
        EXPECT_EQ(store.m_gone.size(), 20u);
        loaded.push_back(Names(store.m_rows));
        std::vector<std::string> names;
        for (const auto& record : store.m_gone) names.push_back(record.row.name);
        gone.push_back(names);
        EXPECT_EQ(store.m_rows[0].count, 0);  // the first row of a key is the one kept
    }
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_EQ(gone[0], gone[1]);
}

// A key that holds within a distance (counts at most 5 apart) has no text;
// rows of one group (the name) are compared among themselves alone, and the
// load keeps what a scan keeps.
TEST_F(StoreTest, AKeyGroupComparesARowWithItsGroupAlone) {
    std::string world = "[Groups]\r\np.schema = 1\r\n";
    for (int i = 0; i < 2000; ++i) {
        // Ten rows of each name, at counts 0, 4, 8, ...: each row is within 5
        // of the one before it in its group.
        world += "p" + std::to_string(i) + " = row " + std::to_string(i % 200) + "|" + std::to_string(i / 200 * 4) + "|0\r\n";
    }
    WriteWorld(world);
    std::vector<std::vector<std::string>> loaded;
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "by group" : "by scan");
        int compared = 0;
        Options<Row> options = RowOptions("Groups", "p", 5000);
        options.sameKey = [&compared](const Row& a, const Row& b) {
            ++compared;
            return a.name == b.name && (a.count > b.count ? a.count - b.count : b.count - a.count) <= 5;
        };
        if (grouped) options.keyGroups = [](const Row& row) { return ashen::learned::KeyGroups{{row.name}, {}}; };
        Store<Row> store(options);
        store.Load();
        if (grouped) {
            EXPECT_LE(compared, 2000 * 10);
        }
        std::vector<std::string> rows;
        for (const Row& row : store.m_rows) rows.push_back(row.name + "/" + std::to_string(row.count));
        loaded.push_back(rows);
    }
    ASSERT_EQ(loaded[0].size(), 1000u) << "of each name the rows at counts 0, 8, 16, 24 and 32";
    EXPECT_EQ(loaded[0], loaded[1]);
}

// The rows of a store of key texts are indexed for as long as they are held:
// whatever is added, merged, renamed through the pointer an add handed out,
// dropped by the store or taken out by the rows' owner, or made room for at
// the capacity, the store merges into the row,
// drops the row of least use and finds the row that a store comparing each
// held row finds, and keeps its rows in the same order.
TEST_F(StoreTest, TheIndexOfHeldRowsFindsWhatAScanFinds) {
    Options<Row> scanned = RowOptions("Scanned", "p", 40);
    scanned.lessUsed = [](const Row& a, const Row& b) { return a.seen < b.seen; };
    Options<Row> indexed = scanned;
    indexed.title = "Indexed";
    indexed.keyText = [](const Row& row) { return row.name; };
    Store<Row> scan(scanned);
    Store<Row> index(indexed);
    std::mt19937 random(63);
    const auto any = [&random](uint32_t n) { return static_cast<int64_t>(random() % n); };
    for (int step = 0; step < 5000; ++step) {
        SCOPED_TRACE(step);
        const std::string name = "row " + std::to_string(any(90));
        // Uses often tie: of the rows of least use, the first goes.
        const Row row = MakeRow(name, 1, any(40));
        switch (any(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                ASSERT_EQ(scan.AddOrMerge(row) == nullptr, index.AddOrMerge(row) == nullptr);
                break;
            case 5: {
                // A key changed through the pointer handed out, to a new key or one held already.
                Row* a = scan.AddOrMerge(row);
                Row* b = index.AddOrMerge(row);
                ASSERT_EQ(a == nullptr, b == nullptr);
                if (!a) break;
                a->name = b->name = "row " + std::to_string(any(90));
                scan.Changed(a, true);
                index.Changed(b, true);
                break;
            }
            case 6: {
                const char last = static_cast<char>('0' + any(10));
                const auto drop = [last](const Row& held) { return held.name.back() == last && held.seen % 3 == 0; };
                ASSERT_EQ(ashen::learned::DropRows(scan, drop), ashen::learned::DropRows(index, drop));
                break;
            }
            case 7: {
                // Rows taken out by their owner (a page's Forget), and the store told.
                const size_t at = static_cast<size_t>(any(4));
                for (Store<Row>* store : {&scan, &index}) {
                    if (at >= store->m_rows.size()) continue;
                    store->m_rows.erase(store->m_rows.begin() + static_cast<std::ptrdiff_t>(at));
                    store->Changed(nullptr, true);
                }
                break;
            }
            case 8: {
                // A held row's key changed in place by its owner, and the store told of that row.
                const size_t at = static_cast<size_t>(any(40));
                const std::string renamed = "row " + std::to_string(any(90));
                for (Store<Row>* store : {&scan, &index}) {
                    if (at >= store->m_rows.size()) continue;
                    store->m_rows[at].name = renamed;
                    store->Changed(&store->m_rows[at], true);
                }
                break;
            }
            default:
                ASSERT_EQ(scan.HeldOfKey(row), index.HeldOfKey(row));
                break;
        }
        ASSERT_EQ(Names(scan.m_rows), Names(index.m_rows));
        for (size_t i = 0; i < scan.m_rows.size(); ++i) {
            ASSERT_EQ(scan.m_rows[i].count, index.m_rows[i].count) << scan.m_rows[i].name;
            ASSERT_EQ(scan.m_rows[i].seen, index.m_rows[i].seen) << scan.m_rows[i].name;
        }
    }
}

// At the capacity, an add of a row of a new key finds by the index that no
// held row has its key: no held row is compared with it.
TEST_F(StoreTest, AnAddAtTheCapacityComparesNoRow) {
    int compared = 0;
    Options<Row> options = RowOptions("Full", "p", 500);
    options.sameKey = [&compared](const Row& a, const Row& b) {
        ++compared;
        return a.name == b.name;
    };
    options.keyText = [](const Row& row) { return row.name; };
    options.lessUsed = [](const Row& a, const Row& b) { return a.seen < b.seen; };
    Store<Row> store(options);
    for (int i = 0; i < 2000; ++i) ASSERT_NE(store.AddOrMerge(MakeRow("row " + std::to_string(i), 1, i)), nullptr);
    EXPECT_EQ(compared, 0);
    ASSERT_EQ(store.m_rows.size(), 500u);
    EXPECT_EQ(store.m_rows.front().name, "row 1500") << "the oldest rows made room";
    EXPECT_EQ(store.AddOrMerge(MakeRow("row 1999", 1, 5000)), &store.m_rows.back());
    EXPECT_EQ(store.m_rows.back().count, 2);
    EXPECT_EQ(compared, 0);
}

}  // namespace

// A full save that finds the section as the store left it writes only what
// changed; one that finds it changed by anything else writes every row. Both
// leave the same keys: the rows' and records' own, and no stray key of the
// store's forms.
// Rows that move up when rows before them go (a row of least use making
// room, rows dropped, a removal taken from elsewhere) keep their fingerprints
// and are written from their text at the keys of their old places: a save
// renders only the rows that changed, leaves the section as a rewrite of
// every row does, and reads back as the rows stand. After a change from
// outside the section, the rows are rendered again.
TEST_F(StoreTest, RowsThatMoveUpAreWrittenFromTheirOldKeys) {
    constexpr int64_t kNow = 1800000000;
    struct Case {
        const char* name;
        std::function<void(Store<Row>&)> change;
        int renders;  // full texts made by the save
    };
    const auto drop = [](std::vector<std::string> names) {
        return [names](Store<Row>& store) {
            ashen::learned::DropRows(store, [&](const Row& row) {
                return std::find(names.begin(), names.end(), row.name) != names.end();
            });
        };
    };
    const Case cases[] = {
        {"a row of least use making room", [](Store<Row>& store) { store.AddOrMerge(MakeRow("new", 5, 100)); }, 1},
        {"rows dropped", drop({"r1", "r5"}), 0},
        {"rows dropped twice between saves", [&](Store<Row>& store) { drop({"r1"})(store); drop({"r6"})(store); }, 0},
        {"a removal taken from elsewhere",
         [](Store<Row>& store) {
             const std::string row = store.RowText(store.m_rows[3], record::kWriteShared);
             EXPECT_TRUE(store.TakeGone(record::Join({std::to_string(kNow - 50), "0", row}), kNow));
         },
         0},
        {"a moved row changed as well",
         [&](Store<Row>& store) {
             drop({"r1"})(store);
             store.m_rows[6].count = 77;
             store.Changed(&store.m_rows[6], true);
         },
         1},
        {"the section changed from outside",
         [&](Store<Row>& store) {
             Config::Exact(store.Title().c_str()).SetText("p9", "tampered|1|0");
             drop({"r1"})(store);
         },
         9},
    };
    int title = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int renders = 0;
        Options<Row> options = RowOptions("Moves " + std::to_string(++title), "p", 11);
        options.fields = [&renders](record::Fields& fields, Row& row) {
            if (fields.m_mode == record::kWrite) ++renders;
            storetest::RowFields(fields, row);
        };
        options.lessUsed = [](const Row& a, const Row& b) { return a.count < b.count; };
        Store<Row> store(options);
        store.Load();
        for (int i = 0; i < 11; ++i) {
            Row row = MakeRow("r" + std::to_string(i), i == 2 ? 0 : 10 + i, 100);
            if (i % 3 == 0) row.wares.push_back(townsfolk::Ware{"Salt " + std::to_string(i), 5});
            store.AddOrMerge(row);
        }
        store.SaveIfChanged(1, true);
        store.NoteRemovals(kNow);
        c.change(store);
        renders = 0;
        store.SaveIfChanged(2, false);
        EXPECT_EQ(renders, c.renders);

        const settings::KeyValues saved = settings::g_worldSections[store.Title()].keys;
        Config::Exact(store.Title().c_str()).SetText("outside", "1");
        Config::Exact(store.Title().c_str()).Remove("outside");
        store.Changed(nullptr, true);
        store.SaveIfChanged(3, true);
        EXPECT_EQ(settings::g_worldSections[store.Title()].keys, saved);

        Store<Row> again(options);
        again.Load();
        ASSERT_EQ(again.m_rows.size(), store.m_rows.size());
        for (size_t i = 0; i < store.m_rows.size(); ++i)
            EXPECT_EQ(again.RowText(again.m_rows[i], record::kWrite), store.RowText(store.m_rows[i], record::kWrite));
    }
}

TEST_F(StoreTest, AFullSaveOfChangedRowsAloneLeavesWhatAFullRewriteLeaves) {
    const std::string keys = "p.schema = 1\r\np0 = a|1|0\r\np1 = b|1|0\r\nw1 = 7|Bread|1|0|1|\r\np2 = c|1|0\r\n"
                             "p3 = d|1|0\r\np9 = stray|1|0\r\nw7 = 7|Salt|1|0|1|\r\np.gone0 = 5|0||x\\|1\\|\r\n"
                             "p.gone4 = 6|0||y\\|1\\|\r\np.from3 = 1|peer|00000000000000aa\r\nother = kept\r\n";
    WriteWorld("[Fast]\r\n" + keys + "\r\n[Slow]\r\n" + keys);
    Store<Row> fast(RowOptions("Fast"));
    Store<Row> slow(RowOptions("Slow"));
    const auto outsideChange = [] {
        Config::Exact("Slow").SetText("outside", "1");
        Config::Exact("Slow").Remove("outside");
    };
    const auto same = [](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(settings::g_worldSections["Fast"].keys, settings::g_worldSections["Slow"].keys);
        const settings::KeyValues& left = settings::g_worldSections["Fast"].keys;
        for (const char* stray : {"p9", "w7", "p.gone4", "p.from3", "outside"}) EXPECT_EQ(left.count(stray), 0u) << stray;
        EXPECT_EQ(left.count("other"), 1u);
    };
    for (Store<Row>* store : {&fast, &slow}) {
        store->Load();
        store->m_rows[1].count = 4;
        store->Changed(&store->m_rows[1], true);
        store->m_rows.erase(store->m_rows.begin() + 2);
        store->Changed(nullptr, true);
        Row added = MakeRow("e", 2);
        added.wares.push_back(townsfolk::Ware{});
        added.wares.back().name = "Salt";
        store->AddOrMerge(added);
    }
    outsideChange();
    for (Store<Row>* store : {&fast, &slow}) store->SaveIfChanged(1, true);
    same("the first save after the load");

    // A partial save, then a row tampered with from outside in both: the
    // next full save finds the section changed and writes every row.
    for (Store<Row>* store : {&fast, &slow}) {
        store->m_rows[0].count = 9;
        store->Changed(&store->m_rows[0], true);
        store->SaveIfChanged(2, false);
    }
    Config::Exact("Fast").SetText("p1", "tampered");
    Config::Exact("Slow").SetText("p1", "tampered");
    for (Store<Row>* store : {&fast, &slow}) {
        store->m_rows.pop_back();
        store->Changed(nullptr, true);
        store->SaveIfChanged(3, true);
    }
    same("a full save after an outside change");
    EXPECT_EQ(Value("Fast", "p1"), "b|4|0");

    // Rows changed by the store alone: a full save of them and nothing else.
    for (Store<Row>* store : {&fast, &slow}) {
        store->AddOrMerge(MakeRow("f", 3));
        store->m_rows[0].count = 10;
        store->Changed(&store->m_rows[0], true);
    }
    outsideChange();
    for (Store<Row>* store : {&fast, &slow}) store->SaveIfChanged(4, true);
    same("a full save of the store's own changes");
    EXPECT_EQ(Value("Fast", "p0"), "a|10|0");
}

// A store told changed as a whole, or whose rows all moved, is handed in
// parts as changed rows are: no part copies more rows than it may on the
// game's thread, and the file ends as a whole save leaves it.
TEST_F(StoreTest, AWholeStoreIsHandedInParts) {
    constexpr int kRows = 1000;
    constexpr size_t kPart = 50;
    struct Case {
        const char* name;
        std::function<void(Store<Counted>&)> change;
    };
    const Case cases[] = {
        {"told changed as a whole", [](Store<Counted>& store) { store.Changed(nullptr, true); }},
        {"a row dropped near the front of rows of own numbers",
         [](Store<Counted>& store) { ashen::learned::DropRows(store, [](const Counted& row) { return row.number == 3; }); }},
        {"the saver asking for every row", [](Store<Counted>& store) {
             store.m_rows[5].name += "!";
             store.Changed(&store.m_rows[5], true);
             store.SaverOf().wantsAll = true;
         }},
        {"the section changed from outside", [](Store<Counted>& store) {
             Config::Exact(store.Title().c_str()).SetText("c7", "outside");
             store.m_rows[5].name += "!";
             store.Changed(&store.m_rows[5], true);
         }},
    };
    int title = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options<Counted> options = CountedSection("Whole in parts " + std::to_string(++title), kRows);
        options.sameKey = [](const Counted& a, const Counted& b) { return a.number == b.number; };
        options.keyText = [](const Counted& row) { return std::to_string(row.number); };
        Store<Counted> store(options);
        store.Load();
        ASSERT_EQ(store.m_rows.size(), static_cast<size_t>(kRows));
        store.m_rows[0].name = "first";
        store.Changed(&store.m_rows[0], true);
        store.SaveIfChanged(1000, false);
        ASSERT_TRUE(store.SaverOf().fullSaveDone);

        c.change(store);
        // The parts of a periodic save, then of the full one 600 s later.
        for (const uint64_t now : {uint64_t{2000}, uint64_t{1000 + 600000}}) {
            if (now > 2000) {
                store.m_rows[1].name = "second";
                store.Changed(&store.m_rows[1], true);
            }
            size_t parts = 0;
            bool more = true;
            while (more && parts <= kRows) {
                Counted::copies = 0;
                more = store.SavePart(now, kPart);
                EXPECT_LE(Counted::copies, static_cast<int64_t>(kPart));
                ++parts;
            }
            EXPECT_FALSE(store.Unsaved()) << now;
        }
        EXPECT_FALSE(store.SaverOf().wantsAll.load());
        Store<Counted> again(options);
        again.Load();
        ASSERT_EQ(again.m_rows.size(), store.m_rows.size());
        for (size_t i = 0; i < store.m_rows.size(); ++i)
            EXPECT_EQ(again.RowText(again.m_rows[i], record::kWrite), store.RowText(store.m_rows[i], record::kWrite)) << i;
    }
}

// A save spread over frames hands at most so many changed rows a part. Over
// random changes made between its parts (rows changed, added, dropped, a
// full store making room, rows erased with the store told changed as a
// whole, the section changed from outside: the rows handed in parts all the
// same), a walk of parts ends; each store's section, once the walk begun
// after the last change handed its last part, holds what a store saving
// whole at every step holds; and the file loads back the same rows.
TEST_F(StoreTest, ASaveInPartsLeavesWhatAWholeSaveLeaves) {
    std::mt19937 random(63);
    const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % static_cast<uint32_t>(n)); };
    for (const bool ownIds : {false, true}) {
        SCOPED_TRACE(ownIds ? "own numbers" : "numbered by position");
        Options<Row> whole = RowOptions(ownIds ? "Whole ids" : "Whole", "p", 300);
        Options<Row> parts = RowOptions(ownIds ? "Parts ids" : "Parts", "p", 300);
        int renders = 0;  // the rows of the parts' store made into text
        for (Options<Row>* options : {&whole, &parts}) {
            options->lessUsed = [](const Row& a, const Row& b) { return a.count < b.count; };
            int* counted = options == &parts ? &renders : nullptr;
            options->fields = [ownIds, counted](record::Fields& fields, Row& row) {
                if (counted && fields.m_mode == record::kWrite) ++*counted;
                if (ownIds) {
                    int id = static_cast<int>(row.seen);
                    fields.OwnId(id);
                    row.seen = id;
                }
                storetest::RowFields(fields, row);
            };
        }
        Store<Row> a(whole), b(parts);
        a.Load();
        b.Load();
        // A part hands at most so many rows; none makes more texts (but
        // where the section stands changed from outside, the writer makes
        // the texts of the rows that moved from their copies, as a whole
        // save does).
        const auto part = [&](uint64_t now) {
            renders = 0;
            const bool asLeft = b.SaverOf().sectionSeen == settings::OutsideStamp(b.Title());
            const bool more = b.SavePart(now, 30);
            if (asLeft) {
                EXPECT_LE(renders, 30);
            }
            return more;
        };
        uint64_t now = 1;
        // The walk under way ends, with the rows as it found them, within
        // as many parts as the rows it found take; the next, begun after the
        // changes, hands the rest.
        // Neither leaves a row under two keys (but those written from outside).
        const auto walks = [&]() {
            for (int walk = 0; walk < 2; ++walk) {
                int parts = 0;
                while (part(now)) ++parts;
                EXPECT_LE(parts, 2 * 300 / 30 + 1) << "walk " << walk;
                std::set<std::string> names;
                for (const auto& [key, value] : settings::g_worldSections[b.Title()].keys) {
                    const std::string name = record::Split(value).front();
                    if (key[0] != 'p' || !settings::IsRowKey(key) || name == "outside") continue;
                    EXPECT_TRUE(names.insert(name).second) << key << " = " << value;
                }
            }
        };
        int64_t made = 0;
        const auto change = [&](Store<Row>& store, size_t kind, size_t at, int64_t number) {
            switch (kind) {
                case 0:  // a few rows added
                    for (int i = 0; i < 40; ++i) store.AddOrMerge(MakeRow("r" + std::to_string(number + i), 1 + (number + i) % 50, number + i));
                    break;
                case 1:  // rows changed in place
                    for (size_t i = 0; i < 50 && !store.m_rows.empty(); ++i) {
                        Row& row = store.m_rows[(at + i * 7) % store.m_rows.size()];
                        row.count += 1000;
                        row.wares = {{"Salt", static_cast<int32_t>(number)}};
                        store.Changed(&row, true);
                    }
                    break;
                case 2:  // rows dropped
                    ashen::learned::DropRows(store, [&](const Row& row) { return row.count % 7 == static_cast<int64_t>(at % 7); });
                    break;
                default:  // a row erased without telling which: every row may have changed
                    if (!store.m_rows.empty()) store.m_rows.erase(store.m_rows.begin() + static_cast<std::ptrdiff_t>(at % store.m_rows.size()));
                    store.Changed(nullptr, true);
                    break;
            }
        };
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            const size_t kind = pick(4), at = pick(1000);
            made += 40;
            change(a, kind, at, made);
            change(b, kind, at, made);
            ++now;
            a.SaveIfChanged(now, false);
            // Some of the parts now; the change of the next step may come before the rest.
            for (int i = 0; i < 2 && part(now); ++i) {
            }
            if (pick(4) == 0) {
                walks();
                const settings::KeyValues& left = settings::g_worldSections[a.Title()].keys;
                const settings::KeyValues& inParts = settings::g_worldSections[b.Title()].keys;
                EXPECT_EQ(left, inParts);
                // Both sections alike: a key of each rewritten from outside,
                // as another copy's save does. (Only the final save is full
                // from then on: none of the parts renders the rows that it
                // rewrites.)
                if (pick(2) == 0 && a.SaverOf().fullSaveDone && b.SaverOf().fullSaveDone) {
                    const std::string key = "p" + std::to_string(pick(20));
                    for (Store<Row>* store : {&a, &b}) Config::Exact(store->Title().c_str()).SetText(key.c_str(), "outside|1|0");
                }
            }
        }
        walks();
        EXPECT_EQ(settings::g_worldSections[a.Title()].keys, settings::g_worldSections[b.Title()].keys);
        // A full save writes every row, over what came from outside as well.
        for (Store<Row>* store : {&a, &b}) {
            if (store->m_rows.empty()) continue;
            store->m_rows[0].count += 1;
            store->Changed(&store->m_rows[0], true);
            store->SaveIfChanged(now, true);
        }
        EXPECT_FALSE(b.Unsaved());
        EXPECT_EQ(settings::g_worldSections[a.Title()].keys, settings::g_worldSections[b.Title()].keys);
        Store<Row> again(parts);
        again.Load();
        ASSERT_EQ(again.m_rows.size(), b.m_rows.size());
        for (size_t i = 0; i < b.m_rows.size(); ++i)
            EXPECT_EQ(again.RowText(again.m_rows[i], record::kWrite), b.RowText(b.m_rows[i], record::kWrite));
    }
}
