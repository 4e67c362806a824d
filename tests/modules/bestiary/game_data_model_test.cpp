// What the game data browser decides: its tables, the rows a find text lists
// from generated client data files with their labels and creature line, the
// state a new data generation or a picked table leaves, and the entries of
// the content pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/data/typed_tables.h"
#include "core/platform/platform.h"
#include "modules/bestiary/game_data_browser.h"
#include "tests/places/places_fixture.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::gamedata {
namespace {

using Strings = std::vector<std::string>;

// A client data folder of generated files: the Object types table
//   0 "Wolf" (a creature shown as "Grey Wolf"), 1 "  " (blank), 2 "Sword"
//   described at length, 3 "Bat" (a creature, no lasting damage), 4 a
//   description alone, 5 "WOLF PELT" described as itself;
// the Skills table with one record, and the Recipes table.
class ClientFiles : public places::test::FakeClient {
protected:
    void SetUp() override {
        FakeClient::SetUp();
        // The index in this list is the damage type id, so a creature's n_dtype of 1 reads as
        // "Blunt" and an n_dtype_dot of 10 as "Poison", as the creature line expects.
        m_game.SetDamageTypeNames({"Normal", "Blunt", "Pierce", "Cut", "Arrow", "Magic Missile", "Nature", "Soul",
                                   "Mind", "Body", "Poison", "Disease"});
        // Sword's description is 48 characters: ObjectLabel shows it whole, while the row label
        // leaves it out.
        const std::string longText(48, 'x');
        // Each record's place in this list is its row number: row 1's name is only blanks, row 4
        // has no name, and row 5's description equals its name.
        std::vector<tools::Record> types = {
            Creature("Wolf", "Grey Wolf", 10).Int("n_dtype_dot", 10),
            tools::Record().Text("name", "  ").Int("fam", 2),
            tools::Record().Text("name", "Sword").Text("desc", longText).Int("fam", 3),
            Creature("Bat", "", 2),
            tools::Record().Text("desc", "Only a desc").Int("fam", 3),
            tools::Record().Text("name", "WOLF PELT").Text("desc", "WOLF PELT").Int("fam", 3),
        };
        // Each file is written before the folder is set, so the tables are read with every file in
        // place.
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data07", types, 4));
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / "Data13", {tools::Record().Text("name", "Smithing")}, 16));
        // Taken apart by the recipes test: recipe 0 makes type 3 (Bat) at level 5 in trade 7
        // (Cooking), with 1 and 2 in the unmapped b and c, from 3 of type 0 and 1 of type 5; the
        // second recipe's product, 99, is past the Object types rows and has no materials.
        data::Recipe pie{0, 3, 5, 7, 1, 2, {{0, 3}, {5, 1}}};
        data::Recipe odd{1, 99, 0, 7, 0, 0, {}};
        ASSERT_EQ(platform::WriteWhole(m_folder / "Data32",
                                       tools::RecipesFile(data::kRecipesMaskStart, {{7, "Cooking"}}, {pie, odd}), false),
                  platform::kOk);
        // The folder is set last, after every file exists.
        data::SetFolder(m_folder.Path());
    }
    void TearDown() override {
        // The data folder is shared by every test, so it is cleared here; otherwise later tests
        // would read this fixture's folder.
        data::SetFolder("");
        FakeClient::TearDown();
    }

    // Records with fam 2 are the ones "Creatures only" keeps. An empty desc is left out, so the
    // Bat has no "shown as" text, and no n_dtype_dot is set, so it has no lasting damage clause.
    static tools::Record Creature(const std::string& name, const std::string& desc, int32_t level) {
        tools::Record r;
        r.Text("name", name);
        if (!desc.empty()) r.Text("desc", desc);
        return r.Int("fam", 2).Int("n_level", level).Int("n_min_h", 30).Int("n_max_h", 40).Int("n_dtype", 1);
    }
    // Turns row numbers into the labels the list draws, read from the Object types table currently
    // loaded.
    static Strings Labels(const std::vector<int32_t>& rows) {
        const data::RecordFile& file = data::RecordTable(data::kObjectTypes);
        Strings labels;
        for (const int32_t i : rows) labels.push_back(RowLabel(file.Row(i)));
        return labels;
    }
    // Runs the browser's own row search over the Object types, so these tests check exactly what
    // the page lists.
    static std::vector<int32_t> Listed(const std::string& find, bool creaturesOnly = false) {
        return ListRows(data::RecordTable(data::kObjectTypes), find, creaturesOnly);
    }

    test::TempFolder m_folder;
};

TEST_F(ClientFiles, TheFindIsCaseBlindAndBlankRecordsAreNeverListed) {
    EXPECT_EQ(Listed(""), (std::vector<int32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(Listed("wolf"), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(Listed("WOLF"), Listed("wolf"));
    EXPECT_EQ(Listed("grey"), (std::vector<int32_t>{0})) << "the description counts";
    EXPECT_EQ(Listed("desc"), (std::vector<int32_t>{4}));
    // A blank matches rows 0 ("Grey Wolf"), 4 ("Only a desc") and 5 ("WOLF PELT"). Row 1 is only
    // blanks and is still skipped, Sword's description is all x, and Bat has no blank.
    EXPECT_EQ(Listed(" "), (std::vector<int32_t>{0, 4, 5})) << "a blank name still is not listed";
    EXPECT_EQ(Listed("zzz"), std::vector<int32_t>{});
}

TEST_F(ClientFiles, CreaturesOnlyIsAppliedAfterTheSearch) {
    // Rows 0 and 3 are the only listed fam 2 records; row 1 also has fam 2, but its blank name
    // drops it before the creature filter runs.
    EXPECT_EQ(Listed("", true), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(Listed("wolf", true), (std::vector<int32_t>{0}));
    EXPECT_EQ(Listed("sword", true), std::vector<int32_t>{});
}

TEST_F(ClientFiles, LabelsShowAShortDescriptionThatIsNotTheName) {
    // The row number is right-aligned in five places. A nameless row leaves its name empty before
    // the "shown as" text. Sword's 48-character description and WOLF PELT's description, which
    // repeats its name, are not shown.
    EXPECT_EQ(Labels(Listed("")), (Strings{"    0  Wolf  (shown as: Grey Wolf)", "    2  Sword", "    3  Bat",
                                           "    4    (shown as: Only a desc)", "    5  WOLF PELT"}));
    const std::string longName(300, 'n');
    // A 300-character name is parsed from a one-record file to check that the label is cut below
    // 200 characters and still starts with the row number and the name.
    const std::string bytes = tools::RecordFileBytes({tools::Record().Text("name", longName)}, 0);
    data::RecordFile file;
    ASSERT_TRUE(file.Parse(bytes, 0));
    const std::string label = RowLabel(file.Row(0));
    EXPECT_LT(label.size(), 200u);
    EXPECT_EQ(label.substr(0, 10), "    0  nnn");
}

TEST_F(ClientFiles, TheCreatureLine) {
    EXPECT_EQ(CreatureLine(0), "Level 10, health 30-40, hits with Blunt, and its hits leave Poison");
    EXPECT_EQ(CreatureLine(3), "Level 2, health 30-40, hits with Blunt") << "no lasting damage";
    EXPECT_EQ(CreatureLine(2), "") << "no creature";
    // Row numbers outside the table, below zero or past its end, give an empty line.
    EXPECT_EQ(CreatureLine(-1), "");
    EXPECT_EQ(CreatureLine(99), "");
}

TEST_F(ClientFiles, ObjectLabelsAndTheRecipesPage) {
    // The description is preferred over the name, so row 0 reads "Grey Wolf"; row 5's description
    // is its name.
    EXPECT_EQ(ObjectLabel(0), "Grey Wolf (0)");
    EXPECT_EQ(ObjectLabel(5), "WOLF PELT (5)");
    EXPECT_EQ(ObjectLabel(2), std::string(48, 'x') + " (2)") << "the description first";
    EXPECT_EQ(ObjectLabel(1), "   (1)") << "a blank name is a name";
    // An id with no row, on either side, falls back to "Type (id)".
    EXPECT_EQ(ObjectLabel(99), "Type (99)");
    EXPECT_EQ(ObjectLabel(-4), "Type (-4)");

    ASSERT_TRUE(data::TableLoaded(data::kRecipesTable));
    std::vector<Entry> entries = BuildEntries(data::kRecipesTable);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "0  Bat (3)");
    EXPECT_EQ(entries[0].details,
              "Product: Bat (3)\nTrade: Cooking\nLevel: 5\nMaterials:\n3 Grey Wolf (0)\n1 WOLF PELT (5)\n"
              "Unmapped b: 1, c: 2");
    EXPECT_EQ(entries[1].label, "1  Type (99)");
    EXPECT_EQ(entries[1].details, "Product: Type (99)\nTrade: Cooking\nLevel: 0\nMaterials:\nUnmapped b: 0, c: 0");
    // This table names no trades, so trade 8 shows "?". Its product 3 still resolves through the
    // loaded Object types.
    data::RecipeTable unknownTrade;
    unknownTrade.recipes = {{4, 3, 1, 8, 0, 0, {}}};
    EXPECT_EQ(RecipeEntries(unknownTrade)[0].details, "Product: Bat (3)\nTrade: ?\nLevel: 1\nMaterials:\nUnmapped b: 0, c: 0");

    // Only the first recipe lists WOLF PELT among its materials, and the find matches it
    // regardless of case.
    FilterEntries(entries, "PELT");
    ASSERT_EQ(entries.size(), 1u) << "a recipe is found by a material's name";
    EXPECT_EQ(entries[0].label, "0  Bat (3)");
}

TEST_F(ClientFiles, TheBrowsersRowsFollowTheFindAndKeepThePick) {
    Browser b;
    // The current generation is noted first, so the rebuild that follows starts clean and leaves
    // dirty false.
    b.NoteGeneration(data::Generation());
    const data::RecordFile& file = data::RecordTable(data::kObjectTypes);
    b.RebuildRows(file);
    EXPECT_FALSE(b.dirty);
    EXPECT_EQ(b.rows.size(), 5u);
    // Row 3 (Bat) stays picked even though the "wolf" find no longer lists it.
    b.selected = 3;
    std::snprintf(b.find, sizeof b.find, "wolf");
    b.Changed();
    b.RebuildRows(file);
    EXPECT_EQ(b.rows, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(b.selected, 3) << "the picked record stays while the find changes";
    b.creaturesOnly = true;
    b.Changed();
    b.RebuildRows(file);
    EXPECT_EQ(b.rows, (std::vector<int32_t>{0}));

    // The client data is read again.
    data::SetFolder(m_folder.Path());
    // Setting the folder again reads a new generation. Noting it marks the browser dirty and drops
    // the pick, while the find and "Creatures only" stay, so the rebuild still gives {0}.
    b.NoteGeneration(data::Generation());
    EXPECT_TRUE(b.dirty);
    EXPECT_EQ(b.selected, -1);
    b.RebuildRows(data::RecordTable(data::kObjectTypes));
    EXPECT_EQ(b.rows, (std::vector<int32_t>{0}));

    b.selected = 0;
    // Picking table 2 (Skills) drops the pick. The leftover "wolf" find then matches nothing in
    // its one record, "Smithing".
    b.PickTable(2);
    EXPECT_EQ(b.selected, -1);
    EXPECT_TRUE(b.dirty);
    b.RebuildRows(data::RecordTable(data::kSkills));
    EXPECT_EQ(b.rows, std::vector<int32_t>{});
    b.find[0] = 0;
    b.Changed();
    b.RebuildRows(data::RecordTable(data::kSkills));
    EXPECT_EQ(b.rows, (std::vector<int32_t>{0})) << "creatures only belongs to the Object types";
}

TEST(GameDataTables, TheNineteenTablesAndTheStoredChoice) {
    struct Case {
        int32_t stored, table;
    };
    // Stored values are clamped to 0..18, the extremes of int32 included. Each Load also clears
    // the pick and marks the rows for a rebuild.
    const Case cases[] = {{25, 18}, {-3, 0}, {0, 0}, {18, 18}, {19, 18}, {9, 9}, {INT32_MIN, 0}, {INT32_MAX, 18}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClampTable(c.stored), c.table) << c.stored;
        Browser b;
        b.selected = 4;
        b.dirty = false;
        b.Load(c.stored);
        EXPECT_EQ(b.table, c.table);
        EXPECT_EQ(b.selected, -1);
        EXPECT_TRUE(b.dirty);
    }
    const Strings titles = {"Object types", "Map tiles", "Skills", "Spells", "Professions", "Races", "Books",
                            "Particles", "Effects", "Recipes", "Quests", "Encounters", "Regions", "Feats",
                            "Animations", "Palettes", "Interface palette", "Title palette", "Profanity"};
    // The file names do not follow the table order, so each table keeps its own file.
    const Strings files = {"Data07", "Data09", "Data13", "Data16", "Data22", "Data23", "Data27",
                           "Data15", "Data18", "Data32", "Data29", "Data30", "Data31", "Data28",
                           "Data19", "Data20", "Data01", "Data02", "Data24"};
    for (int32_t t = 0; t < kTableCount; ++t) {
        EXPECT_EQ(TableTitle(t), titles[static_cast<size_t>(t)]);
        EXPECT_EQ(TableFile(t), files[static_cast<size_t>(t)]);
    }
}

TEST(ContentPages, EncounterCellsAndRegions) {
    data::EncounterTable encounters;
    data::EncounterMap map{5, 10, 4, {}};
    // The map is 10 cells wide, so cell 23 is column 3, row 2. At 16 tiles per cell that is tile
    // 48, 32.
    map.cells[23] = {7, 99};
    // Cell 0 is stored with no creatures and still gets an entry. Map 6, with no cells, gives
    // none.
    map.cells[0] = {};
    encounters.maps = {map, data::EncounterMap{6, 0, 0, {}}};
    const std::vector<Entry> cells = EncounterEntries(encounters);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].label, "Map 5, tile 0, 0");
    EXPECT_EQ(cells[0].details, "Map 5, tile 0, 0 (16 x 16 tiles)");
    EXPECT_EQ(cells[1].label, "Map 5, tile 48, 32");
    EXPECT_EQ(cells[1].details, "Map 5, tile 48, 32 (16 x 16 tiles)\nType (7)\nType (99)");
    std::vector<Entry> found = cells;
    FilterEntries(found, "(99)");
    EXPECT_EQ(found.size(), 1u) << "a cell is found by a creature's id";
    // The file's largest cell of a map one cell wide: its tile whole.
    encounters.maps = {data::EncounterMap{5, 1, 1, {{INT32_MAX, {}}}}};
    // In a map one cell wide, cell INT32_MAX is column 0, row 2147483647, and 2147483647 × 16 =
    // 34359738352 tiles. The tile must be computed in a type wider than 32 bits.
    EXPECT_EQ(EncounterEntries(encounters)[0].label, "Map 5, tile 0, 34359738352");

    data::RegionTable regions;
    // Region 8 is 3 × 2 cells whose values include 4 and -1, so two are nonzero. Region 9 is
    // empty.
    regions.regions = {{8, 3, 2, {0, 4, 0, -1, 0, 0}}, {9, 0, 0, {}}};
    const std::vector<Entry> r = RegionEntries(regions);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].label, "Map 8");
    EXPECT_EQ(r[0].details, "3 x 2 cells, 2 nonzero values. This file is not used by the client.");
    EXPECT_EQ(r[1].details, "0 x 0 cells, 0 nonzero values. This file is not used by the client.");
}

TEST(ContentPages, QuestsFeatsAndAnimations) {
    data::QuestTable quests;
    data::Quest errand{12, 1, 7, 0, "Lost Ring", {}};
    errand.stages = {{1, {}, false, "Ask the smith"}, {2, {}, false, "Dig by the well"}};
    // Grade 1 reads "Adept" and map 7 reads by MapName. Grade 9 and map 500 have no names, so only
    // the comma between them is left.
    quests.quests = {errand, {13, 9, 500, 0, "Odd", {}}};
    const std::vector<Entry> q = QuestEntries(quests);
    EXPECT_EQ(q[0].label, "12  Lost Ring");
    EXPECT_EQ(q[0].details, "Lost Ring\nAdept, " + data::MapName(7) + "\nStage 1: Ask the smith\nStage 2: Dig by the well");
    EXPECT_EQ(q[1].details, "Odd\n, ") << "an unknown grade and map leave the comma";
    std::vector<Entry> found = q;
    FilterEntries(found, "WELL");
    EXPECT_EQ(found.size(), 1u) << "a quest is found by a word of a stage";

    data::FeatTable feats;
    data::Feat active{3, 0, 5, 0, "Cleave", "Hits twice.", false, {}};
    data::Feat passive{4, 0, 1, 0, "Tough", "More health.", true, {}};
    // Each requirement becomes its own line, in stored order, as "feat id: points".
    data::Feat needs{5, 0, 2, 0, "Whirl", "Hits all.", false, {{3, 2}, {4, 1}}};
    feats.feats = {active, passive, needs};
    const std::vector<Entry> f = FeatEntries(feats);
    EXPECT_EQ(f[0].label, "3  Cleave");
    EXPECT_EQ(f[0].details, "Hits twice.\nMaximum points: 5\nActive");
    EXPECT_EQ(f[1].details, "More health.\nMaximum points: 1\nPassive");
    EXPECT_EQ(f[2].details,
              "Hits all.\nMaximum points: 2\nActive\nRequires feat 3: 2 points\nRequires feat 4: 1 points");

    data::AnimationTable animations;
    data::Animation still{40, 0, 0, 0, false, false, {}};
    // The fifth field set gives "Eight facings", and one line follows for each sequence with its
    // frame count and time per frame.
    data::Animation walk{41, 0, 0, 0, true, false, {}};
    walk.sequences = {{"walk", false, false, 4, 0, 8, {}}, {"idle", false, false, 0, 0, 1, {}}};
    animations.animations = {still, walk};
    const std::vector<Entry> a = AnimationEntries(animations);
    EXPECT_EQ(a[0].label, "Animation 40");
    EXPECT_EQ(a[0].details, "Animation 40\nOne facing");
    EXPECT_EQ(a[1].details, "Animation 41\nEight facings\nwalk: 8 frames, 60 ms per frame\nidle: 1 frames, 0 ms per frame");
}

TEST(ContentPages, PalettesColoursAndWords) {
    data::PaletteTable palettes;
    data::Palette fire{3, "Fire", {}};
    fire.colours[0] = 31744;
    // The details are a header line, then the palette's 32 colours separated by blanks; the first
    // and last values show the order is kept.
    fire.colours[31] = 1;
    palettes.palettes = {fire};
    const std::vector<Entry> p = PaletteEntries(palettes);
    EXPECT_EQ(p[0].label, "3  Fire");
    EXPECT_EQ(p[0].details.rfind("15-bit RGB colors:\n31744 0 ", 0), 0u) << p[0].details;
    const std::string values = p[0].details.substr(p[0].details.find('\n') + 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), ' '), 31) << "32 values";
    EXPECT_EQ(values.substr(values.size() - 2), " 1");

    data::ColorTable colours;
    // 768 bytes hold 256 colours of three bytes each, so byte 0 is colour 0's red and byte 767 is
    // colour 255's blue.
    colours.bytes.assign(768, 0);
    colours.bytes[0] = 63;
    colours.bytes[767] = 5;
    const std::vector<Entry> c = ColorEntries(colours);
    ASSERT_EQ(c.size(), 256u);
    EXPECT_EQ(c[0].label, "Color 0");
    EXPECT_EQ(c[0].details, "RGB (0-63): 63, 0, 0");
    EXPECT_EQ(c[255].label, "Color 255");
    EXPECT_EQ(c[255].details, "RGB (0-63): 0, 0, 5");

    data::ProfanityTable words;
    words.words = {"darn", "heck"};
    // A word entry uses the word as both label and details.
    const std::vector<Entry> w = WordEntries(words);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].label, "heck");
    EXPECT_EQ(w[1].details, "heck");
}

TEST(ContentPages, TheFilterAndARebuildClearThePick) {
    // The second entry matches "apple" only through its details.
    std::vector<Entry> built = {{"1  Apple", "Red"}, {"2  Pear", "GREEN apple-like"}, {"3  Plum", "Purple"}};
    Browser b;
    b.selected = 2;
    // An empty find keeps every entry. A rebuild clears the pick and the dirty mark, and
    // entriesBeforeFilter keeps the count before filtering.
    b.RebuildEntries(built);
    EXPECT_EQ(b.entries.size(), 3u) << "an empty find keeps every entry";
    EXPECT_EQ(b.entriesBeforeFilter, 3);
    EXPECT_EQ(b.selected, -1);
    EXPECT_FALSE(b.dirty);
    std::snprintf(b.find, sizeof b.find, "APPLE");
    b.selected = 1;
    b.Changed();
    b.RebuildEntries(built);
    ASSERT_EQ(b.entries.size(), 2u);
    EXPECT_EQ(b.entries[1].label, "2  Pear") << "case-blind on both sides, details too";
    EXPECT_EQ(b.entriesBeforeFilter, 3);
    EXPECT_EQ(b.selected, -1) << "nothing is picked after a rebuild";
    // The find is matched against the label lowercased, so "1  a" matches only "1  Apple".
    std::snprintf(b.find, sizeof b.find, "1  a");
    b.RebuildEntries(built);
    EXPECT_EQ(b.entries.size(), 1u) << "the label's own text";
    // The label and details are searched as one text joined by a blank, so "apple red" spans both.
    std::snprintf(b.find, sizeof b.find, "apple red");
    b.RebuildEntries(built);
    EXPECT_EQ(b.entries.size(), 1u) << "the label, a blank, then the details";
    // Only some tables carry a note, and Feats has none.
    EXPECT_STREQ(ContentNote(data::kFeatsTable), nullptr);
    EXPECT_NE(std::string(ContentNote(data::kRecipesTable)).find("six trades"), std::string::npos);
    EXPECT_NE(std::string(ContentNote(data::kEncountersTable)).find("many bosses are absent"), std::string::npos);
}

}  // namespace
}  // namespace ashen::gamedata
