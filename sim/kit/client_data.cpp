/*
 * Builds the simulated client's Data folder. Tables lists nine record tables, each with a file
 * name, a header value and a few records built field by field. WriteClientData writes each table
 * through WriteRecordFile, then writes the recipes and feats files in their own formats through
 * WriteWhole. Every file is attempted even after an earlier one fails, and the result is false if
 * any write failed.
 */
#include "sim/kit/client_data.h"

#include <vector>

#include "core/data/typed_tables.h"
#include "core/platform/platform.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::sim {

namespace {

using tools::Record;

// name is appended directly to the folder path, and header is passed unchanged to WriteRecordFile.
struct TableFile {
    const char* name;
    size_t header;
    std::vector<Record> records;
};

// Builds a fresh list on each call. The Wolf record carries 15 resistances of 0.1 each.
std::vector<TableFile> Tables() {
    return {
        {"Data07",
         4,
         {
             Record().Text("name", "Practice Sword").Int("fam", 4).Int("o_purp", 10).Int("wght", 6),
             Record().Text("name", "Iron Ore").Int("fam", 6).Int("o_purp", 6).Int("wght", 2),
             Record().Text("name", "Leather Pack").Int("flags", 1).Int("slots", 12),
             Record().Text("name", "Healing Potion").Int("o_purp", 5),
             Record()
                 .Text("name", "Wolf")
                 .Int("fam", 2)
                 .Int("n_level", 5)
                 .Int("n_min_h", 30)
                 .Int("n_max_h", 40)
                 .Int("n_dtype", 2)
                 .Int("n_dtype_dot", 10)
                 .Int("n_ctype", 1)
                 .Reals("n_resistances", std::vector<double>(15, 0.1)),
         }},
        {"Data09", 4, {Record().Text("name", "Grass").Int("walk", 1), Record().Text("name", "Wall").Int("walk", 0)}},
        {"Data13", 16, {Record().Text("name", "Mining").Int("max", 100).Ints("kids", {}).Int("numc", 0)}},
        {"Data16", 8, {Record().Text("name", "Light").Text("desc", "A small light").Int("icon", 1)}},
        {"Data22", 4, {Record().Text("name", "Warrior").Ints("attr", {10, 5, 8, 9})}},
        {"Data23", 4, {Record().Text("name", "Human").Int("gend", 0)}},
        {"Data27", 4, {Record().Text("name", "Primer").Text("text", "Read me.")}},
        {"Data15", 4, {Record().Text("name", "Spark").Int("life", 10)}},
        {"Data18", 4, {Record().Text("name", "Glow").Real("rate", 0.5)}},
    };
}

}  // namespace

bool WriteClientData(const std::string& folder) {
    bool written = true;
    // Placing the call before `&& written` makes every write run even after a failure. For
    // example, if Data07 fails, written turns false but Data09 onward are still written.
    for (const TableFile& table : Tables())
        written = tools::WriteRecordFile(folder + table.name, table.records, table.header) && written;
    // Two recipes of the Object types above, and two feats.
    const std::vector<data::Trade> trades = {{1, "Smithing"}, {2, "Alchemy"}};
    const std::vector<data::Recipe> recipes = {{0, 0, 10, 1, 0, 0, {{1, 3}}}, {1, 3, 2, 2, 4, 0, {{1, 1}, {4, 2}}}};
    const std::vector<data::Feat> feats = {{1, 0, 5, 0, "Steady Hand", "Steadier strokes at the anvil.", true, {}},
                                           {2, 0, 3, 0, "Quick Draw", "Draws a weapon faster.", false, {{1, 2}}}};
    // Counts as written only when WriteWhole answers kOk.
    written = platform::WriteWhole(folder + data::TableFile(data::kRecipesTable),
                                   tools::RecipesFile(data::kRecipesMaskStart, trades, recipes), false) ==
                  platform::kOk &&
              written;
    written = platform::WriteWhole(folder + data::TableFile(data::kFeatsTable), tools::FeatsFile(feats, {}), false) ==
                  platform::kOk &&
              written;
    // True only when all eleven files were written: the nine tables, the recipes and the feats.
    return written;
}

}  // namespace ashen::sim
