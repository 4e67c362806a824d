#include "core/stand_in/host_parts.h"

#include <cstdio>

#include "core/host/guard.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/settings/save.h"

namespace ashen::internal {


const char* g_sessionEnd = "running";
void ReadCarried() {}
void EndAutomationLeftovers() {}
void NoteOnForAutomation() {}
void NoteOnForPlayer() {}

}  // namespace ashen::internal
