#include "modules/map/rare_watch.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/lore/lore.h"
#include "core/nav/tile.h"
#include "core/overlay/overlay.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "data/monster_tables.h"
#include "data/spawn_points.h"
#include "learned/list_helpers.h"
#include "learned/stations.h"
#include "learned/worldgraph.h"
#include "modules/session/notices.h"
#include "places/list_helpers.h"
#include "places/player_map.h"

namespace ashen::rare_watch {

namespace {

std::string Times(int32_t n) { return std::to_string(n) + (n == 1 ? " time" : " times"); }

using nav::Chebyshev;

}  // namespace

int32_t ClampDueWithin(int32_t tiles) { return std::clamp(tiles, 10, 2000); }

std::string StatusText(const std::vector<sightings::Rare>& rows, bool watch, int64_t now) {
    if (!watch) return "off";
    const sightings::Rare* inView = nullptr;
    const sightings::Rare* next = nullptr;
    int64_t nextDue = 0;
    for (const sightings::Rare& row : rows) {
        if (row.inView) inView = &row;
        const int64_t due = sightings::DueAt(row);
        if (!row.gone || sightings::DueBase(row).seconds <= 0 || due == 0) continue;
        if (!next || due < nextDue) {
            next = &row;
            nextDue = due;
        }
    }
    std::string text = std::to_string(rows.size()) + " known";
    if (inView)
        text += "; " + inView->kind + " is in view";
    else if (next)
        text += "; " + next->kind + " " + sightings::DueText(*next, now);
    return text;
}

std::string DueAnnouncement(const sightings::Rare& row, int32_t distance, int64_t now) {
    const sightings::Due gap = sightings::DueBase(row);
    return row.kind + " should be back: it died " + learned::views::TimeAgo(row.died, now) + ", and " +
           (gap.fromLater ? "was back within " : "takes about ") + sightings::AgoText(gap.seconds) +
           ". Its place is " + std::to_string(distance) + " tiles from here, at " + std::to_string(row.homeX) + ", " +
           std::to_string(row.homeY);
}

places::Place PlaceOf(const sightings::Rare& row, int64_t now) {
    places::Place place;
    place.map = row.map;
    place.x = row.homeX;
    place.y = row.homeY;
    place.name = row.kind;
    place.kind = places::kRareCreature;
    place.source = "Rare Watch";
    place.detail = "seen " + Times(row.count);
    if (row.deaths > 0) place.detail += ", seen to die " + Times(row.deaths);
    place.detail += "; " + sightings::DueText(row, now);
    place.what = row.kind;
    place.trust = places::kSeen;
    place.number = row.id;
    place.seen = row.seen;
    return place;
}

void FillPlaces(std::vector<places::Place>& places) {
    const int64_t now = platform::UnixSeconds();
    for (const sightings::Rare& row : sightings::g_rareRows) places.push_back(PlaceOf(row, now));
}

int64_t SortKey(const sightings::Rare& row, int64_t now) {
    if (row.inView) return 0;
    if (row.gone) {
        const int32_t gap = sightings::DueBase(row).seconds;
        if (gap > 0)
            return record::SaturatingAdd(
                1000000000, std::max<int64_t>(0, record::SaturatingSub(record::SaturatingAdd(row.died, gap), now)));
        return 3000000000 - row.died / 10;
    }
    return 6000000000 - row.seen / 10;
}

std::vector<const sightings::Rare*> ListedRows(const std::vector<sightings::Rare>& rows, const std::string& search,
                                               int64_t now) {
    std::vector<const sightings::Rare*> listed;
    for (const sightings::Rare& row : rows)
        if (search.empty() || row.kindKey.find(search) != std::string::npos) listed.push_back(&row);
    std::stable_sort(listed.begin(), listed.end(), [now](const sightings::Rare* a, const sightings::Rare* b) {
        return SortKey(*a, now) < SortKey(*b, now);
    });
    return listed;
}

float TableHeight(size_t rows, float lineHeight) { return rows > 12 ? 22 * lineHeight : 0.0f; }

std::string BackInText(const sightings::Rare& row) {
    const sightings::Due gap = sightings::DueBase(row);
    if (gap.seconds <= 0) return "-";
    return (gap.fromLater ? "at most " : "about ") + sightings::AgoText(gap.seconds);
}

std::string BackInTooltip(const sightings::Rare& row) {
    if (row.several)
        return "Not taken: more than one of them was in view here at once, so one coming into view\nafter another "
               "died says nothing about how long that takes.";
    const auto count = [](const std::vector<int32_t>& list) {
        return list.size() == 1 ? std::string("once") : std::to_string(list.size()) + " times";
    };
    std::string text;
    if (!row.watched.empty())
        text = "Measured " + count(row.watched) + " with you staying until it was back: the middle is " +
               sightings::AgoText(sightings::MiddleOf(row.watched)) + ".";
    if (!row.later.empty()) {
        if (!text.empty()) text += "\n";
        text += "Found again " + count(row.later) + " on coming back: at the soonest " +
                sightings::AgoText(*std::min_element(row.later.begin(), row.later.end())) +
                " after it died, so it takes no longer than that.";
    }
    if (!text.empty()) return text;
    return row.deaths == 0 ? "Not known: it was never seen to die."
                           : "Not known yet: it was seen to die, and not seen again since.";
}

std::string WhereText(const sightings::Rare& row, int32_t playerMap, int32_t playerX, int32_t playerY) {
    const places::SpawnPoint* nearest = nullptr;
    int32_t best = 0;
    for (const places::SpawnPoint& point : places::g_spawnPoints) {
        if (point.map != row.map || !point.place || !*point.place) continue;
        const int32_t d = Chebyshev(point.x, point.y, row.x, row.y);
        if (d > 60 || (nearest && d >= best)) continue;
        nearest = &point;
        best = d;
    }
    const std::string suffix = nearest ? std::string(", near ") + nearest->place
                                       : " (" + std::to_string(row.x) + ", " + std::to_string(row.y) + ")";
    if (row.map == playerMap)
        return std::to_string(Chebyshev(playerX, playerY, row.x, row.y)) + " tiles" + suffix;
    return worldgraph::MapNameOf(row.map) + suffix;
}

std::vector<std::string> NearbyNames() {
    std::vector<std::string> names;
    if (!game::InWorld()) return names;
    const game::Object me = game::PlayerObject();
    if (!me) return names;
    const int32_t map = game::ObjectMap(me);
    for (const game::Object object : game::AllObjects()) {
        if (!game::IsAttackable(object) || game::ObjectMap(object) != map) continue;
        std::string name = text::Trim(game::ObjectName(object));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void detail::Forget() {
    sightings::g_rareWatch = {};
    sightings::g_rareWatchGeneration = sightings::kFirstRareWatchGeneration;
}

}  // namespace ashen::rare_watch

namespace {

using namespace ashen;
namespace rw = ashen::rare_watch;

using ashen::overlay::kPaleGreen;

struct RarePickerState {
    char search[48] = {};
    std::vector<std::string> nearby;
    uint64_t nextRefresh = 0;
    int32_t stale = 0;
};
RarePickerState g_rarePicker;

class RareWatch final : public Module {
public:
    RareWatch()
        : m_places(places::Register(this, "Rare Watch", 1 << places::kRareCreature, rw::FillPlaces, nullptr, 2000)) {}

    const char* Title() override { return "Rare monsters"; }
    const char* Name() override { return "Rare Watch"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Monsters"; }
    int MenuOrder() override { return 20; }
    const char* Description() override {
        return "Bosses and the monsters you name: where each was seen, when it died, and when it is due back.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return sightings::g_rareWatch.watch ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return sightings::g_rareWatch.watch; }
    void Switch(bool on) override {
        ++sightings::g_rareWatchGeneration;
        sightings::g_rareWatch.watch = on;
    }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    void OnTick() override;
    void OnMenu() override;

private:
    void RefreshStatus() {
        m_status = rw::StatusText(sightings::g_rareRows, sightings::g_rareWatch.watch, platform::UnixSeconds());
    }
    void PruneTold();
    bool Picker();
    void Table(const std::vector<const sightings::Rare*>& rows, int32_t playerMap, int32_t px, int32_t py,
               int64_t now);

    char m_namesEdit[rw::kNamesEditSize] = {};
    char m_search[64] = {};
    bool m_tellDue = true;
    places::Registration m_places;
    int32_t m_dueWithin = 200;
    uint64_t m_nextCheck = 0;
    std::map<int32_t, int64_t> m_told;
    std::string m_status;
};

void RareWatch::OnLoad(Config& section) {
    sightings::RareWatchSettings& watch = sightings::g_rareWatch;
    watch.watch = section.Int("watch", 1) != 0;
    watch.bosses = section.Int("bosses", 1) != 0;
    watch.names = section.Text("names", "");
    watch.tellSeen = section.Int("tell_seen", 1) != 0;
    text::CopyCut(m_namesEdit, sizeof m_namesEdit, watch.names);
    m_tellDue = section.Int("tell_due", 1) != 0;
    m_dueWithin = rw::ClampDueWithin(section.Int("due_within", 200));
    m_told.clear();
    ++sightings::g_rareWatchGeneration;
    RefreshStatus();
}

void RareWatch::OnSave(Config& section) {
    sightings::RareWatchSettings& watch = sightings::g_rareWatch;
    if (!overlay::MenuOpen() && watch.names.substr(0, sizeof m_namesEdit - 1) != m_namesEdit) {
        watch.names = m_namesEdit;
        ++sightings::g_rareWatchGeneration;
    }
    section.SetInt("watch", watch.watch ? 1 : 0);
    section.SetInt("bosses", watch.bosses ? 1 : 0);
    section.SetText("names", watch.names);
    section.SetInt("tell_seen", watch.tellSeen ? 1 : 0);
    section.SetInt("tell_due", m_tellDue ? 1 : 0);
    section.SetInt("due_within", m_dueWithin);
}

// Keeps only what still stops a repeat: the told death of a row that still
// stands with that death. The rest would never match again, so the set stays
// within the store's 200 rows without telling anything twice.
void RareWatch::PruneTold() {
    std::map<int32_t, int64_t> died;
    for (const sightings::Rare& row : sightings::g_rareRows) died[row.id] = row.died;
    std::erase_if(m_told, [&](const auto& told) {
        const auto found = died.find(told.first);
        return found == died.end() || found->second != told.second;
    });
}

void RareWatch::OnTick() {
    const uint64_t t = sdk::MsSinceStart();
    if (t < m_nextCheck) return;
    m_nextCheck = t + rw::kCheckEveryMs;
    RefreshStatus();
    int32_t tile[2] = {};
    if (!sightings::g_rareWatch.watch || !m_tellDue || !game::InWorld() || !nav::PlayerTile(tile)) return;
    const int32_t map = nav::PlayerMap();
    const int64_t now = platform::UnixSeconds();
    for (const sightings::Rare& row : sightings::g_rareRows) {
        const int64_t due = sightings::DueAt(row);
        if (due == 0 || due > now || row.map != map) continue;
        const int32_t distance = rw::Chebyshev(row.homeX, row.homeY, tile[0], tile[1]);
        if (distance > m_dueWithin) continue;
        int64_t& told = m_told[row.id];
        if (told == row.died) continue;
        told = row.died;
        const std::string text = rw::DueAnnouncement(row, distance, now);
        log::Info("Rare Watch: %s", text::OneLine(text).c_str());
        notices::Post("Rare Watch: " + text);
    }
    if (m_told.size() > rw::kMostTold) PruneTold();
}

bool RareWatch::Picker() {
    std::string working = m_namesEdit;
    bool picked = false;
    if (ImGui::IsWindowAppearing()) {
        g_rarePicker.search[0] = '\0';
        g_rarePicker.nextRefresh = 0;
        ImGui::SetKeyboardFocusHere(0);
    }
    ImGui::SetNextItemWidth(260);
    ImGui::InputTextWithHint("##search", "search", g_rarePicker.search, sizeof g_rarePicker.search);
    const std::string filter = text::Lower(g_rarePicker.search);
    const uint64_t now = sdk::MsSinceStart();
    if (now >= g_rarePicker.nextRefresh || g_rarePicker.stale != 0) {
        g_rarePicker.nearby = rw::NearbyNames();
        g_rarePicker.stale = 0;
        g_rarePicker.nextRefresh = now + 1000;
    }
    const auto matches = [&](const std::string& name) {
        return filter.empty() || text::Lower(name).find(filter) != std::string::npos;
    };
    ImGui::BeginChild("names", ImVec2(420, 300), ImGuiChildFlags_Borders);
    const std::vector<std::string> entries = text::SplitCommas(working);
    if (!entries.empty() && ImGui::CollapsingHeader("On the list", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::PushID("listed");
        for (const std::string& entry : entries)
            picked |= stations::NameTickBox(entry, nullptr, working, rw::kNamesEditSize);
        ImGui::PopID();
    }
    if (ImGui::CollapsingHeader("Around you now", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::PushID("nearby");
        bool any = false;
        for (const std::string& name : g_rarePicker.nearby) {
            if (!matches(name)) continue;
            any = true;
            picked |= stations::NameTickBox(name, nullptr, working, rw::kNamesEditSize);
        }
        if (!any) ImGui::TextDisabled("%s", game::InWorld() ? "nothing" : "not in the world");
        ImGui::PopID();
    }
    if (ImGui::CollapsingHeader("Every monster (the bestiary)", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::PushID("all");
        std::vector<const lore::BuiltInRow*> shown;
        for (const lore::BuiltInRow& row : lore::g_bestiary)
            if (row.name && matches(row.name)) shown.push_back(&row);
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(shown.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const lore::BuiltInRow& row = *shown[static_cast<size_t>(i)];
                const std::string level = "level " + std::to_string(row.level);
                picked |= stations::NameTickBox(row.name, level.c_str(), working, rw::kNamesEditSize);
            }
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::TextDisabled(
        "A tick adds the full name. An entry matches every name it is part of,\nso a short one typed by hand "
        "(\"Ore\") covers many.");
    if (picked) text::CopyCut(m_namesEdit, sizeof m_namesEdit, working);
    return picked;
}

void RareWatch::OnMenu() {
    sightings::RareWatchSettings& watch = sightings::g_rareWatch;
    overlay::DescriptionLine(
        "A boss, or a rare monster you are after, is worth knowing one by one: where it was last seen, whether it "
        "was seen to die - by your hand or anybody's - and how long it then took to be back. Knowledge's Spawns tab "
        "does the looking; this page says what to watch and shows what came of it. It only watches.");
    overlay::SectionHeading("What to watch");
    const bool bossesClicked = ImGui::Checkbox("Bosses", &watch.bosses);
    overlay::HelpMarker("Whatever the bestiary calls a boss.");

    ImGui::PushID("And these");
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(
        std::max(60.0f, ImGui::CalcItemWidth() - ImGui::GetFrameHeight() - style.ItemInnerSpacing.x));
    ImGui::InputTextWithHint("##text", "names of monsters", m_namesEdit, sizeof m_namesEdit);
    const bool left = ImGui::IsItemDeactivatedAfterEdit();
    ImGui::SameLine(0, style.ItemInnerSpacing.x);
    if (ImGui::Button("+", ImVec2(ImGui::GetFrameHeight(), 0))) ImGui::OpenPopup("pick");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Pick names from a list");
    ImGui::SameLine(0, style.ItemInnerSpacing.x);
    ImGui::TextUnformatted("And these");
    bool picked = false;
    if (ImGui::BeginPopup("pick")) {
        picked = Picker();
        ImGui::EndPopup();
    }
    ImGui::PopID();
    if (left || picked) {
        watch.names = m_namesEdit;
        ++sightings::g_rareWatchGeneration;
    } else if (bossesClicked) {
        ++sightings::g_rareWatchGeneration;
    }
    overlay::HelpMarker(
        "Comma-separated names. A fragment covers every monster with it in its name; with = in front it is the "
        "whole name. What you type counts once you leave the field.");

    ImGui::Checkbox("Tell me when one comes into view", &watch.tellSeen);
    overlay::HelpMarker(
        "A notice on the screen (the Notices page). One walking in and out of view is told of once in ten minutes.");
    ImGui::Checkbox("Tell me when one is due back within", &m_tellDue);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(overlay::TextFieldWidth("2000 tiles"));
    ImGui::DragInt("##within", &m_dueWithin, 1.0f, 10, 2000, "%d tiles");
    m_dueWithin = rw::ClampDueWithin(m_dueWithin);
    overlay::HelpMarker(
        "Once for each time it died, when the time it takes to come back has passed and its place is this near on "
        "the map you are on.");

    overlay::SectionHeading("What is known");
    int32_t tile[2] = {};
    const bool placed = game::InWorld() && nav::PlayerTile(tile);
    const int32_t playerMap = placed ? nav::PlayerMap() : -1;
    const int64_t now = platform::UnixSeconds();
    ImGui::SetNextItemWidth(240);
    ImGui::InputTextWithHint("##search", "a monster", m_search, sizeof m_search);
    const std::vector<const sightings::Rare*> listed =
        rw::ListedRows(sightings::g_rareRows, text::Lower(m_search), now);
    const int dead = static_cast<int>(std::count_if(sightings::g_rareRows.begin(), sightings::g_rareRows.end(),
                                                    [](const sightings::Rare& r) { return r.gone; }));
    ImGui::SameLine();
    ImGui::TextDisabled("%d known, %d of them dead when last seen", static_cast<int>(sightings::g_rareRows.size()),
                        dead);
    if (listed.empty()) {
        ImGui::TextDisabled("%s", sightings::g_rareRows.empty()
                                      ? "None yet. A boss you come across is written down, and so is whatever you "
                                        "name above."
                                      : "None like that is known.");
    } else {
        Table(listed, playerMap, tile[0], tile[1], now);
    }
    if (!sightings::g_rareRows.empty()) {
        if (ImGui::SmallButton("Forget every one") && ImGui::GetIO().KeyCtrl) {
            ashen::learned::DropRows(sightings::g_rareStore, [](const sightings::Rare&) { return true; });
            RefreshStatus();
        }
        overlay::HelpMarker("Hold Ctrl and click.");
    }
    overlay::DescriptionLine(
        "One list for every settings profile. Dead means seen dead: a corpse of its kind appearing where it stood, "
        "close to you or while you stand still. One that only left view counts as alive. How long it takes to come "
        "back is measured when you stay within 10 tiles of its place from its death until it appears close to you; "
        "when you come back later and find it, or it walks into view, that only says \"no longer than this\", and "
        "the shortest such gap is shown as \"at most\". A watched one is found again within 40 tiles of where it "
        "was first seen. Where two of a name were in view at once they are several: one of them dying is not \"it "
        "died\", and no time to come back is taken for them.");
}

void RareWatch::Table(const std::vector<const sightings::Rare*>& rows, int32_t playerMap, int32_t px, int32_t py,
                      int64_t now) {
    ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                            ImGuiTableFlags_SizingStretchProp;
    const ImVec2 size(0, rw::TableHeight(rows.size(), ImGui::GetTextLineHeightWithSpacing()));
    if (size.y > 0) flags |= ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("rares", 7, flags, size)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Monster", ImGuiTableColumnFlags_WidthStretch, 1.8f);
    ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthStretch, 2.4f);
    ImGui::TableSetupColumn("Last seen", ImGuiTableColumnFlags_WidthStretch, 1.45f);
    ImGui::TableSetupColumn("Back in", ImGuiTableColumnFlags_WidthStretch, 1.35f);
    ImGui::TableSetupColumn("Due", ImGuiTableColumnFlags_WidthStretch, 2.0f);
    ImGui::TableSetupColumn("##map", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, 34);
    ImGui::TableSetupColumn("##forget", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, 22);
    ImGui::TableHeadersRow();
    int32_t forget = 0;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const sightings::Rare& row = *rows[static_cast<size_t>(i)];
            const std::string mapName = worldgraph::MapNameOf(row.map);
            ImGui::TableNextRow();
            ImGui::PushID(row.id);
            ImGui::TableNextColumn();
            ImGui::TextWrapped("%s", row.kind.c_str());
            if (ImGui::IsItemHovered()) {
                const lore::Creature* creature = lore::Find(row.kind);
                const std::string summary = creature->Summary();
                std::vector<std::string> words;
                const uint32_t rowFlags = creature->row ? creature->row->flags : 0;
                if (rowFlags & lore::Boss) words.push_back("Boss");
                if (creature->inData ? creature->berserker : (rowFlags & lore::Berserks) != 0)
                    words.push_back("Berserks");
                if (rowFlags & lore::Social) words.push_back("Social");
                if (rowFlags & lore::Skinnable) words.push_back("Skinnable");
                if (rowFlags & lore::Tamable) words.push_back("Tamable");
                std::string joined;
                for (const std::string& w : words) joined += (joined.empty() ? "" : ", ") + w;
                ImGui::SetTooltip("%s%s%s%s%s\nSeen %d %s, seen to die %d %s.", text::ShortName(row.kind).c_str(),
                                  summary.empty() ? "" : " - ", summary.c_str(), joined.empty() ? "" : "\n",
                                  joined.c_str(), row.count, row.count == 1 ? "time" : "times", row.deaths,
                                  row.deaths == 1 ? "time" : "times");
            }
            ImGui::TableNextColumn();
            ImGui::TextWrapped("%s", rw::WhereText(row, playerMap, px, py).c_str());
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Last seen at %d, %d on %s; first seen, and looked for again, at %d, %d.", row.x,
                                  row.y, text::ShortName(mapName).c_str(), row.homeX, row.homeY);
            ImGui::TableNextColumn();
            if (row.inView) {
                ImGui::PushStyleColor(ImGuiCol_Text, kPaleGreen);
                ImGui::TextWrapped("in view now");
                ImGui::PopStyleColor();
            } else if (row.gone) {
                ImGui::TextWrapped("died %s", learned::views::TimeAgo(row.died, now).c_str());
            } else {
                ImGui::TextWrapped("alive, %s", learned::views::TimeAgo(row.seen, now).c_str());
            }
            ImGui::TableNextColumn();
            const std::string backIn = rw::BackInText(row);
            if (backIn == "-")
                ImGui::TextDisabled("-");
            else
                ImGui::TextWrapped("%s", backIn.c_str());
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", rw::BackInTooltip(row).c_str());
            ImGui::TableNextColumn();
            const std::string due = sightings::DueText(row, now);
            if (due == "due now") {
                ImGui::PushStyleColor(ImGuiCol_Text, kPaleGreen);
                ImGui::TextWrapped("%s", due.c_str());
                ImGui::PopStyleColor();
            } else if (due.empty()) {
                ImGui::TextDisabled("-");
            } else {
                ImGui::TextWrapped("%s", due.c_str());
            }
            ImGui::TableNextColumn();
            const bool usable = row.map >= 0 && playerMap >= 0 && row.map == playerMap;
            ImGui::BeginDisabled(!usable);
            if (ImGui::SmallButton("Map") && usable)
                places::g_mapRequest = {true, row.map, row.x, row.y, row.kind};
            ImGui::EndDisabled();
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
                if (row.map < 0)
                    ImGui::SetTooltip("No place is known for this.");
                else if (playerMap < 0)
                    ImGui::SetTooltip("%d, %d on %s. The map shows where you are: log in first.", row.x, row.y,
                                      mapName.c_str());
                else if (row.map != playerMap)
                    ImGui::SetTooltip("%d, %d on %s - not the map you are on, which is the one the map window can "
                                      "show.",
                                      row.x, row.y, mapName.c_str());
                else
                    ImGui::SetTooltip("Open the map on %d, %d, with a ring round it.", row.x, row.y);
            }
            ImGui::TableNextColumn();
            if (ImGui::SmallButton("x")) forget = row.id;
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Forget what is known of this %s", row.kind.c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
    const auto forgotten = [forget](const sightings::Rare& r) { return r.id == forget; };
    if (forget != 0 && ashen::learned::DropRows(sightings::g_rareStore, forgotten) > 0) RefreshStatus();
}

const bool g_rareWatchRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<RareWatch>, "RareWatch");
    return true;
}();

}  // namespace
