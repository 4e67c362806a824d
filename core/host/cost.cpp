// The cost accounts are not kept yet: every report is dropped.
#include "core/host/cost.h"

namespace ashen::internal {

void NoteFrameCost(Module*, const char*, const char*, double) {}

void NoteModuleCost(Module&, const char*, double) {}

}  // namespace ashen::internal
