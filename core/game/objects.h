// The client's objects as far as the in-world test needs them: the handle of
// an object record, the lookup of an object by its id (through the client's
// own index once it has shown that it agrees with the client's list, else
// through a copy of the list made once a tick), and the tick of that cache.
#pragma once

#include <cstdint>

namespace ashen::game {

// The client object record's fields read here.
inline constexpr uintptr_t kObjectId = 4;
// The game state's player ids.
inline constexpr uintptr_t kGameCharacterId = 672;
inline constexpr uintptr_t kGameWorldId = 676;
// The object manager's list: its sentinel node and entry count.
inline constexpr uintptr_t kObjectMgrSentinel = 16;
inline constexpr uintptr_t kObjectMgrCount = 20;
// A list node: the next node, the object's id and its record.
inline constexpr uintptr_t kNodeNext = 0;
inline constexpr uintptr_t kNodeId = 8;
inline constexpr uintptr_t kNodeRecord = 12;
inline constexpr uintptr_t kClientConnection = 12;
inline constexpr uint32_t kConnectedInGame = 2;

// The client's fnObjMgrFindById: the object (ECX) is the address of a 32-bit
// word holding the id; it answers the object record or null.
#if defined(__i386__)
using ObjMgrFindByIdFunction = uint32_t(__attribute__((thiscall)) *)(const uint32_t* id);
#else
using ObjMgrFindByIdFunction = uint32_t (*)(const uint32_t* id);
#endif

// A handle on one client object record, or none. It never owns the record.
struct Object {
    uintptr_t record = 0;
    explicit operator bool() const { return record != 0; }
};

enum class IndexMode { Unchecked = 0, ClientIndex = 1, CopyIndex = 2 };

// The client is in the world and every record the readers need exists.
bool InWorld();
// The client exists and its connection state is 2.
bool ClientInGame();
// The object with that id; empty when there is none.
Object ObjectById(uint32_t id);
// Starts a new tick of the object cache.
void NewTick();
// Ticks counted so far: 1 at load.
uint32_t TickCount();
IndexMode CurrentIndexMode();

namespace detail {
// Forgets the index mode and the copies, as a new load of the library does.
void ForgetObjects();
}  // namespace detail

}  // namespace ashen::game
