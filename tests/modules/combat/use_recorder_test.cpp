// UseRecorder: the walk of the client's outgoing blocks with its table of
// message lengths, the last object used, the map names it learns, and its
// page. The Knowledge module hosts it: the host's ticks and the client's
// flushes reach it through Knowledge; its page is drawn in a window.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/host/tick.h"
#include "core/sdk.h"
#include "learned/worldgraph.h"
#include "modules/combat/use_recorder.h"
#include "sim/kit/client_messages.h"
#include "tests/modules/combat/fight_session.h"
#include "tests/support/headless_frame.h"

namespace {

namespace uses = ashen::uses;
using ashen::sim::ClientMessage;
using ashen::sim::UseObjectMessage;
using ashen::test::Has;

uint32_t LengthOf(const std::string& block) {
    return uses::MessageLength(reinterpret_cast<const unsigned char*>(block.data()), static_cast<uint32_t>(block.size()));
}

std::vector<uint32_t> UsedIn(const std::string& block) {
    return uses::UsedObjects(reinterpret_cast<const unsigned char*>(block.data()), static_cast<uint32_t>(block.size()));
}

TEST(UseRecorderWalk, MessageLengthsByOpcode) {
    const std::pair<uint8_t, uint32_t> fixed[] = {
        {13, 9}, {33, 1}, {42, 4}, {43, 5}, {44, 1}, {45, 2}, {46, 4}, {50, 1}, {51, 4}, {54, 5}, {56, 5},
        {59, 2}, {62, 1}, {63, 2}, {91, 4}, {116, 2}, {121, 4}, {156, 4}, {188, 3},
    };
    for (const auto& [opcode, length] : fixed) {
        const std::string whole = std::string(1, static_cast<char>(opcode)) + std::string(length - 1, '\x07');
        EXPECT_EQ(LengthOf(whole + "more"), length) << int(opcode);
        EXPECT_EQ(LengthOf(whole), length) << int(opcode);
        if (length > 1) {
            EXPECT_EQ(LengthOf(whole.substr(0, length - 1)), 0u) << int(opcode) << " cut short";
        }
    }
    struct BySub {
        uint8_t opcode, sub;
        uint32_t length;
    };
    const BySub bySub[] = {
        {55, 0, 2}, {55, 1, 7}, {55, 2, 6}, {55, 3, 3}, {55, 4, 2}, {55, 5, 4}, {55, 6, 3}, {55, 7, 4}, {55, 8, 0},
        {149, 0, 2}, {149, 1, 8}, {149, 200, 8},
        {153, 0, 2}, {153, 1, 6}, {153, 2, 4}, {153, 3, 6}, {153, 4, 0}, {153, 5, 12}, {153, 12, 3}, {153, 6, 0},
    };
    for (const BySub& c : bySub) {
        const std::string block = ClientMessage(c.opcode, {c.sub}) + std::string(20, '\0');
        EXPECT_EQ(LengthOf(block), c.length) << int(c.opcode) << "/" << int(c.sub);
    }
    // Login, Say and every other opcode stop the walk; so does a sub-code
    // opcode with no byte after it.
    for (const uint8_t opcode : {0, 16, 147, 255, 55, 149, 153}) EXPECT_EQ(LengthOf(ClientMessage(opcode)), 0u) << int(opcode);
    EXPECT_EQ(LengthOf(""), 0u);
}

TEST(UseRecorderWalk, BlocksAreWalkedUntilTheyStop) {
    struct Case {
        const char* what;
        std::string block;
        std::vector<uint32_t> used;
    };
    const Case cases[] = {
        {"a target, then a use", ClientMessage(42, {1, 2, 3}) + UseObjectMessage(0x0A0B0C), {0x0A0B0C}},
        {"both uses among others",
         ClientMessage(13, {0, 0, 0, 0, 0, 0, 0, 0}) + ClientMessage(45, {3}) + UseObjectMessage(2003, true) +
             ClientMessage(55, {3, 9}) + ClientMessage(153, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) + UseObjectMessage(77),
         {2003, 77}},
        {"Say first: nothing after it", ClientMessage(147, {'h', 'i', 0}) + UseObjectMessage(2003), {}},
        {"Login first", ClientMessage(16, {1}) + UseObjectMessage(2003), {}},
        {"an unknown sub-code stops it", UseObjectMessage(5) + ClientMessage(153, {4, 0}) + UseObjectMessage(6), {5}},
        {"a held-item action cut short", UseObjectMessage(5) + ClientMessage(55, {1, 0, 0, 0, 0}), {5}},
        {"a cut use", ClientMessage(44) + UseObjectMessage(5).substr(0, 3), {}},
        {"CancelTarget alone", ClientMessage(44), {}},
        {"Move alone", ClientMessage(45), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(UsedIn(c.block), c.used) << c.what;
}

class UseRecorder : public ashen::test::FightSession {
protected:
    static constexpr int32_t kPotionType = 60;
    static constexpr int32_t kChestType = 61;
    static constexpr int32_t kDoorType = 62;

    // Wren in the world with a potion in her backpack, a lever, a chest and a
    // door beside her.
    void LayUses() {
        EnterWorld();
        m_game.AddType(kPotionType, "potion");
        m_game.AddType(kChestType, "chest", 0, ashen::game::kTypeFlagContainer);
        m_game.AddType(kDoorType, "door", 0, ashen::game::kTypeFlag21);
        m_game.AddObject({.id = 5001, .type = kPotionType, .x = 3, .flags = ashen::game::kFlagListed, .stack = 1,
                          .container = kWren, .name = "Healing Potion"});
        m_game.AddObject({.id = 5002, .type = kPotionType, .x = 104, .y = 99, .map = kMap,
                          .flags = ashen::game::kFlagListed, .name = "Old Lever"});
        m_game.AddObject({.id = 5003, .type = kChestType, .x = 101, .y = 99, .map = kMap,
                          .flags = ashen::game::kFlagListed, .name = "Chest"});
        m_game.AddObject({.id = 5004, .type = kDoorType, .x = 99, .y = 99, .map = kMap,
                          .flags = ashen::game::kFlagListed, .name = "Door"});
    }
    // The client flushes the block, and Knowledge hands it to UseRecorder.
    void Flush(const std::string& block) { m_game.Flush(block); }
    // Frames of `ms`; Knowledge ticks UseRecorder in each.
    void Tick(uint64_t ms, uint64_t step = 100) { Play(ms, step); }
    // One frame with the page drawn in a window of its own, as the Knowledge
    // module's tab "Map names" draws it; its texts.
    std::string DrawMapNames() {
        ImGuiContextHook draw;
        draw.Type = ImGuiContextHookType_NewFramePost;
        draw.Callback = [](ImGuiContext* context, ImGuiContextHook* hook) {
            ImGui::RemoveContextHook(context, hook->HookId);
            ImGui::SetNextWindowSize(ImVec2(600, 420));
            ImGui::Begin("Map names host");
            ::UseRecorder::Instance().OnMenu();
            ImGui::End();
        };
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &draw);
        return DrawWindows();
    }
};

TEST_F(UseRecorder, RemembersTheLastObjectUsed) {
    LayUses();
    StartModules();
    Play(1000);
    Flush(UseObjectMessage(5001));
    const int64_t usedAt = static_cast<int64_t>(ashen::sdk::MsSinceStart());
    EXPECT_EQ(uses::g_lastUse.at, usedAt);
    EXPECT_TRUE(uses::g_lastUse.inContainer) << "from the backpack";
    EXPECT_EQ(uses::g_lastUse.type, kPotionType);
    EXPECT_EQ(uses::g_lastUse.name, "Healing Potion");

    Play(500);
    Flush(ClientMessage(42, {1, 0, 0}) + UseObjectMessage(5002, true));
    EXPECT_EQ(uses::g_lastUse.at, usedAt + 500);
    EXPECT_FALSE(uses::g_lastUse.inContainer);
    EXPECT_EQ(uses::g_lastUse.name, "Old Lever");
    EXPECT_EQ(uses::g_lastUse.x, 104);
    EXPECT_EQ(uses::g_lastUse.y, 99);

    // A container, a type of flag 21, an object the client does not know, and
    // a use behind a message the walk does not know: the record stays.
    Play(500);
    for (const std::string& block : {UseObjectMessage(5003), UseObjectMessage(5004), UseObjectMessage(5999),
                                     ClientMessage(147, {'x', 0}) + UseObjectMessage(5001)})
        Flush(block);
    EXPECT_EQ(uses::g_lastUse.name, "Old Lever");
    EXPECT_EQ(uses::g_lastUse.at, usedAt + 500);

    m_game.LeaveWorld();
    Flush(UseObjectMessage(5001));
    EXPECT_EQ(uses::g_lastUse.name, "Old Lever") << "out of the world";
}

TEST_F(UseRecorder, LearnsTheNameOfTheMapStoodOn) {
    StartModules();
    Tick(3000);
    EXPECT_TRUE(worldgraph::g_store.m_rows.empty()) << "out of the world";
    const int32_t before = worldgraph::g_store.Generation();

    EnterWorld();
    Tick(100);
    ASSERT_EQ(worldgraph::g_store.m_rows.size(), 1u);
    EXPECT_EQ(worldgraph::g_store.m_rows[0].map, kMap);
    EXPECT_EQ(worldgraph::g_store.m_rows[0].name, "Silverthorn Mines");
    EXPECT_EQ(worldgraph::g_store.Generation(), before + 1);
    EXPECT_EQ(worldgraph::MapNameOf(kMap), "Silverthorn Mines");

    // Standing there: looked at every 2 s, nothing counted.
    Tick(10000);
    EXPECT_EQ(worldgraph::g_store.Generation(), before + 1);

    // The game's name for the map changes: the row takes it, one change.
    m_game.PutClientText(m_mapRecord + ashen::game::kMapName, "Silverthorn Deeps");
    Tick(2000);
    ASSERT_EQ(worldgraph::g_store.m_rows.size(), 1u);
    EXPECT_EQ(worldgraph::g_store.m_rows[0].name, "Silverthorn Deeps");
    EXPECT_EQ(worldgraph::g_store.Generation(), before + 2);
}

TEST_F(UseRecorder, MapNamesNeverEmptyAndOnePerMap) {
    EXPECT_FALSE(uses::LearnMapName(5, ""));
    EXPECT_TRUE(worldgraph::g_store.m_rows.empty());
    EXPECT_TRUE(uses::LearnMapName(5, "Silverthorn Mines"));
    EXPECT_FALSE(uses::LearnMapName(5, "Silverthorn Mines"));
    EXPECT_TRUE(uses::LearnMapName(7, "Bramble Hollow"));
    EXPECT_TRUE(uses::LearnMapName(5, "silverthorn mines")) << "byte for byte";
    ASSERT_EQ(worldgraph::g_store.m_rows.size(), 2u);
    EXPECT_EQ(worldgraph::g_store.m_rows[0].name, "silverthorn mines");
    EXPECT_EQ(worldgraph::g_store.Generation(), 3);
}

TEST_F(UseRecorder, ThePageListsTheMapsByNumber) {
    EnterWorld();
    StartModules();
    std::string text = DrawMapNames();
    EXPECT_TRUE(Has(text, "| Map | Name |")) << text;
    // Knowledge's first ticks taught it the map Wren stands on, and no other.
    EXPECT_TRUE(Has(text, "| Map | Name |\n| 1 | Silverthorn Mines (you are here) |")) << text;
    EXPECT_FALSE(Has(text, "| 3 |")) << text;

    for (const auto& [map, name] : {std::pair{12, "Bramble Hollow"}, {1, "Silverthorn Mines"}, {3, "Old Quarry"}})
        uses::LearnMapName(map, name);
    text = DrawMapNames();
    EXPECT_TRUE(Has(text, "The name of every map you have been on, as the game says it.  (more)")) << text;
    EXPECT_TRUE(Has(text, "| 1 | Silverthorn Mines (you are here) |\n| 3 | Old Quarry |\n| 12 | Bramble Hollow |"))
        << text;

    // A search typed in capitals finds what it finds in lower case; numbers
    // are not searched.
    ImGuiWindow* window = ImGui::FindWindowByName("Map names host");
    ASSERT_NE(window, nullptr);
    ImGui::ActivateItemByID(window->GetID("##find"));
    DrawMapNames();
    ImGui::GetIO().AddInputCharactersUTF8("QUAR");
    text = DrawMapNames();
    EXPECT_TRUE(Has(text, "| 3 | Old Quarry |")) << text;
    EXPECT_FALSE(Has(text, "Silverthorn")) << text;
    EXPECT_EQ(uses::MapRows("quar").size(), 1u);
    EXPECT_TRUE(uses::MapRows("12").empty());
    EXPECT_EQ(uses::MapRows("").size(), 3u);
}

}  // namespace
