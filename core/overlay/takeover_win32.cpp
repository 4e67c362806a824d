// The Direct3D 9 takeover: the replacements of the game's Direct3DCreate9,
// of IDirect3D9::CreateDevice and of the device's Reset and Present (the
// frame), the Dear ImGui back ends, the overlay's window procedure and the
// texture calls of the device. The decisions are the shared part's
// (overlay.cpp); this file makes the calls.
#if defined(_WIN32)

#include <windows.h>
#include <d3d9.h>

#include <imgui.h>
#include <imgui_impl_dx9.h>
#include <imgui_impl_win32.h>

#include "core/game/window.h"
#include "core/host/cost.h"
#include "core/host/freeze.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/overlay/backend.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/patch/patch.h"

// Dear ImGui's Win32 back end keeps this handler out of its header, so HandInput needs this
// declaration.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace ashen::overlay {

namespace {

// The places of the replaced methods in the published method tables.
constexpr size_t kCreateDeviceSlot = 16;
// The same number as kCreateDeviceSlot, but in the device's table, not IDirect3D9's.
constexpr size_t kResetSlot = 16;
constexpr size_t kPresentSlot = 17;

using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);
using CreateDeviceFunction = HRESULT(STDMETHODCALLTYPE*)(IDirect3D9*, UINT, D3DDEVTYPE, HWND, DWORD,
                                                         D3DPRESENT_PARAMETERS*, IDirect3DDevice9**);
using ResetFunction = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, D3DPRESENT_PARAMETERS*);
using PresentFunction = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND,
                                                    const RGNDATA*);

// The game's own functions, as the replaced import and slots held them.
Direct3DCreate9Function g_gameDirect3DCreate9 = nullptr;
// Null until the matching slot is replaced; each hook then answers D3DERR_INVALIDCALL instead of
// calling through.
CreateDeviceFunction g_gameCreateDevice = nullptr;
ResetFunction g_gameReset = nullptr;
PresentFunction g_gamePresent = nullptr;

// A COM object begins with a pointer to its method table.
void** MethodTable(void* object) { return *static_cast<void***>(object); }

// Puts `replacement` in a slot and keeps what stood there, unless the slot
// held the replacement already (the first value stays).
template <typename Function>
void Replace(void* object, size_t slot, void* replacement, Function& kept) {
    // `kept` changes only on a non-null return, so hooking the same table twice never records the
    // hook as the game's function.
    if (void* old = patch::ReplacePointer(MethodTable(object), slot, replacement))
        kept = reinterpret_cast<Function>(old);
}

HRESULT STDMETHODCALLTYPE CreateDeviceHook(IDirect3D9* direct3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                           DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                           IDirect3DDevice9** device);
HRESULT STDMETHODCALLTYPE ResetHook(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters);
HRESULT STDMETHODCALLTYPE DrawFrame(IDirect3DDevice9* device, const RECT* source, const RECT* destination,
                                    HWND window, const RGNDATA* dirty);

void HookDirect3D(IDirect3D9* direct3d) {
    // Catching CreateDevice is what lets the overlay see every device the game makes, including
    // ones made again later.
    Replace(direct3d, kCreateDeviceSlot, reinterpret_cast<void*>(&CreateDeviceHook), g_gameCreateDevice);
}

void HookDevice(IDirect3DDevice9* device) {
    // Present carries the frame and Reset protects the overlay's device objects; both are kept so
    // the hooks can call the game's versions.
    Replace(device, kPresentSlot, reinterpret_cast<void*>(&DrawFrame), g_gamePresent);
    Replace(device, kResetSlot, reinterpret_cast<void*>(&ResetHook), g_gameReset);
}

// Called in place of the game's import.
IDirect3D9* WINAPI Direct3DCreate9Hook(UINT sdkVersion) {
    internal::SdkCodeScope inside;
    IDirect3D9* direct3d = g_gameDirect3DCreate9 ? g_gameDirect3DCreate9(sdkVersion) : nullptr;
    // A null Direct3D object goes back to the game untouched and nothing is hooked.
    if (!direct3d) return direct3d;
    // An exception never reaches the game's code; the game gets its object even when hooking
    // fails, and then runs without the overlay.
    try {
        g_direct3d = direct3d;
        HookDirect3D(direct3d);
    } catch (...) {
    }
    return direct3d;
}

HRESULT STDMETHODCALLTYPE CreateDeviceHook(IDirect3D9* direct3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                           DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                           IDirect3DDevice9** device) {
    internal::SdkCodeScope inside;
    // Records whether the overlay was drawing on an earlier device, so only the first device
    // hooked is logged.
    bool hadDevice = false;
    try {
        hadDevice = g_device != nullptr;
        // The overlay lets go of any earlier device before the game makes a new one, and
        // g_gameDevice stays null until creation succeeds.
        ReleaseDevice();
        g_gameDevice = nullptr;
        g_direct3d = direct3d;
        int32_t width = 0, height = 0;
        // When game::DeviceSizeForScale gives a size, it replaces the back buffer size the game
        // asked for, so the device is created at that size.
        if (parameters && game::DeviceSizeForScale(parameters->Windowed != FALSE, width, height)) {
            parameters->BackBufferWidth = static_cast<UINT>(width);
            parameters->BackBufferHeight = static_cast<UINT>(height);
        }
    } catch (...) {
    }
    // Without the game's function there is nothing to call, and the game sees a failed call.
    if (!g_gameCreateDevice) return D3DERR_INVALIDCALL;
    const HRESULT result = g_gameCreateDevice(direct3d, adapter, type, focus, behaviour, parameters, device);
    try {
        if (SUCCEEDED(result) && device && *device) {
            IDirect3DDevice9* made = *device;
            HookDevice(made);
            if (!hadDevice) log::Info("Direct3D device hooked");
            g_gameDevice = made;
            int32_t width = 0, height = 0;
            IDirect3DSurface9* buffer = nullptr;
            // The size is read from the new device's own back buffer, and stays 0 x 0 when that
            // cannot be read; GetBackBuffer adds a reference, which Release drops.
            if (SUCCEEDED(made->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &buffer)) && buffer) {
                D3DSURFACE_DESC description = {};
                if (SUCCEEDED(buffer->GetDesc(&description))) {
                    width = static_cast<int32_t>(description.Width);
                    height = static_cast<int32_t>(description.Height);
                }
                buffer->Release();
            }
            // Null parameters count as windowed.
            game::SetResizeWanted(parameters ? parameters->Windowed != FALSE : true, width, height);
        } else {
            log::Error("the game's Direct3D device was not created (%08lX)", static_cast<unsigned long>(result));
            // After a failed creation, the wanted size is passed on as windowed and 0 x 0.
            game::SetResizeWanted(true, 0, 0);
        }
    } catch (...) {
    }
    return result;
}

// Dear ImGui's Direct3D 9 back end, when it lets go of its device objects,
// marks every texture to be destroyed, also one it holds nothing for (let go
// of by an earlier call with no frame drawn since, or never made): the next
// frame then deletes the font atlas's texture while the atlas still uses
// it. Such a texture is put back to destroyed, which the next frame makes
// again.
void KeepTexturesToMakeAgain() {
    // Only the textures Dear ImGui lists in its platform data are checked, one by one; any other
    // status is left as it is.
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures)
        if (texture->Status == ImTextureStatus_WantDestroy && !texture->WantDestroyNextFrame &&
            texture->TexID == ImTextureID_Invalid && texture->BackendUserData == nullptr)
            texture->SetStatus(ImTextureStatus_Destroyed);
}

HRESULT STDMETHODCALLTYPE ResetHook(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters) {
    internal::SdkCodeScope inside;
    // Decided before the Reset, for the overlay's own device only; a Reset of any other device
    // passes straight through.
    const bool ours = g_ready && device == g_device;
    try {
        if (ours) {
            // Direct3D 9 refuses a Reset while resources in the default pool remain, so Dear
            // ImGui's device objects are released first.
            ImGui_ImplDX9_InvalidateDeviceObjects();
            KeepTexturesToMakeAgain();
        }
    } catch (...) {
    }
    // The game's Reset always runs, even if the overlay's part threw.
    const HRESULT result = g_gameReset ? g_gameReset(device, parameters) : D3DERR_INVALIDCALL;
    try {
        // Device objects are made again only after a successful Reset; after a failed one they
        // stay released.
        if (ours && SUCCEEDED(result)) ImGui_ImplDX9_CreateDeviceObjects();
    } catch (...) {
    }
    return result;
}

// Something to draw, or a texture of Dear ImGui's to make or change: a
// frame without either needs no scene.
bool HasWork(const ImDrawData* data) {
    if (!data) return false;
    if (data->CmdListsCount > 0) return true;
    // Even with nothing to draw, a texture waiting to be created, updated or destroyed needs the
    // render call. A font atlas waiting to be made on an empty first frame is one such case.
    if (data->Textures)
        for (const ImTextureData* texture : *data->Textures)
            if (texture->Status != ImTextureStatus_OK) return true;
    return false;
}

void SetUpOn(IDirect3DDevice9* device) {
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    // A device with no focus window leaves the overlay unready, and the next Present tries again.
    if (FAILED(device->GetCreationParameters(&creation)) || !creation.hFocusWindow) return;
    SetUp(reinterpret_cast<uintptr_t>(creation.hFocusWindow));
}

HRESULT STDMETHODCALLTYPE DrawFrame(IDirect3DDevice9* device, const RECT* source, const RECT* destination,
                                    HWND window, const RGNDATA* dirty) {
    internal::SdkCodeScope inside;
    try {
        // Set-up happens on the first Present, once the device has a focus window.
        if (!g_ready) SetUpOn(device);
        // The overlay's device is taken only when Dear ImGui's Direct3D back end starts on it.
        // While g_device is null, the first device presented after set-up or a release becomes the
        // overlay's.
        if (g_ready && !g_device && ImGui_ImplDX9_Init(device)) g_device = device;
        // Any other device the game presents is passed on without overlay drawing.
        if (g_ready && device == g_device) {
            internal::CostTimer section("drawing the SDK's windows");
            MenuKeyStep();
            ImGui_ImplDX9_NewFrame();
            ImGui_ImplWin32_NewFrame();
            // BuildFrame runs the modules' drawing even while hidden, but its false skips the
            // scene. Drawing happens before the game's Present, so the overlay appears in the same
            // frame.
            if (BuildFrame() && HasWork(ImGui::GetDrawData()) && SUCCEEDED(device->BeginScene())) {
                ImGui_ImplDX9_RenderDrawData(ImGui::GetDrawData());
                device->EndScene();
            }
        }
    } catch (...) {
    }
    // In its own try, so the tick and the frame limit run on every Present, whatever the drawing
    // did.
    try {
        internal::NoteGameTick();
        game::LimitBackgroundFrameRate();
    } catch (...) {
    }
    // The game's Present always runs last.
    return g_gamePresent ? g_gamePresent(device, source, destination, window, dirty) : D3DERR_INVALIDCALL;
}

// Set in front of the game's window procedure; HandleMessage decides what happens to each message.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleMessage(reinterpret_cast<uintptr_t>(window), message, wParam, lParam);
}

void* CreateTexture(void* device, int width, int height) {
    IDirect3DTexture9* texture = nullptr;
    // One level, no usage flags, A8R8G8B8, in the managed pool; null when the device refuses.
    if (FAILED(static_cast<IDirect3DDevice9*>(device)->CreateTexture(static_cast<UINT>(width),
                                                                     static_cast<UINT>(height), 1, 0,
                                                                     D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                                                     nullptr)))
        return nullptr;
    return texture;
}

// A managed texture uploads again only the area locked for writing.
bool LockTexture(void* texture, bool readOnly, int width, int height, uint8_t*& bits, int& pitch) {
    D3DLOCKED_RECT locked = {};
    // Only the top-left width x height area is locked. A write lock uses no flags, so only that
    // area is marked for upload.
    const RECT area = {0, 0, width, height};
    if (FAILED(static_cast<IDirect3DTexture9*>(texture)->LockRect(0, &locked, &area,
                                                                  readOnly ? D3DLOCK_READONLY : 0)))
        return false;
    bits = static_cast<uint8_t*>(locked.pBits);
    pitch = locked.Pitch;
    return true;
}

void UnlockTexture(void* texture) { static_cast<IDirect3DTexture9*>(texture)->UnlockRect(0); }

// Drops the reference that CreateTexture's texture came with.
void ReleaseTexture(void* texture) { static_cast<IDirect3DTexture9*>(texture)->Release(); }

}  // namespace

namespace backend {

void* Direct3DCreate9Replacement() { return reinterpret_cast<void*>(&Direct3DCreate9Hook); }

void KeepGameDirect3DCreate9(void* function) {
    g_gameDirect3DCreate9 = reinterpret_cast<Direct3DCreate9Function>(function);
}

// The two values are the device and the Direct3D object handed on from the previous load, as plain
// integers; either may be 0.
bool Adopt(uintptr_t handedDevice, uintptr_t handedDirect3D) {
    auto* device = reinterpret_cast<IDirect3DDevice9*>(handedDevice);
    auto* direct3d = reinterpret_cast<IDirect3D9*>(handedDirect3D);
    bool windowed = true;
    int32_t width = 0, height = 0;
    if (device) {
        IDirect3D9* own = nullptr;
        // The device's own Direct3D object is preferred to the handed one. GetDirect3D adds a
        // reference, which is dropped at once, because the overlay keeps no references.
        if (SUCCEEDED(device->GetDirect3D(&own)) && own) {
            direct3d = own;
            own->Release();
        }
        HookDevice(device);
        g_gameDevice = device;
        IDirect3DSwapChain9* chain = nullptr;
        // Windowed mode and the back buffer size come from swap chain 0. If they cannot be read,
        // the values stay windowed and 0 x 0.
        if (SUCCEEDED(device->GetSwapChain(0, &chain)) && chain) {
            D3DPRESENT_PARAMETERS parameters = {};
            if (SUCCEEDED(chain->GetPresentParameters(&parameters))) {
                windowed = parameters.Windowed != FALSE;
                width = static_cast<int32_t>(parameters.BackBufferWidth);
                height = static_cast<int32_t>(parameters.BackBufferHeight);
            }
            chain->Release();
        }
    }
    // Direct3D is hooked even without a device, so a later CreateDevice is still caught.
    if (direct3d) {
        HookDirect3D(direct3d);
        g_direct3d = direct3d;
    }
    if (device) game::LoadWindowScale(windowed, width, height);
    // True once the game's Present is kept, whether the slot was taken now or earlier in this
    // load.
    return g_gamePresent != nullptr;
}

void InitPlatform(uintptr_t window) { ImGui_ImplWin32_Init(reinterpret_cast<void*>(window)); }

void ShutdownPlatform() {
    // Nothing happens without a context or without the platform back end's data, so a second call,
    // or one before InitPlatform, is harmless.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().BackendPlatformUserData) ImGui_ImplWin32_Shutdown();
}

void ShutdownRenderer() {
    if (!ImGui::GetCurrentContext() || !ImGui::GetIO().BackendRendererUserData) return;
    ImGui_ImplDX9_Shutdown();
    // Shutting down marks textures to be destroyed, so the same repair as in ResetHook follows.
    KeepTexturesToMakeAgain();
}

uintptr_t OwnProcedure() { return reinterpret_cast<uintptr_t>(&WindowProc); }

void HandInput(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Dear ImGui's answer is dropped; HandleMessage decides what goes back to Windows.
    ImGui_ImplWin32_WndProcHandler(reinterpret_cast<HWND>(window), message, wParam, lParam);
}

const TextureCalls& DeviceTextureCalls() {
    // Static, so the reference stays valid for the life of the process; the order matches
    // TextureCalls' fields.
    static const TextureCalls calls{&CreateTexture, &LockTexture, &UnlockTexture, &ReleaseTexture};
    return calls;
}

// After this, each hook answers D3DERR_INVALIDCALL until new game functions are kept.
void Forget() {
    g_gameDirect3DCreate9 = nullptr;
    g_gameCreateDevice = nullptr;
    g_gameReset = nullptr;
    g_gamePresent = nullptr;
}

}  // namespace backend

}  // namespace ashen::overlay

#endif
