/*
 * Serialises game data tables into fixed binary layouts. TableWriter accumulates bytes and XORs
 * fixed-width numbers and text fields with a byte sequence that TableMask derives from a start
 * value; Raw bytes, and the bytes after Counted's length word, pass through unmasked. Each
 * function ending in File writes counts and fields in a fixed order through one writer and returns
 * its bytes. The functions ending in Entry build fixed-size blocks and pad short inputs with
 * default rows. PutMaskedU32 patches one masked word into bytes that are already built.
 */
#include "tools/table_writer.h"

#include <algorithm>

#include "tools/record_writer.h"

namespace ashen::tools {

namespace {

// Number of mask bytes each masked writer precomputes; the widest Field here is 260 bytes, well
// within it.
constexpr size_t kFullMask = 32768;

}  // namespace

// Linear congruential sequence: each step multiplies by 65539 and adds 1 modulo 2^32, and bits 16
// to 23 of the new state become the byte. With start 0 the states are 1 then 65540, giving mask
// bytes 0 then 1.
std::vector<uint8_t> TableMask(uint32_t start, size_t bytes) {
    std::vector<uint8_t> mask(bytes);
    uint32_t state = start;
    for (size_t k = 0; k < bytes; ++k) {
        state = state * 65539u + 1u;
        mask[k] = static_cast<uint8_t>((state >> 16) & 0xFF);
    }
    return mask;
}

// The whole mask is computed once per writer, so each write only indexes into it.
TableWriter::TableWriter(uint32_t maskStart) : m_mask(TableMask(maskStart, kFullMask)) {}

// Each word is XORed with mask bytes 0 to 3, whatever its position in the output; an empty mask
// leaves the bytes unchanged.
TableWriter& TableWriter::U32(uint32_t value) {
    for (size_t k = 0; k < 4; ++k) {
        uint8_t byte = static_cast<uint8_t>((value >> (8 * k)) & 0xFF);
        if (!m_mask.empty()) byte ^= m_mask[k];
        m_bytes += static_cast<char>(byte);
    }
    return *this;
}

// Text longer than width is cut and shorter text is padded with zeros. The mask restarts at byte 0
// for every field, so the padding bytes come out equal to the mask bytes.
TableWriter& TableWriter::Field(std::string_view text, size_t width) {
    for (size_t j = 0; j < width; ++j) {
        uint8_t byte = j < text.size() ? static_cast<uint8_t>(text[j]) : 0;
        if (!m_mask.empty()) byte ^= m_mask[j];
        m_bytes += static_cast<char>(byte);
    }
    return *this;
}

// Only the length word is masked; the bytes themselves go through Raw unchanged.
TableWriter& TableWriter::Counted(std::string_view bytes) {
    U32(static_cast<uint32_t>(bytes.size()));
    return Raw(bytes);
}

TableWriter& TableWriter::Raw(std::string_view bytes) {
    m_bytes.append(bytes);
    return *this;
}

std::string RecipesFile(uint32_t maskStart, const std::vector<data::Trade>& trades,
                        const std::vector<data::Recipe>& recipes) {
    TableWriter out(maskStart);
    // Starts with a word 1, then the trade count with 32-byte names, then each recipe's five
    // numbers and its material pairs after their count.
    out.U32(1).U32(static_cast<uint32_t>(trades.size()));
    for (const data::Trade& trade : trades) out.Field(trade.name, 32).I32(trade.id);
    out.U32(static_cast<uint32_t>(recipes.size()));
    for (const data::Recipe& recipe : recipes) {
        out.I32(recipe.product).I32(recipe.level).I32(recipe.unmappedB).I32(recipe.unmappedC).I32(recipe.trade);
        out.U32(static_cast<uint32_t>(recipe.materials.size()));
        for (const data::Material& material : recipe.materials) out.I32(material.item).I32(material.count);
    }
    return out.Bytes();
}

std::string QuestsFile(uint32_t maskStart, const std::vector<data::Quest>& quests) {
    TableWriter out(maskStart);
    out.U32(1).U32(static_cast<uint32_t>(quests.size()));
    for (const data::Quest& quest : quests) {
        out.I32(quest.id).I32(quest.grade).I32(quest.map).Field(quest.title, 64).I32(quest.extra);
        out.U32(static_cast<uint32_t>(quest.stages.size()));
        for (const data::QuestStage& stage : quest.stages) {
            out.I32(stage.number);
            for (int32_t value : stage.values) out.I32(value);
            // Each stage stores its flag as a 0 or 1 word and its text in a 128-byte field.
            out.U32(stage.flag ? 1 : 0).Field(stage.text, 128);
        }
    }
    return out.Bytes();
}

std::string EncountersFile(uint32_t maskStart, const std::vector<EncounterMapEntry>& maps) {
    TableWriter out(maskStart);
    out.U32(1).U32(static_cast<uint32_t>(maps.size()));
    for (const EncounterMapEntry& map : maps) {
        out.I32(map.id).U32(static_cast<uint32_t>(map.cells.size()));
        // A map without cells ends after its zero count, and no width or height is written for it.
        if (map.cells.empty()) continue;
        out.U32(map.width).U32(map.height);
        for (const EncounterMapEntry::Cell& cell : map.cells) {
            out.I32(cell.index).U32(static_cast<uint32_t>(cell.creatures.size()));
            for (int32_t creature : cell.creatures) out.I32(creature);
        }
    }
    return out.Bytes();
}

std::string RegionsFile(uint32_t maskStart, const std::vector<data::Region>& regions) {
    TableWriter out(maskStart);
    out.U32(1).U32(static_cast<uint32_t>(regions.size()));
    for (const data::Region& region : regions) {
        out.I32(region.id).I32(region.width).I32(region.height);
        // No count is written for the cells; they follow the height directly.
        for (int32_t value : region.cells) out.I32(value);
    }
    return out.Bytes();
}

std::string TripleListFile(uint32_t maskStart, uint32_t version, const std::vector<data::TripleListEntry>& entries) {
    TableWriter out(maskStart);
    out.U32(version);
    // Version 1 puts four zero words after the version and any other version puts two, before the
    // entry count.
    for (int word = version == 1 ? 4 : 2; word > 0; --word) out.U32(0);
    out.U32(static_cast<uint32_t>(entries.size()));
    for (const data::TripleListEntry& entry : entries) {
        // A constant word 1 follows each entry's id.
        out.I32(entry.id).U32(1);
        for (int32_t value : entry.values) out.I32(value);
        out.U32(static_cast<uint32_t>(entry.triples.size()));
        for (const auto& triple : entry.triples)
            for (int32_t value : triple) out.I32(value);
    }
    return out.Bytes();
}

std::string SlotFile(uint32_t maskStart, const std::vector<SlotEntry>& records) {
    TableWriter out(maskStart);
    // No record count is written. The name field is 6 bytes wide for kind 1 and 33 for any other
    // kind.
    for (const SlotEntry& record : records) {
        out.U32(record.kind).Field(record.name, record.kind == 1 ? 6 : 33);
        out.I32(record.a).I32(record.b).I32(record.c);
        for (const std::string& text : record.texts) out.Field(text, 48);
    }
    return out.Bytes();
}

std::string FeatsFile(const std::vector<data::Feat>& feats, const std::vector<data::FeatGroup>& groups) {
    // This writer gets no mask start, and names and descriptions are length-prefixed through
    // Counted.
    TableWriter out;
    out.U32(static_cast<uint32_t>(feats.size()));
    for (const data::Feat& feat : feats) {
        out.I32(feat.id).Counted(feat.name).Counted(feat.description);
        out.I32(feat.valueA).I32(feat.maximumPoints).I32(feat.valueB).U32(feat.passive ? 1 : 0);
        out.U32(static_cast<uint32_t>(feat.requirements.size()));
        for (const data::FeatRequirement& requirement : feat.requirements)
            out.I32(requirement.feat).I32(requirement.points);
    }
    out.U32(static_cast<uint32_t>(groups.size()));
    for (const data::FeatGroup& group : groups) {
        out.I32(group.key).U32(static_cast<uint32_t>(group.entries.size()));
        for (const data::FeatGroupEntry& entry : group.entries) {
            out.I32(entry.a).I32(entry.b).U32(static_cast<uint32_t>(entry.feats.size()));
            for (int32_t feat : entry.feats) out.I32(feat);
        }
    }
    return out.Bytes();
}

std::string AnimationsFile(const std::vector<data::Animation>& animations) {
    TableWriter out;
    out.U32(static_cast<uint32_t>(animations.size()));
    for (const data::Animation& animation : animations) {
        out.I32(animation.id).U32(animation.eightFacings ? 1 : 0).U32(animation.secondFlag ? 1 : 0);
        out.I32(animation.numberA).I32(animation.numberB).I32(animation.numberC);
        out.U32(static_cast<uint32_t>(animation.sequences.size()));
        for (const data::AnimationSequence& sequence : animation.sequences) {
            out.Counted(sequence.name).U32(sequence.firstFlag ? 1 : 0).U32(sequence.secondFlag ? 1 : 0);
            out.I32(sequence.frameTime).I32(sequence.numberD).I32(sequence.frameCount);
            for (int32_t frame : sequence.frames) out.I32(frame);
        }
    }
    return out.Bytes();
}

std::string PalettesFile(const std::vector<data::Palette>& palettes) {
    std::string out(data::kPaletteFileBytes, '\0');
    // Palettes past kPaletteCount are dropped, and slots without a palette stay zero.
    const size_t count = std::min(palettes.size(), data::kPaletteCount);
    for (size_t k = 0; k < count; ++k) {
        const data::Palette& palette = palettes[k];
        // Names fill 32-byte slots from offset 0; they are cut at 32 bytes, and shorter names are
        // left zero-padded.
        out.replace(32 * k, std::min<size_t>(palette.name.size(), 32), palette.name, 0, 32);
        for (size_t i = 0; i < data::kPaletteColours; ++i) {
            // Colours start at offset 8192 in 128-byte blocks with a 4-byte slot each. Only the
            // low two bytes of each slot are written, low byte first. Palette 1, colour 2 lands at
            // 8192 + 128 + 8 = 8328.
            const size_t at = 8192 + 128 * k + 4 * i;
            out[at] = static_cast<char>(palette.colours[i] & 0xFF);
            out[at + 1] = static_cast<char>(palette.colours[i] >> 8);
        }
    }
    return out;
}

std::string WordListFile(const std::vector<std::string>& words) {
    TableWriter out;
    out.U32(static_cast<uint32_t>(words.size()));
    for (const std::string& word : words) out.Field(word, 48);
    return out.Bytes();
}

std::string IndexFile(uint32_t entriesPerPart, const std::vector<data::ArchiveEntry>& entries) {
    TableWriter out;
    out.U32(static_cast<uint32_t>(entries.size())).U32(entriesPerPart);
    for (const data::ArchiveEntry& entry : entries)
        out.Field(entry.name, 32).U32(entry.size).U32(entry.further).U32(entry.offset);
    return out.Bytes();
}

std::string PackedFile(const std::vector<std::string>& entries) {
    TableWriter out;
    const auto count = static_cast<uint32_t>(entries.size());
    // The header is 8 bytes of count and first offset plus an 8-byte row per entry, so data begins
    // right after it. Two entries of 3 and 5 bytes start at 24 and get rows (24, 3) and (27, 5).
    uint32_t at = 8 * (count + 1);
    out.U32(count).U32(at);
    for (const std::string& entry : entries) {
        out.U32(at).U32(static_cast<uint32_t>(entry.size()));
        at += static_cast<uint32_t>(entry.size());
    }
    for (const std::string& entry : entries) out.Raw(entry);
    return out.Bytes();
}

std::string CellBlockEntry(const data::CellBlock& block) {
    // 256 words of first fill offsets 0 to 1023. From 1024 come 256 eight-byte slots, each holding
    // a word of second and a byte of third, with the other three bytes staying zero.
    std::string out(3072, '\0');
    for (size_t i = 0; i < 256; ++i) {
        PutU32(out, 4 * i, block.first[i]);
        PutU32(out, 1024 + 8 * i, block.second[i]);
        out[1028 + 8 * i] = static_cast<char>(block.third[i]);
    }
    return out;
}

std::string NameTableEntry(const std::vector<data::NamedNumber>& rows) {
    TableWriter out;
    // Always writes 2048 rows of a 128-byte name and a number. Missing rows are
    // default-constructed, and rows beyond 2048 are ignored.
    for (size_t k = 0; k < 2048; ++k) {
        const data::NamedNumber row = k < rows.size() ? rows[k] : data::NamedNumber();
        out.Field(row.name, 128).I32(row.number);
    }
    return out.Bytes();
}

std::string GroupTableEntry(const std::vector<data::NamedGroup>& groups) {
    TableWriter out;
    for (size_t k = 0; k < 256; ++k) {
        const data::NamedGroup group = k < groups.size() ? groups[k] : data::NamedGroup();
        // The count word records the list's full size, while the 32 number slots hold its first 32
        // numbers followed by zeros.
        out.Field(group.name, 32).U32(static_cast<uint32_t>(group.numbers.size()));
        for (size_t n = 0; n < 32; ++n) out.U32(n < group.numbers.size() ? group.numbers[n] : 0);
    }
    return out.Bytes();
}

std::string KeyedNameEntry(const std::vector<data::NamedNumber>& rows) {
    TableWriter out;
    // The 272 zero bytes match one row's size (4 + 260 + 4 + 4) and fill slot 0. Row k then holds
    // rows[k - 1] for k from 1 to 127.
    out.U32(static_cast<uint32_t>(rows.size())).Raw(std::string(272, '\0'));
    for (size_t k = 1; k < 128; ++k) {
        const data::NamedNumber row = k <= rows.size() ? rows[k - 1] : data::NamedNumber();
        out.I32(row.key).Field(row.name, 260).I32(row.number).U32(0);
    }
    return out.Bytes();
}

void PutMaskedU32(std::string& bytes, uint32_t maskStart, size_t at, uint32_t value) {
    const std::vector<uint8_t> mask = TableMask(maskStart, 4);
    // Folds mask bytes 0 to 3 into a little-endian word, the same bytes U32 XORs in, so the
    // patched word reads as a masked U32 would.
    PutU32(bytes, at, value ^ (mask[0] | mask[1] << 8 | mask[2] << 16 | static_cast<uint32_t>(mask[3]) << 24));
}

}  // namespace ashen::tools
