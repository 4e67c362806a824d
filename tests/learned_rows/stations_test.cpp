/*
 * Tests station learning. KindOf turns a name or type into a kind through the g_kinds patterns.
 * Record refreshes the nearest station of the same kind or adds one, dropping the station seen
 * longest ago when the store is full, and Load refuses bad or repeated stored rows. The TickBox
 * fixture drives NameTickBox through real Dear ImGui frames and mouse events to show how it edits
 * a comma list of names.
 */
#include "learned/stations.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "core/overlay/widgets.h"
#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using Stations = Rows;
using stations::Station;

// The name is tried first (Loom beats the anvil type) and the type only when the name gives
// nothing. Plurals fold to the singular, and a deed in the name or type yields no kind even beside
// a matching word.
TEST_F(Stations, KindsOfThings) {
    const struct {
        const char* name;
        const char* type;
        const char* kind;
    } cases[] = {
        {"Flaming forge", "", "forge"},
        {"Anvils", "", "anvil"},
        {"Leather Workbenches", "", "leather workbench"},
        {"Dry Well", "", ""},
        {"Burned Forge", "", ""},
        {"Forge Deed", "", ""},
        {"Windmill", "", ""},
        {"", "anvil", "anvil"},
        {"Old thing", "spinning_wheel", ""},
        {"Old thing", "town well", "well"},
        {"Well", "well_deed", ""},
        {"Loom", "anvil", "loom"},
    };
    for (const auto& c : cases) EXPECT_EQ(stations::KindOf(c.name, c.type), c.kind) << c.name << " / " << c.type;
    stations::g_kinds = "";
    EXPECT_EQ(stations::KindOf("Forge", "forge"), "");
    // = asks for the whole name in any case, and a starred word asks for text inside the name,
    // with that word given as the kind.
    stations::g_kinds = "=Old Pot, *vat*";
    EXPECT_EQ(stations::KindOf("old pot", ""), "old pot");
    EXPECT_EQ(stations::KindOf("Tanning vats", ""), "vat");
}

// Record answers true only when it adds a row, numbering rows from 0. (13, 12) is near enough to
// refresh the anvil at (10, 10), moving only seen, while (14, 10) adds a second anvil.
TEST_F(Stations, RecordingRefreshesTheNearestOrAdds) {
    stations::g_store.Load();
    EXPECT_TRUE(stations::Record(1, "anvil", "Anvil", 10, 10, 100));
    EXPECT_EQ(stations::g_rows[0].number, 0);
    EXPECT_FALSE(stations::Record(1, "anvil", "Anvil", 13, 12, 200));
    EXPECT_EQ(stations::g_rows.size(), 1u);
    EXPECT_EQ(stations::g_rows[0].seen, 200);
    EXPECT_EQ(stations::g_rows[0].x, 10);
    EXPECT_TRUE(stations::Record(1, "anvil", "Anvil", 14, 10, 200));
    EXPECT_TRUE(stations::Record(1, "forge", "Forge", 10, 10, 200));
    EXPECT_EQ(stations::g_rows.size(), 3u);
    EXPECT_EQ(stations::g_rows[2].number, 2);

    // Its own tile renames it; a tile one step away only refreshes it.
    EXPECT_FALSE(stations::Record(1, "forge", "Old Forge", 10, 11, 300));
    EXPECT_EQ(stations::g_rows[2].name, "Forge");
    EXPECT_EQ(stations::g_rows[2].seen, 300);
    EXPECT_FALSE(stations::Record(1, "forge", "Old Forge", 10, 10, 250));
    EXPECT_EQ(stations::g_rows[2].name, "Old Forge");
    EXPECT_EQ(stations::g_rows[2].seen, 300);

    // After a save clears the dirty mark, even an old sighting clears missed and marks the store
    // dirty again.
    stations::g_rows[2].missed = 1;
    stations::g_store.SaveIfChanged(1, true);
    EXPECT_FALSE(stations::Record(1, "forge", "Old Forge", 10, 10, 10));
    EXPECT_EQ(stations::g_rows[2].missed, 0);
    EXPECT_TRUE(stations::g_store.m_dirty);

    EXPECT_FALSE(stations::Record(-1, "forge", "F", 0, 0, 1));
    EXPECT_FALSE(stations::Record(1, "", "F", 0, 0, 1));
    EXPECT_EQ(stations::g_rows.size(), 3u);
}

// At 800 rows, rows 300 and 500 share the oldest seen. The first of them goes, later rows shift
// down, and row 500 survives at 499.
TEST_F(Stations, AFullStoreDropsTheStationSeenLongestAgo) {
    stations::g_store.Load();
    for (int i = 0; i < 800; ++i) {
        Station s;
        s.kind = "anvil";
        s.map = 1;
        s.x = i * 10;
        s.seen = i == 300 || i == 500 ? 5 : 100 + i;
        stations::g_rows.push_back(s);
    }
    EXPECT_TRUE(stations::Record(2, "anvil", "A", 0, 0, 9999));
    ASSERT_EQ(stations::g_rows.size(), 800u);
    EXPECT_EQ(stations::g_rows[300].x, 3010);
    EXPECT_EQ(stations::g_rows[499].x, 5000);
}

// s0's Anvil is lowered and its missed cell of 7 reads as 1. s1 to s3 (map -1, no kind, a missing
// cell) are counted, while s4, a station near s0, is dropped without being counted.
TEST_F(Stations, StoredRows) {
    m_files.PutWorld("[Stations]\r\ns.schema = 1\r\ns0 = 1|5|5|100|7|Anvil|Big anvil\r\ns1 = -1|5|5|100|0|anvil|A\r\n"
                     "s2 = 1|9|9|100|0||A\r\ns3 = 1|9|9|100|0|well\r\ns4 = 1|6|6|100|0|anvil|Dup\r\n");
    stations::g_store.Load();
    ASSERT_EQ(stations::g_rows.size(), 1u);
    EXPECT_EQ(stations::g_rows[0].kind, "anvil");
    EXPECT_EQ(stations::g_rows[0].missed, 1);
    EXPECT_EQ(stations::g_store.m_problems, "3 rows could not be read and were left out");
    EXPECT_EQ(stations::g_nextNumber, 2) << "the dropped duplicate used up its number";
}

// A Dear ImGui frame without a renderer, with the tick box at a known place.
class TickBox : public Stations {
protected:
    void SetUp() override {
        Stations::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
        // A window's first frame only measures it; the tests draw from its second.
        std::string none;
        Frame("warm up", nullptr, none, 256);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        Stations::TearDown();
    }
    // Runs one full frame with the window pinned at the same place and size, so the box lands
    // where the last frame measured it. It keeps the item id, the id ##tick takes under the name,
    // and the box centre.
    bool Frame(const std::string& name, const char* hint, std::string& list, size_t limit) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("page");
        const bool changed = stations::NameTickBox(name, hint, list, limit);
        m_id = ImGui::GetItemID();
        ashen::overlay::PushTextId(name);
        m_nameId = ImGui::GetID("##tick");
        ImGui::PopID();
        m_box = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                       (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        ImGui::End();
        ImGui::EndFrame();
        return changed;
    }
    // Draws the box, then clicks it: what the click's frame answered.
    bool Click(const std::string& name, std::string& list, size_t limit = 256, const char* hint = nullptr) {
        // A click only counts on the release frame, so the drawing and pressing frames must report
        // no change.
        EXPECT_FALSE(Frame(name, hint, list, limit));
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(m_box.x, m_box.y);
        io.AddMouseButtonEvent(0, true);
        EXPECT_FALSE(Frame(name, hint, list, limit));
        io.AddMouseButtonEvent(0, false);
        return Frame(name, hint, list, limit);
    }
    ImGuiID m_id = 0;
    ImGuiID m_nameId = 0;  // of "##tick" under the name
    ImVec2 m_box;
};

TEST_F(TickBox, TicksAndUnticksNamesInTheList) {
    std::string list = "Ore, ore, Iron Ore";
    // The name is trimmed and matched without regard to case, so both Ore and ore leave while Iron
    // Ore stays; a new name is appended after a comma.
    EXPECT_TRUE(Click(" ORE ", list));
    EXPECT_EQ(list, "Iron Ore");
    EXPECT_TRUE(Click(" Gold Bar ", list, 256, "(2 seen)"));
    EXPECT_EQ(list, "Iron Ore, Gold Bar");
    EXPECT_EQ(m_id, m_nameId) << "a hint leaves the box named by the name";
    list = ",, Ore,,";
    EXPECT_TRUE(Click("Gem", list));
    EXPECT_EQ(list, "Ore, Gem");
    // Nothing but clicks changes the list.
    std::string untouched = "Gem";
    EXPECT_FALSE(Frame("Gem", nullptr, untouched, 256));
    EXPECT_EQ(untouched, "Gem");
}

TEST_F(TickBox, AChangeThatWouldReachTheLimitIsDropped) {
    const std::string base(248, 'x');  // with ", " and a name of 6 the list is 256 long
    std::string list = base;
    // 248 plus ", " plus 6 reaches 256 and is refused; one character less makes 255 and goes in.
    EXPECT_FALSE(Click("abcdef", list));
    EXPECT_EQ(list, base);
    EXPECT_TRUE(Click("abcde", list));
    EXPECT_EQ(list.size(), 255u);
}

}  // namespace
}  // namespace ashen::test
