#include "core/stand_in/host_parts.h"

#include <cstdio>

#include "core/host/guard.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/settings/save.h"

namespace ashen::internal {

void EndFrameCost() {}

bool GuardedCoreTimed(const char* label, const std::function<void()>& work) { return GuardedCore(label, work); }

void ReconcileSwitch(Entry&) {}
void CleanUpAfter(Module&) {}
void ExpireShared(uint64_t) {}

void SafeStart() {}

const char* g_sessionEnd = "running";
void ReadCarried() {}
void EndAutomationLeftovers() {}
void NoteOnForAutomation() {}
void NoteOnForPlayer() {}

}  // namespace ashen::internal
