// The host has no Direct3D and no windows of its own: the import of
// Direct3DCreate9 is still replaced (a game without it leaves the system
// inactive), and the game's answer passes through unchanged, as a null one
// does everywhere. Tests play the window through the platform layer's fake
// windows, where this procedure stands for the overlay's.
#if !defined(_WIN32)

#include "core/host/start_stop.h"
#include "core/overlay/backend.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"

namespace ashen::overlay {

namespace {

using Direct3DCreate9Function = void* (*)(unsigned sdkVersion);

Direct3DCreate9Function g_gameDirect3DCreate9 = nullptr;

void* Direct3DCreate9Hook(unsigned sdkVersion) {
    internal::SdkCodeScope inside;
    return g_gameDirect3DCreate9 ? g_gameDirect3DCreate9(sdkVersion) : nullptr;
}

intptr_t WindowProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return HandleMessage(window, message, wParam, lParam);
}

}  // namespace

namespace backend {

void* Direct3DCreate9Replacement() { return reinterpret_cast<void*>(&Direct3DCreate9Hook); }

void KeepGameDirect3DCreate9(void* function) {
    g_gameDirect3DCreate9 = reinterpret_cast<Direct3DCreate9Function>(function);
}

bool Adopt(uintptr_t, uintptr_t) { return false; }
void InitPlatform(uintptr_t) {}
void ShutdownPlatform() {}
void ShutdownRenderer() {}
uintptr_t OwnProcedure() { return reinterpret_cast<uintptr_t>(&WindowProc); }
void HandInput(uintptr_t, uint32_t, uintptr_t, intptr_t) {}
void Forget() { g_gameDirect3DCreate9 = nullptr; }

const TextureCalls& DeviceTextureCalls() {
    static const TextureCalls none;
    return none;
}

}  // namespace backend

}  // namespace ashen::overlay

#endif
