// Containers and items: the client's interface windows and which of them lies
// under the mouse, the open container windows and the items they list,
// containers inside containers, capacity and free slots, the equipment with
// its slot names, and the number of items of one type the player has.
//
// Game's thread only. Nothing is cached: every reader walks the client's
// current windows, each walk bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::game {

inline constexpr int kEquipSlotCount = 14;
inline constexpr uint32_t kNoContainer = 0xFFFFFFFFu;

// The system's item record.
struct Item {
    uint32_t objectId = 0;
    int32_t typeId = 0;
    std::string name;
    int32_t count = 1;  // the stack of a stackable type, else 1
    uint32_t containerId = kNoContainer;  // kNoContainer unless it lies in a container
    int32_t slot = -1;  // its slot in the container, or its equipment slot
};

// Calls `visit(window)` for the windows of the game state's window list, in
// list order, at most 4096 of them, until it answers true.
template <typename Visit>
void ForEachWindow(Visit visit) {
    const uintptr_t game = GameState();
    uintptr_t window = game ? ReadPointer(game + kGameWindowList) : 0;
    for (int n = 0; window && n < kMostWindows; ++n) {
        if (visit(window)) return;
        window = ReadPointer(window + kWindowNext);
    }
}

// ---- windows and the mouse
// The deepest shown window under the point, relative to the window's parent.
uintptr_t WindowAt(uintptr_t window, int64_t x, int64_t y, int depth);
uintptr_t WindowUnderMouse();
// The mouse is over the game's world, not over an interface window.
bool MouseOverWorld();
bool CursorBusy();
// The item under the mouse in a container window; 0 for none. `containerId`,
// when given, gets the window's container id (0 for none).
uint32_t HoveredItem(uint32_t* containerId = nullptr);

// ---- container windows
bool IsContainerWindow(uintptr_t window);
// The first container window with that id; 0 for none (or not InWorld).
uintptr_t ContainerWindow(uint32_t containerId);
std::vector<uint32_t> OpenContainers(bool shownOnly);
bool ContainerWindowOpen(uint32_t containerId);
bool ContainerWindowShown(uint32_t containerId);
// The container's window is open and lists no item.
bool ContainerWindowEmpty(uint32_t containerId);
bool ObjectIsContainer(Object object);
bool ObjectTypeFlag21(Object object);

// ---- items
Item MakeItem(Object object);
void ContainerItemsOfWindow(uintptr_t window, std::vector<Item>& items);
std::vector<Item> ContainerItems(uint32_t containerId);
// The items in the container and in the open containers within it, at most
// `depth` (up to 8) levels down; each object once.
std::vector<Item> ContainerContents(uint32_t containerId, int depth);
std::vector<Item> UnopenedContainers(uint32_t containerId, int depth);
std::vector<Item> BankItems();
std::vector<Item> SharedBankItems();
std::vector<Item> BackpackItems();
// Slots of the container; 0 when not known.
int32_t ContainerCapacity(uint32_t containerId);
// Free slots of the container; -1 when not known.
int32_t FreeSlots(uint32_t containerId);

// ---- equipment and counts
uint32_t EquippedItemId(uint32_t slot);
std::vector<Item> EquippedItems();
int32_t EquipSlotOfItem(uint32_t objectId);
uint32_t ObjectEquipmentWord(Object object, uint32_t slot);
const char* EquipSlotName(uint32_t slot);
// The summed counts of the type's items in the backpack tree and the equipment.
int32_t CountItemsOfType(int32_t typeId);

}  // namespace ashen::game
