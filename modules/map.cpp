#include "modules/map.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/hotkeys.h"
#include "core/sdk.h"
#include "learned/worldgraph.h"
#include "modules/map_label_layout.h"
#include "modules/map_view.h"
#include "places/player_map.h"

namespace ashen::map {

const Layer kLayers[kLayerCount] = {
    {"Enemies", "enemies", 0xFF4646FFu, 0, "Around you"},
    {"Players", "players", 0xFFFFC85Au, 1, "Around you"},
    {"Party", "party", 0xFF8CFF78u, 1, "Around you"},
    {"My places", "places", 0xFFFFA5CDu, 3, "Places and services"},
    {"Banks", "banks", 0xFF00D7FFu, 4, "Places and services"},
    {"Merchants", "merchants", 0xFFC882FFu, 5, "Places and services"},
    {"Stations", "stations", 0xFFFFC896u, 2, "Places and services"},
    {"Spawns seen", "seen", 0xFFC8EB78u, 0, "Creatures"},
    {"Rare watch", "rares", 0xFFE66EFFu, 3, "Creatures"},
    {"Monster spawns", "spawns", 0xFF78DC78u, 3, "Creatures"},
    {"Dungeon entrances", "entrances", 0xFFFFFFFFu, 5, "From the maps of others"},
    {"Community locations", "catalog", 0xFFFFBE8Cu, 3, "From the maps of others"},
};

std::string ZoomText(int32_t zoom) {
    if (zoom < 0) return "1/" + std::to_string(1 << std::min(-zoom, 3));
    return std::to_string(zoom) + "x";
}

bool TakesRequest(const places::MapRequest& request, bool inWorld, int32_t playerMap) {
    return request.map >= 0 && inWorld && request.map == playerMap;
}

}  // namespace ashen::map

namespace {

using namespace ashen;

constexpr uint32_t kRingColour = 0xFF00FFFFu;

class Map final : public Module {
public:
    const char* Title() override { return "Map"; }
    const char* Name() override { return "Map"; }
    int Kind() override { return 2; }
    const char* Group() override { return "Map"; }
    int MenuOrder() override { return 10; }
    const char* Description() override {
        return "The map you are on with what is known drawn over it: who is around, your party, shops, banks, "
               "trainers, quests, portals, monster spawns and dungeon entrances.";
    }
    const char* StatusText() override { return m_window ? "the window is open" : "the window is closed"; }
    int StateNow() override { return m_window ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_window; }
    void Switch(bool on) override { m_window = on; }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    void OnTick() override;
    void OnDraw() override;

private:
    void DrawWindow();

    bool m_window = false;
    int m_hotkey = 0;
    bool m_labels = true;
    bool m_layersPanel = true;
    bool m_show[map::kLayerCount] = {};
    bool m_ring = false;
    bool m_ringFocus = false;
    int32_t m_ringMap = -1, m_ringX = 0, m_ringY = 0;
    std::string m_ringLabel;
    map::LabelLayout m_labelLayout;
    map::MapView m_view;
};

void Map::OnLoad(Config& section) {
    m_window = section.Int("window", 0) != 0;
    m_hotkey = section.Int("hotkey", 0);
    m_labels = section.Int("labels", 1) != 0;
    m_layersPanel = section.Int("layers_panel", 1) != 0;
    m_view.SetZoom(section.Int("zoom", 2));
    for (int i = 0; i < map::kLayerCount; ++i) {
        m_show[i] = section.Int((std::string("show_") + map::kLayers[i].key).c_str(), 1) != 0;
    }
    overlay::DeclareHotkey("Map", &m_hotkey);
}

void Map::OnSave(Config& section) {
    section.SetInt("window", m_window ? 1 : 0);
    section.SetInt("hotkey", m_hotkey);
    section.SetInt("labels", m_labels ? 1 : 0);
    section.SetInt("layers_panel", m_layersPanel ? 1 : 0);
    section.SetInt("zoom", m_view.m_zoom);
    for (int i = 0; i < map::kLayerCount; ++i) {
        section.SetInt((std::string("show_") + map::kLayers[i].key).c_str(), m_show[i] ? 1 : 0);
    }
}

void Map::OnTick() {
    if (m_hotkey != 0 && sdk::KeyPressed(m_hotkey)) m_window = !m_window;
    places::MapRequest& request = places::g_mapRequest;
    if (!request.pending) return;
    request.pending = false;
    if (!map::TakesRequest(request, game::InWorld(), nav::PlayerMap())) return;
    m_window = true;
    m_ring = true;
    m_ringFocus = true;
    m_ringMap = request.map;
    m_ringX = request.x;
    m_ringY = request.y;
    m_ringLabel = request.label;
    m_view.m_follow = false;
    m_view.m_centreX = request.x;
    m_view.m_centreY = request.y;
}

void Map::OnDraw() {
    if (!m_window || !game::InWorld()) return;
    ImGui::SetNextWindowSize(ImVec2(880, 640), ImGuiCond_FirstUseEver);
    if (m_ringFocus) {
        m_ringFocus = false;
        ImGui::SetNextWindowFocus();
    }
    if (ImGui::Begin("Map##lite", &m_window, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        DrawWindow();
    }
    ImGui::End();
}

// The tool bar, the position line and the view with the ringed spot.
void Map::DrawWindow() {
    int32_t player[2] = {0, 0};
    const bool placed = nav::PlayerTile(player);
    const int32_t playerMap = nav::PlayerMap();
    if (m_ring && m_ringMap != playerMap) m_ring = false;

    if (ImGui::SmallButton("-")) m_view.StepZoom(-1);
    ImGui::SameLine();
    if (ImGui::SmallButton("+")) m_view.StepZoom(1);
    ImGui::SameLine();
    ImGui::Text("Zoom %s", map::ZoomText(m_view.m_zoom).c_str());
    ImGui::SetItemTooltip(
        "The mouse wheel over the map zooms too, about the place the pointer is on.\nAt 1/8 the whole overworld "
        "fits a window of 512 pixels.");
    ImGui::SameLine();
    ImGui::Checkbox("Follow me", &m_view.m_follow);
    ImGui::SetItemTooltip("Keeps the character in the middle. Dragging the map switches it off.");
    ImGui::SameLine();
    ImGui::Checkbox("Names", &m_labels);
    if (m_ring) {
        ImGui::SameLine();
        const std::string clear = "Clear \"" + m_ringLabel + "\"";
        if (ImGui::SmallButton(clear.c_str())) m_ring = false;
    }
    if (placed) {
        ImGui::Text("%s - you are at %d, %d", worldgraph::MapNameOf(playerMap).c_str(), player[0], player[1]);
        ImGui::SameLine();
        ImGui::TextDisabled("   Drag: move the view.  Wheel: zoom.");
    }

    const map::MapViewFrame frame = m_view.Draw("view");
    if (frame.shown) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const auto screenOf = [&](int32_t x, int32_t y) {
            return ImVec2(frame.imageX + (static_cast<float>(x - frame.left) + 0.5f) * frame.pixelsPerTile,
                          frame.imageY + (static_cast<float>(y - frame.top) + 0.5f) * frame.pixelsPerTile);
        };
        m_labelLayout.m_bounds = {frame.imageX, frame.imageY, frame.imageX + frame.imageWidth,
                                  frame.imageY + frame.imageHeight};
        m_labelLayout.m_obstacles.clear();
        m_labelLayout.m_labels.clear();
        std::vector<std::string> texts;
        if (placed) {
            const ImVec2 at = screenOf(player[0], player[1]);
            m_labelLayout.m_obstacles.push_back({at.x - 7, at.y - 7, at.x + 7, at.y + 7});
        }
        if (m_ring) {
            const ImVec2 at = screenOf(m_ringX, m_ringY);
            draw->AddCircle(at, 9.0f, 0xC8000000u, 0, 4.0f);
            draw->AddCircle(at, 9.0f, kRingColour, 0, 2.0f);
            if (m_labels && !m_ringLabel.empty()) {
                const ImVec2 size = ImGui::CalcTextSize(m_ringLabel.c_str());
                m_labelLayout.m_labels.push_back({at.x, at.y, 9.0f, size.x, size.y, 0, 1, 1});
                texts.push_back(m_ringLabel);
            }
        }
        m_labelLayout.Arrange();
        for (size_t i = 0; i < texts.size(); ++i) {
            const map::LabelPlacement& p = m_labelLayout.m_placements[i];
            if (!p.placed) continue;
            if (p.leader) draw->AddLine(ImVec2(p.fromX, p.fromY), ImVec2(p.toX, p.toY), 0xC8FFFFFFu);
            draw->AddText(ImVec2(p.x + 1, p.y + 1), 0xFF000000u, texts[i].c_str());
            draw->AddText(ImVec2(p.x, p.y), kRingColour, texts[i].c_str());
        }
        if (frame.hovered) ImGui::SetTooltip("%d, %d", frame.mouseX, frame.mouseY);
    }
    if (m_view.m_childOpen) {
        ImGui::EndChild();
        m_view.m_childOpen = false;
    }
}

const bool g_registered = [] {
    internal::RegisterFactory(&internal::MakeModule<Map>, "Map");
    return true;
}();

}  // namespace
