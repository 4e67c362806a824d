/*
 * Reads and decodes the word list. The table methods delegate to ReadWordList and DecodeWordList,
 * which empty the list first and fill it only when the whole input decodes, and set loaded from
 * their result.
 */
#include "core/data/profanity_table.h"

#include <utility>

namespace ashen::data {

namespace {

constexpr size_t kWordBytes = 48;

}  // namespace

bool ProfanityTable::Load(const std::string& path) {
    loaded = ReadWordList(path, words);
    return loaded;
}

bool ProfanityTable::Decode(std::string_view bytes) {
    loaded = DecodeWordList(bytes, words);
    return loaded;
}

void ProfanityTable::Clear() {
    loaded = false;
    Release(words);
}

const ProfanityTable& Profanity() {
    static ProfanityTable table;
    return Refreshed(table, kProfanityTable);
}

bool ReadWordList(const std::string& path, std::vector<std::string>& words) {
    Release(words);
    std::string bytes;
    // An exception thrown while decoding is absorbed by NoThrow as a failure; the Release below
    // keeps the list empty whatever failed.
    if (ReadWhole(path, bytes) && NoThrow([&] { return DecodeWordList(bytes, words); })) return true;
    Release(words);
    return false;
}

bool DecodeWordList(std::string_view bytes, std::vector<std::string>& words) {
    Release(words);
    TableReader in = TableReader::Plain(bytes);
    uint32_t count = 0;
    if (!in.ReadCount(kWordBytes, count)) return false;
    std::vector<std::string> read(count);
    for (std::string& word : read) word = in.ReadText(kWordBytes);
    // Trailing bytes reject the file: two words need exactly 4 + 2 x 48 = 100 bytes.
    if (!in.AtEnd()) return false;
    words = std::move(read);
    return true;
}

}  // namespace ashen::data
