// What the game data browser decides, apart from its drawing: its nineteen
// tables (the nine named-field record tables, then the ten typed tables),
// the rows a find text lists with their labels, the creature line of a
// record, and the entries of the typed tables' content pages.
//
// Game's thread only: the client's tables are read on this thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/animation_table.h"
#include "core/data/encounter_table.h"
#include "core/data/feat_table.h"
#include "core/data/palette_tables.h"
#include "core/data/profanity_table.h"
#include "core/data/quest_table.h"
#include "core/data/recipe_table.h"
#include "core/data/record_file.h"
#include "core/data/region_table.h"

namespace ashen::gamedata {

inline constexpr int32_t kTableCount = 19;
// Tables from here on are typed tables: kind = table - kFirstTyped.
inline constexpr int32_t kFirstTyped = 9;
inline constexpr size_t kMostRows = 100000;
inline constexpr size_t kFindBytes = 64;

// A stored table number put into 0..18.
int32_t ClampTable(int32_t stored);
std::string TableTitle(int32_t table);
std::string TableFile(int32_t table);

// ---- record tables

// The records whose name or description is not blank and contains the find
// text (ignoring case), in record order, at most kMostRows; with
// `creaturesOnly`, of those only the records of family ("fam") 2.
std::vector<int32_t> ListRows(const data::RecordFile& file, const std::string& find, bool creaturesOnly);
// The list line of a record: "%5d  <name>  (shown as: <desc>)" when the
// description is short (under 48 bytes) and not the name, else
// "%5d  <name>"; cut to fit 200 bytes.
std::string RowLabel(const data::Row& row);
// "Level 5, health 30-40, hits with Blunt, and its hits leave Poison" for a
// creature record of the Object types table; empty for any other record.
std::string CreatureLine(int32_t index);

// ---- content pages of the typed tables

struct Entry {
    std::string label;    // the list line
    std::string details;  // what the record means, in words
};

// "<display text> (<id>)", with "Type" for an id without a display text.
std::string ObjectLabel(int32_t id);

std::vector<Entry> RecipeEntries(const data::RecipeTable& table);
std::vector<Entry> QuestEntries(const data::QuestTable& table);
std::vector<Entry> EncounterEntries(const data::EncounterTable& table);
std::vector<Entry> RegionEntries(const data::RegionTable& table);
std::vector<Entry> FeatEntries(const data::FeatTable& table);
std::vector<Entry> AnimationEntries(const data::AnimationTable& table);
std::vector<Entry> PaletteEntries(const data::PaletteTable& table);
std::vector<Entry> ColorEntries(const data::ColorTable& table);
std::vector<Entry> WordEntries(const data::ProfanityTable& table);
// The entries of typed table `kind` (0..9) as the client's data holds it.
std::vector<Entry> BuildEntries(uint32_t kind);
// Keeps, in order, the entries whose lower-cased label, a blank and
// lower-cased details contain the lower-cased find text.
void FilterEntries(std::vector<Entry>& entries, const std::string& find);
// The grey note of the recipes' and the encounters' pages; null for others.
const char* ContentNote(uint32_t kind);

// The page's state, apart from its drawing.
struct Browser {
    uint64_t generation = UINT64_MAX;  // the client data generation the lists were built for
    std::vector<Entry> entries;        // the content page's, after the filter
    int32_t entriesBeforeFilter = 0;
    int32_t table = 0;
    char find[kFindBytes] = {};
    bool creaturesOnly = false;
    bool dirty = true;
    std::vector<int32_t> rows;  // the record table's listed records
    int32_t selected = -1;      // a record index, or a position in `entries`; -1 for none

    // A new client data generation: the lists are built again, nothing picked.
    void NoteGeneration(uint64_t now);
    void PickTable(int32_t picked);
    // The stored "file" taken on load.
    void Load(int32_t stored);
    // The find text or the creatures switch changed.
    void Changed() { dirty = true; }
    // Rebuilds `rows` from the file when dirty; the file has records.
    void RebuildRows(const data::RecordFile& file);
    // Rebuilds `entries` when dirty from the built entries.
    void RebuildEntries(std::vector<Entry> built);
};

}  // namespace ashen::gamedata
