// The cost accounts that guarded and timed work report to.
#pragma once

#include "core/sdk.h"

namespace ashen::internal {

// One timed piece of work of the current frame. `what` and `label` may be
// null.
void NoteFrameCost(Module* module, const char* what, const char* label, double ms);
// One module operation that returned normally under Guarded.
void NoteModuleCost(Module& module, const char* what, double ms);

}  // namespace ashen::internal
