// The Knowledge list pages: one frame (ListPage) draws every list, each
// page giving its columns, search text, cells and forget rules; a row's
// order key (learned/views.h) is also where its map button goes.
#include "modules/bestiary/knowledge_pages.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <tuple>
#include <string>
#include <vector>

#include "core/host/tick.h"
#include "core/lore/lore.h"
#include "core/nav/tile.h"
#include "core/overlay/menu.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "data/spawn_points.h"
#include "learned/list_helpers.h"
#include "learned/views.h"
#include "learned/worldgraph.h"
#include "modules/bestiary/knowledge.h"
#include "modules/items/price_book_module.h"

namespace views = ashen::learned::views;
namespace text = ashen::text;

// Division truncates toward zero, and the remainder's sign is dropped. So 1250 gives "12.50", 1205
// gives "12.05", 1200 gives "12", 7 gives "0.07" and -1250 gives "-12.50".
std::string Knowledge::GoldText(int64_t hundredths) {
    char buffer[48];
    const long long whole = hundredths / 100;
    const long long rest = hundredths % 100;
    if (rest != 0)
        std::snprintf(buffer, sizeof buffer, "%lld.%02lld", whole, rest < 0 ? -rest : rest);
    else
        std::snprintf(buffer, sizeof buffer, "%lld", whole);
    return buffer;
}

namespace knowledge {

namespace {

using ashen::learned::DropRows;

// The caller must pass text already lower-cased, because find itself matches case exactly.
bool Contains(const std::string& lowerText, const std::string& needle) {
    return lowerText.find(needle) != std::string::npos;
}

// Formats a price in hundredths the same way as Knowledge::GoldText.
std::string Cut(int64_t hundredths) { return Knowledge::GoldText(hundredths); }

// Returns hundredths of gold per corpse, or 0 when no corpse was read. For example, a total of 250
// over 4 corpses gives 62.5, which times 100 is 6250.
int64_t PerCorpse(double total, int32_t corpses) {
    if (corpses < 1) return 0;
    return ashen::record::SaturatingWhole(total / corpses * 100.0);
}

}  // namespace

// ---- spawns and checks

bool SpawnListed(const sightings::Place& row) {
    // Spawn rows are looked up by lower-cased kind. The place counts as listed when one of those
    // spawn points is on the same map within a nav::Distance of 30.
    const auto& byName = sightings::SpawnRowsByName();
    const auto found = byName.find(text::Lower(row.kind));
    if (found == byName.end()) return false;
    for (const int32_t index : found->second) {
        const ashen::places::SpawnPoint& point = ashen::places::g_spawnPoints[static_cast<size_t>(index)];
        if (point.map == row.map && ashen::nav::Distance({point.x, point.y}, {row.x, row.y}) <= 30) return true;
    }
    return false;
}

// The search text for a sighting combines the kind, the place text and the map's name.
std::string SearchText(const sightings::Place& row) {
    // The place text walks the whole spawn table: it is worked out once per
    // place and table, not for every row of every frame of a search.
    static std::map<std::tuple<int32_t, int32_t, int32_t>, std::string> texts;
    static std::span<const ashen::places::SpawnPoint> textsOf;
    const std::span<const ashen::places::SpawnPoint> table = ashen::places::g_spawnPoints;
    // The cache starts over when the spawn table's storage or size changes, or once it holds more
    // than 4096 texts, so it cannot grow without bound.
    if (table.data() != textsOf.data() || table.size() != textsOf.size() || texts.size() > 4096) {
        texts.clear();
        textsOf = table;
    }
    // try_emplace adds an empty text only for a new place, so PlaceText runs only once per place.
    // The key is map and tile alone, so two kinds at one tile share a text.
    auto [text, added] = texts.try_emplace({row.map, row.x, row.y});
    if (added) text->second = sightings::PlaceText(row);
    return row.kind + " " + text->second + " " + worldgraph::MapNameOf(row.map);
}

std::string SearchText(const sightings::Check& row) { return row.kind + " " + worldgraph::MapNameOf(row.map); }

std::string BackInText(const sightings::Place& row) {
    // A non-positive middle value means no refill time is known, shown as "-".
    const int32_t middle = sightings::MiddleOfAtLeast(row.refills, 10);
    return middle > 0 ? sightings::AgoText(middle) : "-";
}

std::string VisitsText(const sightings::Check& row) {
    // Shows visits, then times the monster was seen. For example, 4 visits with 0 sightings gives
    // "4 / 0 (tried last)", while 2 / 0 gets no note.
    std::string text = std::to_string(row.visits) + " / " + std::to_string(row.shown);
    if (row.shown == 0 && row.visits >= 3) text += " (tried last)";
    return text;
}

void ForgetSpawn(const sightings::Place& row) {
    // The id is copied so the test does not depend on `row` while DropRows runs.
    const int32_t id = row.id;
    // The store counts a change whether or not a row went.
    if (DropRows(sightings::g_placeStore, [id](const sightings::Place& p) { return p.id == id; }) == 0)
        sightings::g_placeStore.CountChange();
}

void ForgetCheck(const sightings::Check& row) {
    // The test is given a copy of the check. It drops every check at the same map and tile whose
    // kind matches ignoring case, so duplicates go together.
    const sightings::Check chosen = row;
    const std::string key = text::Lower(chosen.kind);
    const size_t went = DropRows(sightings::g_checkStore, [&](const sightings::Check& c) {
        return c.map == chosen.map && c.x == chosen.x && c.y == chosen.y && text::Lower(c.kind) == key;
    });
    if (went == 0) sightings::g_checkStore.CountChange();
}

void ForgetAllSpawns() {
    DropRows(sightings::g_placeStore, [](const sightings::Place&) { return true; });
}

void ForgetAllChecks() {
    DropRows(sightings::g_checkStore, [](const sightings::Check&) { return true; });
}

// ---- stations

std::string KindText(const std::string& kind) {
    // Capitalises ASCII letters that begin a word after a space, so "crafting table" becomes
    // "Crafting Table". Other bytes are left as they are.
    std::string shown = kind;
    for (size_t i = 0; i < shown.size(); ++i) {
        if ((i == 0 || shown[i - 1] == ' ') && shown[i] >= 'a' && shown[i] <= 'z') shown[i] = static_cast<char>(shown[i] - 'a' + 'A');
    }
    return shown;
}

std::string SearchText(const stations::Station& row) {
    return row.kind + " " + row.name + " " + worldgraph::MapNameOf(row.map);
}

std::string StationText(const stations::Station& row) {
    // A non-zero missed count adds a note that the last trip did not find the station.
    return row.missed != 0 ? row.name + " (missing last trip)" : row.name;
}

void ForgetStation(const stations::Station& row) {
    // Drops by the station's number, which is copied for the same reason as in ForgetSpawn.
    const int32_t number = row.number;
    DropRows(stations::g_store, [number](const stations::Station& s) { return s.number == number; });
}

void ForgetAllStations() {
    DropRows(stations::g_store, [](const stations::Station&) { return true; });
}

// ---- drops

int64_t GoldPerCorpse(const droprates::Monster& row) {
    // Only the first drop named "gold" in any case counts. For example, 300 gold over 4 corpses
    // gives 7500, shown as "75".
    for (const droprates::Drop& drop : row.drops) {
        if (text::Lower(drop.name) == "gold") return PerCorpse(static_cast<double>(drop.quantity), row.corpses);
    }
    return 0;
}

int64_t WorthPerCorpse(const droprates::Monster& row) {
    double total = 0.0;
    // Each drop adds its quantity times views::ItemWorth for its name. The sum is then divided by
    // corpses, in hundredths.
    for (const droprates::Drop& drop : row.drops) total += static_cast<double>(drop.quantity) * views::ItemWorth(drop.name);
    return PerCorpse(total, row.corpses);
}

bool DropsMatch(const droprates::Monster& row, const std::string& needle) {
    // An empty needle never matches. ListPage calls this only for a non-empty search anyway.
    if (needle.empty()) return false;
    return std::any_of(row.drops.begin(), row.drops.end(),
                       [&](const droprates::Drop& drop) { return Contains(text::Lower(drop.name), needle); });
}

// Rounds to a whole percent. 3 of 8 is 0.375, plus 0.5 gives 38, so "38%". 1 of 150 is below 0.01,
// so "<1%". No corpses gives "0%".
std::string ChanceText(int32_t dropCorpses, int32_t corpses) {
    if (corpses < 1) return "0%";
    const double chance = static_cast<double>(dropCorpses) / corpses;
    if (chance <= 0.0) return "0%";
    if (chance < 0.01) return "<1%";
    return std::to_string(ashen::record::SaturatingWhole(chance * 100.0 + 0.5)) + "%";
}

// For example, 12 hides over 8 corpses, found in 3, gives "Hide: 38%, 1.50 per corpse (3 of 8)".
std::string DropLine(const droprates::Monster& row, const droprates::Drop& drop) {
    // The figures of the first drop of that name, any case.
    const std::string key = text::Lower(drop.name);
    // The drop given is used unless an earlier one shares its lower-cased name, so names that
    // differ only in case show the same figures.
    const droprates::Drop* first = &drop;
    for (const droprates::Drop& d : row.drops) {
        if (text::Lower(d.name) == key) {
            first = &d;
            break;
        }
    }
    const double each = row.corpses < 1 ? 0.0 : static_cast<double>(first->quantity) / row.corpses;
    char figures[96];
    std::snprintf(figures, sizeof figures, ", %.2f per corpse (%d of %d)", each, first->corpses, row.corpses);
    return drop.name + ": " + ChanceText(first->corpses, row.corpses) + figures;
}

void ForgetMonster(const droprates::Monster& row) {
    // Unlike the player and price forgets, the name must match exactly, case included.
    const std::string name = row.name;
    DropRows(droprates::g_store, [&name](const droprates::Monster& m) { return m.name == name; });
}

void ForgetAllMonsters() {
    DropRows(droprates::g_store, [](const droprates::Monster&) { return true; });
}

// ---- shops and banks

std::string SearchText(const townsfolk::Person& row) {
    // The search text for a person combines their name, shop and map name.
    return row.name + " " + row.shop + " " + worldgraph::MapNameOf(row.map);
}

// Matches a ware in either the person's sold list or their bought list.
bool WaresMatch(const townsfolk::Person& row, const std::string& needle) {
    if (needle.empty()) return false;
    const auto holds = [&](const townsfolk::Ware& ware) { return Contains(text::Lower(ware.name), needle); };
    return std::any_of(row.wares.begin(), row.wares.end(), holds) || std::any_of(row.takes.begin(), row.takes.end(), holds);
}

// A banker who is also a merchant gets "bank shop". A banker alone gets "bank " with a trailing
// blank, and someone who is neither gets an empty text.
std::string ServicesText(const townsfolk::Person& row) {
    std::string text = row.isBanker ? "bank " : "";
    if (row.isMerchant) text += row.forGold ? "shop" : "shop (other currency)";
    return text;
}

// Two or more refused trips outrank everything else, giving for example "refused 3 trips". A
// merchant whose stock was never read (waresAt 0) gets "stock unknown". Anyone else shows their
// bank visits.
std::string StockText(const townsfolk::Person& row) {
    if (row.refused >= 2) return "refused " + std::to_string(row.refused) + " trips";
    if (row.isMerchant) return row.waresAt != 0 ? std::to_string(row.wares.size()) + " wares" : "stock unknown";
    return "opened " + std::to_string(row.bankOpened);
}

// Price is in hundredths: 1205 for a gold shop gives "Iron: 12.05 gold", while 0 means the price
// was not read.
std::string WareLine(const townsfolk::Ware& ware, bool forGold) {
    if (ware.price == 0) return ware.name + ": price unknown";
    return ware.name + ": " + Cut(ware.price) + (forGold ? " gold" : " (other currency)");
}

void ForgetPerson(const townsfolk::Person& row) {
    const int32_t serial = row.serial;
    DropRows(townsfolk::g_store, [serial](const townsfolk::Person& p) { return p.serial == serial; });
}

void ForgetAllPeople() {
    DropRows(townsfolk::g_store, [](const townsfolk::Person&) { return true; });
}

// ---- players

const char* LabelWord(int32_t label) {
    // Labels outside 1..3 give an empty word, both in the cell and in the search text.
    switch (label) {
        case 1: return "friend";
        case 2: return "leave alone";
        case 3: return "watch for";
        default: return "";
    }
}

std::string SearchText(const players::Player& row) {
    return row.name + " " + row.note + " " + LabelWord(row.label);
}

// The in-view map is keyed by lower-cased name and checked against the tick time. Otherwise the
// cell shows the time since last seen, in Unix seconds.
std::string PlayerLastText(const players::Player& row, int64_t nowMs, int64_t unixNow) {
    const auto seen = players::g_inView.find(text::Lower(row.name));
    if (seen != players::g_inView.end() && players::InViewAt(seen->second, nowMs)) return "in view";
    return views::TimeAgo(row.seen, unixNow);
}

void ForgetPlayer(const players::Player& row) {
    const std::string key = text::Lower(row.name);
    // Every stored player whose name matches ignoring case is dropped.
    DropRows(players::g_store, [&key](const players::Player& p) { return text::Lower(p.name) == key; });
}

void ForgetUnmarkedPlayers() {
    // What counts as marked is decided by players::Marked.
    DropRows(players::g_store, [](const players::Player& p) { return !players::Marked(p); });
}

// ---- prices

std::string SearchText(const pricebook::Entry& row) { return row.name + " " + row.buy_shop + " " + row.sell_shop; }

std::string ShopLastText(const pricebook::Entry& row, int64_t unixNow) {
    // The shop shown is the buyer's when an offer is known, else the seller's. Its time is the
    // later of the two readings.
    const std::string& shop = row.sell > 0 ? row.sell_shop : row.buy_shop;
    return shop + " / " + views::TimeAgo(std::max(row.buy_at, row.sell_at), unixNow);
}

// Takes the wares the test picks off every shop's lists; the shops whose
// lists changed are marked, after one change counted for them all.
template <class Pick>
void ForgetWares(Pick pick) {
    // The one change is counted before any list is touched. Changed is then called only for people
    // whose lists actually shrank, judged by their combined length.
    townsfolk::g_store.CountChange();
    for (townsfolk::Person& person : townsfolk::g_people) {
        const size_t before = person.wares.size() + person.takes.size();
        std::erase_if(person.wares, pick);
        std::erase_if(person.takes, pick);
        if (person.wares.size() + person.takes.size() != before) townsfolk::g_store.Changed(&person, false);
    }
}

void ForgetPrice(const pricebook::Entry& row) {
    const std::string key = text::Lower(row.name);
    DropRows(pricebook::g_store, [&key](const pricebook::Entry& e) { return text::Lower(e.name) == key; });
    // Forgetting a price also removes the wares of that name, ignoring case, from every shop's
    // lists.
    ForgetWares([&key](const townsfolk::Ware& ware) { return text::Lower(ware.name) == key; });
}

void ForgetAllPrices() {
    DropRows(pricebook::g_store, [](const pricebook::Entry&) { return true; });
    ForgetWares([](const townsfolk::Ware&) { return true; });
}

}  // namespace knowledge

// ---- the frame

namespace {

// What a page gives the frame for its rows.
template <class T>
struct Page {
    // Used both as the ImGui ID and as the views::StateOf key, so each page needs a distinct list
    // name.
    const char* list = "";
    std::vector<const char*> columns;
    // Called without a null check whenever the search is not empty, so every page must set it.
    std::string (*searchText)(const T&) = nullptr;
    // A further way for a row to match the (non-empty, lower-cased) needle.
    bool (*further)(const T&, const std::string&) = nullptr;
    // Draws the row's cells, each in the next column.
    std::function<void(const T&)> cells;
    // Both forget and forgetAll are called without null checks when their buttons fire, so every
    // page sets them.
    void (*forget)(const T&) = nullptr;
    const char* forgetAllLabel = "Forget all";
    void (*forgetAll)() = nullptr;
};

using ashen::overlay::TextCell;

// A store's problem text is shown only when it is not empty.
void Notes(const std::string& problems) {
    if (!problems.empty()) ashen::overlay::DescriptionLine(problems.c_str());
}

// The width the table's columns need for what they drew in this frame, the
// headers included, with their paddings and borders.
float NeededWidth(ImGuiTable& table) {
    // Adds the outer padding on both sides to each column's auto width, its cell padding on both
    // sides and both spacings.
    float width = 2.0f * table.OuterPaddingX;
    for (int i = 0; i < table.ColumnsCount; ++i)
        width += ImGui::TableGetColumnWidthAuto(&table, &table.Columns[i]) + 2.0f * table.CellPaddingX +
                 table.CellSpacingX1 + table.CellSpacingX2;
    return width;
}

template <class T>
void ListPage(const Page<T>& page, const std::vector<const T*>& given) {
    // The state is kept per list name across frames. It holds the search text, the order and the
    // rows' order keys.
    views::ListState<T>& state = views::StateOf<T>(page.list);
    ImGui::PushID(page.list);
    ImGui::SetNextItemWidth(230.0f);
    ImGui::InputTextWithHint("##search", "Search...", state.m_search, views::kSearchBytes);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(155.0f);
    static const char* const kOrders[] = {"This map, nearest", "Name"};
    int order = state.m_order;
    // The stored order is written only when the combo reports a change.
    if (ImGui::Combo("##order", &order, kOrders, 2)) state.m_order = order;

    const std::string needle = text::Lower(state.m_search);
    std::vector<const T*> kept;
    kept.reserve(given.size());
    // An empty search keeps all the given rows, in their given order, before sorting.
    if (needle.empty()) {
        kept = given;
    } else {
        for (const T* row : given) {
            const std::string searched = page.searchText(*row);
            // A row is kept when its search text matches, or else when the page's further test
            // matches the needle.
            if (ashen::places::SearchMatches(searched.data(), searched.size(), needle) ||
                (page.further && page.further(*row, needle)))
                kept.push_back(row);
        }
    }
    views::SortByKeys(state, kept, views::Now(), views::CurrentPlace());

    // Counts the rows kept against all rows given, for example "3 of 40 known".
    ImGui::TextDisabled("%d of %d known", static_cast<int>(kept.size()), static_cast<int>(given.size()));
    const T* forget = nullptr;
    if (kept.empty()) {
        ImGui::TextDisabled("%s", given.empty() ? "Nothing learned yet." : "No matching rows.");
    } else {
        // Two columns more than the page names: the map button and the forget button.
        const int columns = static_cast<int>(page.columns.size()) + 2;
        // Up to 11 rows get a table fitting them all, with 1.6 lines left for the header and
        // padding, so 5 rows are 6.6 lines high. From 12 rows on, the height stays at 12.6 lines
        // and the rows scroll.
        const float lines = kept.size() <= 11 ? static_cast<float>(kept.size()) + 1.6f : 12.6f;
        // As wide as the columns' texts needed in the last frame: a narrow
        // window scrolls the table sideways (its scroll bar below the rows),
        // a wider one stretches the columns over its width.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID neededId = ImGui::GetID("rows needed");
        // Beside the rows' own scroll bar, from 12 rows on.
        const float available =
            ImGui::GetContentRegionAvail().x - (kept.size() > 11 ? ImGui::GetStyle().ScrollbarSize : 0.0f);
        // Reads the width saved in the last frame. In the first frame it is 0, so the table does
        // not scroll sideways.
        const float needed = storage->GetFloat(neededId, 0.0f);
        const bool sideways = needed > available;
        const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                      ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY |
                                      ImGuiTableFlags_ScrollX;
        // When the table scrolls sideways, one scroll bar height is added so the horizontal bar
        // does not hide the last row.
        const float height = ImGui::GetTextLineHeightWithSpacing() * lines +
                             (sideways ? ImGui::GetStyle().ScrollbarSize : 0.0f);
        // The inner width is the larger of the two: a wide window stretches the columns, a narrow
        // one scrolls.
        if (ImGui::BeginTable("rows", columns, flags, ImVec2(0.0f, height), std::max(available, needed))) {
            // The first column stays when the others scroll sideways.
            ImGui::TableSetupScrollFreeze(1, 1);
            for (const char* column : page.columns) ImGui::TableSetupColumn(column);
            ImGui::TableSetupColumn("##map", ImGuiTableColumnFlags_WidthFixed, 34.0f);
            ImGui::TableSetupColumn("##forget", ImGuiTableColumnFlags_WidthFixed, 22.0f);
            ImGui::TableHeadersRow();
            ImGuiListClipper clipper;
            // Only the rows in view are drawn, so long lists cost only what is shown.
            clipper.Begin(static_cast<int>(kept.size()));
            while (clipper.Step()) {
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    const T* row = kept[static_cast<size_t>(i)];
                    // The row's address becomes the ID, so each row's buttons stay distinct.
                    ImGui::PushID(row);
                    ImGui::TableNextRow();
                    page.cells(*row);
                    ImGui::TableNextColumn();
                    // The map button goes where the row's order key says:
                    // each page's key is the row's place and label.
                    const views::OrderKey& place = state.m_keys[row];
                    const int32_t tile[2] = {place.m_x, place.m_y};
                    // As low as the small buttons, so that a row stays one text line high.
                    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 0.0f));
                    ashen::places::MapLink(place.m_map, tile, place.m_name, "Map");
                    ImGui::PopStyleVar();
                    ImGui::TableNextColumn();
                    // The forget only records the row; the row is dropped after the table, so no
                    // row goes while the kept pointers are still in use.
                    if (ImGui::SmallButton("x")) forget = row;
                    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Forget this observation.");
                    ImGui::PopID();
                }
            }
            // Saved before EndTable, while the table is still current, for the next frame's width.
            storage->SetFloat(neededId, NeededWidth(*ImGui::GetCurrentTable()));
            ImGui::EndTable();
        }
    }
    if (forget) page.forget(*forget);
    if (!given.empty()) {
        // Needs both the click and Ctrl held at that moment; a plain click does nothing. The
        // button shows only when there is something to forget.
        if (ImGui::SmallButton(page.forgetAllLabel) && ImGui::GetIO().KeyCtrl) page.forgetAll();
        ImGui::SameLine();
        ashen::overlay::HelpMarker("Hold Ctrl and click to forget the whole list.");
    }
    ImGui::PopID();
}

// ---- spawns and checks

void SpawnCells(const sightings::Place& row) {
    TextCell(row.kind);
    if (ImGui::IsItemHovered()) {
        // The tooltip appears only when lore knows a creature of that kind.
        if (const ashen::lore::Creature* creature = ashen::lore::Find(row.kind))
            ImGui::SetTooltip("%s", creature->Summary().c_str());
    }
    TextCell(views::WhereText(row.map, row.x, row.y));
    TextCell(std::to_string(row.count) + " / " + std::to_string(row.most));
    TextCell(knowledge::BackInText(row));
    // Runs SpawnListed for each drawn row in each frame.
    TextCell(knowledge::SpawnListed(row) ? "listed" : "seen by you");
    TextCell(views::TimeAgo(row.seen, ashen::platform::UnixSeconds()));
}

void CheckCells(const sightings::Check& row) {
    TextCell(row.kind);
    TextCell(views::WhereText(row.map, row.x, row.y));
    TextCell(knowledge::VisitsText(row));
    TextCell(views::TimeAgo(row.at, ashen::platform::UnixSeconds()));
}

// ---- stations

void StationCells(const stations::Station& row) {
    TextCell(knowledge::KindText(row.kind));
    TextCell(knowledge::StationText(row));
    TextCell(views::WhereText(row.map, row.x, row.y));
    TextCell(views::TimeAgo(row.seen, ashen::platform::UnixSeconds()));
}

// ---- drops

void DropCells(const droprates::Monster& row) {
    ImGui::TableNextColumn();
    // The row is highlighted only on an exact name match, while DropsPage finds the details
    // ignoring case.
    if (ashen::overlay::TextSelectable("##monster", row.name, row.name == Knowledge::g_selectedMonster))
        Knowledge::g_selectedMonster = row.name;
    TextCell(std::to_string(row.kills) + " / " + std::to_string(row.corpses));
    TextCell(Knowledge::GoldText(knowledge::GoldPerCorpse(row)));
    TextCell(Knowledge::GoldText(knowledge::WorthPerCorpse(row)));
    TextCell(views::TimeAgo(row.seen, ashen::platform::UnixSeconds()));
}

// Drops are searched by monster name only; the drop names are matched through DropsMatch.
std::string MonsterName(const droprates::Monster& row) { return row.name; }

// ---- shops and banks

void PersonCells(const townsfolk::Person& row) {
    ImGui::TableNextColumn();
    // The selection is the person's serial, which DropsPage's counterpart, ShopsAndBanksPage,
    // reads back.
    if (ashen::overlay::TextSelectable("##person", row.name, row.serial == Knowledge::g_selectedPerson))
        Knowledge::g_selectedPerson = row.serial;
    TextCell(knowledge::ServicesText(row));
    TextCell(views::WhereText(row.map, row.x, row.y));
    TextCell(knowledge::StockText(row));
    TextCell(views::TimeAgo(row.seen, ashen::platform::UnixSeconds()));
}

// ---- players

void PlayerCells(const players::Player& row, std::string& selection) {
    ImGui::TableNextColumn();
    const std::string lower = text::Lower(row.name);
    // The selection is stored lower-cased and compared with the row's lower-cased name.
    if (ashen::overlay::TextSelectable("##player", row.name, lower == selection)) selection = lower;
    TextCell(row.level != 0 ? std::to_string(row.level) : "-");
    TextCell(knowledge::LabelWord(row.label));
    TextCell(row.tell ? "yes" : "-");
    TextCell(views::WhereText(row.map, row.x, row.y));
    TextCell(knowledge::PlayerLastText(row, static_cast<int64_t>(views::Now()), ashen::platform::UnixSeconds()));
    TextCell(std::to_string(row.times));
    TextCell(row.note);
}

// ---- prices

void PriceCells(const pricebook::Entry& row) {
    TextCell(row.name);
    // Shows the item's info while its name cell is hovered.
    if (ImGui::IsItemHovered()) PriceBookModule::ThingInfoText(row.name);
    TextCell(row.buy > 0 ? Knowledge::GoldText(row.buy) : "-");
    TextCell(row.sell > 0 ? Knowledge::GoldText(row.sell) : "-");
    TextCell(knowledge::ShopLastText(row, ashen::platform::UnixSeconds()));
}

}  // namespace

void Knowledge::SpawnsPage() {
    ashen::overlay::DescriptionLine(
        "Where monsters actually stood, how many were seen and how long refilling took while you stayed. The map "
        "shows them next to the database's spawn points.");
    // Read once per drawing, so the filter stays the same for the whole list.
    const bool onlyUnlisted = sightings::g_onlyUnlisted;
    std::vector<const sightings::Place*> places;
    places.reserve(sightings::g_placeRows.size());
    for (const sightings::Place& row : sightings::g_placeRows) {
        if (!onlyUnlisted || !knowledge::SpawnListed(row)) places.push_back(&row);
    }
    Page<sightings::Place> spawns;
    spawns.list = "spawns";
    spawns.columns = {"Monster", "Where", "Seen / at once", "Back in", "Database", "Last"};
    // The pointer type picks the Place overload of SearchText.
    spawns.searchText = &knowledge::SearchText;
    spawns.cells = &SpawnCells;
    spawns.forget = &knowledge::ForgetSpawn;
    spawns.forgetAll = &knowledge::ForgetAllSpawns;
    ListPage(spawns, places);
    Notes(sightings::g_placeStore.m_problems);

    ashen::overlay::SectionHeading("Listed places checked");
    Page<sightings::Check> checks;
    checks.list = "checks";
    checks.columns = {"Monster", "Where", "Visits / showed", "Last"};
    checks.searchText = &knowledge::SearchText;
    checks.cells = &CheckCells;
    checks.forget = &knowledge::ForgetCheck;
    checks.forgetAll = &knowledge::ForgetAllChecks;
    ListPage(checks, views::RowPointers(sightings::g_checkRows));
    Notes(sightings::g_checkStore.m_problems);
    // The rare store's problems are shown on this page too.
    Notes(sightings::g_rareStore.m_problems);
}

void Knowledge::StationsPage() {
    ashen::overlay::DescriptionLine(
        "Stations walked past. Crafting and Processing use this list when none is in view; two trips that find a "
        "station missing forget it.");
    Page<stations::Station> page;
    page.list = "stations";
    page.columns = {"Kind", "Station", "Where", "Last"};
    page.searchText = &knowledge::SearchText;
    page.cells = &StationCells;
    page.forget = &knowledge::ForgetStation;
    page.forgetAll = &knowledge::ForgetAllStations;
    ListPage(page, views::RowPointers(stations::g_rows));
    Notes(stations::g_store.m_problems);
}

void Knowledge::DropsPage() {
    ashen::overlay::DescriptionLine(
        "Your kills and the corpses whose contents you read, including empty ones. Click a monster for its measured "
        "drops. The Bestiary uses these counts.");
    Page<droprates::Monster> page;
    page.list = "drops";
    page.columns = {"Monster", "Kills / corpses", "Gold a corpse", "Worth a corpse", "Last"};
    page.searchText = &MonsterName;
    page.further = &knowledge::DropsMatch;
    page.cells = &DropCells;
    page.forget = &knowledge::ForgetMonster;
    page.forgetAll = &knowledge::ForgetAllMonsters;
    ListPage(page, views::RowPointers(droprates::g_monsters));
    Notes(droprates::g_store.m_problems);

    // The details come from the first monster whose name matches the selection ignoring case. With
    // no match nothing more is drawn.
    const std::string selected = text::Lower(g_selectedMonster);
    const auto row = std::find_if(droprates::g_monsters.begin(), droprates::g_monsters.end(),
                                  [&](const droprates::Monster& m) { return text::Lower(m.name) == selected; });
    if (row == droprates::g_monsters.end()) return;
    ashen::overlay::SectionHeading(row->name.c_str());
    for (const droprates::Drop& drop : row->drops) {
        // The drop's name is pushed as an ID for each line.
        ImGui::PushID(drop.name.c_str());
        ImGui::TextUnformatted(knowledge::DropLine(*row, drop).c_str());
        ImGui::PopID();
    }
}

void Knowledge::ShopsAndBanksPage() {
    Page<townsfolk::Person> page;
    page.list = "shops and banks";
    page.columns = {"Who", "Services", "Where", "Stock / bank", "Last"};
    page.searchText = &knowledge::SearchText;
    page.further = &knowledge::WaresMatch;
    page.cells = &PersonCells;
    page.forget = &knowledge::ForgetPerson;
    page.forgetAll = &knowledge::ForgetAllPeople;
    ListPage(page, views::RowPointers(townsfolk::g_people));
    Notes(townsfolk::g_store.m_problems);

    const auto row = std::find_if(townsfolk::g_people.begin(), townsfolk::g_people.end(),
                                  [](const townsfolk::Person& p) { return p.serial == g_selectedPerson; });
    // A serial of 0 means nothing is selected. A serial no longer stored also shows no details.
    if (g_selectedPerson == 0 || row == townsfolk::g_people.end()) return;
    const std::string heading = row->shop.empty() ? row->name : row->name + " - " + row->shop;
    ashen::overlay::SectionHeading(heading.c_str());
    // A stock never read (waresAt 0) shows "-".
    const std::string read = row->waresAt != 0 ? views::TimeAgo(row->waresAt, ashen::platform::UnixSeconds()) : "-";
    ImGui::TextDisabled("Stock read %s; %d bank visits, %d shop visits", read.c_str(), row->bankOpened, row->shopOpened);
    // A bordered box seven lines high. EndChild must follow even when BeginChild returns false.
    if (ImGui::BeginChild("stock", ImVec2(0.0f, ImGui::GetTextLineHeightWithSpacing() * 7.0f), ImGuiChildFlags_Borders)) {
        ImGui::TextDisabled("Sells");
        for (const townsfolk::Ware& ware : row->wares) ImGui::TextUnformatted(knowledge::WareLine(ware, row->forGold).c_str());
        ImGui::TextDisabled("Pays for");
        for (const townsfolk::Ware& ware : row->takes) ImGui::TextUnformatted(knowledge::WareLine(ware, row->forGold).c_str());
    }
    ImGui::EndChild();
}

void Knowledge::PlayersPage(std::string* selection) {
    ImGui::Checkbox("Only players I marked", &g_onlyMarked);
    std::vector<const players::Player*> rows;
    rows.reserve(players::g_players.size());
    for (const players::Player& row : players::g_players) {
        if (!g_onlyMarked || players::Marked(row)) rows.push_back(&row);
    }
    // The player selection goes to the caller's string when one is given, else to
    // players::g_editedName, so the Players menu sees the pick.
    std::string& selected = selection ? *selection : players::g_editedName;
    Page<players::Player> page;
    page.list = "players";
    page.columns = {"Name", "Level", "Label", "Tell", "Where", "Last", "Times", "Note"};
    page.searchText = &knowledge::SearchText;
    // The lambda holds `selected` by reference; it is only called inside ListPage below, while
    // that reference is live.
    page.cells = [&selected](const players::Player& row) { PlayerCells(row, selected); };
    page.forget = &knowledge::ForgetPlayer;
    // Forget all keeps marked players and drops only the unmarked ones.
    page.forgetAllLabel = "Forget all unmarked players";
    page.forgetAll = &knowledge::ForgetUnmarkedPlayers;
    ListPage(page, rows);
    Notes(players::g_store.m_problems);
    // The edit button appears only on the Knowledge tab, with no selection given, after a player
    // was picked.
    if (!selection && !players::g_editedName.empty()) {
        if (ImGui::SmallButton("Edit this player's label and note")) ashen::overlay::OpenMenuAt("Players");
    }
}

void Knowledge::PricesPage() {
    ImGui::Checkbox("Only known offers", &g_onlyOffers);
    ashen::overlay::DescriptionLine(
        "The lowest ask and highest offer across the gold merchants whose inventories you read. Old profile quotes "
        "without a known merchant remain shared world knowledge. Forgetting a price removes the merchant observations "
        "of that item too.");
    std::vector<const pricebook::Entry*> rows;
    for (const auto& [key, entry] : pricebook::PriceIndex()) {
        // With "Only known offers", entries without a best offer (sell 0) are left out.
        if (!g_onlyOffers || entry.sell > 0) rows.push_back(&entry);
    }
    Page<pricebook::Entry> page;
    page.list = "prices";
    page.columns = {"Item", "Cheapest", "Best offer", "Shop / last"};
    page.searchText = &knowledge::SearchText;
    page.cells = &PriceCells;
    page.forget = &knowledge::ForgetPrice;
    page.forgetAll = &knowledge::ForgetAllPrices;
    ListPage(page, rows);
    Notes(pricebook::g_store.m_problems);
}
