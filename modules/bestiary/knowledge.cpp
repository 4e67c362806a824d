/*
 * Serves as the single host module for the recorders and draws their shared tabbed page. Each
 * load, save, tick, message and flush call goes to every recorder in m_recorders, in list order.
 * The seven tabs each show one of three things: a hosted recorder's menu with its on/off switch, a
 * static list page when that recorder is absent, or the shops and players pages drawn directly.
 * OpenTab and OnLoad set m_selectTab, which the next OnMenu uses once to force m_tab's tab
 * selected and then clears. The module joins the host's factory list during static initialisation.
 */
#include "modules/bestiary/knowledge.h"

#include <imgui.h>

#include <cstring>
#include <iterator>

#include "core/host/registry.h"
#include "core/overlay/menu.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/players.h"
#include "modules/bestiary/drops_recorder.h"
#include "modules/items/price_book_module.h"
#include "modules/map/sightings_recorder.h"
#include "modules/map/stations_recorder.h"
#include "modules/combat/use_recorder.h"

namespace {

// A tab's label and the Name() of the hosted recorder it shows.
struct TabInfo {
    const char* label;
    const char* recorder;  // the hosted recorder's Name; null for a list page of its own
};

// The position in this array is the Knowledge::Tab value, so it must follow the enum's order.
// OnMenu tests the index against kShopsAndBanks and kPlayers. Recorder names are compared with
// strcmp, so they must match Name() exactly, case included.
constexpr TabInfo kTabs[] = {
    {"Spawns seen", "Spawns Seen"}, {"Drops", "Drops"}, {"Stations", "Stations"}, {"Shops and banks", nullptr},
    {"Prices", "Prices"},           {"Players", nullptr}, {"Map names", "World Links"},
};

// The names a page may be asked by, and the tab each opens.
struct NamedTab {
    const char* name;
    int32_t tab;
};
// OpenTab compares ignoring case, and two names lead to kMapNames. Shops and banks and Players are
// absent, so asking for them returns "Knowledge" and leaves the tab as it was.
constexpr NamedTab kNamedTabs[] = {
    {"Spawns Seen", Knowledge::kSpawns}, {"Drops", Knowledge::kDrops},         {"Stations", Knowledge::kStations},
    {"Prices", Knowledge::kPrices},      {"World Links", Knowledge::kMapNames}, {"Map names", Knowledge::kMapNames},
};

// The hosted recorder shown on a tab; null when the tab has none, or its
// recorder is not hosted.
ashen::Module* RecorderOf(int32_t tab) {
    // The shops and players tabs have no recorder name, so no search is made for them.
    const char* name = kTabs[tab].recorder;
    if (!name) return nullptr;
    // The search runs over the static Hosted() list, not over the m_recorders list a Knowledge was
    // built with.
    for (ashen::Module* recorder : Knowledge::Hosted()) {
        if (std::strcmp(recorder->Name(), name) == 0) return recorder;
    }
    return nullptr;
}

// Draws a recorder tab: the recorder's switch, then its own menu.
void DrawRecorderTab(int32_t tab) {
    ashen::Module* recorder = RecorderOf(tab);
    // Only the spawns and stations tabs have a fallback page. The Drops, Prices and Map names tabs
    // draw nothing when their recorder is missing.
    if (!recorder) {
        // A list page whose recorder is not hosted still shows what was learned.
        if (tab == Knowledge::kSpawns) Knowledge::SpawnsPage();
        if (tab == Knowledge::kStations) Knowledge::StationsPage();
        return;
    }
    // Recorders without a switch get no checkbox. The Prices tab's checkbox carries its own label.
    if (recorder->HasSwitch()) {
        bool on = recorder->IsOn();
        const char* label = tab == Knowledge::kPrices ? "Record prices of unknown origin" : "Record observations";
        // Switch is called only in the frame the checkbox was clicked, with the new value.
        if (ImGui::Checkbox(label, &on)) recorder->Switch(on);
    }
    recorder->OnMenu();
}

}  // namespace

const std::vector<ashen::Module*>& Knowledge::Hosted() {
    // A function-local static, built on the first call and shared by every Knowledge.
    // DropsRecorder::Instance yields a pointer, while the others yield references whose address is
    // taken.
    static const std::vector<ashen::Module*> hosted = {
        &SightingsRecorder::Instance(),
        DropsRecorder::Instance(),
        &StationsRecorder::Instance(),
        &PriceBookModule::Instance(),
        &UseRecorder::Instance(),
    };
    return hosted;
}

ashen::Module* Knowledge::Create() { return new Knowledge; }

// Both constructors store only the list's address, so a given list must outlive the Knowledge that
// hosts it.
Knowledge::Knowledge() : m_recorders(&Hosted()) {}

Knowledge::Knowledge(const std::vector<ashen::Module*>& recorders) : m_recorders(&recorders) {}

const char* Knowledge::Description() {
    return "What your characters saw of the world, kept for every profile: spawns, drops, stations, shops, prices, "
           "players and map names.";
}

// A null request leaves the tab alone. Only the first matching name is used, and an unknown name
// changes neither m_tab nor m_selectTab.
const char* Knowledge::OpenTab(const char* asked) {
    if (!asked) return "Knowledge";
    const std::string wanted = ashen::text::Lower(asked);
    for (const NamedTab& named : kNamedTabs) {
        if (ashen::text::Lower(named.name) != wanted) continue;
        m_tab = named.tab;
        m_selectTab = true;
        break;
    }
    return "Knowledge";
}

// Stores the last open tab, kept within 0..kMapNames (0..6).
void Knowledge::Declare(ashen::settings::Schema& schema) { schema.Number("tab", m_tab).Range(0, kMapNames); }

// The host's section goes unused: each recorder gets its own Config named after it. Setting
// m_selectTab makes the first drawing after a load open the stored m_tab.
void Knowledge::OnLoad(ashen::Config&) {
    m_selectTab = true;
    for (ashen::Module* recorder : *m_recorders) {
        ashen::Config section(recorder->Name());
        recorder->OnLoad(section);
    }
}

void Knowledge::OnSave(ashen::Config&) {
    for (ashen::Module* recorder : *m_recorders) {
        ashen::Config section(recorder->Name());
        recorder->OnSave(section);
    }
}

void Knowledge::OnTick() {
    for (ashen::Module* recorder : *m_recorders) recorder->OnTick();
}

void Knowledge::OnMessage(const ashen::net::Message& message) {
    for (ashen::Module* recorder : *m_recorders) recorder->OnMessage(message);
}

void Knowledge::OnFlush(const unsigned char* data, unsigned int size) {
    for (ashen::Module* recorder : *m_recorders) recorder->OnFlush(data, size);
}

// Only the selected tab's content is drawn, and m_tab follows whichever tab BeginTabItem opens.
void Knowledge::OnMenu() {
    // On an early return m_selectTab stays set, so the forced selection waits for a frame in which
    // the bar is drawn.
    if (!ImGui::BeginTabBar("knowledge tabs")) return;
    // -1 matches no tab, so no selection is forced unless OpenTab or OnLoad asked for one.
    const int32_t forced = m_selectTab ? m_tab : -1;
    for (int32_t tab = 0; tab < static_cast<int32_t>(std::size(kTabs)); ++tab) {
        const ImGuiTabItemFlags flags = tab == forced ? ImGuiTabItemFlags_SetSelected : 0;
        if (!ImGui::BeginTabItem(kTabs[tab].label, nullptr, flags)) continue;
        m_tab = tab;
        if (tab == kShopsAndBanks) {
            if (ImGui::SmallButton("Shop recognition and bank settings")) ashen::overlay::OpenMenuAt("Shops and Banks");
            ShopsAndBanksPage();
        } else if (tab == kPlayers) {
            if (ImGui::SmallButton("Labels, notes and notification rules")) ashen::overlay::OpenMenuAt("Players");
            PlayersPage(nullptr);
        } else {
            DrawRecorderTab(tab);
        }
        ImGui::EndTabItem();
    }
    // Cleared after one drawing, so the forced tab is set only once and the user can then switch
    // freely.
    m_selectTab = false;
    ImGui::EndTabBar();
}

namespace {

// Runs at static initialisation and registers the factory under the module's name. The bool exists
// only to make the lambda run.
const bool kRegistered = [] {
    ashen::internal::RegisterFactory(&Knowledge::Create, "Knowledge");
    return true;
}();

}  // namespace
