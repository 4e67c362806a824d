/*
 * Walks each block of client messages the game flushes, splitting it by the known length of each
 * message, and records the object named by every object-use message into `g_lastUse`: its name,
 * type, place and whether it lay in a container. While the player is in the world, it also stores
 * the current map's name in the WorldGraph store, at most once every two seconds. Its menu page
 * lists those stored names, filtered by a lower-cased search, sorted by map number, with the
 * player's map marked. MessageLength drives UsedObjects, whose ids OnFlush hands to Remember one
 * by one. detail::Forget clears both the last use and the module's own timer and search text.
 */
#include "modules/combat/use_recorder.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/host/tick.h"
#include "core/net/message.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/text/text.h"
#include "learned/list_helpers.h"
#include "places/player_map.h"

namespace ashen::uses {

namespace {

// Bytes of each client message the walk knows; 0: by its sub-code.
uint32_t FixedLength(uint8_t opcode) {
    // The walk cannot step over a message it has no length for, so an opcode missing here ends the
    // walk for the rest of the block. Opcodes with a sub-code also fall to 0 here; MessageLength
    // sizes them through LengthBySubCode instead.
    switch (opcode) {
        case 13: return 9;    // Pong
        case 33: return 1;    // CloseShop
        case 42: return 4;    // TargetObject
        case 43: return 5;    // TargetLocation
        case 44: return 1;    // CancelTarget
        case 45: return 2;    // Move
        case kUseObject: return 4;
        case 50: return 1;    // AttackMode
        case 51: return 4;    // SetAttackTarget
        case 54: return 5;    // PickUpItem
        case 56: return 5;    // DragAmount
        case 59: return 2;    // UseEquipSlot
        case 62: return 1;    // AttackMode2
        case 63: return 2;    // YesNoBoxAnswer
        case 91: return 4;    // RequestObjectDetails
        case 116: return 2;   // ConversationChoice
        case 121: return 4;   // ObjectInfo
        case kUseObject2: return 4;
        case 188: return 3;   // SetProtectionMode
        default: return 0;
    }
}

// Bytes of a message that has a sub-code; 0 for a sub-code not known.
uint32_t LengthBySubCode(uint8_t opcode, uint8_t sub) {
    switch (opcode) {
        case 55: {  // HeldItemAction
            // Indexed by the sub-code byte: for example, sub-code 1 gives 7 bytes. A sub-code of 8
            // or more lies past the table and gives 0, which stops the walk.
            constexpr uint32_t kBySub[] = {2, 7, 6, 3, 2, 4, 3, 4};
            return sub < std::size(kBySub) ? kBySub[sub] : 0;
        }
        case 149:  // FollowerCommand
            // Sub-code 0 is 2 bytes; every other sub-code is taken as 8.
            return sub == 0 ? 2 : 8;
        case 153:  // SpellBookRequest
            switch (sub) {
                case 0: return 2;
                case 1: return 6;
                case 2: return 4;
                case 3: return 6;
                case 5: return 12;
                case 12: return 3;
                default: return 0;
            }
        default: return 0;
    }
}

// Must name exactly the opcodes that LengthBySubCode knows, because for these MessageLength
// discards what FixedLength returned.
bool HasSubCode(uint8_t opcode) { return opcode == 55 || opcode == 149 || opcode == 153; }

// Ids with no object, containers, and objects for which ObjectTypeFlag21 holds are passed over, so
// the previous use stays in place. Otherwise every field of g_lastUse is overwritten, with the
// time stamped first.
void Remember(uint32_t id) {
    const game::Object object = game::ObjectById(id);
    if (!object || game::ObjectIsContainer(object) || game::ObjectTypeFlag21(object)) return;
    const game::Item item = game::MakeItem(object);
    g_lastUse.at = static_cast<int64_t>(sdk::MsSinceStart());
    // The container id is read as a signed number and must be above zero, so both 0 and an id with
    // its top bit set count as not in a container.
    g_lastUse.inContainer = static_cast<int32_t>(item.containerId) > 0;
    g_lastUse.type = item.typeId;
    g_lastUse.name = game::ObjectName(object);
    g_lastUse.x = game::ObjectX(object);
    g_lastUse.y = game::ObjectY(object);
}

}  // namespace

uint32_t MessageLength(const unsigned char* data, uint32_t left) {
    if (!data || left == 0) return 0;
    uint32_t length = FixedLength(data[0]);
    // A sub-coded message needs its second byte before it can be sized, so with only one byte left
    // the length is 0. Example: bytes {153, 5, ...} with 20 left give 12.
    if (HasSubCode(data[0])) length = left >= 2 ? LengthBySubCode(data[0], data[1]) : 0;
    // A message longer than what remains has been cut short by the end of the block. It stops the
    // walk instead of being read past the data.
    return length <= left ? length : 0;
}

std::vector<uint32_t> UsedObjects(const unsigned char* data, uint32_t size) {
    std::vector<uint32_t> ids;
    for (uint32_t at = 0; at < size;) {
        const uint32_t length = MessageLength(data + at, size - at);
        // Zero means an unknown or truncated message. The ids found before it are still returned.
        if (length == 0) break;
        // The object id is the three bytes right after the opcode, read as a 24-bit number.
        if (data[at] == kUseObject || data[at] == kUseObject2) ids.push_back(net::Reader(data + at + 1, 3).ReadU24());
        at += length;
    }
    return ids;
}

bool LearnMapName(int32_t map, const std::string& name) {
    if (name.empty()) return false;
    const worldgraph::MapName* kept = worldgraph::FindMapName(map);
    // The store is skipped when this map already holds exactly this name, so the two-second tick
    // does not call AddOrMerge again and again. A different name for the same map goes on to
    // AddOrMerge.
    if (kept && kept->name == name) return false;
    return worldgraph::g_store.AddOrMerge(worldgraph::MapName{map, name}) != nullptr;
}

std::vector<worldgraph::MapName> MapRows(const std::string& lowerFind) {
    std::vector<worldgraph::MapName> rows;
    // Matching rows are copied out, so the sort below reorders the copy and never the store.
    for (const worldgraph::MapName& row : worldgraph::g_store.m_rows) {
        if (places::SearchMatches(row.name.data(), row.name.size(), lowerFind)) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(),
              [](const worldgraph::MapName& a, const worldgraph::MapName& b) { return a.map < b.map; });
    return rows;
}

}  // namespace ashen::uses

namespace {

using namespace ashen;

// OnTick asks for the map's name at most once per this many milliseconds.
constexpr int64_t kLookEveryMs = 2000;
constexpr ImVec4 kHereColour(0.45f, 0.8f, 0.45f, 1.0f);

class UseModule final : public Module {
public:
    const char* Title() override { return "Map names"; }
    const char* Name() override { return "World Links"; }
    int Kind() override { return 1; }
    bool Listed() override { return false; }
    int StateNow() override { return 2; }
    void OnTick() override;
    void OnFlush(const unsigned char* data, unsigned int size) override;
    void OnMenu() override;
    // As when first made.
    void Forget() {
        m_nextLook = 0;
        m_find[0] = '\0';
    }

private:
    int64_t m_nextLook = 0;
    char m_find[48] = {};
};

void UseModule::OnTick() {
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    // m_nextLook moves on only when a look actually happens. Time spent out of the world therefore
    // does not delay the first look after the player comes back.
    if (now < m_nextLook || !game::InWorld()) return;
    m_nextLook = now + kLookEveryMs;
    uses::LearnMapName(nav::PlayerMap(), nav::MapName());
}

void UseModule::OnFlush(const unsigned char* data, unsigned int size) {
    // Nothing is recorded outside the world, or for an empty block.
    if (!game::InWorld() || size == 0) return;
    for (const uint32_t id : uses::UsedObjects(data, size)) uses::Remember(id);
}

void UseModule::OnMenu() {
    overlay::DescriptionLine(
        "The name of every map you have been on, as the game says it. Pages that name a map (\"on Silverthorn "
        "Mines\") go by this list; a map nobody here has been on is \"map 12\".");
    ImGui::SetNextItemWidth(220);
    ImGui::InputTextWithHint("##find", "find a map", m_find, sizeof m_find);
    // The search text is lower-cased here because MapRows expects `lowerFind` to be lower-case
    // already.
    const std::vector<worldgraph::MapName> rows = uses::MapRows(text::Lower(m_find));
    // -1 stands for no current map while out of the world.
    const int32_t here = game::InWorld() ? nav::PlayerMap() : -1;
    constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp |
                                       ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("maps", 2, kFlags, ImVec2(0, 300))) return;
    // Freezes the header row so it stays in view while the 300-pixel table scrolls.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Map", ImGuiTableColumnFlags_WidthFixed, 60);
    ImGui::TableSetupColumn("Name");
    ImGui::TableHeadersRow();
    // The clipper submits only the rows on screen, so a long list costs no more than a short one.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const worldgraph::MapName& row = rows[static_cast<size_t>(i)];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%d", row.map);
            ImGui::TableNextColumn();
            if (row.map == here)
                ImGui::TextColored(kHereColour, "%s (you are here)", text::ShortName(row.name).c_str());
            else
                ImGui::TextUnformatted(row.name.c_str());
        }
    }
    ImGui::EndTable();
}

UseModule& TheUseModule() {
    // A function-local static: it is built on the first call to Instance or detail::Forget, and
    // both share it afterwards.
    static UseModule recorder;
    return recorder;
}

}  // namespace

Module& UseRecorder::Instance() { return TheUseModule(); }

void ashen::uses::detail::Forget() {
    // Resets the shared last use to its defaults, so `at` becomes 0 (nothing used yet).
    g_lastUse = {};
    TheUseModule().Forget();
}
