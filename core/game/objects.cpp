#include "core/game/objects.h"

#include <unordered_map>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/log/log.h"

namespace ashen::game {

namespace {

// A broken list cannot hang the game's thread: no walk goes further.
constexpr int kMostListEntries = 65536;

uint32_t g_tick = 1;
IndexMode g_mode = IndexMode::Unchecked;
std::unordered_map<uint32_t, uintptr_t> g_index;
bool g_indexValid = false;

// Calls `visit(id, record)` for each entry of the client's object list, in
// list order; false when there is no list.
template <typename Visit>
bool WalkList(Visit visit) {
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    if (!manager) return false;
    const uintptr_t sentinel = ReadPointer(manager + kObjectMgrSentinel);
    if (!sentinel) return false;
    uintptr_t node = ReadPointer(sentinel + kNodeNext);
    for (int n = 0; node && node != sentinel && n < kMostListEntries; ++n) {
        visit(Read<uint32_t>(node + kNodeId), ReadPointer(node + kNodeRecord));
        node = ReadPointer(node + kNodeNext);
    }
    return true;
}

// The client's own index; 0 when the client has no such function.
uintptr_t ClientLookup(uint32_t id) {
    if (!Addresses.fnObjMgrFindById) return 0;
    const uint32_t word = id;
    return reinterpret_cast<ObjMgrFindByIdFunction>(Addresses.fnObjMgrFindById)(&word);
}

// Checks the client's index against its list; stays Unchecked for an empty list.
void CheckIndex() {
    int n = 0, mismatches = 0;
    int32_t largest = 0;
    WalkList([&](uint32_t id, uintptr_t record) {
        ++n;
        if (static_cast<int32_t>(id) > largest) largest = static_cast<int32_t>(id);
        if (ClientLookup(id) != record) ++mismatches;
    });
    if (n == 0) return;
    const uint32_t probe = largest == INT32_MAX ? 0xFFFFFFFFu : static_cast<uint32_t>(largest) + 1;
    if (ClientLookup(probe) != 0) ++mismatches;
    if (mismatches > 0) {
        g_mode = IndexMode::CopyIndex;
        log::Info("objects: the client's own index disagreed with its list for %d of %d ids; ids are looked up in "
                  "a copy of the list, made once a tick",
                  mismatches, n + 1);
    } else {
        g_mode = IndexMode::ClientIndex;
        log::Info("objects: ids are looked up in the client's own index (it agreed with its list of %d objects)", n);
    }
}

}  // namespace

bool ClientInGame() {
    const uintptr_t client = ReadPointer(Addresses.pClient);
    return client && Read<uint32_t>(client + kClientConnection) == kConnectedInGame;
}

bool InWorld() {
    const uintptr_t client = ReadPointer(Addresses.pClient);
    const uintptr_t game = ReadPointer(Addresses.pGame);
    if (!client || !game) return false;
    if (!ReadPointer(Addresses.pObjectMgr)) return false;
    if (!ReadPointer(Addresses.pView)) return false;
    if (!ReadPointer(Addresses.pTypeTable)) return false;
    if (Read<uint32_t>(client + kClientConnection) != kConnectedInGame) return false;
    if (Read<uint32_t>(game + kGameWorldId) == 0) return false;
    return static_cast<bool>(ObjectById(Read<uint32_t>(game + kGameCharacterId)));
}

Object ObjectById(uint32_t id) {
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    if (!manager || id == 0 || !ReadPointer(manager + kObjectMgrSentinel)) return {};
    if (g_mode == IndexMode::Unchecked) CheckIndex();
    if (g_mode == IndexMode::ClientIndex) return Object{ClientLookup(id)};
    if (g_mode != IndexMode::CopyIndex) return {};
    if (!g_indexValid) {
        g_index.clear();
        WalkList([](uint32_t entryId, uintptr_t record) { g_index.emplace(entryId, record); });
        g_indexValid = true;
    }
    const auto it = g_index.find(id);
    return it == g_index.end() ? Object{} : Object{it->second};
}

void NewTick() {
    ++g_tick;
    g_indexValid = false;
}

uint32_t TickCount() { return g_tick; }

IndexMode CurrentIndexMode() { return g_mode; }

void detail::ForgetObjects() {
    g_tick = 1;
    g_mode = IndexMode::Unchecked;
    g_index.clear();
    g_indexValid = false;
}

}  // namespace ashen::game
