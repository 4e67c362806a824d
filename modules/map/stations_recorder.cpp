/*
 * Once a second, while switched on and in the world, walks the objects on the player's map and
 * records the ones that are stations. Characters, creatures, things inside a container and object
 * types whose table flags carry both excluded bits are dropped. The rest are named by kind through
 * stations::KindOf and passed to stations::Record, which answers true for the ones it logs. Each
 * type id's kind is cached in m_kindOfType, so every change to the kinds list must go through
 * TakeKinds, which empties that cache. The list lives in stations::g_kinds and is edited in a
 * fixed buffer, committed when the field is left or at save time.
 */
#include "modules/map/stations_recorder.h"

#include <imgui.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/data/record_file.h"
#include "core/data/tables.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/overlay/overlay.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "learned/stations.h"
#include "learned/worldgraph.h"
#include "modules/bestiary/knowledge.h"
#include "modules/combat/use_recorder.h"

namespace ashen::stations_recorder {

std::string StatusText(size_t rows) {
    // The singular is picked only for exactly one row: 0 gives "0 stations known", 2 gives "2
    // stations known".
    return std::to_string(rows) + (rows == 1 ? " station known" : " stations known");
}

}  // namespace ashen::stations_recorder

namespace {

using namespace ashen;

// The next scan is booked from a fresh clock reading after each due check, so scans run about this
// far apart whatever the tick rate.
constexpr int64_t kStationsScanMs = 1000;
// Object types whose record carries both bits are never stations.
constexpr int32_t kNotAStationBits = 0x10 | 0x20;

class StationsModule final : public Module {
public:
    const char* Title() override { return "Stations"; }
    const char* Name() override { return "Stations"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 25; }
    const char* Description() override {
        return "Remembers the anvils, forges, ovens, looms and wells you walk past, so the work can go to them.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return m_record ? 3 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_record; }
    void Switch(bool on) override { m_record = on; }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    void OnTick() override;
    void OnMenu() override;

    // The kinds list itself is reset by detail::Forget before this runs, and the store's rows are
    // left alone.
    void Forget() {
        m_record = true;
        m_kindsEdit[0] = '\0';
        m_nextScan = 0;
        m_kindOfType.clear();
        m_status.clear();
    }

private:
    void Scan();
    // A cached kind was worked out under the old list and would keep naming, or not naming, its
    // type if the cache were kept.
    void TakeKinds(const std::string& kinds) {
        stations::g_kinds = kinds;
        m_kindOfType.clear();
    }

    bool m_record = true;
    // Holds at most kKindsEditSize - 1 characters; CopyCut cuts a longer list when it is shown
    // here.
    char m_kindsEdit[stations_recorder::kKindsEditSize] = {};
    int64_t m_nextScan = 0;
    // Object type id to kind, the empty string meaning not a station. The first object of a type
    // met after the cache was emptied decides, and later objects of that type get the same answer
    // even if their names differ.
    std::map<int32_t, std::string> m_kindOfType;
    std::string m_status;
};

void StationsModule::OnLoad(Config& section) {
    m_record = section.Int("record", 1) != 0;
    stations::g_kinds = section.Text("kinds", stations::kDefaultKinds);
    text::CopyCut(m_kindsEdit, sizeof m_kindsEdit, stations::g_kinds);
    m_kindOfType.clear();
    m_status = stations_recorder::StatusText(stations::g_store.m_rows.size());
}

void StationsModule::OnSave(Config& section) {
    // Taken only with the menu closed, so a field still being typed in is left to its own commit.
    // Only the first 319 characters are compared because a longer list is cut there when copied
    // in: a 400-character list whose first 319 characters match the buffer stays whole rather than
    // being replaced by its cut copy.
    if (!overlay::MenuOpen() && stations::g_kinds.substr(0, sizeof m_kindsEdit - 1) != m_kindsEdit)
        TakeKinds(m_kindsEdit);
    section.SetInt("record", m_record ? 1 : 0);
    section.SetText("kinds", stations::g_kinds);
}

void StationsModule::OnTick() {
    if (!m_record) return;
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    if (now < m_nextScan) return;
    // Booked before the world check, so outside the world the check still runs only once a second.
    m_nextScan = static_cast<int64_t>(sdk::MsSinceStart()) + kStationsScanMs;
    if (!game::InWorld()) return;
    Scan();
    m_status = stations_recorder::StatusText(stations::g_store.m_rows.size());
}

void StationsModule::Scan() {
    const game::Object me = game::PlayerObject();
    if (!me) return;
    const int32_t map = game::ObjectMap(me);
    const int64_t unixNow = platform::UnixSeconds();
    for (const game::Object object : game::AllObjects()) {
        // Objects without bit 1 in their flags, or on a different map from the player's, are
        // passed over.
        if ((game::ObjectFlags(object) & 1u) == 0 || game::ObjectMap(object) != map) continue;
        if (game::ObjectIsCharacter(object) || game::ObjectIsCreature(object)) continue;
        const int32_t type = game::ObjectTypeId(object);
        auto cached = m_kindOfType.find(type);
        if (cached == m_kindOfType.end())
            cached = m_kindOfType.emplace(type, stations::KindOf(game::ObjectName(object),
                                                                 game::ObjectTypeName(object))).first;
        const std::string& kind = cached->second;
        if (kind.empty()) continue;
        // An object whose item view has a container id above zero sits inside a container and is
        // not a standing station.
        if (static_cast<int32_t>(game::MakeItem(object).containerId) > 0) continue;
        const int32_t typeFlags =
            data::RecordTable(data::kObjectTypes).Row(type).Int("flags", 0);
        if ((typeFlags & kNotAStationBits) == kNotAStationBits) continue;
        const std::string name = game::ObjectName(object);
        const int32_t x = game::ObjectX(object);
        const int32_t y = game::ObjectY(object);
        // Only a true answer from Record is logged.
        if (stations::Record(map, kind, name, x, y, unixNow)) {
            log::Info("Stations: saw %s, a station of the kind \"%s\", at %d, %d on %s",
                      text::LogName(name).c_str(), kind.c_str(), x, y,
                      text::OneLine(worldgraph::MapNameOf(map)).c_str());
        }
    }
}

void StationsModule::OnMenu() {
    Knowledge::StationsPage();
    overlay::SectionHeading("What counts as a station");
    ImGui::InputText("Kinds", m_kindsEdit, sizeof m_kindsEdit);
    // The typed list takes effect only when the field loses focus after an edit, not on each
    // keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) TakeKinds(m_kindsEdit);
    overlay::HelpMarker(
        "Comma-separated names. A thing standing in the world whose name holds one of them as a word of its own "
        "is written down as that kind (\"Flaming forge\" is a forge). Add what a station of your own Processing "
        "settings is called if it is not here. What you type counts once you leave the field.");
    if (ImGui::SmallButton("Back to the usual kinds")) {
        TakeKinds(stations::kDefaultKinds);
        // Refills the buffer from the restored list so the field shows it at once.
        text::CopyCut(m_kindsEdit, sizeof m_kindsEdit, stations::g_kinds);
    }
}

StationsModule& TheStationsModule() {
    // Made on the first call and shared by Instance and detail::Forget.
    static StationsModule recorder;
    return recorder;
}

}  // namespace

Module& StationsRecorder::Instance() { return TheStationsModule(); }

void ashen::stations_recorder::detail::Forget() {
    // The list is restored first; the module's Forget then clears the type cache built under the
    // old list.
    stations::g_kinds = stations::kDefaultKinds;
    TheStationsModule().Forget();
}
