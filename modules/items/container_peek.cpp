// ContainerPeek: remembers the bags open under the bank, the shared bank and
// the backpack once a second, and draws the tooltip of the container under
// the mouse: a bag in a container window, else the smallest world container
// whose drawn box holds the mouse.
#include "modules/items/container_peek.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/data/item_info.h"
#include "core/data/item_kinds.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/projection.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/list_helpers.h"

namespace container_peek {

namespace {

namespace data = ashen::data;

// Appends `one` only when count is exactly 1 and `many` otherwise: Cells(1, " cell", " cells")
// gives "1 cell", while Cells(0, ...) gives "0 cells".
std::string Cells(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

// Any type that VaultType classes as 1 or 2 counts here, so a new vault type added there is
// searched for in the world too.
bool WorldContainerType(int32_t typeId) { return VaultType(typeId) != 0; }

int32_t VaultType(int32_t typeId) {
    switch (typeId) {
    case 4862:
    case 8018: return 2;
    case 6581:
    case 8019:
    case 8020: return 1;
    default: return 0;
    }
}

Show StepHover(Hover& hover, uint32_t id, uint64_t now, int32_t delayMs) {
    // No container under the mouse resets the whole hover, so coming back to the same container
    // waits the full delay again.
    if (id == 0) {
        hover = Hover{};
        return Show::Nothing;
    }
    // A negative delay counts as no delay at all.
    const uint64_t delay = delayMs > 0 ? static_cast<uint64_t>(delayMs) : 0;
    // A new container restarts the clock; with a delay nothing shows this frame, and with none it
    // falls through and is built at once.
    if (id != hover.id) {
        hover = Hover{id, now, false, 0};
        if (delay > 0) return Show::Nothing;
    }
    // Example: delay 250, since 1000, now 1200 gives 200 < 250, so still nothing; at now 1250 it
    // is built.
    if (now - hover.since < delay) return Show::Nothing;
    // While the mouse stays, content built less than kRebuildMs ago is drawn again; after that it
    // is rebuilt, so changes to an open bag appear within that time.
    if (hover.built && now - hover.builtAt < kRebuildMs) return Show::Again;
    hover.built = true;
    hover.builtAt = now;
    return Show::Build;
}

bool ListMode(bool list, bool shift, uint64_t rested, int32_t listMs, int32_t delayMs) {
    if (!list) return false;
    // The wait is the larger of the two settings and never below 0: listMs 1200 with delayMs 250
    // gives 1200, and listMs 100 with delayMs 250 gives 250, so the list never comes before the
    // tooltip itself.
    const int64_t wait = std::max<int64_t>(std::max(listMs, delayMs), 0);
    return shift || rested >= static_cast<uint64_t>(wait);
}

VaultRows RowsOfVault(const std::vector<vaults::Thing>& things) {
    VaultRows result;
    // -1 stands for the vault itself, whose contents are always known.
    result.known.insert(-1);
    // Top-level containers get ids by name: -2 for the first name, -3 for the next.
    std::map<std::string, int32_t> idOf;
    for (const vaults::Thing& thing : things) {
        // Only containers lying directly in the vault get an id; a container inside another one
        // stays a plain row.
        if (!thing.container || !thing.inside.empty()) continue;
        // emplace keeps the first id of a name: top-level containers named A, B, A get -2, -3, and
        // the second A shares -2, as does everything inside either of them.
        const auto [at, added] = idOf.emplace(thing.name, -2 - static_cast<int32_t>(idOf.size()));
        if (added) result.known.insert(at->second);
    }
    for (const vaults::Thing& thing : things) {
        data::ContentRow row;
        const auto own = idOf.find(thing.name);
        // Only a top-level container's own row carries its id; every other row gets 0.
        row.objectId = thing.container && thing.inside.empty() && own != idOf.end() ? own->second : 0;
        row.typeId = thing.type;
        row.name = thing.name;
        // A count below 1 is shown as 1.
        row.count = std::max(thing.count, 1);
        row.slot = thing.slot;
        const auto inside = thing.inside.empty() ? idOf.end() : idOf.find(thing.inside);
        // A thing whose container name is not one of the top-level names is placed in the vault
        // itself (-1).
        row.containerId = inside != idOf.end() ? inside->second : -1;
        ashen::game::Item item;
        item.typeId = thing.type;
        item.name = thing.name;
        // Kind and purpose come from the item data looked up by type and name alone, with no live
        // object behind them.
        const data::ItemInfoEntry& info = data::ItemInfo(item);
        row.kind = info.kind;
        row.purpose = info.purpose;
        row.flagBit3 = info.flagBit3;
        row.isContainer = thing.container;
        // Value times count fits 64 bits; the sum is held at the limits.
        result.worth = ashen::record::SaturatingAdd(result.worth, static_cast<int64_t>(thing.value) * thing.count);
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::string SeenLine(const vaults::Vault& row, const std::string& character, int64_t now) {
    // TimeAgo is given the row's seen time and now, both in the Unix seconds WorldContent is
    // called with.
    std::string line = "Seen " + ashen::learned::views::TimeAgo(row.seen, now);
    // "by you" only for a row this character saw itself; a row from the guild site always names
    // who saw it.
    line += !row.from_site && row.seen_by == character ? " by you" : " by " + row.seen_by;
    if (row.from_site) line += " (the guild site)";
    line += ".";
    // SaturatingSub keeps a clock set back, or a seen value far in the past, from wrapping;
    // anything older than kOldRowSeconds adds the warning.
    if (ashen::record::SaturatingSub(now, row.seen) > kOldRowSeconds)
        line += " That was a while ago: it may hold something else by now.";
    return line;
}

Content WorldContent(const std::string& name, int32_t typeId, const vaults::Vault* row, const std::string& character,
                     int64_t now) {
    Content content;
    content.title = name;
    // A non-empty label is appended in quotes after the object's name.
    if (row && !row->label.empty()) content.title += " \"" + row->label + "\"";
    // Without a row only the title and notes are filled, so known stays false and the tooltip
    // draws the notes instead of contents.
    if (!row) {
        content.note = "What is in it is not known yet. Open it once (double-click it) and it is remembered.";
        // The second note appears only for the type class 1 of VaultType.
        if (VaultType(typeId) == 1)
            content.secondNote =
                "Members who set up the Guild Hall page share what they see in the guild's vaults: with it set up, "
                "what they saw shows here too.";
        return content;
    }
    content.known = true;
    content.cells = row->cells;
    const VaultRows rows = RowsOfVault(row->items);
    content.worth = rows.worth;
    // Summarised as the contents of -1, the vault itself, with the top-level container ids in
    // `known` so that their contents count as known.
    content.summary = data::Summarise(rows.rows, -1, rows.known);
    content.age = SeenLine(*row, character, now);
    return content;
}

std::string BagAge(uint64_t ms) {
    // Whole units, rounded down: 89999 ms gives "89 s ago", 90000 gives "1 min ago", 5399999 gives
    // "89 min ago" and 5400000 gives "1 h ago".
    if (ms <= 89999) return std::to_string(ms / 1000) + " s ago";
    if (ms <= 5399999) return std::to_string(ms / 60000) + " min ago";
    return std::to_string(ms / 3600000) + " h ago";
}

std::string HoldsLine(int32_t things, int32_t cells) {
    // A cells value above 0 is a known capacity: HoldsLine(3, 20) gives "Holds 3 of 20 cells:" and
    // HoldsLine(0, 20) gives "Empty: 20 cells free."; -1 falls through to the shorter forms.
    if (cells > 0)
        return things > 0 ? "Holds " + std::to_string(things) + " of " + Cells(cells, " cells", " cells") + ":"
                          : "Empty: " + std::to_string(cells) + " cells free.";
    return things > 0 ? "Holds " + Cells(things, " cell", " cells") + ":" : "Empty.";
}

std::string CountText(const data::SummaryLine& line) {
    if (line.isContainer) {
        // A negative inside count marks a container whose contents are not known.
        if (line.inside < 0) return "not looked into";
        return line.inside == 0 ? "empty" : "holds " + std::to_string(line.inside);
    }
    // A single thing without flagBit3 gets an empty column; with flagBit3 and total 5 in 2 stacks
    // the text is "5 in 2 stacks", and without flagBit3 a total of 5 gives just "5".
    if (!line.flagBit3 && line.total <= 1) return "";
    std::string text = std::to_string(line.total);
    if (line.flagBit3 && line.stacks > 1) text += " in " + std::to_string(line.stacks) + " stacks";
    return text;
}

Placement PlaceTooltip(float mouseX, float mouseY, float width, float height, float displayWidth,
                       float displayHeight, const Rect* front) {
    Placement placement;
    // By default the tooltip starts 24 pixels below the mouse.
    float top = mouseY + 24;
    // When the front window starts at or below the mouse (with 2 pixels of slack), the tooltip
    // goes 6 pixels under that window's bottom instead, but never nearer than 24 pixels below the
    // mouse.
    if (front && front->top >= mouseY - 2) top = std::max(mouseY + 24, front->bottom + 6);
    placement.y = top;
    // Example: mouse y 500, height 200, display height 600: top 524 would end at 724, so the
    // tooltip flips above with its bottom at 494.
    if (top + height > displayHeight) {
        float bottom = mouseY - 6;
        // Above the mouse, a front window ending at or above the mouse pushes the bottom to 6
        // pixels over that window's top.
        if (front && front->bottom <= mouseY + 2) bottom = std::min(mouseY - 6, front->top - 6);
        // y is at least the height, so the tooltip's top, y minus height, never lies above the
        // display.
        placement.y = std::max(bottom, height);
        placement.above = true;
    }
    // Clamped so the right edge stays on the display, and to 0 when the tooltip is wider than the
    // display.
    placement.x = std::max(std::min(mouseX, displayWidth - width), 0.0f);
    return placement;
}

}  // namespace container_peek

namespace {

using namespace container_peek;
namespace game = ashen::game;
namespace data = ashen::data;

const ImVec4 kTitleColour(0.9f, 0.62f, 0.22f, 1.0f);

// A tile as one number: the map and both coordinates in 21 bits each.
uint64_t TileKey(int32_t map, int32_t x, int32_t y) {
    // Each value keeps only its low 21 bits (a negative one as its two's complement bits), so the
    // three fit side by side in 63 bits.
    const auto bits = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1FFFFFu); };
    return bits(map) << 42 | bits(x) << 21 | bits(y);
}

// The tile of a Vaults row's key (vaults::KeyOf) on `server`; false for a key
// of another server or another form.
bool KeyTile(const std::string& key, const std::string& server, uint64_t& tile) {
    // The key must start with the server name followed by '|'; a key equal to the server name
    // alone fails the size test.
    if (key.size() <= server.size() || key.compare(0, server.size(), server) != 0 || key[server.size()] != '|')
        return false;
    int map = 0, x = 0, y = 0;
    // sscanf ignores text after the third number, so rebuilding the key with KeyOf and comparing
    // is what rejects any key not exactly in KeyOf's form.
    if (std::sscanf(key.c_str() + server.size() + 1, "%d|%d|%d", &map, &x, &y) != 3) return false;
    if (vaults::KeyOf(server, map, x, y) != key) return false;
    // Tiles here and objects in WorldContainerUnderMouse both go through TileKey, so a row matches
    // an object only when both are keyed alike.
    tile = TileKey(map, x, y);
    return true;
}

class ContainerPeek : public ashen::Module {
public:
    const char* Title() override { return "Peek inside"; }
    const char* Name() override { return "Container Peek"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Items"; }
    int MenuOrder() override { return 10; }
    const char* Description() override {
        return "Hold the mouse over a bag in the backpack, a crate in the bank or a vault in the world to see what is "
               "in it.";
    }
    const char* StatusText() override { return m_enabled ? "on" : "off"; }
    int StateNow() override { return m_enabled ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_enabled; }
    void Switch(bool on) override { m_enabled = on; }
    void Declare(ashen::settings::Schema& schema) override {
        // These names are the stored setting keys; the ranges bound what the menu accepts.
        schema.OnOff("enabled", m_enabled);
        schema.Number("delay_ms", m_delayMs)
            .Range(0, 3000)
            .Label("Wait before showing (ms)")
            .Help("How long the mouse rests on a container before what is in it shows.");
        schema.OnOff("list", m_list)
            .Label("List every thing after a longer look")
            .Help("At first the tooltip says which kinds of things are in the container; held there longer (or with "
                  "Shift down) it lists every thing.");
        schema.Number("list_ms", m_listMs).Range(0, 10000).Label("... after (ms)");
    }
    void OnTick() override;
    void OnMenu() override {
        ashen::overlay::DescriptionLine(
            "Open each bag once after logging in and it is known from then on. A vault standing in the world is "
            "remembered as it was the last time anybody of the guild had it open, also after logging out.");
        ashen::overlay::SettingControls(this);
    }
    void OnDraw() override;

private:
    uint32_t HoveredContainer();
    uint32_t WorldContainerUnderMouse();
    void BuildBag(game::Object bag, uint64_t now);
    void BuildWorld(game::Object object);
    void DrawTooltip(bool listAll);

    bool m_enabled = true;
    int m_delayMs = 250;
    bool m_list = true;
    int m_listMs = 1200;
    bool m_inWorld = false;
    // Time of the last NoteOpenContainers call, in ms since start.
    uint64_t m_lastRemembered = 0;
    // False until the first remembering in the world, so that happens on the first tick there even
    // when fewer than kRememberEveryMs have passed since start.
    bool m_remembered = false;
    Hover m_hover;
    bool m_bag = false;  // the hovered container is a bag, not one in the world
    Content m_content;
    // Size of the tooltip last drawn, used to place the next one before its own size is known; 0
    // before the first draw.
    float m_width = 0;
    float m_height = 0;
    // The tiles (map, x, y) of the Vaults rows of m_rowServer, as of the
    // store's change count: looked up for every object under the mouse
    // without making its row key.
    std::unordered_set<uint64_t> m_rowTiles;
    // The store generation the tile set was built for; -1 forces a build on first use.
    int32_t m_rowTilesOf = -1;
    std::string m_rowServer;
};

void ContainerPeek::OnTick() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    // While in the world, open containers are noted at most once every kRememberEveryMs.
    if (game::InWorld()) {
        m_inWorld = true;
        if (!m_remembered || now - m_lastRemembered >= kRememberEveryMs) {
            m_remembered = true;
            m_lastRemembered = now;
            data::NoteOpenContainers();
        }
    } else if (m_inWorld) {
        // Leaving the world drops every remembered bag, so after the next login a bag must be
        // opened again before its contents are known.
        data::g_knownContents.clear();
        m_inWorld = false;
    }
}

uint32_t ContainerPeek::HoveredContainer() {
    // A bag under the mouse in a container window wins over anything in the world behind it.
    if (const game::Object item = game::ObjectById(game::HoveredItem())) {
        // Containers with type flag 21 are passed over here, as they are in the world search.
        if (game::ObjectIsContainer(item) && !game::ObjectTypeFlag21(item)) {
            m_bag = true;
            return game::ObjectId(item);
        }
    }
    // m_bag is set on every call, and OnDraw reads it to choose between BuildBag and BuildWorld.
    m_bag = false;
    return WorldContainerUnderMouse();
}

uint32_t ContainerPeek::WorldContainerUnderMouse() {
    float mouseX = 0, mouseY = 0;
    if (!game::MouseOverWorld() || !game::MousePosition(mouseX, mouseY)) return 0;
    const std::string server = game::ServerName();
    // The tile set is rebuilt only when the store's generation or the server changes, not on every
    // frame.
    if (m_rowTilesOf != vaults::g_store.Generation() || m_rowServer != server) {
        m_rowTilesOf = vaults::g_store.Generation();
        m_rowServer = server;
        m_rowTiles.clear();
        uint64_t tile = 0;
        for (const vaults::Vault& row : vaults::g_store.m_rows)
            if (KeyTile(row.key, server, tile)) m_rowTiles.insert(tile);
    }
    uint32_t found = 0;
    float smallest = 0;
    // The tests that read the object itself come first; those that ask the
    // client for its type only for the few of a vault's type or tile.
    for (const game::Object& object : game::AllObjects()) {
        // Skips objects without bit 0 of their flags, and characters.
        if ((game::ObjectFlags(object) & 1u) == 0 || game::ObjectIsCharacter(object)) continue;
        // Only known vault types, or objects on a tile that has a Vaults row, go on to the
        // costlier tests.
        if (!WorldContainerType(game::ObjectTypeId(object)) &&
            !m_rowTiles.count(TileKey(game::ObjectMap(object), game::ObjectX(object), game::ObjectY(object))))
            continue;
        if (!game::ObjectIsContainer(object) || game::ObjectTypeFlag21(object) || game::ObjectIsCreature(object)) continue;
        // An object lying inside another container is not a world container.
        if (static_cast<int32_t>(game::MakeItem(object).containerId) > 0) continue;
        float x = 0, y = 0, width = 0, height = 0;
        if (!game::ObjectOnScreen(game::ObjectId(object), x, y, width, height)) continue;
        // The box is centred on x, y: the mouse must lie within half its width and half its
        // height.
        if (std::abs(mouseX - x) > width / 2 || std::abs(mouseY - y) > height / 2) continue;
        // Of overlapping boxes the smallest wins, so a small crate drawn in front of a large one
        // is the one shown.
        if (found == 0 || width * height < smallest) {
            found = game::ObjectId(object);
            smallest = width * height;
        }
    }
    return found;
}

void ContainerPeek::BuildBag(game::Object bag, uint64_t now) {
    const game::Item item = game::MakeItem(bag);
    const uint32_t id = item.objectId;
    Content content;
    content.title = item.name;
    const int32_t client = game::ContainerCapacity(id);
    const int32_t slots = data::ItemInfo(item).slots;
    // The client's capacity comes first, then the item data's slot count, else -1 for unknown:
    // client 0 with slots 8 gives 8.
    content.cells = client > 0 ? client : slots > 0 ? slots : -1;
    // The bank, the shared bank or the backpack it lies under; 0 for none.
    int32_t top = 0;
    uint32_t container = item.containerId;
    const uint32_t player = game::PlayerObjectId();
    // Walks up at most nine containers to find the bank, the shared bank or the player holding the
    // bag; the bound stops a loop of containers from running forever.
    for (int step = 0; step <= 8; ++step) {
        // A containerId of 0, or one negative when read as signed, means the top was reached
        // without finding any of the three, so top stays 0.
        if (static_cast<int32_t>(container) <= 0) break;
        if (container == game::BankContainerId || container == game::SharedBankContainerId || container == player) {
            top = static_cast<int32_t>(container);
            break;
        }
        // The ninth container is checked but not followed any further.
        if (step == 8) break;
        container = game::MakeItem(game::ObjectById(container)).containerId;
    }
    data::Gathering gathering;
    gathering.rootId = top;
    // Contents are gathered under that root, so remembered contents are matched within the same
    // bank or backpack.
    data::GatherContents(gathering, static_cast<int32_t>(id), item.name, 0);
    content.summary = data::Summarise(gathering.rows, static_cast<int32_t>(id), gathering.known);
    // Known either from a window open now or from memory; only memory without an open window adds
    // the age line.
    content.known = gathering.openNow || gathering.fromMemory;
    if (gathering.fromMemory && !gathering.openNow)
        content.age = "As it was when last open, " + BagAge(now - gathering.seenAt) + ".";
    if (!content.known)
        content.note = "What is in it is not known: it was not open since you logged in. Open it once and it is "
                       "remembered.";
    m_content = std::move(content);
}

void ContainerPeek::BuildWorld(game::Object object) {
    // The key is built in the form KeyTile parses, so a row found by its tile in
    // WorldContainerUnderMouse is found here by its key.
    const std::string key = vaults::KeyOf(game::ServerName(), game::ObjectMap(object), game::ObjectX(object),
                                          game::ObjectY(object));
    const vaults::Vault* row = nullptr;
    // The first row with this key is the one used.
    for (const vaults::Vault& candidate : vaults::g_store.m_rows) {
        if (candidate.key == key) {
            row = &candidate;
            break;
        }
    }
    m_content = WorldContent(game::ObjectName(object), game::ObjectTypeId(object), row, game::CharacterName(),
                             ashen::platform::UnixSeconds());
}

void ContainerPeek::OnDraw() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    uint32_t id = 0;
    // No container is hovered while off, out of the world, with a busy cursor or with the mouse
    // over an overlay window; StepHover then resets the hover.
    if (m_enabled && game::InWorld() && !game::CursorBusy() && !ImGui::GetIO().WantCaptureMouse)
        id = HoveredContainer();
    const Show show = StepHover(m_hover, id, now, m_delayMs);
    if (show == Show::Nothing) return;
    if (show == Show::Build) {
        const game::Object object = game::ObjectById(id);
        // The object may be gone by the time it is built; resetting the hover makes its wait start
        // over.
        if (!object) {
            m_hover = Hover{};
            return;
        }
        if (m_bag)
            BuildBag(object, now);
        else
            BuildWorld(object);
    }
    // The time rested counts from when the mouse came onto this container, not from the last
    // build.
    DrawTooltip(ListMode(m_list, ImGui::GetIO().KeyShift, now - m_hover.since, m_listMs, m_delayMs));
}

void ContainerPeek::DrawTooltip(bool listAll) {
    const ImGuiIO& io = ImGui::GetIO();
    float mouseX = io.MousePos.x, mouseY = io.MousePos.y;
    // The game's mouse position replaces Dear ImGui's whenever MousePosition fills it in.
    game::MousePosition(mouseX, mouseY);
    Rect front;
    const bool hasFront = game::FocusWindowRect(front.left, front.top, front.right, front.bottom);
    // m_width and m_height come from the previous frame, so the first frame is placed as if the
    // tooltip had no size.
    const Placement place = PlaceTooltip(mouseX, mouseY, m_width, m_height, io.DisplaySize.x, io.DisplaySize.y,
                                         hasFront ? &front : nullptr);
    // A pivot y of 1 puts the tooltip's bottom at place.y when it goes above the mouse.
    ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always, ImVec2(0, place.above ? 1.0f : 0.0f));
    if (!ImGui::BeginTooltip()) return;
    // Lines wrap at 24 font sizes wide.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24);
    const Content& c = m_content;
    ImGui::PushStyleColor(ImGuiCol_Text, kTitleColour);
    ImGui::TextUnformatted(c.title.c_str());
    ImGui::PopStyleColor();
    const data::ContentSummary& summary = c.summary;
    if (!c.known) {
        ImGui::TextDisabled("%s", c.note.c_str());
        if (!c.secondNote.empty()) ImGui::TextDisabled("%s", c.secondNote.c_str());
    } else {
        ImGui::TextUnformatted(HoldsLine(summary.things, c.cells).c_str());
        // One bullet per kind, each with its count, under the holds line.
        for (const auto& [kind, count] : summary.perKind) {
            ImGui::Bullet();
            ImGui::TextUnformatted(data::KindLabel(kind));
            ImGui::SameLine();
            ImGui::TextDisabled("%d", count);
        }
        // Shown only above 0, so a vault without any listed value gets no worth line.
        if (c.worth > 0) ImGui::TextDisabled("Worth about %lld gold, as the game lists it.", static_cast<long long>(c.worth));
        if (!c.age.empty()) ImGui::TextDisabled("%s", c.age.c_str());
        if (summary.things > 0 && listAll) {
            ImGui::Separator();
            if (ImGui::BeginTable("things", 2, ImGuiTableFlags_SizingFixedFit)) {
                // At most kMostLines lines are listed; the rest are counted after the table.
                const size_t shown = std::min(summary.lines.size(), kMostLines);
                for (size_t i = 0; i < shown; ++i) {
                    const data::SummaryLine& line = summary.lines[i];
                    // A kind heading row goes before the first line and before each line whose
                    // kind differs from the one before it.
                    if (i == 0 || line.kind != summary.lines[i - 1].kind) {
                        ImGui::TableNextRow();
                        ImGui::TableNextColumn();
                        ImGui::TextDisabled("%s", data::KindLabel(line.kind));
                    }
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    // Whole, however long: a formatted text is cut at Dear ImGui's buffer.
                    ImGui::TextUnformatted(("  " + line.name).c_str());
                    ImGui::TableNextColumn();
                    const std::string count = CountText(line);
                    // A container's count text is drawn greyed; an empty count leaves the cell
                    // blank.
                    if (line.isContainer)
                        ImGui::TextDisabled("%s", count.c_str());
                    else if (!count.empty())
                        ImGui::TextUnformatted(count.c_str());
                }
                ImGui::EndTable();
                if (summary.lines.size() > shown)
                    ImGui::TextDisabled("and %d more", static_cast<int>(summary.lines.size() - shown));
            }
        } else if (summary.things > 0 && m_list) {
            ImGui::TextDisabled("Keep the mouse on it, or hold Shift, for every thing in it.");
        }
    }
    ImGui::PopTextWrapPos();
    // The size is read before EndTooltip and kept for placing the tooltip on the next frame.
    const ImVec2 size = ImGui::GetWindowSize();
    m_width = size.x;
    m_height = size.y;
    ImGui::EndTooltip();
}

// Runs during static initialisation, registering the module's factory under its name before any
// module is made.
const bool g_containerPeekRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<ContainerPeek>, "ContainerPeek");
    return true;
}();

}  // namespace
