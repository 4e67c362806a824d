// Stand-in for the game process interface: the least the module host uses of
// it (its address table, the patcher, the message taps, the game's state),
// played against a FakeGame in place of the client. The real subsystem takes
// its place behind the same names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/stand_in/fake_game.h"

namespace ashen::game {

// The entries of the game's address table that the host reads.
struct AddressTable {
    uintptr_t callClientUpdate = 0;
    uintptr_t fnClientUpdate = 0;
    uintptr_t callModalPump = 0;
    uintptr_t fnModalPump = 0;
};
extern AddressTable Addresses;

// Patches the game's window imports (nothing to patch in the stand-in).
void HookWindowImports();
// Fills the address table from the fake game; false without one, or when it
// lacks a call site.
bool FindAddresses();
bool InWorld();
std::string CharacterName();
// One tick of the game-object cache.
void NewTick();
uint64_t TickNumber();
void ReleaseGameWindow();
void DeleteRunMarker();
void DeleteRunMarkerAtExit();
void KeepRunMarker();

}  // namespace ashen::game

namespace ashen::patch {

using Hook = void (*)();

// Hooks the call at `site`, which must call `expectedTarget`: `before` runs
// before the call, `after` (when given) after it. A pending patch.
bool WrapCall(uintptr_t site, uintptr_t expectedTarget, Hook before, Hook after);
void CommitPending();
void UndoPending();
void UndoAll();
// Patches in place now (pending and installed).
int PatchCount();

}  // namespace ashen::patch

namespace ashen::net {

struct Message {
    uint8_t opcode = 0;
    const unsigned char* data = nullptr;
    unsigned size = 0;
};

using MessageHandler = std::function<void(const Message&)>;
using SentHandler = std::function<void(const unsigned char* data, unsigned size)>;

// Fills the fake game's tap slots, as pending patches. True when every one went in.
bool InstallTaps();
void AddMessageHandler(MessageHandler handler);
void AddSentHandler(SentHandler handler);
// False while the game's thread is inside the client's handling of a server message.
bool OutsidePacketHandling();
void BeforeTick();
void AfterClientUpdate();

}  // namespace ashen::net

namespace ashen::stand_in {

// The game that the stand-in layer plays against; null forgets it. Without
// one, FindAddresses looks for a table exported by the program.
void UseFakeGame(FakeGame* game);
// Forgets the taps' handlers, as a new load of the library does. For tests.
void ResetGameLayer();

}  // namespace ashen::stand_in
