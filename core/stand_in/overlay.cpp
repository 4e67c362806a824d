#include "core/stand_in/overlay.h"

namespace ashen::overlay {

namespace {
void* g_gameWindow = nullptr;
}  // namespace

bool AdoptDevice() { return true; }
bool TakesKeys() { return false; }
void DeclareHotkey(const char*, int&) {}
bool Detach() { return true; }
void* GameWindow() { return g_gameWindow; }
void detail::SetGameWindow(void* window) { g_gameWindow = window; }

}  // namespace ashen::overlay
