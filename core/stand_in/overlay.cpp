#include "core/stand_in/overlay.h"

namespace ashen::internal {

void StartUpdates() {}
void StopUpdates() {}

}  // namespace ashen::internal

namespace ashen::overlay {

void DeclareHotkey(const char*, int&) {}

}  // namespace ashen::overlay
