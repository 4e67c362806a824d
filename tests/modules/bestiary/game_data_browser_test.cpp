// The Game Data page drawn headless over generated client data files: the
// table kept in the settings, a record table's rows and the fields of a
// picked row with a creature's line, a new data generation, and a content
// page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/typed_tables.h"
#include "core/platform/platform.h"
#include "tests/modules/bestiary/pages_fixture.h"
#include "tools/table_writer.h"

namespace {

using ashen::test::Has;
using ashen::tools::Record;
namespace data = ashen::data;

// The data folder holds the Object types table (0 "Wolf", a creature shown as
// "Grey Wolf"; 1 a blank record; 2 "Sword"), the Feats table and the word list.
class GameDataPage : public ashen::test::PageSession {
protected:
    void SetUp() override {
        PageSession::SetUp();
        m_game.SetDamageTypeNames({"Normal", "Blunt", "Pierce", "Cut", "Arrow", "Magic Missile", "Nature", "Soul",
                                   "Mind", "Body", "Poison", "Disease"});
        std::filesystem::create_directories(DataFolder());
        const data::Feat cleave{3, 0, 5, 0, "Cleave", "Hits twice.", false, {}};
        const data::Feat tough{4, 0, 1, 0, "Tough", "More health.", true, {{3, 2}}};
        ASSERT_EQ(ashen::platform::WriteWhole(DataFolder() + "Data28", ashen::tools::FeatsFile({cleave, tough}, {}),
                                              false),
                  ashen::platform::kOk);
        ASSERT_EQ(ashen::platform::WriteWhole(DataFolder() + "Data24", ashen::tools::WordListFile({"darn"}), false),
                  ashen::platform::kOk);
        WriteObjectTypes({Record()
                              .Text("name", "Wolf")
                              .Text("desc", "Grey Wolf")
                              .Int("fam", 2)
                              .Int("n_level", 10)
                              .Int("n_min_h", 30)
                              .Int("n_max_h", 40)
                              .Int("n_dtype", 1)
                              .Int("n_dtype_dot", 10),
                          Record().Text("name", " ").Int("fam", 3), Record().Text("name", "Sword").Int("fam", 3)});
    }
    // The system started with the settings file naming a table.
    void StartWithTable(const std::string& stored) {
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.ini", "[Game Data]\nfile = " + stored + "\n", false),
                  ashen::platform::kOk);
        StartModules();
        data::SetFolder(DataFolder());
    }
    std::string CouldNotRead(const std::string& file) {
        return "Could not read " + data::Folder() + file + ".";
    }
};

TEST_F(GameDataPage, ARecordTableAndTheFieldsOfThePickedRow) {
    StartModules();
    std::string text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "{ Object types } Table")) << text;
    EXPECT_TRUE(Has(text, "{ part of a name } [ ] Creatures only"));
    EXPECT_TRUE(Has(text, "2 of 3 rows (Data07)")) << "the blank record is not listed";
    EXPECT_TRUE(Has(text, "    0  Wolf  (shown as: Grey Wolf)"));
    EXPECT_TRUE(Has(text, "    2  Sword"));
    EXPECT_TRUE(Has(text, "Pick a row to see its fields."));

    ClickLine("rows", 0, false);
    text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "Level 10, health 30-40, hits with Blunt, and its hits leave Poison.")) << text;
    EXPECT_TRUE(Has(text, "Map landmarks near its habitat"));
    EXPECT_TRUE(Has(text, "| name | Wolf |"));
    EXPECT_TRUE(Has(text, "| n_min_h | 30 |"));
    EXPECT_FALSE(Has(text, "Pick a row"));

    ClickLine("rows", 1, false);
    text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "| name | Sword |")) << text;
    EXPECT_FALSE(Has(text, "Level ")) << "no creature, no creature line";
    EXPECT_FALSE(Has(text, "Map landmarks"));

    // The client data is read again: the list is rebuilt, nothing is picked.
    data::SetFolder(DataFolder());
    text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "Pick a row to see its fields.")) << text;
    EXPECT_TRUE(Has(text, "2 of 3 rows (Data07)"));
}

// Names from the client's files drawn as they stand on a record table and a
// content page, each row picked apart: a name a label would cut at "##", one
// differing from it only after "##", one with "###" and "%s".
TEST_F(GameDataPage, NamesShowWholeAndEachRowIsPickedApart) {
    const std::vector<std::string> names = {"Rat##2", "Rat##3", "Bat ###x %s"};
    std::vector<Record> records;
    std::vector<data::Feat> feats;
    for (size_t i = 0; i < names.size(); ++i) {
        records.push_back(Record().Text("name", names[i]).Int("fam", 3));
        feats.push_back({static_cast<int32_t>(i) + 5, 0, 1, 0, names[i], "The feat " + names[i] + ".", false, {}});
    }
    ASSERT_EQ(ashen::platform::WriteWhole(DataFolder() + "Data28", ashen::tools::FeatsFile(feats, {}), false),
              ashen::platform::kOk);
    WriteObjectTypes(records);
    StartModules();
    struct Case {
        const char* table;  // picked in the Table box; empty: the first
        const char* list;
        std::string (*line)(size_t i, const std::string& name);
        std::string (*picked)(const std::string& name);
    };
    const Case cases[] = {
        {"", "rows", [](size_t i, const std::string& name) { return "    " + std::to_string(i) + "  " + name + "\n"; },
         [](const std::string& name) { return "| name | " + name + " |"; }},
        {"Feats", "content_rows", [](size_t i, const std::string& name) { return std::to_string(i + 5) + "  " + name; },
         [](const std::string& name) { return "The feat " + name + ".\n"; }},
    };
    for (const Case& c : cases) {
        if (*c.table) {
            DrawPage("Game Data");
            ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId(), {"Table"}));
            ashen::test::Press(ashen::test::ItemId(ashen::test::WindowId("##Combo_00"), {c.table}));
        }
        const std::string text = DrawPage("Game Data");
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_TRUE(Has(text, c.line(i, names[i]))) << c.line(i, names[i]) << " in\n" << text;
            ClickLine(c.list, static_cast<int>(i), false);
            const std::string page = DrawPage("Game Data");
            EXPECT_TRUE(Has(page, c.picked(names[i]))) << c.picked(names[i]) << " in\n" << page;
        }
    }
}

TEST_F(GameDataPage, AStoredTableAbove18IsTheLast) {
    StartWithTable("25");
    const std::string text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "{ Profanity } Table")) << text;
    EXPECT_TRUE(Has(text, "1 of 1 entries (Data24)"));
    EXPECT_TRUE(Has(text, "darn"));
    Save();
    EXPECT_TRUE(Has(Read("Tarnwick.ini"), "file = 18")) << Read("Tarnwick.ini");
}

TEST_F(GameDataPage, AStoredTableBelow0IsTheFirst) {
    StartWithTable("-3");
    EXPECT_TRUE(Has(DrawPage("Game Data"), "{ Object types } Table"));
}

TEST_F(GameDataPage, AContentPageListsEntriesAndShowsThePickedOnesDetails) {
    StartWithTable("13");
    std::string text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "{ Feats } Table")) << text;
    EXPECT_TRUE(Has(text, "2 of 2 entries (Data28)"));
    EXPECT_TRUE(Has(text, "3  Cleave"));
    EXPECT_TRUE(Has(text, "4  Tough"));
    EXPECT_TRUE(Has(text, "Pick an entry to see its details."));
    ClickLine("content_rows", 1, false);
    text = DrawPage("Game Data");
    std::erase(text, '\r');  // Windows' log ends its lines with CR LF
    EXPECT_TRUE(Has(text, "More health.\nMaximum points: 1\nPassive\nRequires feat 3: 2 points")) << text;
    EXPECT_FALSE(Has(text, "Pick an entry"));
}

TEST_F(GameDataPage, AnUnreadableTableSaysWhereItWasLookedFor) {
    StartWithTable("9");
    const std::string text = DrawPage("Game Data");
    EXPECT_TRUE(Has(text, "{ Recipes } Table")) << text;
    EXPECT_TRUE(Has(text, CouldNotRead("Data32"))) << text;
    EXPECT_FALSE(Has(text, "entries ("));
}

}  // namespace
