// BestiaryPage: the menu page "Bestiary" of the group "Monsters". Every
// monster of the built-in bestiary in a sortable table, narrowed by a find
// box and four filters; under it the details of the monster last clicked.
// What the page decides is in bestiary_page_model; this file draws.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "learned/droprates.h"
#include "modules/bestiary_page_model.h"
#include "core/lore/lore.h"
#include "places/habitat.h"
#include "places/list_helpers.h"
#include "places/player_map.h"

namespace ashen {

namespace {

using bestiary::Cell;
using lore::BuiltInRow;
using record::Decimal;

// Colour of a level above the player's band (see AboveBand).
constexpr ImVec4 kRed(1.0f, 0.5f, 0.4f, 1.0f);
constexpr ImVec4 kWeaponColour(1.0f, 0.8f, 0.35f, 1.0f);
// At most this many lore::Find calls per frame for the Notes column; rows the budget misses show
// no leave note until a later frame looks them up.
constexpr int kLookupsPerFrame = 4;
// WeaponKindNow is asked at most once per this many milliseconds while details are shown; between
// checks the last answer in m_weaponKind is reused.
constexpr uint64_t kWeaponCheckMs = 1000;
constexpr const char* kDropsNote =
    "\"Gold\" is the item's listed value, dearest first; \"a merchant paid\" is from Knowledge's Prices tab. The site "
    "has no drop rates: a drop confirmed from game logs or by many players exists, how often it does not say. \"Your "
    "kills\" does: in how many of the corpses of your own kills the thing lay (Knowledge's Drops tab). \"Used in\" "
    "names the tradeskills with a recipe that takes the item.";

// Grey cells, such as "-" or "0 of 3", are drawn disabled so they read as having no data.
void DrawCell(const Cell& cell) {
    if (cell.grey) {
        ImGui::TextDisabled("%s", cell.text.c_str());
    } else {
        ImGui::TextUnformatted(cell.text.c_str());
    }
}

class BestiaryPage final : public Module {
public:
    static Module* Create() { return new BestiaryPage; }

    const char* Title() override { return "Bestiary"; }
    const char* Name() override { return "Bestiary"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Monsters"; }
    int MenuOrder() override { return 10; }
    const char* Description() override {
        return "Every monster: level, health, resistances, what it drops and where it spawns.";
    }
    int StateNow() override { return 2; }
    void OnMenu() override;

private:
    // The player's level while the level band applies, else 0.
    int32_t DrawControls();
    void DrawTable(std::vector<const BuiltInRow*>& rows, int32_t level);
    void DrawRow(const BuiltInRow& row, int32_t level, int& lookups);
    // The damage kind the row's hits leave, looked up while the frame's
    // budget lasts; -1 while not known.
    int32_t LeaveKind(const BuiltInRow& row, int& lookups);
    void DrawDetails(const BuiltInRow& row);
    void DrawSpawns(const BuiltInRow& row);
    void DrawDrops(const BuiltInRow& row, const lore::Creature& creature);

    char m_find[64] = {};
    bool m_skinnable = false;
    bool m_tamable = false;
    bool m_noBosses = false;
    bool m_aroundMyLevel = false;
    const BuiltInRow* m_selected = nullptr;
    std::vector<int8_t> m_leaveKinds;  // by row position; -1 not looked up yet
    std::vector<std::string> m_usedIn;
    int32_t m_weaponKind = -1;
    uint64_t m_weaponCheckAt = 0;
};

// Runs once per frame: the controls give the level, the filter is built, rows are filtered and
// sorted, then the table, the count line and the details of the clicked row are drawn. The level
// goes to DrawTable even when "Around my level" is off, so levels above the band are still shown
// in red; only filter.level is zeroed. The find text is lower-cased because it is matched against
// lower-cased search texts.
void BestiaryPage::OnMenu() {
    const int32_t level = DrawControls();
    bestiary::Filter filter;
    filter.find = text::Lower(m_find);
    filter.skinnable = m_skinnable;
    filter.tamable = m_tamable;
    filter.noBosses = m_noBosses;
    filter.level = m_aroundMyLevel ? level : 0;
    // The rows are rebuilt every frame in the bestiary table's order, so the sort below has to be
    // applied again each frame.
    std::vector<const BuiltInRow*> rows = bestiary::FilterRows(filter);
    DrawTable(rows, level);
    ImGui::TextDisabled("%s", bestiary::CountLine(rows.size()).c_str());
    if (m_selected) DrawDetails(*m_selected);
}

// The "Around my level" checkbox and band text appear only when a positive player level is known.
// Otherwise 0 is returned, and OnMenu then sets filter.level to 0 whatever m_aroundMyLevel holds,
// so the band filter switches off.
int32_t BestiaryPage::DrawControls() {
    ImGui::SetNextItemWidth(200);
    ImGui::InputTextWithHint("##find", "a monster, a kind, or something it drops", m_find, sizeof m_find);
    ImGui::SameLine();
    ImGui::Checkbox("Skinnable", &m_skinnable);
    ImGui::SameLine();
    ImGui::Checkbox("Tamable", &m_tamable);
    ImGui::SameLine();
    ImGui::Checkbox("No bosses", &m_noBosses);
    const int32_t level = game::InWorld() ? game::PlayerLevel() : 0;
    if (level <= 0) return 0;
    ImGui::Checkbox("Around my level", &m_aroundMyLevel);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", bestiary::BandText(level).c_str());
    return level;
}

void BestiaryPage::DrawTable(std::vector<const BuiltInRow*>& rows, int32_t level) {
    constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg |
                                       ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                       ImGuiTableFlags_ScrollY;
    // A false BeginTable means the table is not drawn this frame; EndTable must then not be
    // called, so the function returns.
    if (!ImGui::BeginTable("mobs", 6, kFlags, ImVec2(0, 230), 0)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    // The user IDs are the bestiary column constants, which SortRows reads back to pick its key.
    ImGui::TableSetupColumn("Monster", ImGuiTableColumnFlags_DefaultSort | ImGuiTableColumnFlags_WidthStretch, 1.2f,
                            bestiary::kMonster);
    ImGui::TableSetupColumn("Level", ImGuiTableColumnFlags_None, 0, bestiary::kLevel);
    ImGui::TableSetupColumn("Health", ImGuiTableColumnFlags_None, 0, bestiary::kHealth);
    ImGui::TableSetupColumn("Kind", ImGuiTableColumnFlags_None, 0, bestiary::kKind);
    ImGui::TableSetupColumn("Hits with", ImGuiTableColumnFlags_None, 0, bestiary::kHitsWith);
    ImGui::TableSetupColumn("Notes", ImGuiTableColumnFlags_WidthStretch, 1.0f, bestiary::kNotes);
    ImGui::TableHeadersRow();
    // Only the first sort spec is used. Sorting is done every frame rather than only when the
    // specs change, because the rows vector is fresh each frame.
    if (const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsCount > 0) {
        bestiary::SortRows(rows, static_cast<int32_t>(specs->Specs[0].ColumnUserID),
                           specs->Specs[0].SortDirection == ImGuiSortDirection_Descending);
    }
    // One budget is shared by all rows drawn this frame; DrawRow takes it by reference and
    // LeaveKind spends it.
    int lookups = kLookupsPerFrame;
    // The clipper draws only the visible rows, so the lookup budget goes to rows on screen.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) DrawRow(*rows[static_cast<size_t>(i)], level, lookups);
    }
    clipper.End();
    ImGui::EndTable();
}

void BestiaryPage::DrawRow(const BuiltInRow& row, int32_t level, int& lookups) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    // The row's address is the ID, so two monsters with the same name still get distinct
    // selectables.
    ImGui::PushID(&row);
    // Clicking stores a pointer into the bestiary table and works out the "Used in" texts once,
    // not every frame.
    if (ImGui::Selectable(lore::TextOf(row.name), m_selected == &row, ImGuiSelectableFlags_SpanAllColumns)) {
        m_selected = &row;
        m_usedIn = bestiary::ComputeUsedIn(row);
    }
    ImGui::PopID();
    ImGui::TableNextColumn();
    // AboveBand is false when the level is 0, so nothing is red outside the world.
    if (bestiary::AboveBand(row.level, level)) {
        ImGui::TextColored(kRed, "%d", row.level);
    } else {
        ImGui::Text("%d", row.level);
    }
    ImGui::TableNextColumn();
    ImGui::Text("%d", row.health);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(lore::TextOf(row.kind));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(lore::TextOf(row.hitsWith));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(bestiary::NotesText(row, LeaveKind(row, lookups)).c_str());
}

// m_leaveKinds is indexed by the row's position in lore::g_bestiary, found from pointer
// arithmetic. The cache is reset to -1 whenever the table's size changes. A row outside the table
// gives -1. The found kind is clamped to 0..127 before storing, so a looked-up entry is never
// negative again and each row costs at most one Find. A negative kind becomes 0, which NotesText
// leaves out.
int32_t BestiaryPage::LeaveKind(const BuiltInRow& row, int& lookups) {
    if (m_leaveKinds.size() != lore::g_bestiary.size()) m_leaveKinds.assign(lore::g_bestiary.size(), -1);
    const ptrdiff_t at = &row - lore::g_bestiary.data();
    if (at < 0 || static_cast<size_t>(at) >= m_leaveKinds.size()) return -1;
    int8_t& kind = m_leaveKinds[static_cast<size_t>(at)];
    if (kind < 0 && lookups > 0) {
        --lookups;
        kind = static_cast<int8_t>(std::clamp(lore::Find(lore::TextOf(row.name))->leaveKind, 0, 127));
    }
    return kind;
}

void BestiaryPage::DrawDetails(const BuiltInRow& row) {
    overlay::SectionHeading(lore::TextOf(row.name));
    if (row.flags & lore::Tamable) ImGui::TextDisabled("It can be tamed.");
    ImGui::TextWrapped("%s", bestiary::SummaryText(row).c_str());
    // A copy: the knowledge's record is not kept past this frame.
    const lore::Creature creature = *lore::Find(lore::TextOf(row.name));
    if (const std::string own = bestiary::GameDataText(creature); !own.empty())
        ImGui::TextWrapped("The game's own data: %s.", own.c_str());
    // Throttled check: the next check time is set before asking, so one check happens per
    // kWeaponCheckMs however many frames pass.
    const uint64_t now = sdk::MsSinceStart();
    if (now >= m_weaponCheckAt) {
        m_weaponCheckAt = now + kWeaponCheckMs;
        m_weaponKind = bestiary::WeaponKindNow();
    }
    if (const std::string weapon = bestiary::WeaponText(creature, m_weaponKind); !weapon.empty())
        ImGui::TextColored(kWeaponColour, "%s", weapon.c_str());
    if (const std::string traits = bestiary::TraitsText(row.flags); !traits.empty())
        overlay::DescriptionLine(traits.c_str());
    DrawSpawns(row);
    places::DrawLandmarksNearHabitat(creature.typeId);
    DrawDrops(row, creature);
}

// The player's tile is passed only when in the world and known; with nullptr every spawn's
// distance stays kOffMap and the list keeps table order.
void BestiaryPage::DrawSpawns(const BuiltInRow& row) {
    int32_t here[2] = {0, 0};
    const bool known = game::InWorld() && nav::PlayerTile(here);
    const std::vector<bestiary::Spawn> spawns = bestiary::SpawnsOf(row.name, nav::PlayerMap(), known ? here : nullptr);
    // The "###where" suffix keeps the header's ID fixed while the count in its label changes, so
    // its open state survives.
    const std::string header = "Where it spawns (" + Decimal(static_cast<int64_t>(spawns.size())) + ")###where";
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    // Only the first kMostSpawns entries are drawn; the nearest come first because SpawnsOf sorts
    // by distance.
    for (size_t i = 0; i < spawns.size() && i < bestiary::kMostSpawns; ++i) {
        const places::SpawnPoint& spot = *spawns[i].row;
        // Each line's MapLink has the same "Map" label, so the index is pushed as the ID to tell
        // them apart.
        ImGui::PushID(static_cast<int>(i));
        const int32_t tile[2] = {spot.x, spot.y};
        places::MapLink(spot.map, tile, lore::TextOf(row.name), "Map");
        ImGui::SameLine();
        ImGui::TextUnformatted(bestiary::SpawnLine(spawns[i]).c_str());
        ImGui::PopID();
    }
    if (spawns.empty()) ImGui::TextDisabled("No spawn with coordinates is listed.");
    if (spawns.size() > bestiary::kMostSpawns) ImGui::TextDisabled("%s", bestiary::MoreSpawnsLine(spawns.size()).c_str());
}

// The kill record is looked up by the table's name first, then by the game's own creature name
// when that differs in form. OwnKillsText is only called with more than zero corpses because it
// divides by them.
void BestiaryPage::DrawDrops(const BuiltInRow& row, const lore::Creature& creature) {
    const std::string header = "What it drops (" + Decimal(row.dropCount) + ")###drops";
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    const droprates::Monster* kills = bestiary::FindKillRecord(lore::TextOf(row.name));
    if (!kills && !creature.name.empty()) kills = bestiary::FindKillRecord(creature.name);
    if (kills && kills->corpses > 0) ImGui::TextWrapped("%s", bestiary::OwnKillsText(*kills).c_str());
    const std::span<const lore::DropRow> drops = lore::DropsOf(row);
    if (row.dropCount == 0) {
        ImGui::TextDisabled("Nothing is listed.");
    } else {
        constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                           ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
        if (ImGui::BeginTable("drops", 6, kFlags, ImVec2(0, 170), 0)) {
            ImGui::TableSetupScrollFreeze(0, 1);
            ImGui::TableSetupColumn("Item", ImGuiTableColumnFlags_WidthStretch);
            for (const char* column : {"Gold", "A merchant paid", "Confirmed", "Your kills", "Used in"})
                ImGui::TableSetupColumn(column);
            ImGui::TableHeadersRow();
            for (size_t i = 0; i < drops.size(); ++i) {
                const lore::DropRow& drop = drops[i];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(lore::TextOf(drop.name));
                ImGui::TableNextColumn();
                ImGui::Text("%d", drop.value);
                ImGui::TableNextColumn();
                DrawCell(bestiary::MerchantPaidCell(drop));
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(bestiary::ConfirmedText(drop).c_str());
                ImGui::TableNextColumn();
                DrawCell(bestiary::YourKillsCell(kills, drop));
                ImGui::TableNextColumn();
                // m_usedIn is filled on click, with one entry per drop in DropsOf order. The
                // bounds check keeps a short or empty vector from being read past its end.
                if (i < m_usedIn.size()) ImGui::TextUnformatted(m_usedIn[i].c_str());
            }
            ImGui::EndTable();
        }
    }
    overlay::DescriptionLine(kDropsNote);
}

// REGISTRATION PENDING

}  // namespace

}  // namespace ashen
