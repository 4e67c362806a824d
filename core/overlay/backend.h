// What each build's side of the overlay supplies to the shared part: the
// Direct3D takeover and the Dear ImGui back ends (takeover_win32.cpp), or,
// on the host, which has neither, their plain stand-ins (takeover_posix.cpp).
#pragma once

#include <cstdint>

namespace ashen::overlay::backend {

// The replacement of the game's Direct3DCreate9, and where the game's own is kept.
void* Direct3DCreate9Replacement();
void KeepGameDirect3DCreate9(void* function);
// Adopts the device and Direct3D object a previous build handed on (either
// may be 0). True when the game's Present is known afterwards.
bool Adopt(uintptr_t device, uintptr_t direct3d);
// Dear ImGui's platform back end on the window, and its end.
void InitPlatform(uintptr_t window);
void ShutdownPlatform();
// The end of Dear ImGui's renderer back end on the overlay's device.
void ShutdownRenderer();
// The overlay's window procedure as the system calls it.
uintptr_t OwnProcedure();
// Hands a message to Dear ImGui's platform back end.
void HandInput(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Forgets the game's functions, as a new load of the library has them.
void Forget();

}  // namespace ashen::overlay::backend
