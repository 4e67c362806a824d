// The library's two exports and the start and stop sequences behind them.
#pragma once

#include <atomic>
#include <cstdint>

#include "loader/loader_block.h"

extern "C" {
// Attaches the system to the running game; non-zero: keep the library.
int AshenStart(loader::LoaderBlock* block);
// 0 busy (ask again), 1 stopped (may be unloaded), 2 stopped but must stay in memory.
int AshenStop();
}

namespace ashen::internal {

extern loader::LoaderBlock* g_block;
extern uint64_t g_startTime;
extern std::atomic<int32_t> g_sdkDepth;
extern bool g_inClientUpdate;

// The start sequence; whether the library is to stay loaded.
bool Start();
// Gives files of the former product name in the current folder the new one.
void TakeNewName();
// The library was started into the running game.
bool StartedByReload();

// Every hook through which the game's thread enters the system calls
// EnterSdkCode on entry and LeaveSdkCode on every way out.
void EnterSdkCode();
void LeaveSdkCode();
bool InsideSdkCode();

// Scoped EnterSdkCode / LeaveSdkCode.
class SdkCodeScope {
public:
    SdkCodeScope() { EnterSdkCode(); }
    ~SdkCodeScope() { LeaveSdkCode(); }
    SdkCodeScope(const SdkCodeScope&) = delete;
    SdkCodeScope& operator=(const SdkCodeScope&) = delete;
};

namespace detail {
// Forgets what the start, the ticks and the stop left behind, as a new load
// of the library does: for tests and the simulated session, which start the
// system more than once in one process.
void ForgetSession();
}  // namespace detail

}  // namespace ashen::internal

namespace ashen::sdk {

// The stop sequence: 0, 1 or 2 as AshenStop answers.
int Stop();

}  // namespace ashen::sdk
