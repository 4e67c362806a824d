/*
 * Finds the client's interface and container windows and reads the items they list. Most readers
 * start at the game state's window list through ForEachWindow, pick out container windows by their
 * class word, and walk each window's linked item nodes, turning objects into Item records with
 * MakeItem. Walks into nested containers share an IdSet, so each object is visited once, and every
 * loop has a fixed bound. Readers that need the world check Readable first and return empty
 * results outside it.
 */
#include "core/game/containers.h"

#include <algorithm>

#include "core/game/client_call.h"
#include "core/record/position_index.h"

namespace ashen::game {

namespace {

// Bounds the parent chain that MouseOverWorld climbs.
constexpr int kMostParents = 15;
// The deepest nesting ContainerContents accepts, whatever depth the caller asks for.
constexpr int kMostContentLevels = 8;
// CountItemsIn returns at this level, so it reads levels 0 to 8 below the character.
constexpr int kCountLevels = 9;

// Indexed by equipment slot; Ring appears twice, at slots 8 and 12.
const char* const kSlotNames[kEquipSlotCount] = {
    "Head", "Neck", "Shoulders", "Ammo", "Torso", "Arms", "Right_Hand",
    "Left_Hand", "Ring", "Belt", "Legs", "Feet", "Ring", "Ship",
};

// Both the world and a game state are required.
bool Readable() { return InWorld() && GameState(); }

// Calls `visit(object)` for each found object of a container window's item
// list (at most 1024 nodes), in list order.
template <typename Visit>
void ForEachItemObject(uintptr_t window, Visit visit) {
    uintptr_t node = ReadPointer(window + kContainerItems);
    // Bounded by kMostChildren so a looping list still ends; ids with no object behind them are
    // skipped.
    for (int n = 0; node && n < kMostChildren; ++n) {
        const Object object = ObjectById(Read<uint32_t>(node + kItemNodeObject));
        if (object) visit(object);
        node = ReadPointer(node + kItemNodeNext);
    }
}

bool TypeFlag(Object object, uint32_t bit) {
    const uintptr_t def = ObjectType(object);
    return def && (Read<uint32_t>(def + kTypeFlags) & bit) != 0;
}

// The stack of a stackable type, else 1.
int32_t ItemCount(Object object) {
    // A stack of zero or less, or a type without the stackable flag, counts as one item.
    const int32_t stack = Read<int32_t>(object.record + kObjectStack);
    return stack > 0 && TypeFlag(object, kTypeFlagStackable) ? stack : 1;
}

// The ids met in one walk of containers, found again without an allocation
// per id.
class IdSet {
public:
    // True when the id was not held before.
    bool Insert(uint32_t id) {
        // The index yields candidate positions for the id, and the lambda accepts only a position
        // whose stored id really equals it.
        if (m_index.Find(id, [&](uint32_t at) { return m_ids[at] == id; }) != record::PositionIndex::kNone)
            return false;
        // The position is taken before push_back, so it is the index the new id gets in m_ids.
        m_index.Add(id, static_cast<uint32_t>(m_ids.size()));
        m_ids.push_back(id);
        return true;
    }

private:
    // The ids in insertion order; m_index maps an id to its position here.
    std::vector<uint32_t> m_ids;
    record::PositionIndex m_index;
};

// Calls `visit(object)` for the listed objects of a container window's item
// list, in list order.
template <typename Visit>
void ForEachListedObject(uintptr_t window, Visit visit) {
    ForEachItemObject(window, [&](Object object) {
        if (ObjectFlags(object) & kFlagListed) visit(object);
    });
}

// `seen` stops repeats and cycles, since a container already met is never entered again; `depth`
// bounds the recursion.
void CollectContents(uint32_t containerId, int depth, IdSet& seen, std::vector<Item>& answer) {
    const uintptr_t window = ContainerWindow(containerId);
    if (!window) return;
    ForEachListedObject(window, [&](Object object) {
        const uint32_t id = ObjectId(object);
        if (!seen.Insert(id)) return;
        answer.push_back(MakeItem(object));
        // Only containers with an open window yield children, because ContainerWindow returns 0
        // for the others.
        if (depth > 0 && ObjectIsContainer(object)) CollectContents(id, depth - 1, seen, answer);
    });
}

// Every listed object is recursed into, container or not; one without a window returns at once.
void CountItemsIn(uint32_t containerId, int level, int32_t typeId, IdSet& seen, int64_t& total) {
    if (level == kCountLevels) return;
    const uintptr_t window = ContainerWindow(containerId);
    if (!window) return;
    ForEachListedObject(window, [&](Object object) {
        const uint32_t id = ObjectId(object);
        if (!seen.Insert(id)) return;
        // `total` is 64-bit so many large stacks cannot overflow before CountItemsOfType clamps
        // it.
        if (ObjectTypeId(object) == typeId) total += ItemCount(object);
        CountItemsIn(id, level + 1, typeId, seen, total);
    });
}

}  // namespace

// ---- windows and the mouse

uintptr_t WindowAt(uintptr_t window, int64_t x, int64_t y, int depth) {
    // Hidden windows, and so all their children, are never hit. The point is relative to the
    // window's parent.
    if (!window || Read<uint32_t>(window + kWindowHidden) != 0) return 0;
    const int64_t left = Read<int32_t>(window + kWindowLeft);
    const int64_t top = Read<int32_t>(window + kWindowTop);
    // The bounds are inclusive on both sides: left 10 and right 20 accept x from 10 through 20.
    if (x < left || x > Read<int32_t>(window + kWindowRight) || y < top || y > Read<int32_t>(window + kWindowBottom))
        return 0;
    uintptr_t child = ReadPointer(window + kWindowFirstChild);
    // With no child, or at kMostWindowDepth, the window itself is the answer.
    if (!child || depth >= kMostWindowDepth) return window;
    for (int n = 0; child && n < kMostChildren; ++n) {
        // Children are tried in sibling order and the first hit wins. For example, a point at (15,
        // 25) in a window at left 10, top 20 reaches the children as (5, 5).
        if (const uintptr_t found = WindowAt(child, x - left, y - top, depth + 1)) return found;
        child = ReadPointer(child + kWindowSibling);
    }
    // The point lies in this window but in none of its children.
    return window;
}

uintptr_t WindowUnderMouse() {
    const uintptr_t manager = ReadPointer(Addresses.pDispatcher);
    const uintptr_t mouse = ReadPointer(Addresses.pMouse);
    if (!manager || !mouse || !ReadPointer(manager + kManagerReady)) return 0;
    // A window holding the mouse wins over any hit test.
    if (const uintptr_t holder = ReadPointer(manager + kManagerMouseHolder)) return holder;
    const uintptr_t sentinel = ReadPointer(manager + kManagerTopLevel);
    const uintptr_t last = sentinel ? ReadPointer(sentinel + kTopLevelLast) : 0;
    // A last entry equal to the sentinel means the top-level list is empty.
    if (!last || last == sentinel) return 0;
    // Only the last top-level window is hit-tested, starting from the mouse's absolute position.
    return WindowAt(ReadPointer(last + kTopLevelWindow), Read<int32_t>(mouse + kMouseX), Read<int32_t>(mouse + kMouseY),
                    0);
}

bool MouseOverWorld() {
    const uintptr_t game = GameState();
    if (!game || !InWorld()) return false;
    const uintptr_t world = ReadPointer(Addresses.pWorldWindow);
    const uintptr_t under = WindowUnderMouse();
    // No window under the mouse counts as over the world, as do the game state and the world
    // window themselves.
    if (!under || under == game || under == world) return true;
    uintptr_t window = under;
    // Climbs the parents; a null parent or running past kMostParents means an interface window.
    for (int step = 0; step < kMostParents; ++step) {
        window = ReadPointer(window + kWindowParent);
        if (!window) return false;
        if (window == world) return true;
    }
    return false;
}

bool CursorBusy() {
    const uintptr_t game = GameState();
    return game && Read<uint32_t>(game + kGameCursorBusy) != 0;
}

uint32_t HoveredItem(uint32_t* containerId) {
    if (containerId) *containerId = 0;
    if (!Readable()) return 0;
    const uintptr_t window = WindowUnderMouse();
    if (!IsContainerWindow(window)) return 0;
    const int32_t hovered = Read<int32_t>(window + kContainerHovered);
    // A negative hovered word means the mouse is over no item.
    if (hovered < 0) return 0;
    uint32_t found = 0;
    uintptr_t node = ReadPointer(window + kContainerItems);
    for (int n = 0; node && n < kMostChildren && !found; ++n) {
        const Object object = ObjectById(Read<uint32_t>(node + kItemNodeObject));
        // The hovered word is compared with each object's x, which is its slot in the container;
        // the first match ends the loop.
        if (object && ObjectX(object) == hovered) found = ObjectId(object);
        node = ReadPointer(node + kItemNodeNext);
    }
    // The container id is written only when an item is found; otherwise it stays 0.
    if (found && containerId) *containerId = Read<uint32_t>(window + kContainerId);
    return found;
}

// ---- container windows

bool IsContainerWindow(uintptr_t window) {
    // A zero vtContainerGUI means the class is unknown, and then no window counts as a container.
    return window && Addresses.vtContainerGUI && Read<uint32_t>(window + kWindowClass) == Addresses.vtContainerGUI;
}

uintptr_t ContainerWindow(uint32_t containerId) {
    if (!Readable()) return 0;
    uintptr_t found = 0;
    ForEachWindow([&](uintptr_t window) {
        if (IsContainerWindow(window) && Read<uint32_t>(window + kContainerId) == containerId) found = window;
        return found != 0;
    });
    return found;
}

std::vector<uint32_t> OpenContainers(bool shownOnly) {
    std::vector<uint32_t> ids;
    if (!Readable()) return ids;
    ForEachWindow([&](uintptr_t window) {
        // With shownOnly, hidden windows are left out. Two windows with the same id both appear.
        if (IsContainerWindow(window) && !(shownOnly && Read<uint32_t>(window + kWindowHidden) != 0))
            ids.push_back(Read<uint32_t>(window + kContainerId));
        // Answering false walks the whole list.
        return false;
    });
    return ids;
}

bool ContainerWindowOpen(uint32_t containerId) { return ContainerWindow(containerId) != 0; }

bool ContainerWindowShown(uint32_t containerId) {
    const uintptr_t window = ContainerWindow(containerId);
    return window && Read<uint32_t>(window + kWindowHidden) == 0;
}

bool ContainerWindowEmpty(uint32_t containerId) {
    const uintptr_t window = ContainerWindow(containerId);
    // No window gives false, not "empty".
    if (!window) return false;
    bool listsAny = false;
    ForEachListedObject(window, [&](Object) { listsAny = true; });
    return !listsAny;
}

bool ObjectIsContainer(Object object) { return TypeFlag(object, kTypeFlagContainer); }

bool ObjectTypeFlag21(Object object) { return TypeFlag(object, kTypeFlag21); }

// ---- items

Item MakeItem(Object object) {
    Item item;
    // A null object gives the default Item: id 0, count 1, kNoContainer and slot -1.
    if (!object) return item;
    item.objectId = ObjectId(object);
    item.typeId = ObjectTypeId(object);
    item.name = ObjectName(object);
    item.count = ItemCount(object);
    // Only objects flagged as in a container get a container id and a slot, the slot being the
    // object's x.
    if (ObjectFlags(object) & kFlagInContainer) {
        item.containerId = Read<uint32_t>(object.record + kObjectContainer);
        item.slot = ObjectX(object);
    }
    return item;
}

void ContainerItemsOfWindow(uintptr_t window, std::vector<Item>& items) {
    if (!window) return;
    ForEachItemObject(window, [&](Object object) {
        // Uses the same listed-flag filter as ForEachListedObject, but on a window the caller
        // supplies.
        if (ObjectFlags(object) & kFlagListed) items.push_back(MakeItem(object));
    });
}

std::vector<Item> ContainerItems(uint32_t containerId) {
    std::vector<Item> items;
    ContainerItemsOfWindow(ContainerWindow(containerId), items);
    return items;
}

std::vector<Item> ContainerContents(uint32_t containerId, int depth) {
    std::vector<Item> answer;
    if (!Readable()) return answer;
    IdSet seen;
    // The start id goes in first, so a child that claims to hold it cannot lead the walk back.
    seen.Insert(containerId);
    // For example, a depth of 20 is cut to 8.
    CollectContents(containerId, std::min(depth, kMostContentLevels), seen, answer);
    return answer;
}

std::vector<Item> UnopenedContainers(uint32_t containerId, int depth) {
    std::vector<Item> unopened;
    for (Item& item : ContainerContents(containerId, depth)) {
        // Each item is looked up again by id, because Item holds no object.
        if (ObjectIsContainer(ObjectById(item.objectId)) && !ContainerWindowOpen(item.objectId))
            unopened.push_back(std::move(item));
    }
    return unopened;
}

std::vector<Item> BankItems() { return ContainerItems(BankContainerId); }

std::vector<Item> SharedBankItems() { return ContainerItems(SharedBankContainerId); }

std::vector<Item> BackpackItems() {
    const uint32_t player = PlayerObjectId();
    // Without a player object the list is empty.
    return player ? ContainerItems(player) : std::vector<Item>{};
}

int32_t ContainerCapacity(uint32_t containerId) {
    // Ids with the top bit set read as negative and are refused, as is 0.
    if (!Readable() || static_cast<int32_t>(containerId) <= 0) return 0;
    // The bank and shared bank report 0, so FreeSlots gives -1 for them.
    if (containerId == BankContainerId || containerId == SharedBankContainerId) return 0;
    const uintptr_t game = GameState();
    uint32_t id = containerId;
    // The world id is swapped for the character id before the client is asked.
    if (id == Read<uint32_t>(game + kGameWorldId)) id = Read<uint32_t>(game + kGameCharacterId);
    if (!ObjectById(id)) return 0;
    const int32_t capacity =
        static_cast<int32_t>(CallClient(Addresses.fnContainerCapacity, reinterpret_cast<uintptr_t>(&id)));
    return capacity < 0 ? 0 : capacity;
}

int32_t FreeSlots(uint32_t containerId) {
    const int32_t capacity = ContainerCapacity(containerId);
    // An unknown capacity, like a missing window, gives -1.
    if (capacity == 0) return -1;
    const uintptr_t window = ContainerWindow(containerId);
    if (!window) return -1;
    std::vector<Item> items;
    ContainerItemsOfWindow(window, items);
    // Counts listed entries, not stack sizes. More entries than capacity clamps to 0; for example,
    // capacity 125 with 130 entries gives 0.
    const int64_t free = int64_t{capacity} - static_cast<int64_t>(items.size());
    return free < 0 ? 0 : static_cast<int32_t>(free);
}

// ---- equipment and counts

uint32_t EquippedItemId(uint32_t slot) {
    if (slot >= static_cast<uint32_t>(kEquipSlotCount) || !Readable()) return 0;
    // The equipment is a table of 32-bit object ids, 4 bytes per slot.
    return Read<uint32_t>(GameState() + kGameEquipment + 4 * slot);
}

std::vector<Item> EquippedItems() {
    std::vector<Item> items;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(kEquipSlotCount); ++slot) {
        const Object object = ObjectById(EquippedItemId(slot));
        if (!object) continue;
        items.push_back(MakeItem(object));
        // The equipment slot replaces any container slot that MakeItem set.
        items.back().slot = static_cast<int32_t>(slot);
    }
    return items;
}

int32_t EquipSlotOfItem(uint32_t objectId) {
    if (objectId == 0) return -1;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(kEquipSlotCount); ++slot)
        if (EquippedItemId(slot) == objectId) return static_cast<int32_t>(slot);
    return -1;
}

uint32_t ObjectEquipmentWord(Object object, uint32_t slot) {
    if (!object || slot >= static_cast<uint32_t>(kEquipSlotCount)) return 0;
    const uintptr_t words = ReadPointer(object.record + kObjectEquipment);
    // A null equipment table gives 0 for every slot.
    return words ? Read<uint32_t>(words + 4 * slot) : 0;
}

const char* EquipSlotName(uint32_t slot) {
    // An out-of-range slot gives an empty string.
    return slot < static_cast<uint32_t>(kEquipSlotCount) ? kSlotNames[slot] : "";
}

int32_t CountItemsOfType(int32_t typeId) {
    if (!Readable()) return 0;
    int64_t total = 0;
    IdSet seen;
    // The walk starts at the character id. `seen` is shared with the equipment loop below, so an
    // item found in both places counts once.
    CountItemsIn(Read<uint32_t>(GameState() + kGameCharacterId), 0, typeId, seen, total);
    for (const Item& item : EquippedItems()) {
        if (!seen.Insert(item.objectId)) continue;
        if (item.typeId == typeId) total += item.count;
    }
    // Clamped so a huge sum still fits the return type.
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

}  // namespace ashen::game
