// Stand-in for the game process interface, played against a FakeGame.
#include "core/stand_in/game.h"

#include <array>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "core/host/start_stop.h"
#include "core/host/registry.h"
#include "core/log/log.h"
#include "core/platform/platform.h"

namespace ashen::game {

AddressTable Addresses;

namespace {
uint64_t g_tickNumber = 0;
}  // namespace

namespace detail {
stand_in::FakeGame* g_useGame = nullptr;
stand_in::FakeGame* g_game = nullptr;  // the game FindAddresses found
}  // namespace detail

using detail::g_game;

void HookWindowImports() {}

bool FindAddresses() {
    g_game = detail::g_useGame;
    if (!g_game) g_game = static_cast<stand_in::FakeGame*>(platform::ProgramExport("TarnwickFakeGame"));
    if (!g_game) return false;
    Addresses.callClientUpdate = g_game->callClientUpdate;
    Addresses.fnClientUpdate = g_game->fnClientUpdate;
    Addresses.callModalPump = g_game->callModalPump;
    Addresses.fnModalPump = g_game->fnModalPump;
    return Addresses.callClientUpdate && Addresses.fnClientUpdate && Addresses.callModalPump && Addresses.fnModalPump;
}

bool InWorld() { return g_game && g_game->inWorld != 0 && g_game->character[0] != 0; }

std::string CharacterName() {
    if (!g_game) return "";
    return std::string(g_game->character, strnlen(g_game->character, sizeof g_game->character));
}

void NewTick() { ++g_tickNumber; }
uint64_t TickNumber() { return g_tickNumber; }

void ReleaseGameWindow() {}
void DeleteRunMarker() {}
void DeleteRunMarkerAtExit() {}
void KeepRunMarker() {}

}  // namespace ashen::game

namespace ashen::patch {

namespace {

// One pointer-sized write into the game, with what it replaced.
struct Record {
    uintptr_t* slot = nullptr;
    uintptr_t old = 0;
    int thunk = -1;  // the thunk this write points at, freed by its undo
};

std::vector<Record> g_pending;
std::vector<Record> g_installed;

// Thunks: a fixed pool of functions, each running its slot's hooks around
// the game's own call.
struct Thunk {
    bool used = false;
    Hook before = nullptr;
    uintptr_t target = 0;
    Hook after = nullptr;
};
constexpr int kThunks = 8;
Thunk g_thunks[kThunks];

template <int i>
void RunThunk() {
    const Thunk t = g_thunks[i];
    if (t.before) t.before();
    if (t.target) reinterpret_cast<Hook>(t.target)();
    if (t.after) t.after();
}

template <int... i>
constexpr std::array<Hook, sizeof...(i)> MakeThunks(std::integer_sequence<int, i...>) {
    return {&RunThunk<i>...};
}
const std::array<Hook, kThunks> g_thunkCode = MakeThunks(std::make_integer_sequence<int, kThunks>());

void Write(uintptr_t* slot, uintptr_t value, int thunk) {
    g_pending.push_back({slot, *slot, thunk});
    *slot = value;
}

void UndoList(std::vector<Record>& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        *it->slot = it->old;
        if (it->thunk >= 0) g_thunks[it->thunk] = Thunk{};
    }
    list.clear();
}

}  // namespace

bool WrapCall(uintptr_t site, uintptr_t expectedTarget, Hook before, Hook after) {
    uintptr_t* slot = reinterpret_cast<uintptr_t*>(site);
    if (!slot || *slot != expectedTarget) {
        log::Error("WrapCall: %08X is not a call to %08X", static_cast<unsigned>(site),
                   static_cast<unsigned>(expectedTarget));
        return false;
    }
    for (int i = 0; i < kThunks; ++i) {
        if (g_thunks[i].used) continue;
        g_thunks[i] = Thunk{true, before, expectedTarget, after};
        Write(slot, reinterpret_cast<uintptr_t>(g_thunkCode[i]), i);
        return true;
    }
    return false;
}

void CommitPending() {
    g_installed.insert(g_installed.end(), g_pending.begin(), g_pending.end());
    g_pending.clear();
}

void UndoPending() { UndoList(g_pending); }

void UndoAll() {
    UndoList(g_pending);
    UndoList(g_installed);
}

int PatchCount() { return static_cast<int>(g_pending.size() + g_installed.size()); }

namespace detail {
void WriteSlot(uintptr_t* slot, uintptr_t value) { Write(slot, value, -1); }
}  // namespace detail

}  // namespace ashen::patch

namespace ashen::net {

namespace detail {

std::vector<MessageHandler>& MessageHandlers() {
    static std::vector<MessageHandler> handlers;
    return handlers;
}

std::vector<SentHandler>& SentHandlers() {
    static std::vector<SentHandler> handlers;
    return handlers;
}

bool g_inPacket = false;

}  // namespace detail

namespace {

using detail::MessageHandlers;
using detail::SentHandlers;
using detail::g_inPacket;

void TapBeforeMessage() { g_inPacket = true; }

void TapAfterMessage(unsigned opcode, const unsigned char* data, unsigned size) {
    internal::SdkCodeScope inside;
    g_inPacket = false;
    try {
        const auto hold = internal::LockHost();
        const Message message{static_cast<uint8_t>(opcode), data, size};
        for (auto& handler : MessageHandlers()) handler(message);
    } catch (...) {
    }
}

void TapFlushed(const unsigned char* data, unsigned size) {
    internal::SdkCodeScope inside;
    try {
        const auto hold = internal::LockHost();
        for (auto& handler : SentHandlers()) handler(data, size);
    } catch (...) {
    }
}

template <typename F>
void WriteTap(F& slot, F value) {
    patch::detail::WriteSlot(reinterpret_cast<uintptr_t*>(&slot), reinterpret_cast<uintptr_t>(value));
}

}  // namespace

bool InstallTaps() {
    stand_in::FakeGame* game = game::detail::g_game;
    if (!game) return false;
    WriteTap(game->beforeMessage, &TapBeforeMessage);
    WriteTap(game->afterMessage, &TapAfterMessage);
    WriteTap(game->flushed, &TapFlushed);
    return true;
}

void AddMessageHandler(MessageHandler handler) { MessageHandlers().push_back(std::move(handler)); }
void AddSentHandler(SentHandler handler) { SentHandlers().push_back(std::move(handler)); }
bool OutsidePacketHandling() { return !g_inPacket; }
void BeforeTick() {}
void AfterClientUpdate() {}

}  // namespace ashen::net

namespace ashen::stand_in {

void UseFakeGame(FakeGame* game) {
    game::detail::g_useGame = game;
    if (!game) game::detail::g_game = nullptr;
}

void ResetGameLayer() {
    net::detail::MessageHandlers().clear();
    net::detail::SentHandlers().clear();
    net::detail::g_inPacket = false;
}

}  // namespace ashen::stand_in
