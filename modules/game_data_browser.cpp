// GameDataBrowser: the menu page "Game Data" of the group "Records". One of
// the client's nineteen data tables, its rows narrowed by part of a name, and
// everything the picked row holds; the typed tables through content pages.
// The table last chosen is kept in the settings as "file". What the page
// decides is in game_data_browser_model; this file draws.
#include <imgui.h>

#include <string>
#include <vector>

#include "core/data/record_file.h"
#include "core/data/tables.h"
#include "core/data/typed_tables.h"
#include "core/host/registry.h"
#include "core/overlay/widgets.h"
#include "core/settings/config.h"
#include "modules/game_data_browser_model.h"
#include "places/habitat.h"

namespace ashen {

namespace {

using gamedata::Entry;

// Height in pixels of the scrolling list, shared by the record table and the content pages.
constexpr float kListHeight = 190;

// Names the data folder and the file, so the player can see where the table was looked for.
void CouldNotRead(const std::string& file) {
    overlay::DescriptionLine(("Could not read " + data::Folder() + file + ".").c_str());
}

class GameDataBrowser final : public Module {
public:
    // Returns a newly allocated page; whoever calls it takes ownership of the pointer.
    static Module* Create() { return new GameDataBrowser; }

    const char* Title() override { return "Game Data"; }
    const char* Name() override { return "Game Data"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 90; }
    bool Listed() override { return false; }
    const char* Description() override {
        return "Search items, creatures, recipes, quests, feats, encounters, animations and the other client tables.";
    }
    int StateNow() override { return 2; }
    // When there is no "file" setting, the page loads table 0.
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

void GameDataBrowser::OnMenu() {
    // Hands the current data generation to the model each frame, before any rows or entries are
    // drawn from it.
    m_page.NoteGeneration(data::Generation());
    DrawTablePicker();
    // Any edit of the search text is reported to the model through Changed.
    if (ImGui::InputTextWithHint("##find", "part of a name", m_page.find, sizeof m_page.find)) m_page.Changed();
    // Indexes from kFirstTyped up are typed tables. Subtracting kFirstTyped gives the kind that
    // ContentPage expects, and those pages skip the record list and the creatures filter.
    if (m_page.table >= gamedata::kFirstTyped) {
        ContentPage(static_cast<uint32_t>(m_page.table - gamedata::kFirstTyped));
        return;
    }
    // The creatures-only filter exists only for the object-types table.
    if (m_page.table == data::kObjectTypes) {
        ImGui::SameLine();
        if (ImGui::Checkbox("Creatures only", &m_page.creaturesOnly)) m_page.Changed();
    }
    DrawRecordTable();
}

void GameDataBrowser::DrawTablePicker() {
    if (!ImGui::BeginCombo("Table", gamedata::TableTitle(m_page.table).c_str())) return;
    for (int32_t i = 0; i < gamedata::kTableCount; ++i) {
        if (ImGui::Selectable(gamedata::TableTitle(i).c_str(), i == m_page.table)) m_page.PickTable(i);
    }
    ImGui::EndCombo();
}

void GameDataBrowser::DrawRecordTable() {
    const data::RecordFile& file = data::RecordTable(m_page.table);
    const std::string fileName = gamedata::TableFile(m_page.table);
    // A table with no records is treated as one that could not be read.
    if (file.RecordCount() == 0) {
        CouldNotRead(fileName);
        return;
    }
    // `rows` maps each list line to a record index, and `selected` stores that record index. A
    // pick therefore stays on the same record when the filter changes.
    m_page.RebuildRows(file);
    ImGui::Text("%d of %d rows (%s)", static_cast<int>(m_page.rows.size()), static_cast<int>(file.RecordCount()),
                fileName.c_str());
    if (ImGui::BeginChild("rows", ImVec2(0, kListHeight), ImGuiChildFlags_Borders)) {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(m_page.rows.size()));
        while (clipper.Step()) {
            for (int line = clipper.DisplayStart; line < clipper.DisplayEnd; ++line) {
                const int32_t index = m_page.rows[static_cast<size_t>(line)];
                if (ImGui::Selectable(gamedata::RowLabel(file.Row(index)).c_str(), index == m_page.selected))
                    m_page.selected = index;
            }
        }
        clipper.End();
    }
    // EndChild is called whether or not BeginChild returned true, as ImGui requires.
    ImGui::EndChild();
    // The row of the selected record. Present() is false when no valid record is picked.
    const data::Row row = file.Row(m_page.selected);
    if (!row.Present()) {
        ImGui::TextUnformatted("Pick a row to see its fields.");
        return;
    }
    if (m_page.table == data::kObjectTypes) {
        // Only a creature record gives a line. The landmarks near its habitat follow, keyed by the
        // same record index.
        if (const std::string creature = gamedata::CreatureLine(m_page.selected); !creature.empty()) {
            ImGui::TextWrapped("%s.", creature.c_str());
            places::DrawLandmarksNearHabitat(m_page.selected);
        }
    }
    DrawFields(row);
}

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

void GameDataBrowser::ContentPage(uint32_t kind) {
    const std::string fileName = data::TableFile(kind);
    if (!data::TableLoaded(kind)) {
        CouldNotRead(fileName);
        return;
    }
    // Entries are rebuilt only while the model is marked dirty, not on every frame.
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
                // The "###" suffix gives each Selectable an id from its position, so entries with
                // the same label stay distinct while only the label is shown.
                const std::string label = entries[static_cast<size_t>(i)].label + "###content_" + std::to_string(i);
                // Here `selected` is a position in the filtered entries, unlike the record index
                // that DrawRecordTable stores.
                if (ImGui::Selectable(label.c_str(), i == m_page.selected)) m_page.selected = i;
            }
        }
        clipper.End();
    }
    ImGui::EndChild();
    // Checked against the size because a rebuild can leave the kept position past the end of a
    // shorter list.
    if (m_page.selected >= 0 && static_cast<size_t>(m_page.selected) < entries.size()) {
        ImGui::TextUnformatted(entries[static_cast<size_t>(m_page.selected)].details.c_str());
    } else {
        ImGui::TextUnformatted("Pick an entry to see its details.");
    }
}

// REGISTRATION PENDING

}  // namespace

}  // namespace ashen
