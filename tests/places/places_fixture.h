// What the tests of the places share: a client data folder of their own with
// creature records and an Encounters table, a fake client played with its
// address table in force, and a headless Dear ImGui frame.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "core/data/tables.h"
#include "core/data/typed_tables.h"
#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/platform/platform.h"
#include "places/community_markers.h"
#include "places/player_map.h"
#include "sim/kit/fake_game.h"
#include "tests/support/test_support.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::places::test {

// A community-map row with every text empty and no lists.
inline CommunityMarker BlankMarker() {
    CommunityMarker m{};
    for (const char** text : {&m.id, &m.layer, &m.key, &m.name, &m.title, &m.alias, &m.region, &m.area, &m.currency,
                              &m.description, &m.details, &m.bonus, &m.image, &m.pairedId, &m.sourceFile, &m.pairLabel})
        *text = "";
    m.passageMap = -1;
    return m;
}

// A creature record of the client's Object types table.
struct CreatureRecord {
    std::string name;
    std::string desc;
    int32_t fam = 2;                  // 2: a creature
    int32_t level = -1;               // "n_level", left out when below 0
    std::vector<double> resistances = {};  // "n_resistances" (15 fractions), left out when empty
};

// A client data folder of the test's own: a new folder raises the client-data
// generation, so every cache of client data is built afresh.
class ClientData {
public:
    ClientData() { data::SetFolder(m_folder.Path()); }
    ~ClientData() { data::SetFolder(""); }
    ClientData(const ClientData&) = delete;
    ClientData& operator=(const ClientData&) = delete;

    // Writes the Object types table (record i is records[i]) and the
    // Encounters table, then takes the folder again as a new generation.
    void Write(const std::vector<CreatureRecord>& records, const std::vector<tools::EncounterMapEntry>& maps) {
        std::vector<tools::Record> rows;
        for (const CreatureRecord& r : records) {
            tools::Record row;
            if (!r.name.empty()) row.Text("name", r.name);
            if (!r.desc.empty()) row.Text("desc", r.desc);
            if (r.level >= 0) row.Int("n_level", r.level);
            if (!r.resistances.empty()) row.Reals("n_resistances", r.resistances);
            rows.push_back(row.Int("fam", r.fam));
        }
        ASSERT_TRUE(tools::WriteRecordFile(m_folder / data::RecordTableFile(data::kObjectTypes), rows, 4));
        ASSERT_EQ(platform::WriteWhole(m_folder / "Data30", tools::EncountersFile(data::kEncountersMaskStart, maps),
                                       false),
                  platform::kOk);
        data::SetFolder(m_folder.Path());
    }

private:
    ashen::test::TempFolder m_folder;
};

// The fake client, played, with its address table in force and the map view
// forgotten.
class FakeClient : public ::testing::Test {
protected:
    void SetUp() override {
        game::detail::ForgetObjects();
        nav::detail::ForgetMapView();
        m_game.Play();
        game::Addresses = m_game.Addresses();
    }
    void TearDown() override {
        sim::FakeGame::StopPlaying();
        game::detail::ForgetObjects();
        nav::detail::ForgetMapView();
    }
    // The player stands at (x, y) on the map.
    void StandAt(int32_t map, int32_t x, int32_t y) {
        m_game.EnterWorld();
        const uintptr_t player = game::ObjectById(1001).record;
        game::Write<int32_t>(player + game::kObjectMap, map);
        game::Write<int32_t>(player + game::kObjectX, x);
        game::Write<int32_t>(player + game::kObjectY, y);
        game::NewTick();
    }

    sim::FakeGame m_game;
};

// A Dear ImGui context without a renderer (the font atlas is built), whose
// text output is caught: every frame's rendered text, tooltips included.
class Gui {
public:
    Gui() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200, 900);
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
    }
    ~Gui() { ImGui::DestroyContext(); }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // One frame drawing `body` in a window; the text it rendered.
    template <typename Body>
    std::string Frame(Body body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 800));
        ImGui::Begin("page");
        ImGui::LogToBuffer();
        body();
        m_itemMin = ImGui::GetItemRectMin();
        m_itemMax = ImGui::GetItemRectMax();
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::EndFrame();
        return text;
    }
    // Moves the mouse to the middle of the last item of the last frame.
    void Hover() {
        ImGui::GetIO().AddMousePosEvent((m_itemMin.x + m_itemMax.x) / 2, (m_itemMin.y + m_itemMax.y) / 2);
    }
    void Press(bool down) { ImGui::GetIO().AddMouseButtonEvent(0, down); }

private:
    ImVec2 m_itemMin;
    ImVec2 m_itemMax;
};

}  // namespace ashen::places::test
