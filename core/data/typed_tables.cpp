/*
 * Holds the kind and name tables and the pieces every typed-table decoder uses: a size-limited
 * whole-file read and the TableReader cursor. A scrambled cursor precomputes 32768 mask bytes from
 * its start value. Every word is unmasked with the first four mask bytes, and every text field
 * with the mask bytes from the first on. Any failed read or count check clears the cursor's Ok
 * flag, after which every read returns 0 or the empty text.
 */
#include "core/data/typed_tables.h"

#include <algorithm>
#include <array>

#include "core/data/animation_table.h"
#include "core/data/encounter_table.h"
#include "core/data/feat_table.h"
#include "core/data/palette_tables.h"
#include "core/data/profanity_table.h"
#include "core/data/quest_table.h"
#include "core/data/recipe_table.h"
#include "core/data/region_table.h"
#include "core/platform/platform.h"

namespace ashen::data {

namespace {

struct KindInfo {
    const char* title;
    const char* file;
};

// The order must match TableKind, since TableFile and TableTitle index this array by kind.
constexpr std::array<KindInfo, kTableKindCount> kKinds = {{
    {"Recipes", "Data32"},
    {"Quests", "Data29"},
    {"Encounters", "Data30"},
    {"Regions", "Data31"},
    {"Feats", "Data28"},
    {"Animations", "Data19"},
    {"Palettes", "Data20"},
    {"Interface palette", "Data01"},
    {"Title palette", "Data02"},
    {"Profanity", "Data24"},
}};

constexpr std::array<const char*, 4> kGrades = {"Apprentice", "Adept", "Master", "Legendary"};

constexpr uint32_t kFirstMap = 6;
constexpr std::array<const char*, 22> kMaps = {
    "Valinor",      "",          "Silvest Valley",       "Krythan",        "Darkwoods",
    "Battle Plains", "Black Swamp", "Highlands",         "Western Isles",  "Valley of the Giants",
    "",             "Heartwood Coast", "Tundria",        "",               "",
    "Sands Of Creation", "",     "",                     "Breakwater",     "",
    "",             "Broken Finger",
};

}  // namespace

std::string TableFile(uint32_t kind) { return kind < kTableKindCount ? kKinds[kind].file : ""; }

std::string TableTitle(uint32_t kind) { return kind < kTableKindCount ? kKinds[kind].title : ""; }

bool TableLoaded(uint32_t kind) {
    switch (kind) {
    // Each case answers the loaded flag of the table its accessor returns.
    case kRecipesTable: return Recipes().loaded;
    case kQuestsTable: return Quests().loaded;
    case kEncountersTable: return Encounters().loaded;
    case kRegionsTable: return Regions().loaded;
    case kFeatsTable: return Feats().loaded;
    case kAnimationsTable: return Animations().loaded;
    case kPalettesTable: return Palettes().loaded;
    case kInterfacePaletteTable: return InterfacePalette().loaded;
    case kTitlePaletteTable: return TitlePalette().loaded;
    case kProfanityTable: return Profanity().loaded;
    default: return false;
    }
}

std::string SkillGrade(uint32_t grade) { return grade < kGrades.size() ? kGrades[grade] : ""; }

std::string MapName(uint32_t map) {
    // The first test keeps the unsigned subtraction from wrapping: map 5 gives the empty text, map
    // 6 Valinor and map 27 Broken Finger; slots holding the empty text give it too.
    return map >= kFirstMap && map - kFirstMap < kMaps.size() ? kMaps[map - kFirstMap] : "";
}

bool ReadWhole(const std::string& path, std::string& out) {
    out.clear();
    // A file too large is refused on its size, without opening it; the read
    // itself stops at the limit should the file grow meanwhile.
    const int64_t size = platform::FileSize(path);
    if (size > static_cast<int64_t>(kMostTableFileBytes)) return false;
    if (platform::ReadWhole(path, out, kMostTableFileBytes) == platform::kOk &&
        static_cast<int64_t>(out.size()) >= size)
        return true;
    out.clear();
    return false;
}

TableReader::TableReader(std::string_view bytes, bool scrambled, uint32_t maskStart)
    : m_bytes(bytes), m_scrambled(scrambled) {
    if (!scrambled) return;
    m_mask.resize(kMaskBytes);
    uint32_t state = maskStart;
    for (uint8_t& byte : m_mask) {
        // Each mask byte is bits 16 to 23 of the state after state = state * 65539 + 1, computed
        // modulo 2^32.
        state = state * 65539u + 1u;
        byte = static_cast<uint8_t>(state >> 16);
    }
}

TableReader TableReader::Plain(std::string_view bytes) { return TableReader(bytes, false, 0); }

TableReader TableReader::Scrambled(std::string_view bytes, uint32_t maskStart) {
    return TableReader(bytes, true, maskStart);
}

uint32_t TableReader::ReadU32() {
    if (!m_ok || Left() < 4) {
        m_ok = false;
        return 0;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t byte = static_cast<uint8_t>(m_bytes[m_position + i]);
        // Byte i of every word is masked with mask byte i, whatever the word's position, and
        // shifted into bits 8*i and up.
        if (m_scrambled) byte ^= m_mask[i];
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    m_position += 4;
    return value;
}

std::string TableReader::ReadText(size_t length) {
    if (!m_ok || Left() < length || (m_scrambled && length > m_mask.size())) {
        m_ok = false;
        return {};
    }
    const char* field = m_bytes.data() + m_position;
    m_position += length;
    std::string text;
    if (!m_scrambled) return FieldText(std::string_view(field, length));
    for (size_t j = 0; j < length; ++j) {
        const char c = static_cast<char>(static_cast<uint8_t>(field[j]) ^ m_mask[j]);
        // Decoding stops at the first unmasked zero, but the position has already moved past the
        // whole field.
        if (c == '\0') break;
        text += c;
    }
    return text;
}

bool TableReader::ReadCount(size_t smallest, uint32_t& count) {
    count = ReadU32();
    // Left() is measured after the count word: with smallest 8 and 80 bytes left, counts up to 10
    // pass and 11 fails.
    if (m_ok && count <= kMostEntries && count <= Left() / smallest) return true;
    m_ok = false;
    count = 0;
    return false;
}

uint32_t WordAt(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

std::string FieldText(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }

bool AllDistinct(std::vector<int32_t>& values) {
    // Sorting first brings equal values side by side, so one neighbour scan finds any repeat; the
    // caller's list is left sorted.
    std::sort(values.begin(), values.end());
    return std::adjacent_find(values.begin(), values.end()) == values.end();
}

}  // namespace ashen::data
