// The slot file: 48 records of two kinds, all or nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/slot_file.h"
#include "tests/core/data/data_folder.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::SlotEntry;

// Kind 1 entries carry eight texts and every other kind carries four, which matches what the
// decoder expects per kind.
SlotEntry Kind(uint32_t kind, std::string name = "") {
    SlotEntry entry;
    entry.kind = kind;
    entry.name = std::move(name);
    entry.texts.assign(kind == 1 ? 8 : 4, "");
    return entry;
}

TEST(SlotFileTest, FortyEightRecordsOfKindTwo) {
    std::vector<SlotEntry> entries(kSlotRecords, Kind(2));
    entries[0].name = "First";
    entries[0].a = -1;
    entries[0].b = 2;
    entries[0].c = 3;
    entries[0].texts = {"one", "", std::string(48, 't'), "four"};
    const std::string file = tools::SlotFile(kTestMask, entries);
    // Each kind-2 record takes 241 bytes, so 48 of them take 48 * 241 = 11568 bytes.
    ASSERT_EQ(file.size(), 11568u);

    std::vector<SlotRecord> records;
    ASSERT_TRUE(DecodeSlotFile(file, records, kTestMask));
    ASSERT_EQ(records.size(), 48u);
    // The slot is the record's position in the file, not a stored field; the 48-character text
    // comes back whole.
    EXPECT_EQ(records[0], (SlotRecord{0, -1, 2, 3, "First", {"one", "", std::string(48, 't'), "four"}}));
    for (int32_t slot = 0; slot < kSlotRecords; ++slot) {
        EXPECT_EQ(records[static_cast<size_t>(slot)].slot, slot);
        EXPECT_EQ(records[static_cast<size_t>(slot)].texts.size(), 4u);
    }

    // The size must match exactly: one extra byte or one missing byte both fail.
    for (const std::string& wrong : {file + '\0', file.substr(0, file.size() - 1)}) {
        // Records are pre-filled so the test can see that a failed decode clears them instead of
        // leaving old entries.
        records.assign(2, SlotRecord());
        EXPECT_FALSE(DecodeSlotFile(wrong, records, kTestMask)) << wrong.size();
        EXPECT_TRUE(records.empty());
    }
}

TEST(SlotFileTest, KindsDecideTheNameAndTexts) {
    std::vector<SlotEntry> entries(kSlotRecords, Kind(2));
    entries[3] = Kind(1, "sixsix");  // six bytes, no zero among them
    entries[3].texts[7] = "last";
    const std::string file = tools::SlotFile(kTestMask, entries);
    // A kind-1 record takes 406 bytes, 165 more than kind 2's 241, so this file is 47 * 241 + 406
    // bytes.
    EXPECT_EQ(file.size(), 47u * 241 + 406);
    std::vector<SlotRecord> records;
    ASSERT_TRUE(DecodeSlotFile(file, records, kTestMask));
    EXPECT_EQ(records[3].name, "sixsix");
    ASSERT_EQ(records[3].texts.size(), 8u);
    EXPECT_EQ(records[3].texts[7], "last");

    for (uint32_t kind : {0u, 3u}) {
        std::vector<SlotEntry> bad(kSlotRecords, Kind(2));
        bad[47] = Kind(2);
        // Only the kind field is wrong, so the failure comes from the unknown kinds 0 and 3 alone.
        // One bad record fails the whole file and empties the output.
        bad[47].kind = kind;  // written with kind 2's shape
        records.assign(1, SlotRecord());
        EXPECT_FALSE(DecodeSlotFile(tools::SlotFile(kTestMask, bad), records, kTestMask)) << kind;
        EXPECT_TRUE(records.empty());
    }
}

class SlotFiles : public DataFolder {};

TEST_F(SlotFiles, ReadSlotFileTakesItsPathFromTheCaller) {
    Write("slots", tools::SlotFile(kSlotFileMaskStart, std::vector<SlotEntry>(kSlotRecords, Kind(1, "n"))));
    std::vector<SlotRecord> records;
    // ReadSlotFile opens the path it is given and decodes it with kSlotFileMaskStart.
    ASSERT_TRUE(ReadSlotFile(Path("slots"), records));
    EXPECT_EQ(records.size(), 48u);
    EXPECT_EQ(records[47].name, "n");
    EXPECT_FALSE(ReadSlotFile(Path("missing"), records));
    // A missing file returns false and empties records, which held 48 entries from the read
    // before.
    EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace ashen::data
