// The frame that the client's ten typed tables share: their kinds, files and
// titles, the whole-file read with its size limit, the cursor that decodes
// the scrambled files, and the rules every decoder keeps:
//
//   - a scrambled file begins with a version word that unmasks to 1;
//   - every count is at most 1,000,000 and no more than the bytes left after
//     it can hold at the entry's smallest size;
//   - ids and keys are 0 or more and never repeat within their list;
//   - the last list ends exactly at the end of the file;
//   - all or nothing: the first failure leaves the table empty, not loaded.
//
// Each table is read once per data generation, on the game's thread, at the
// first call of its accessor; a failed read is not retried until the
// generation changes. Nothing here is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/tables.h"

namespace ashen::data {

// The typed-table kinds, in the order callers pass them.
enum TableKind : uint32_t {
    kRecipesTable = 0,
    kQuestsTable = 1,
    kEncountersTable = 2,
    kRegionsTable = 3,
    kFeatsTable = 4,
    kAnimationsTable = 5,
    kPalettesTable = 6,
    kInterfacePaletteTable = 7,
    kTitlePaletteTable = 8,
    kProfanityTable = 9,
    kTableKindCount = 10,
};

// Where each scrambled file's mask generator starts. The game's own files fix
// these values; they must be set from them before the scrambled tables, the
// triple list and the slot file can be read from the game's "Data" folder.
inline constexpr uint32_t kRecipesMaskStart = 0x5EC1BE00;
inline constexpr uint32_t kQuestsMaskStart = 0x0C0E5700;
inline constexpr uint32_t kEncountersMaskStart = 0xE7C0E700;
inline constexpr uint32_t kRegionsMaskStart = 0x0E610700;
inline constexpr uint32_t kTripleListMaskStart = 0x731B1E00;
inline constexpr uint32_t kSlotFileMaskStart = 0x5107F100;

// The largest file that is read: 256 MiB.
inline constexpr uint64_t kMostTableFileBytes = 268435456;
// The largest count any list of a typed file may claim.
inline constexpr uint32_t kMostEntries = 1000000;
// The bytes of mask a scrambled cursor computes.
inline constexpr size_t kMaskBytes = 32768;
// The stamp of a table that was never read: Generation() never takes it.
inline constexpr uint64_t kNeverRead = UINT64_MAX;

// The file name ("Data32" ...) and the title ("Recipes" ...) of a kind; the
// empty text above 9.
std::string TableFile(uint32_t kind);
std::string TableTitle(uint32_t kind);
// Brings the kind's table up to date and answers whether it is loaded; false
// above 9, reading nothing.
bool TableLoaded(uint32_t kind);

// "Apprentice", "Adept", "Master", "Legendary" for 0..3; empty otherwise.
std::string SkillGrade(uint32_t grade);
// The name of a game map (6..27), or the empty text.
std::string MapName(uint32_t map);

// Reads a file of at most 256 MiB whole; false, and `out` empty, on any
// failure. A larger file is not read at all.
bool ReadWhole(const std::string& path, std::string& out);

// A cursor over a typed file's bytes, which it borrows for one decode. In
// scrambled mode every word is masked with mask bytes 0..3 and every text
// field with the mask bytes from 0, whatever its position; in plain mode
// bytes are taken as they stand. The first read past the end clears Ok for
// good and yields 0 or the empty text without moving.
class TableReader {
public:
    static TableReader Plain(std::string_view bytes);
    static TableReader Scrambled(std::string_view bytes, uint32_t maskStart);

    // A little-endian word.
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    // A text field of `length` bytes: the bytes before its first zero (all
    // of them when there is none); the cursor moves past the whole field.
    // A scrambled field is at most kMaskBytes long.
    std::string ReadText(size_t length);
    // A count word: at most 1,000,000, and no more entries of `smallest`
    // bytes than the bytes left after it hold. False (and Ok cleared) when
    // it breaks either rule or cannot be read.
    bool ReadCount(size_t smallest, uint32_t& count);

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    size_t Left() const { return m_bytes.size() - m_position; }
    // Every read succeeded and the cursor stands at the end of the bytes.
    bool AtEnd() const { return m_ok && m_position == m_bytes.size(); }

private:
    TableReader(std::string_view bytes, bool scrambled, uint32_t maskStart);

    std::string_view m_bytes;
    size_t m_position = 0;
    bool m_scrambled = false;
    bool m_ok = true;
    std::vector<uint8_t> m_mask;
};

// The first entry of `list` whose id equals `id`, or null.
template <class Entry>
    requires requires(const Entry& entry) { entry.id; }
const Entry* FindById(const std::vector<Entry>& list, int32_t id) {
    for (const Entry& entry : list)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Empties a list and releases its memory.
template <class List>
void Release(List& list) {
    List().swap(list);
}

// The little-endian word at `at`; the caller sees that four bytes are there.
uint32_t WordAt(std::string_view bytes, size_t at);
// The bytes of a fixed-size field before its first zero (all when none).
std::string FieldText(std::string_view field);

// Whether no value repeats among `values` (which it sorts).
bool AllDistinct(std::vector<int32_t>& values);

// Runs a decode; memory that cannot be had fails it like a broken rule.
template <class Decode>
bool NoThrow(Decode decode) noexcept {
    try {
        return decode();
    } catch (const std::exception&) {
        return false;
    }
}

// The shared Load of every table type: the file read whole, then the table's
// Decode; any failure leaves the table empty.
template <class Table>
bool LoadTable(Table& table, const std::string& path) {
    std::string bytes;
    if (ReadWhole(path, bytes) && NoThrow([&] { return table.Decode(bytes); })) return true;
    table.Clear();
    return false;
}

// The shared step of every accessor: when the data generation differs from
// the table's stamp, the stamp is taken first, the table emptied and read
// again from the data folder.
template <class Table>
const Table& Refreshed(Table& table, uint32_t kind) {
    const uint64_t generation = Generation();
    if (table.stamp == generation) return table;
    table.stamp = generation;
    table.Clear();
    table.Load(Folder() + TableFile(kind));
    return table;
}

}  // namespace ashen::data
