// What each platform's side of the fault guard supplies: the per-thread
// guard state and the thread state that a resume puts back.
#pragma once

#include <cstdint>

#include "core/host/guard.h"

namespace ashen::internal {

GuardFrame* FrameNow();
void SetFrameNow(GuardFrame* frame);
const Module* ModuleNow();
void SetModuleNow(const Module* module);
uint32_t FaultCodeNow();
void* FaultAddressNow();
void SetFaultNow(uint32_t code, void* address);

// Notes in `frame` what a resume must put back besides the registers.
void NoteEntryState(GuardFrame& frame);
void RestoreEntryState(const GuardFrame& frame);

// The faulting thread's next instruction after a caught fault: takes the
// innermost frame off the chain and continues at its resume point.
[[noreturn]] void ResumeAfterFault();

}  // namespace ashen::internal
