/*
 * Accepts a hotkey declaration and keeps neither the title nor the key.
 */
#include "core/stand_in/overlay.h"

namespace ashen::overlay {

void DeclareHotkey(const char*, int&) {}

}  // namespace ashen::overlay
