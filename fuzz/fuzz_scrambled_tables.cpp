// Fuzzes the decoders of the scrambled files: recipes, quests, encounters,
// regions, the slot file and the triple list, then the lookups over what they
// decoded. The first byte picks the decoder; the rest is the file, scrambled
// with the seeds' start value. No single allocation may exceed a small
// allowance plus eight bytes per byte of input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/encounter_table.h"
#include "core/data/quest_table.h"
#include "core/data/recipe_table.h"
#include "core/data/region_table.h"
#include "core/data/slot_file.h"
#include "core/data/triple_list.h"
#include "fuzz/allocation_limit.h"

namespace {

using namespace ashen::data;

// Passed unchanged to every decoder as the seed mask.
constexpr uint32_t kSeedMask = 0x2468ACE1;

// Traps so the fuzzer reports a broken property as a crash.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Recipes(std::string_view file) {
    RecipeTable table;
    const bool ok = table.Decode(file, kSeedMask);
    // The return value must match `loaded`, and a failed decode must leave no partial rows behind.
    Check(ok == table.loaded && (ok || (table.trades.empty() && table.recipes.empty())));
    for (const Recipe& recipe : table.recipes) {
        // Every decoded recipe's trade must resolve among the decoded trades.
        Check(FindById(table.trades, recipe.trade) != nullptr);
        (void)FindRecipe(table, recipe.product, -1);
        (void)RecipesUsing(table, recipe.product);
    }
    (void)RecipeAt(table, static_cast<int32_t>(table.recipes.size()));
}

void Quests(std::string_view file) {
    QuestTable table;
    const bool ok = table.Decode(file, kSeedMask);
    Check(ok == table.loaded && (ok || table.quests.empty()));
    // Decoded titles stay within 64 characters and ids are never negative.
    for (const Quest& quest : table.quests) Check(quest.title.size() <= 64 && quest.id >= 0);
    (void)QuestsTitled(table, "a", 8);
}

void Encounters(std::string_view file) {
    EncounterTable table;
    const bool ok = table.Decode(file, kSeedMask);
    Check(ok == table.loaded && (ok || table.maps.empty()));
    size_t ids = 0;
    for (const EncounterMap& map : table.maps) {
        for (const auto& [index, list] : map.cells) {
            Check(index >= 0 && index < map.width * map.height);
            ids += list.size();
            // Each cell covers 16 by 16 units. For example, with width 5, index 7 gives x 32 and y
            // 16, and the probe at (47, 31) is that cell's last point.
            const int32_t x = (index % map.width) * 16;
            const int32_t y = (index / map.width) * 16;
            // The lookup must return this very list, unless `FindMap` resolves the id to another
            // map sharing it.
            Check(&EncounterCell(table, map.id, x + 15, y + 15) == &list || FindMap(table, map.id) != &map);
            if (!list.empty()) (void)CellsListing(table, list.front(), map.id);
        }
        (void)EncounterCell(table, map.id, -1, 0);
        (void)EncounterCell(table, map.id, 65535, 65535);
    }
    // Every listed id must have taken at least four bytes of the file.
    Check(ids * 4 <= file.size());
}

void Regions(std::string_view file) {
    RegionTable table;
    const bool ok = table.Decode(file, kSeedMask);
    Check(ok == table.loaded && (ok || table.regions.empty()));
    size_t cells = 0;
    for (const Region& region : table.regions) {
        cells += region.cells.size();
        // Computed in `size_t` so that width times height cannot overflow `int32_t`.
        Check(region.cells.size() == static_cast<size_t>(region.width) * static_cast<size_t>(region.height));
        (void)RegionValue(table.regions, region.id, region.width * 16 - 1, region.height * 16 - 1);
    }
    Check(cells * 4 <= file.size());
}

void Slots(std::string_view file) {
    // Starts with one record, so a failed decode must clear it, and a successful one must yield
    // exactly 48.
    std::vector<SlotRecord> records(1);
    const bool ok = DecodeSlotFile(file, records, kSeedMask);
    Check(ok ? records.size() == 48 : records.empty());
}

void Triples(std::string_view file) {
    std::vector<TripleListEntry> entries(1);
    const bool ok = DecodeTripleList(file, entries, kSeedMask);
    Check(ok || entries.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Empty input has no selector byte to read.
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    // The allowance holds for the whole call and grows by eight bytes per byte of the file.
    const fuzz::AllocationLimit limit(file.size(), 8);
    // Selectors 5 and above fall to the default branch.
    switch (data[0] % 6) {
    case 0: Recipes(file); break;
    case 1: Quests(file); break;
    case 2: Encounters(file); break;
    case 3: Regions(file); break;
    case 4: Slots(file); break;
    default: Triples(file); break;
    }
    return 0;
}
