// Writes the client's typed tables, archives and slot files as the game lays
// them out, for the tests, the benchmarks and the fuzz seeds. Scrambled files
// are masked with the writer's own mask routine, which follows the same rule
// as the reader: from the start value, state = state x 65,539 + 1 (mod 2^32)
// for each mask byte, the byte being bits 16..23 of the new state; every word
// is masked with mask bytes 0..3 and every text field from mask byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/animation_table.h"
#include "core/data/archive_lists.h"
#include "core/data/archives.h"
#include "core/data/feat_table.h"
#include "core/data/palette_tables.h"
#include "core/data/quest_table.h"
#include "core/data/recipe_table.h"
#include "core/data/region_table.h"
#include "core/data/slot_file.h"
#include "core/data/triple_list.h"

namespace ashen::tools {

// The first `bytes` mask bytes of a scrambled file whose mask starts at `start`.
std::vector<uint8_t> TableMask(uint32_t start, size_t bytes);

// Appends the fields of a typed file, plain or scrambled.
class TableWriter {
public:
    // Plain: everything as it stands.
    TableWriter() = default;
    // Scrambled with the mask that starts at `maskStart`.
    explicit TableWriter(uint32_t maskStart);

    TableWriter& U32(uint32_t value);
    TableWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    // A text field of `width` bytes: the text, cut to the width, then zeros.
    TableWriter& Field(std::string_view text, size_t width);
    // A u32 length and the bytes as they stand (the plain files' texts).
    TableWriter& Counted(std::string_view bytes);
    // Bytes as they stand, unmasked.
    TableWriter& Raw(std::string_view bytes);

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::vector<uint8_t> m_mask;
};

// One map entry as the file holds it: cell entries in file order, an index
// free to repeat. Width and height are written only when there are cells.
struct EncounterMapEntry {
    int32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    struct Cell {
        int32_t index = 0;
        std::vector<int32_t> creatures;
    };
    std::vector<Cell> cells;
};

// One slot record; its kind is 1 with 8 texts and 2 otherwise.
struct SlotEntry {
    uint32_t kind = 2;
    std::string name;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    std::vector<std::string> texts;  // as many as the kind holds
};

// The scrambled files, version word first (the triple list's header words
// are zeros).
std::string RecipesFile(uint32_t maskStart, const std::vector<data::Trade>& trades,
                        const std::vector<data::Recipe>& recipes);
std::string QuestsFile(uint32_t maskStart, const std::vector<data::Quest>& quests);
std::string EncountersFile(uint32_t maskStart, const std::vector<EncounterMapEntry>& maps);
std::string RegionsFile(uint32_t maskStart, const std::vector<data::Region>& regions);
std::string TripleListFile(uint32_t maskStart, uint32_t version, const std::vector<data::TripleListEntry>& entries);
std::string SlotFile(uint32_t maskStart, const std::vector<SlotEntry>& records);

// The plain files.
std::string FeatsFile(const std::vector<data::Feat>& feats, const std::vector<data::FeatGroup>& groups);
std::string AnimationsFile(const std::vector<data::Animation>& animations);
// 40,960 bytes; palettes beyond those given are zero.
std::string PalettesFile(const std::vector<data::Palette>& palettes);
std::string WordListFile(const std::vector<std::string>& words);

// Archives: an index file of the entries, and a packed file holding the
// entries' bytes one after another behind the directory.
std::string IndexFile(uint32_t entriesPerPart, const std::vector<data::ArchiveEntry>& entries);
std::string PackedFile(const std::vector<std::string>& entries);

// Archive entries of the archive-backed lists.
std::string CellBlockEntry(const data::CellBlock& block);
// 2,048 records; rows beyond those given are zero.
std::string NameTableEntry(const std::vector<data::NamedNumber>& rows);
// 256 records; each count is the group's number of numbers.
std::string GroupTableEntry(const std::vector<data::NamedGroup>& groups);
// The count word is the number of rows, which fill slots 1 onwards.
std::string KeyedNameEntry(const std::vector<data::NamedNumber>& rows);

// Overwrites the word at `at` of a scrambled file with a masked value.
void PutMaskedU32(std::string& bytes, uint32_t maskStart, size_t at, uint32_t value);

}  // namespace ashen::tools
