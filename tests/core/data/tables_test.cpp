// The data folder, the nine record tables and their read-ahead on a thread of
// the host's thread starter; a value made ahead and handed over, and the
// read-ahead's crafts index.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/data/item_kinds.h"
#include "core/data/made_ahead.h"
#include "core/data/tables.h"
#include "core/host/guard.h"
#include "core/platform/platform.h"
#include "tests/support/monster_tables.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"

namespace ashen::data {
namespace {

using tools::Record;

// For each table: the expected file name, the title written into its records, and the header size
// passed to WriteRecordFile.
struct TableFile {
    const char* file;
    const char* title;
    size_t header;
};

// Entries are in table-index order, which is not file-name order; for example, Data15 Particles is
// index 7, after Data27 Books.
const TableFile kFiles[kRecordTableCount] = {
    {"Data07", "Object types", 4}, {"Data09", "Map tiles", 4}, {"Data13", "Skills", 16},
    {"Data16", "Spells", 8},       {"Data22", "Professions", 4}, {"Data23", "Races", 4},
    {"Data27", "Books", 4},        {"Data15", "Particles", 4}, {"Data18", "Effects", 4},
};

// Writes table `index` into `folder` with `records` records named after it.
void WriteTable(const std::string& folder, int32_t index, int records = 1) {
    std::vector<Record> rows;
    // Each row carries the table's title as its name, so a read can be matched to its file, and
    // its row number as n.
    for (int r = 0; r < records; ++r) rows.push_back(Record().Text("name", kFiles[index].title).Int("n", r));
    ASSERT_TRUE(tools::WriteRecordFile(folder + kFiles[index].file, rows, kFiles[index].header));
}

// Runs the read-ahead as the host does and waits until its thread has left
// its job: nothing of it runs on once the test goes on.
class ReadAhead {
public:
    explicit ReadAhead(const std::string& folder) {
        // The folder is captured by value so the worker keeps its own copy after the constructor
        // returns.
        internal::RunOnThread([folder] { Preload(folder); });
    }
    // The destructor waits as well, so a test that already called Wait waits a second time, and no
    // worker outlives the test.
    ~ReadAhead() { Wait(); }
    // The wait is bounded by kThreadsMs; EXPECT, not ASSERT, records a timeout without leaving the
    // destructor early.
    void Wait() { EXPECT_TRUE(internal::detail::WaitForWorkers(ashen::test::kThreadsMs)); }
};

class RecordTables : public ::testing::Test {
protected:
    // Each test points the tables at a fresh temporary folder; tear-down sets "" again, which
    // leads to the executable's Data folder.
    void SetUp() override { SetFolder(m_folder.Path()); }
    void TearDown() override { SetFolder(""); }
    std::string Path(int32_t index) const { return m_folder / kFiles[index].file; }

    test::TempFolder m_folder;
};

TEST_F(RecordTables, EveryTableHasItsFileTitleAndStartOffset) {
    for (int32_t index = 0; index < kRecordTableCount; ++index) {
        // Table index gets index+1 records, so each record count identifies which file was read.
        WriteTable(m_folder.Path(), index, index + 1);
        EXPECT_EQ(RecordTableFile(index), kFiles[index].file);
        EXPECT_EQ(RecordTableTitle(index), kFiles[index].title);
    }
    for (int32_t index = 0; index < kRecordTableCount; ++index) {
        const RecordFile& table = RecordTable(index);
        ASSERT_EQ(table.RecordCount(), static_cast<size_t>(index + 1)) << index;
        EXPECT_EQ(table.Row(0).Text("name"), kFiles[index].title);
        // Later calls hand out the same file.
        EXPECT_EQ(&RecordTable(index), &table);
    }
}

TEST_F(RecordTables, AnIndexOutsideTheTablesGivesTheOneEmptyFile) {
    // Index 9 is the first past the nine tables.
    const RecordFile& empty = RecordTable(9);
    EXPECT_EQ(empty.RecordCount(), 0u);
    // Extreme int32 values, negative and positive, must also land on the same shared empty file
    // without overflowing.
    for (int32_t index : {-1, 10, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(&RecordTable(index), &empty) << index;
    for (int32_t index : {9, -1}) {
        EXPECT_EQ(RecordTableFile(index), "");
        EXPECT_EQ(RecordTableTitle(index), "");
    }
}

TEST_F(RecordTables, TheFolderIsTheExecutablesFolderFollowedByData) {
    SetFolder("");
    const std::string exe = platform::ExecutablePath();
    const size_t separator = exe.find_last_of("\\/");
    ASSERT_NE(separator, std::string::npos);
    // An empty folder means the executable's directory, with its separator kept, plus "Data\\"
    // with a backslash whatever separator the path uses.
    EXPECT_EQ(Folder(), exe.substr(0, separator + 1) + "Data\\");
}

TEST_F(RecordTables, ANewFolderGetsASeparatorAndANewGenerationAndEmptiesTheTables) {
    WriteTable(m_folder.Path(), kObjectTypes, 2);
    const RecordFile& table = RecordTable(kObjectTypes);
    ASSERT_EQ(table.RecordCount(), 2u);

    test::TempFolder other;
    WriteTable(other.Path(), kObjectTypes, 3);
    std::string bare = other.Path();
    // Drops the trailing separator so the test can check that SetFolder adds "/" back.
    bare.pop_back();
    const uint64_t generation = Generation();
    test::FileReads reads;
    SetFolder(bare);
    // Each SetFolder call moves the generation on by exactly one.
    EXPECT_EQ(Generation(), generation + 1);
    EXPECT_EQ(Folder(), bare + "/");
    // A reference kept from before sees the table empty until it is read again.
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_EQ(&RecordTable(kObjectTypes), &table);
    EXPECT_EQ(table.RecordCount(), 3u);
    // The read after the folder change opens only the new folder's Data07, once.
    EXPECT_EQ(reads.Paths(), std::vector<std::string>{bare + "/Data07"});
}

TEST_F(RecordTables, TheReadAheadReadsSevenTablesInItsOrder) {
    for (int32_t index = 0; index < kRecordTableCount; ++index) WriteTable(m_folder.Path(), index);
    test::FileReads reads;
    // The temporary waits for the read-ahead explicitly and then again in its destructor.
    ReadAhead(m_folder.Path()).Wait();
    // The read-ahead reads seven tables in this fixed order; Books and Particles are not among
    // them.
    EXPECT_EQ(reads.Paths(), (std::vector<std::string>{Path(kObjectTypes), Path(kSpells), Path(kSkills),
                                                        Path(kMapTiles), Path(kProfessions), Path(kRaces),
                                                        Path(kEffects)}));
    // Adopted without a second read; books and particles are read now.
    for (int32_t index = 0; index < kRecordTableCount; ++index) {
        EXPECT_EQ(RecordTable(index).RecordCount(), 1u) << index;
        // Every file is counted once in all, whether the read-ahead read it or the loop did.
        EXPECT_EQ(reads.Count(Path(index)), 1) << index;
    }
}

TEST_F(RecordTables, ATableAskedForDuringItsReadAheadIsAdoptedWithoutASecondRead) {
    WriteTable(m_folder.Path(), kObjectTypes, 5);
    test::FileReads reads;
    // Holding the read stops the worker inside its read of Data07 until Release.
    reads.Hold(Path(kObjectTypes));
    ReadAhead readAhead(m_folder.Path());
    reads.WaitUntilHeld();
    size_t records = 0;
    // The call runs on its own thread so the test thread is free to Release the held read while it
    // is pending.
    std::thread game([&] { records = RecordTable(kObjectTypes).RecordCount(); });
    reads.Release();
    game.join();
    readAhead.Wait();
    EXPECT_EQ(records, 5u);
    // The game thread ends with the worker's five records, and Data07 is opened only once.
    EXPECT_EQ(reads.Count(Path(kObjectTypes)), 1);
}

TEST_F(RecordTables, ATableAskedForBeforeTheReadAheadIsSkippedByIt) {
    WriteTable(m_folder.Path(), kSpells, 2);
    test::FileReads reads;
    // Asked for first, Spells is read by this thread before the read-ahead starts.
    EXPECT_EQ(RecordTable(kSpells).RecordCount(), 2u);
    ReadAhead(m_folder.Path()).Wait();
    EXPECT_EQ(reads.Count(Path(kSpells)), 1);
    // Seven reads: one for Spells by this thread and the six other read-ahead tables by the
    // worker, which skips Spells.
    EXPECT_EQ(reads.Paths().size(), 7u);
    EXPECT_EQ(RecordTable(kSpells).RecordCount(), 2u);
}

TEST_F(RecordTables, AFileMissingAtTheReadAheadStaysEmptyAllRun) {
    test::FileReads reads;
    ReadAhead(m_folder.Path()).Wait();
    WriteTable(m_folder.Path(), kMapTiles);
    // The failed read-ahead attempt stands: the file written afterwards is never read.
    EXPECT_EQ(RecordTable(kMapTiles).RecordCount(), 0u);
    EXPECT_EQ(RecordTable(kMapTiles).RecordCount(), 0u);
    // The one counted read is the read-ahead's attempt on the missing file.
    EXPECT_EQ(reads.Count(Path(kMapTiles)), 1);
}

TEST_F(RecordTables, AReadAheadFromAnotherFolderIsNotAdopted) {
    test::TempFolder other;
    WriteTable(other.Path(), kObjectTypes, 4);
    WriteTable(m_folder.Path(), kObjectTypes, 2);
    test::FileReads reads;
    ReadAhead(other.Path()).Wait();
    // The read-ahead ran for a folder other than the current one, so its result is not adopted and
    // the current folder's file is read on its own.
    EXPECT_EQ(RecordTable(kObjectTypes).RecordCount(), 2u);
    EXPECT_EQ(reads.Count(other / "Data07"), 1);
    EXPECT_EQ(reads.Count(Path(kObjectTypes)), 1);
}

TEST_F(RecordTables, ANewFolderAfterTheReadAheadReadsAfresh) {
    WriteTable(m_folder.Path(), kSkills, 2);
    ReadAhead(m_folder.Path()).Wait();
    test::TempFolder other;
    WriteTable(other.Path(), kSkills, 3);
    SetFolder(other.Path());
    test::FileReads reads;
    // After the folder change the old read-ahead result is ignored, and only the new folder's
    // Data13 is read.
    EXPECT_EQ(RecordTable(kSkills).RecordCount(), 3u);
    EXPECT_EQ(reads.Paths(), std::vector<std::string>{other / "Data13"});
}

// ---- a value made ahead ----------------------------------------------------

using Made = std::shared_ptr<std::string>;

TEST(MadeAhead, AFinishedValueIsHandedOverWholeOnce) {
    MadeAhead<Made> slot;
    int makes = 0;
    std::thread worker([&] {
        slot.Make([&] {
            ++makes;
            return std::make_shared<std::string>("index");
        });
    });
    worker.join();
    // Take hands back the worker's value; a second Take gets nothing.
    const std::optional<Made> taken = slot.Take();
    ASSERT_TRUE(taken && *taken);
    EXPECT_EQ(**taken, "index");
    EXPECT_EQ(makes, 1);
    EXPECT_FALSE(slot.Take()) << "handed over once";
}

TEST(MadeAhead, AskedForBeforeTheWorkerBeginsItIsTheGameThreadsAndTheWorkerSkipsIt) {
    MadeAhead<Made> slot;
    // A Take before Make claims the slot for the game thread, so the later Make does not call its
    // maker and the slot stays empty.
    EXPECT_FALSE(slot.Take());
    int makes = 0;
    std::thread worker([&] {
        slot.Make([&] {
            ++makes;
            return std::make_shared<std::string>("index");
        });
    });
    worker.join();
    EXPECT_EQ(makes, 0);
    EXPECT_FALSE(slot.Take());
}

// The game's thread asks while the worker is inside `make`: it gets nothing
// at once (the worker is still held there), and the worker lets go of what
// it then makes.
TEST(MadeAhead, AskedForWhileItIsMadeTheGameThreadDoesNotWaitAndTheWorkersValueIsDropped) {
    MadeAhead<Made> slot;
    test::Signal making;
    test::Signal finish;
    std::weak_ptr<std::string> made;
    std::thread worker([&] {
        slot.Make([&] {
            making.Raise();
            finish.Wait();
            Made value = std::make_shared<std::string>("index");
            // The weak pointer only watches the value, so the test can see whether anything still
            // holds it after Make returns.
            made = value;
            return value;
        });
    });
    making.Wait();
    // The worker is still stuck on finish, so a Take that waited for it would never return; an
    // empty answer shows Take does not wait.
    EXPECT_FALSE(slot.Take());
    finish.Raise();
    worker.join();
    EXPECT_TRUE(made.expired()) << "the worker keeps nothing nobody will read";
    EXPECT_FALSE(slot.Take());
}

TEST(MadeAhead, ForgottenItIsMadeAheadAgain) {
    MadeAhead<Made> slot;
    EXPECT_FALSE(slot.Take());
    // After a Take claimed the slot, Forget resets it, so the next Make runs its maker and Take
    // receives that value.
    slot.Forget();
    std::thread worker([&] { slot.Make([] { return std::make_shared<std::string>("again"); }); });
    worker.join();
    const std::optional<Made> taken = slot.Take();
    ASSERT_TRUE(taken && *taken);
    EXPECT_EQ(**taken, "again");
}

// ---- the crafts index of the read-ahead ---------------------------------------

// Recipe tables in place of the built-in ones: Flax is sewn, Iron Ore forged.
class CraftsAhead : public ::testing::Test {
protected:
    // Forgetting the index before and after each test keeps one test from answering with another's
    // index.
    void SetUp() override { detail::ForgetCraftsIndex(); }
    void TearDown() override { detail::ForgetCraftsIndex(); }

    // Runs the read-ahead's part on a thread of its own, with the tables in
    // place now, and waits for it.
    static void ReadCraftsAhead() {
        // The tables in place at thread start are captured by value and handed to PreloadCrafts on
        // the worker.
        std::thread worker([tables = RecipeTablesNow()] { PreloadCrafts(tables); });
        worker.join();
    }

    std::vector<lore::RecipeRow> m_recipes = {{"Sewing", "Linen", 1, 5, 0, 1}, {"Iron Forging", "Bar", 1, 9, 1, 1}};
    std::vector<lore::IngredientRow> m_ingredients = {{"Flax", 3}, {"Iron Ore", 2}, {nullptr, 0}};
};

TEST_F(CraftsAhead, TheIndexMadeAheadIsTheOneAnswered) {
    const test::ScopedMonsterTables tables({}, {}, m_recipes, m_ingredients);
    ReadCraftsAhead();
    // A change the read-ahead did not see: an index made now would see it.
    m_recipes[0].skill = "Weaving";
    // The answer comes from the index made ahead, not from the renamed recipe; lookup ignores
    // case, as "iron ore" shows.
    EXPECT_EQ(CraftsUsing("Flax"), "Sewing");
    EXPECT_EQ(CraftsUsing("iron ore"), "Iron Forging");

    detail::ForgetCraftsIndex();
    // Once forgotten, the index is rebuilt from the current tables and sees the rename to Weaving.
    EXPECT_EQ(CraftsUsing("Flax"), "Weaving");
}

TEST_F(CraftsAhead, AnIndexOfOtherTablesIsNotAnswered) {
    {
        const test::ScopedMonsterTables tables({}, {}, m_recipes, m_ingredients);
        ReadCraftsAhead();
    }
    std::vector<lore::RecipeRow> recipes = {{"Weaving", "Rug", 1, 5, 0, 1}};
    const test::ScopedMonsterTables other({}, {}, recipes, m_ingredients);
    // The index was made for tables that have since been replaced, so answers come from the
    // current tables instead.
    EXPECT_EQ(CraftsUsing("Flax"), "Weaving");
    // An ingredient no current recipe uses gives an empty string.
    EXPECT_EQ(CraftsUsing("Iron Ore"), "");
}

TEST_F(CraftsAhead, AskedForBeforeTheReadAheadTheIndexIsMadeAtOnce) {
    const test::ScopedMonsterTables tables({}, {}, m_recipes, m_ingredients);
    // With nothing made ahead, the first call builds the index at once from the tables in place.
    EXPECT_EQ(CraftsUsing("Flax"), "Sewing");
    ReadCraftsAhead();
    // The later read-ahead leaves answers the same as those from the index already built.
    EXPECT_EQ(CraftsUsing("Iron Ore"), "Iron Forging");
}

}  // namespace
}  // namespace ashen::data
