// The fake client's characters: one in the world at a time, with its
// backpack and bags, its equipment, its bank and its account's shared bank.
#include <cstring>

#include "core/game/client_records.h"
#include "core/game/containers.h"
#include "core/game/memory.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

namespace {

using namespace kit;

// The types of what characters hold: a thing, a stack and a bag.
constexpr int32_t kHumanType = 1;
// AddThing picks one of these types by shape: the bag type for containers, the stack type for
// counts above 1, and the thing type otherwise.
constexpr int32_t kThingType = 9000;
constexpr int32_t kStackType = 9001;
constexpr int32_t kBagType = 9002;
// Set as the capacity of the character's own container, whose id is the character's id.
constexpr int32_t kBackpackCells = 40;

}  // namespace

void FakeGame::SetServerName(const std::string& name) {
    char* field = reinterpret_cast<char*>(m_app + game::kAppServerName);
    // Zeroing the field first keeps a shorter name from leaving the tail of an older one. Because
    // the copy is cut at kServerNameMost, a name that long or longer fills the field with no zero
    // after it.
    std::memset(field, 0, game::kServerNameMost);
    std::memcpy(field, name.data(), name.size() < game::kServerNameMost ? name.size() : game::kServerNameMost);
}

uint32_t FakeGame::AddThing(const FakeThing& thing, uint32_t containerId, int32_t cell) {
    // A thing counts as a bag when it is marked as one or has contents.
    const bool bag = thing.bag || !thing.inside.empty();
    const uint32_t id = m_nextThingId++;
    // For example, {"Gold", 250} takes the stack type, {"Small Bag", inside} takes the bag type,
    // and a lone item takes the thing type.
    int32_t type = bag ? kBagType : thing.count > 1 ? kStackType : kThingType;
    // An explicit type takes precedence. It is registered on first use, flagged as a container for
    // bags and as stackable otherwise.
    if (thing.type != 0) {
        type = thing.type;
        if (!m_types.count(type))
            AddType(type, thing.name, 0, bag ? game::kTypeFlagContainer : game::kTypeFlagStackable);
    }
    // The cell index goes into x. Ids come from m_nextThingId, so each thing gets the next number.
    AddObject({.id = id, .type = type, .x = cell, .flags = game::kFlagListed, .stack = thing.count,
               .container = containerId, .name = thing.name});
    // The contents of a closed bag are never created, because they only come into being through
    // OpenContainer.
    if (bag && !thing.closed) OpenContainer(id, thing.inside);
    return id;
}

uintptr_t FakeGame::OpenContainer(uint32_t containerId, const std::vector<FakeThing>& things) {
    // Checking kThingType alone is enough, because all three types are registered together.
    if (!m_types.count(kThingType)) {
        AddType(kThingType, "thing");
        AddType(kStackType, "stack", 0, game::kTypeFlagStackable);
        AddType(kBagType, "bag", 0, game::kTypeFlagContainer);
    }
    // The window goes into the list before the bags' windows inside it.
    const uintptr_t window = AddContainerWindow(containerId, {});
    int32_t cell = 0;
    // Cells are numbered from 0 in list order. Bags inside open through AddThing, so their windows
    // join the list after this one.
    for (const FakeThing& thing : things) AddItemNode(window, AddThing(thing, containerId, cell++));
    return window;
}

void FakeGame::CloseContainer(uint32_t containerId) {
    // link always holds the address of the pointer that leads to the current window. Unlinking
    // rewrites that pointer without moving link, so consecutive matching windows are all removed.
    uintptr_t link = m_gameState + game::kGameWindowList;
    for (uintptr_t window = game::ReadPointer(link); window; window = game::ReadPointer(link)) {
        const bool isIt = game::ReadPointer(window + game::kWindowClass) == m_played.addresses.vtContainerGUI &&
                          game::Read<uint32_t>(window + game::kContainerId) == containerId;
        if (isIt)
            PutPointer(link, game::ReadPointer(window + game::kWindowNext));
        else
            link = window + game::kWindowNext;
    }
}

void FakeGame::HideContainer(uint32_t containerId, bool hidden) {
    for (uintptr_t window = game::ReadPointer(m_gameState + game::kGameWindowList); window;
         window = game::ReadPointer(window + game::kWindowNext)) {
        // Hides or shows every matching window, not just the first one.
        if (game::ReadPointer(window + game::kWindowClass) == m_played.addresses.vtContainerGUI &&
            game::Read<uint32_t>(window + game::kContainerId) == containerId)
            Put32(window + game::kWindowHidden, hidden ? 1 : 0);
    }
}

void FakeGame::HoverCell(uint32_t containerId, int32_t cell) {
    uintptr_t hovered = 0;
    for (uintptr_t window = game::ReadPointer(m_gameState + game::kGameWindowList); window;
         window = game::ReadPointer(window + game::kWindowNext)) {
        // The loop does not stop early, so the last matching window in the list is the one
        // hovered.
        if (game::ReadPointer(window + game::kWindowClass) == m_played.addresses.vtContainerGUI &&
            game::Read<uint32_t>(window + game::kContainerId) == containerId)
            hovered = window;
    }
    if (!hovered) return;
    SetTopLevel(hovered);
    // Brings the window to the top, then puts the mouse 10 pixels inside its top-left corner
    // before setting the hovered cell.
    MoveMouse(game::Read<int32_t>(hovered + game::kWindowLeft) + 10, game::Read<int32_t>(hovered + game::kWindowTop) + 10);
    game::Write<int32_t>(hovered + game::kContainerHovered, cell);
}

void FakeGame::PlayCharacter(const FakeCharacter& c) {
    // Objects, windows and worn slots are all cleared first, so only one character is ever in the
    // world.
    ClearObjects();
    PutPointer(m_gameState + game::kGameWindowList, 0);
    for (uint32_t slot = 0; slot < game::kEquipSlotCount; ++slot) Wear(slot, 0);
    if (!m_types.count(kHumanType)) AddType(kHumanType, "human");
    SetCharacterName(c.name);
    SetServerName(c.server);
    AddObject({.id = c.id, .type = kHumanType, .x = 100, .y = 100, .map = 1, .health = 80, .maxHealth = 80,
               .flags = game::kFlagCharacter | game::kFlagListed, .name = c.name});
    EnterWorld(c.id, c.id);
    // The backpack is the container whose id is the character's id.
    capacities[c.id] = kBackpackCells;
    OpenContainer(c.id, c.carried);
    // Worn things live outside any container, so they get container 0 and cell 0.
    for (const auto& [slot, thing] : c.worn) Wear(slot, AddThing(thing, 0, 0));
    // Bank windows exist only when the character has them marked open.
    if (c.bankOpen) OpenContainer(game::BankContainerId, c.bank);
    if (c.sharedBankOpen) OpenContainer(game::SharedBankContainerId, c.sharedBank);
}

std::vector<FakeCharacter> SampleCharacters() {
    // Wren and Moss share this list, as one account's shared bank, while Tamsin on another server
    // has her own.
    const std::vector<FakeThing> sharedBank = {
        {"Gold", 5000}, {"Iron Ore", 800}, {"Copper Ore", 150}, {"Ash Logs", 200}, {"Oak Logs", 60}};
    return {
        {.name = "Wren",
         .server = "Dawnmere",
         .id = 1001,
         .carried = {{"Gold", 250},
                     {"Iron Ore", 25},
                     {"Healing Potion", 4},
                     {.name = "Small Bag", .inside = {{"Gem", 3}, {"Copper Ore", 12}}}},
         .worn = {{0, {"Leather Cap"}}, {6, {"Short Sword"}}},
         .bank = {{"Gold", 1000}, {"Iron Ore", 400}, {"Ash Logs", 40}, {"Forest Bow"}, {"Ore Bag"}},
         .sharedBank = sharedBank,
         .bankOpen = true,
         .sharedBankOpen = true},
        {.name = "Moss",
         .server = "Dawnmere",
         .id = 1002,
         .carried = {{"Gold", 80}, {"Ash Logs", 12}, {"Fishing Rod"}},
         .worn = {{6, {"Oak Staff"}}},
         .bank = {{"Gold", 300}, {"Iron Ore", 25}, {"Copper Ore", 40}, {"Healing Potion", 10}},
         .sharedBank = sharedBank,
         .bankOpen = true,
         .sharedBankOpen = true},
        {.name = "Tamsin",
         .server = "Halloway",
         .id = 1003,
         .carried = {{"Gold", 40}, {"Iron Ore", 5}, {"Bread", 3}},
         .worn = {{6, {"Forest Bow"}}},
         .bank = {{"Iron Ore", 60}, {"Silver Ore", 8}},
         .sharedBank = {{"Gold", 700}, {"Silver Ore", 20}},
         .bankOpen = true,
         .sharedBankOpen = true},
    };
}

// Two filled slots and two empty ones, in this order.
std::vector<std::string> SampleSlots() { return {"Wren", "", "Moss", ""}; }

uint32_t FakeGame::PutThing(uint32_t containerId, const FakeThing& thing) {
    for (uintptr_t window = game::ReadPointer(m_gameState + game::kGameWindowList); window;
         window = game::ReadPointer(window + game::kWindowNext)) {
        if (game::ReadPointer(window + game::kWindowClass) != m_played.addresses.vtContainerGUI ||
            game::Read<uint32_t>(window + game::kContainerId) != containerId)
            continue;
        // Counting the window's item nodes gives the next free cell, so the new thing goes after
        // the last one.
        int32_t cells = 0;
        for (uintptr_t node = game::ReadPointer(window + game::kContainerItems); node;
             node = game::ReadPointer(node + game::kItemNodeNext))
            ++cells;
        const uint32_t id = AddThing(thing, containerId, cells);
        AddItemNode(window, id);
        return id;
    }
    // Returns 0 when no window of that container is open.
    return 0;
}

void FakeGame::SetStack(uint32_t id, int32_t count) {
    // Does nothing when no object has that id.
    if (const uintptr_t record = FindById(id)) game::Write<int32_t>(record + game::kObjectStack, count);
}

void FakeGame::TakeThing(uint32_t id) {
    // Clears only kFlagListed. The record stays, with its other flags unchanged.
    if (const uintptr_t record = FindById(id))
        Put32(record + game::kObjectFlags, game::Read<uint32_t>(record + game::kObjectFlags) & ~game::kFlagListed);
}

void FakeGame::LeaveWorld() { game::Write<uint32_t>(m_gameState + game::kGameWorldId, 0); }

void FakeGame::HideConnectionMenu() { PutPointer(m_played.addresses.pConnectionMenu, 0); }

void FakeGame::HoverSlot(uintptr_t window, int32_t slot) {
    // Marks the window manager ready and names the mouse holder. A window of 0 clears the holder
    // and leaves every hovered slot unchanged.
    PutPointer(m_windowManager + game::kManagerReady, m_topLevelSentinel);
    PutPointer(m_windowManager + game::kManagerMouseHolder, window);
    if (window) game::Write<int32_t>(window + game::kContainerHovered, slot);
}

}  // namespace ashen::sim
