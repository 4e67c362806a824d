// GameDataBrowser: the menu page "Game Data" of the group "Records". One of
// the client's nineteen data tables, its rows narrowed by part of a name, and
// everything the picked row holds; the typed tables through content pages.
// The table last chosen is kept in the settings as "file". What the page
// decides comes first, as plain functions (game_data_browser.h); the module
// class draws with them.
#include "modules/bestiary/game_data_browser.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/data/record_file.h"
#include "core/data/records.h"
#include "core/data/tables.h"
#include "core/data/typed_tables.h"
#include "core/game/type_defs.h"
#include "core/host/registry.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "places/habitat.h"

namespace ashen::gamedata {

namespace {

using record::Decimal;

// A longer label is cut by snprintf, which still ends the buffer with a terminator.
constexpr size_t kLabelBytes = 200;
constexpr size_t kShortDescription = 48;  // descriptions this long or longer are not shown in a label

// The id as Decimal gives it, then two spaces, then the name.
std::string IdAndName(int32_t id, const std::string& name) { return Decimal(id) + "  " + name; }

}  // namespace

// Keeps a stored table number within 0..kTableCount-1, so an out-of-range setting picks the first
// or last table; for example, -3 gives 0.
int32_t ClampTable(int32_t stored) { return std::clamp(stored, 0, kTableCount - 1); }

// Numbers below kFirstTyped are record tables. The rest are typed tables offset by kFirstTyped, so
// kFirstTyped itself is typed table 0.
std::string TableTitle(int32_t table) {
    return table < kFirstTyped ? data::RecordTableTitle(table)
                               : data::TableTitle(static_cast<uint32_t>(table - kFirstTyped));
}

std::string TableFile(int32_t table) {
    return table < kFirstTyped ? data::RecordTableFile(table)
                               : data::TableFile(static_cast<uint32_t>(table - kFirstTyped));
}

// Names caps the matches at kMostRows before the creature filter runs. The filter keeps rows whose
// "fam" field is 2, and a missing field reads as -1 and is dropped. So fewer than kMostRows rows
// can be shown even when more creatures match.
std::vector<int32_t> ListRows(const data::RecordFile& file, const std::string& find, bool creaturesOnly) {
    std::vector<int32_t> rows = data::Names(file, find, kMostRows);
    if (creaturesOnly)
        std::erase_if(rows, [&file](int32_t index) { return file.Row(index).Int("fam", -1) != 2; });
    return rows;
}

// The index is padded to five columns. The description is added only when it is nonempty, shorter
// than kShortDescription and different from the name. For example, index 7, name "Rat" and desc
// "Giant rat" give "    7  Rat  (shown as: Giant rat)".
std::string RowLabel(const data::Row& row) {
    const std::string name = row.Text("name");
    const std::string desc = row.Text("desc");
    char shown[kLabelBytes];
    if (!desc.empty() && desc.size() < kShortDescription && desc != name) {
        std::snprintf(shown, sizeof shown, "%5d  %s  (shown as: %s)", row.Index(), name.c_str(), desc.c_str());
    } else {
        std::snprintf(shown, sizeof shown, "%5d  %s", row.Index(), name.c_str());
    }
    return shown;
}

// Returns an empty string when the index has no creature record, and the caller then draws
// nothing. Health is shown as a least-to-most range. The second damage clause appears only for a
// nonzero over-time kind.
std::string CreatureLine(int32_t index) {
    const data::CreatureRecord creature(index);
    if (!creature.present) return "";
    std::string line = "Level " + Decimal(creature.level) + ", health " + Decimal(creature.leastHealth) + "-" +
                       Decimal(creature.mostHealth) + ", hits with " + game::DamageTypeName(creature.damageKind);
    if (creature.damageOverTimeKind != 0)
        line += std::string(", and its hits leave ") + game::DamageTypeName(creature.damageOverTimeKind);
    return line;
}

// Falls back to "Type" when the id has no text, so id 40 with no text gives "Type (40)".
std::string ObjectLabel(int32_t id) {
    const std::string text = data::ObjectText(id);
    return (text.empty() ? "Type" : text) + " (" + Decimal(id) + ")";
}

// One entry per recipe, labelled by the recipe index and the product. A trade id not found in the
// table prints "?". Each material takes its own line, as its count and then its label.
std::vector<Entry> RecipeEntries(const data::RecipeTable& table) {
    std::vector<Entry> entries;
    for (const data::Recipe& recipe : table.recipes) {
        const std::string product = ObjectLabel(recipe.product);
        const data::Trade* trade = data::FindById(table.trades, recipe.trade);
        std::string details = "Product: " + product + "\nTrade: " + (trade ? trade->name : "?") +
                              "\nLevel: " + Decimal(recipe.level) + "\nMaterials:";
        for (const data::Material& material : recipe.materials)
            details.append("\n").append(Decimal(material.count)).append(" ").append(ObjectLabel(material.item));
        details += "\nUnmapped b: " + Decimal(recipe.unmappedB) + ", c: " + Decimal(recipe.unmappedC);
        entries.push_back({IdAndName(recipe.index, product), std::move(details)});
    }
    return entries;
}

// One entry per quest, labelled by id and title; the stages follow in the table's order, one line
// each.
std::vector<Entry> QuestEntries(const data::QuestTable& table) {
    std::vector<Entry> entries;
    for (const data::Quest& quest : table.quests) {
        std::string details = quest.title + "\n" + data::SkillGrade(static_cast<uint32_t>(quest.grade)) + ", " +
                              data::MapName(static_cast<uint32_t>(quest.map));
        for (const data::QuestStage& stage : quest.stages)
            details += "\nStage " + Decimal(stage.number) + ": " + stage.text;
        entries.push_back({IdAndName(quest.id, quest.title), std::move(details)});
    }
    return entries;
}

// Maps whose width is zero or less are skipped, which also keeps the % and / below from dividing
// by zero. Cell indexes run row by row across the width in blocks of 16 tiles. For example, width
// 10 and index 23 give tile 48, 32.
std::vector<Entry> EncounterEntries(const data::EncounterTable& table) {
    std::vector<Entry> entries;
    for (const data::EncounterMap& map : table.maps) {
        if (map.width <= 0) continue;
        for (const auto& [index, creatures] : map.cells) {
            // In 64 bits: the game's file may name a cell far past the map.
            const std::string label = "Map " + Decimal(map.id) + ", tile " + Decimal(int64_t{index % map.width} * 16) +
                                      ", " + Decimal(int64_t{index / map.width} * 16);
            std::string details = label + " (16 x 16 tiles)";
            for (const int32_t id : creatures) details.append("\n").append(ObjectLabel(id));
            entries.push_back({label, std::move(details)});
        }
    }
    return entries;
}

// Only the count of nonzero cells is reported, not the values themselves.
std::vector<Entry> RegionEntries(const data::RegionTable& table) {
    std::vector<Entry> entries;
    for (const data::Region& region : table.regions) {
        const int64_t nonzero = std::count_if(region.cells.begin(), region.cells.end(), [](int32_t v) { return v != 0; });
        entries.push_back({"Map " + Decimal(region.id), Decimal(region.width) + " x " + Decimal(region.height) +
                                                            " cells, " + Decimal(nonzero) +
                                                            " nonzero values. This file is not used by the client."});
    }
    return entries;
}

// Each requirement adds a line naming the needed feat's id and its points.
std::vector<Entry> FeatEntries(const data::FeatTable& table) {
    std::vector<Entry> entries;
    for (const data::Feat& feat : table.feats) {
        std::string details = feat.description + "\nMaximum points: " + Decimal(feat.maximumPoints) +
                              (feat.passive ? "\nPassive" : "\nActive");
        for (const data::FeatRequirement& need : feat.requirements)
            details += "\nRequires feat " + Decimal(need.feat) + ": " + Decimal(need.points) + " points";
        entries.push_back({IdAndName(feat.id, feat.name), std::move(details)});
    }
    return entries;
}

// Frame time is multiplied by 15 to print milliseconds, so 4 gives 60 ms. The multiplication is
// done in 64 bits.
std::vector<Entry> AnimationEntries(const data::AnimationTable& table) {
    std::vector<Entry> entries;
    for (const data::Animation& animation : table.animations) {
        const std::string label = "Animation " + Decimal(animation.id);
        std::string details = label + (animation.eightFacings ? "\nEight facings" : "\nOne facing");
        for (const data::AnimationSequence& sequence : animation.sequences) {
            details += "\n" + sequence.name + ": " + Decimal(sequence.frameCount) + " frames, " +
                       Decimal(int64_t{sequence.frameTime} * 15) + " ms per frame";
        }
        entries.push_back({label, std::move(details)});
    }
    return entries;
}

// Colour values are printed as raw numbers separated by single spaces, with no leading space.
std::vector<Entry> PaletteEntries(const data::PaletteTable& table) {
    std::vector<Entry> entries;
    for (const data::Palette& palette : table.palettes) {
        std::string details = "15-bit RGB colors:\n";
        for (size_t i = 0; i < palette.colours.size(); ++i)
            details.append(i ? " " : "").append(Decimal(palette.colours[i]));
        entries.push_back({IdAndName(palette.index, palette.name), std::move(details)});
    }
    return entries;
}

// Reads whole triples only, and one or two trailing bytes are ignored. For example, 8 bytes give
// colors 0 and 1.
std::vector<Entry> ColorEntries(const data::ColorTable& table) {
    std::vector<Entry> entries;
    for (size_t i = 0; i + 2 < table.bytes.size(); i += 3) {
        entries.push_back({"Color " + Decimal(static_cast<int64_t>(i / 3)),
                           "RGB (0-63): " + Decimal(table.bytes[i]) + ", " + Decimal(table.bytes[i + 1]) + ", " +
                               Decimal(table.bytes[i + 2])});
    }
    return entries;
}

// Each word is both the label and the details.
std::vector<Entry> WordEntries(const data::ProfanityTable& table) {
    std::vector<Entry> entries;
    for (const std::string& word : table.words) entries.push_back({word, word});
    return entries;
}

// A kind with no case gives an empty list, which the page then shows as 0 of 0 entries.
std::vector<Entry> BuildEntries(uint32_t kind) {
    switch (kind) {
    case data::kRecipesTable: return RecipeEntries(data::Recipes());
    case data::kQuestsTable: return QuestEntries(data::Quests());
    case data::kEncountersTable: return EncounterEntries(data::Encounters());
    case data::kRegionsTable: return RegionEntries(data::Regions());
    case data::kFeatsTable: return FeatEntries(data::Feats());
    case data::kAnimationsTable: return AnimationEntries(data::Animations());
    case data::kPalettesTable: return PaletteEntries(data::Palettes());
    case data::kInterfacePaletteTable: return ColorEntries(data::InterfacePalette());
    case data::kTitlePaletteTable: return ColorEntries(data::TitlePalette());
    case data::kProfanityTable: return WordEntries(data::Profanity());
    default: return {};
    }
}

// A case-insensitive substring search over the label and details joined by one space, so a search
// can span the two. An empty search keeps every entry.
void FilterEntries(std::vector<Entry>& entries, const std::string& find) {
    const std::string wanted = text::Lower(find);
    if (wanted.empty()) return;
    std::erase_if(entries, [&wanted](const Entry& e) {
        return text::Lower(e.label + " " + e.details).find(wanted) == std::string::npos;
    });
}

// Returns null for tables that have no note, and the caller then draws nothing.
const char* ContentNote(uint32_t kind) {
    if (kind == data::kRecipesTable) {
        return "Client recipes list materials for six trades. Tools and some additional ingredients may be absent; "
               "the Crafting page also has community recipes.";
    }
    if (kind == data::kEncountersTable) {
        return "These cells describe where creatures may be found. They do not report current spawns, and many "
               "bosses are absent.";
    }
    return nullptr;
}

// Called every frame with the data's generation. A new generation forces a rebuild and clears the
// pick, since old indexes may not fit the reloaded data.
void Browser::NoteGeneration(uint64_t now) {
    if (now == generation) return;
    generation = now;
    dirty = true;
    selected = -1;
}

void Browser::PickTable(int32_t picked) {
    table = ClampTable(picked);
    selected = -1;
    dirty = true;
}

// Same reset as PickTable, applied to the number read from the settings, so a stale value is
// clamped.
void Browser::Load(int32_t stored) {
    table = ClampTable(stored);
    selected = -1;
    dirty = true;
}

// Rebuilds only after the page was marked dirty, so the search runs once per change rather than
// every frame.
void Browser::RebuildRows(const data::RecordFile& file) {
    if (!dirty) return;
    dirty = false;
    rows = ListRows(file, find, table == 0 && creaturesOnly);
}

// entriesBeforeFilter keeps the unfiltered count for the "N of M entries" line. The pick is
// cleared because positions shift after filtering.
void Browser::RebuildEntries(std::vector<Entry> built) {
    dirty = false;
    entries = std::move(built);
    entriesBeforeFilter = static_cast<int32_t>(entries.size());
    FilterEntries(entries, find);
    selected = -1;
}

}  // namespace ashen::gamedata

namespace ashen {

namespace {

using gamedata::Entry;

// Height of the scrolling list, shared by the record view and the content view.
constexpr float kListHeight = 190;

void CouldNotRead(const std::string& file) {
    overlay::DescriptionLine(("Could not read " + data::Folder() + file + ".").c_str());
}

// All page state lives in m_page. The chosen table is saved under "file" and read back through
// Browser::Load.
class GameDataBrowser final : public Module {
public:
    const char* Title() override { return "Game Data"; }
    const char* Name() override { return "Game Data"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 90; }
    const char* Description() override {
        return "Search items, creatures, recipes, quests, feats, encounters, animations and the other client tables.";
    }
    int StateNow() override { return 2; }
    void OnLoad(Config& section) override { m_page.Load(section.Int("file", 0)); }
    void OnSave(Config& section) override { section.SetInt("file", m_page.table); }
    void OnMenu() override;

private:
    void DrawTablePicker();
    void DrawRecordTable();
    void DrawFields(const data::Row& row);
    // The content page of typed table `kind`.
    void ContentPage(uint32_t kind);

    gamedata::Browser m_page;
};

// The generation is checked before anything is drawn, so a reload is seen in the same frame. Typed
// tables return early, and the creature checkbox appears only for the object-type table.
void GameDataBrowser::OnMenu() {
    m_page.NoteGeneration(data::Generation());
    DrawTablePicker();
    if (ImGui::InputTextWithHint("##find", "part of a name", m_page.find, sizeof m_page.find)) m_page.Changed();
    if (m_page.table >= gamedata::kFirstTyped) {
        ContentPage(static_cast<uint32_t>(m_page.table - gamedata::kFirstTyped));
        return;
    }
    if (m_page.table == data::kObjectTypes) {
        ImGui::SameLine();
        if (ImGui::Checkbox("Creatures only", &m_page.creaturesOnly)) m_page.Changed();
    }
    DrawRecordTable();
}

// Picking any title, even the current one, goes through PickTable and so clears the selection and
// forces a rebuild.
void GameDataBrowser::DrawTablePicker() {
    if (!ImGui::BeginCombo("Table", gamedata::TableTitle(m_page.table).c_str())) return;
    for (int32_t i = 0; i < gamedata::kTableCount; ++i) {
        if (ImGui::Selectable(gamedata::TableTitle(i).c_str(), i == m_page.table)) m_page.PickTable(i);
    }
    ImGui::EndCombo();
}

// A file with no records is reported as unreadable instead of drawn.
void GameDataBrowser::DrawRecordTable() {
    const data::RecordFile& file = data::RecordTable(m_page.table);
    const std::string fileName = gamedata::TableFile(m_page.table);
    if (file.RecordCount() == 0) {
        CouldNotRead(fileName);
        return;
    }
    m_page.RebuildRows(file);
    ImGui::Text("%d of %d rows (%s)", static_cast<int>(m_page.rows.size()), static_cast<int>(file.RecordCount()),
                fileName.c_str());
    // The clipper submits only the visible lines, so a list of kMostRows rows costs no more per
    // frame than a screenful.
    if (ImGui::BeginChild("rows", ImVec2(0, kListHeight), ImGuiChildFlags_Borders)) {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(m_page.rows.size()));
        while (clipper.Step()) {
            for (int line = clipper.DisplayStart; line < clipper.DisplayEnd; ++line) {
                const int32_t index = m_page.rows[static_cast<size_t>(line)];
                // The row index, not the line, is the ImGui ID and the selection value, so a
                // picked row stays picked when the search changes the lines.
                ImGui::PushID(index);
                if (overlay::TextSelectable("##row", gamedata::RowLabel(file.Row(index)), index == m_page.selected))
                    m_page.selected = index;
                ImGui::PopID();
            }
        }
        clipper.End();
    }
    ImGui::EndChild();
    // With nothing picked, selected is -1 after any rebuild. A row that is not present shows the
    // hint instead of fields.
    const data::Row row = file.Row(m_page.selected);
    if (!row.Present()) {
        ImGui::TextUnformatted("Pick a row to see its fields.");
        return;
    }
    // For an object type that has a creature record, a one-line summary and the landmarks near its
    // habitat are drawn above the fields.
    if (m_page.table == data::kObjectTypes) {
        if (const std::string creature = gamedata::CreatureLine(m_page.selected); !creature.empty()) {
            ImGui::TextWrapped("%s.", creature.c_str());
            places::DrawLandmarksNearHabitat(m_page.selected);
        }
    }
    DrawFields(row);
}

// Two columns: a fixed 130-wide name column and a stretching value column, with one line for each
// field name the row reports.
void GameDataBrowser::DrawFields(const data::Row& row) {
    if (!ImGui::BeginTable("fields", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) return;
    ImGui::TableSetupColumn("Field", ImGuiTableColumnFlags_WidthFixed, 130);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
    for (const std::string& name : row.FieldNames()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(name.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(data::Describe(row, name).c_str());
    }
    ImGui::EndTable();
}

// Entries are built and filtered only when dirty, then kept between frames. Here, selected is a
// position in the filtered list rather than a row id.
void GameDataBrowser::ContentPage(uint32_t kind) {
    const std::string fileName = data::TableFile(kind);
    if (!data::TableLoaded(kind)) {
        CouldNotRead(fileName);
        return;
    }
    if (m_page.dirty) m_page.RebuildEntries(gamedata::BuildEntries(kind));
    const std::vector<Entry>& entries = m_page.entries;
    ImGui::Text("%d of %d entries (%s)", static_cast<int>(entries.size()), m_page.entriesBeforeFilter,
                fileName.c_str());
    if (const char* note = gamedata::ContentNote(kind)) overlay::DescriptionLine(note);
    if (ImGui::BeginChild("content_rows", ImVec2(0, kListHeight), ImGuiChildFlags_Borders)) {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(entries.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                // The position serves as the ID, since entries carry no id of their own.
                ImGui::PushID(i);
                if (overlay::TextSelectable("##entry", entries[static_cast<size_t>(i)].label, i == m_page.selected))
                    m_page.selected = i;
                ImGui::PopID();
            }
        }
        clipper.End();
    }
    ImGui::EndChild();
    // Bounds are checked, so a selection that does not fit the current list shows the hint instead
    // of reading past its end.
    if (m_page.selected >= 0 && static_cast<size_t>(m_page.selected) < entries.size()) {
        ImGui::TextUnformatted(entries[static_cast<size_t>(m_page.selected)].details.c_str());
    } else {
        ImGui::TextUnformatted("Pick an entry to see its details.");
    }
}

// Registration runs during static initialization, when this variable is initialized.
const bool g_gameDataBrowserRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<GameDataBrowser>, "GameDataBrowser");
    return true;
}();

}  // namespace

}  // namespace ashen
