// The word list: its exact size and its words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/profanity_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

// The file is a count word followed by that many 48-byte fields, and its size must be exactly 4 +
// 48 × count. Count 2 needs 100 bytes, and count 0 needs 4, so 52 is rejected. Files under 4 bytes
// fail. Success replaces the list, dropping "stale", and failure leaves it empty.
TEST(WordListTest, TheFileHoldsExactlyItsCountOfFields) {
    const struct {
        uint32_t count;
        size_t size;
        bool ok;
    } kCases[] = {
        {0, 4, true}, {0, 52, false}, {0, 5, false}, {2, 100, true},
        {2, 101, false}, {2, 99, false}, {0, 3, false}, {0, 0, false},
    };
    for (const auto& c : kCases) {
        std::string file(c.size, 'a');
        if (c.size >= 4) tools::PutU32(file, 0, c.count);
        std::vector<std::string> words = {"stale"};
        EXPECT_EQ(DecodeWordList(file, words), c.ok) << c.count << " in " << c.size;
        EXPECT_EQ(words.size(), c.ok ? c.count : 0u);
    }
}

TEST(WordListTest, WordsEndAtTheirFirstZero) {
    // A 48-byte word has no zero byte and is read in full. Bytes after a word's first zero are
    // ignored.
    const std::vector<std::string> words = {std::string(48, 'z'), "", "ab", "ab"};
    std::string file = tools::WordListFile(words);
    file.replace(4 + 48 * 2 + 3, 2, "cd");  // after "ab" and its zero
    std::vector<std::string> read;
    ASSERT_TRUE(DecodeWordList(file, read));
    EXPECT_EQ(read, words);
}

class WordListFile : public DataFolder {};

TEST_F(WordListFile, TheAccessorReadsData24) {
    Write("Data24", tools::WordListFile({"one", "two"}));
    EXPECT_EQ(Profanity().words, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(TableLoaded(kProfanityTable));

    std::vector<std::string> words = {"stale"};
    // A missing file fails and clears the list. Reading Data24 then replaces it with its two
    // words.
    EXPECT_FALSE(ReadWordList(Path("missing"), words));
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(ReadWordList(Path("Data24"), words));
    EXPECT_EQ(words.size(), 2u);
}

}  // namespace
}  // namespace ashen::data
