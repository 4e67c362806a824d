/*
 * Implements GameRig and the picture helpers. The constructor registers a window class for each
 * procedure, opens a window with an 800 x 600 client area, and makes the game's own imported calls
 * (SetWindowPos, ShowWindow, GetAdaptersInfo) along the way. MakeDevice creates the Direct3D
 * object once and replaces any earlier device. Frame clears to the game colour and presents.
 * ReadBack copies the back buffer into system memory and then row by row into a Picture, which
 * WritePng turns into RGBA bytes for stb_image_write. The destructor only releases the device and
 * the Direct3D object, leaving the window to the process.
 */
#include "sim/game/rig.h"

#include <iphlpapi.h>

#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace ashen::sim {

namespace {

constexpr const char* kWindowClass = "StandInGame";
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;

// Serves as the window procedure when the constructor gets none, passing every message to the
// default handling.
LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

size_t Picture::CountOtherThan(uint32_t colour) const {
    size_t count = 0;
    // Masking off the top byte leaves only the RGB part, since the X8 byte is undefined. For
    // example, 0xFF0AC81E counts as kGameColour 0x0AC81E and is not counted.
    for (uint32_t pixel : pixels) count += (pixel & 0xFFFFFF) != colour ? 1 : 0;
    return count;
}

bool WritePng(const Picture& picture, const std::string& path) {
    std::vector<uint8_t> rgba(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t pixel = picture.pixels[i];
        // Splits X8R8G8B8 into RGBA bytes. For example, 0x000AC81E becomes 0x0A, 0xC8, 0x1E, and
        // alpha is forced to 255 because the X byte carries nothing.
        rgba[4 * i] = static_cast<uint8_t>(pixel >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(pixel >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(pixel);
        rgba[4 * i + 3] = 255;
    }
    // The stride is width x 4 because rgba is packed tightly. stbi_write_png returns 0 when it
    // fails, which becomes false here.
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, rgba.data(), picture.width * 4) != 0;
}

GameRig::GameRig(WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // One window class per procedure: a program may open several windows.
    WNDPROC classProcedure = procedure ? procedure : &PlainProcedure;
    char className[64];
    // The class name is the prefix followed by the procedure's address. A second rig with the same
    // procedure gets the same name, so its RegisterClassA fails, the result is ignored, and the
    // class registered first serves CreateWindowExA.
    std::snprintf(className, sizeof className, "%s%p", kWindowClass, reinterpret_cast<void*>(classProcedure));
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = classProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    RECT outer = {0, 0, kClientWidth, kClientHeight};
    // Grows the rectangle from the client size to the outer window size, so the client area comes
    // out at exactly 800 x 600.
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    m_window = CreateWindowExA(0, className, "Stand-in game", WS_OVERLAPPEDWINDOW, 0, 0, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    // Without a window, Window() returns null; main checks for that and ends with code 2.
    if (!m_window) return;
    // The game's own calls, through its imports.
    SetWindowPos(m_window, HWND_TOP, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_SHOWWINDOW);
    ShowWindow(m_window, SW_SHOW);
    ULONG length = 0;
    // With a null buffer, GetAdaptersInfo only reports the size it needs. The call is made for the
    // import alone, and its answer is not used.
    GetAdaptersInfo(nullptr, &length);
    // Bringing the window to the front and giving it focus lets PressKey's SendInput reach it.
    // Pump then dispatches the messages that creating and showing the window queued.
    SetForegroundWindow(m_window);
    SetFocus(m_window);
    Pump();
}

GameRig::~GameRig() {
    Release();
    // The window goes with the process: without a window manager (Xvfb),
    // wine waits two seconds for a destroyed window to be withdrawn.
}

D3DPRESENT_PARAMETERS GameRig::Parameters(int width, int height) const {
    RECT client = {};
    GetClientRect(m_window, &client);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.Windowed = TRUE;
    // A copy swap effect leaves the back buffer as it was after Present, which ReadBack depends
    // on.
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    // A size of 0 falls back to the client area, so MakeDevice() gives 800 x 600.
    parameters.BackBufferWidth = static_cast<UINT>(width > 0 ? width : client.right);
    parameters.BackBufferHeight = static_cast<UINT>(height > 0 ? height : client.bottom);
    parameters.hDeviceWindow = m_window;
    // Present does not wait for the vertical retrace, so the frame pacing comes from the caller's
    // loop.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

HRESULT GameRig::MakeDevice(int width, int height) {
    // The Direct3D object is created only on the first call, and later devices reuse it until
    // Release.
    if (!m_direct3d) m_direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_direct3d) return E_FAIL;
    // The old device on the same window is released before a new one is created.
    if (m_device) {
        m_device->Release();
        m_device = nullptr;
    }
    D3DPRESENT_PARAMETERS parameters = Parameters(width, height);
    return m_direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &parameters, &m_device);
}

void GameRig::Release() {
    // The device is released before the Direct3D object that made it. Nulling both lets MakeDevice
    // start again from Direct3DCreate9.
    if (m_device) m_device->Release();
    if (m_direct3d) m_direct3d->Release();
    m_device = nullptr;
    m_direct3d = nullptr;
}

HRESULT GameRig::Reset(int width, int height) {
    // Needs an existing device. It reuses Parameters, so a size of 0 means the client area here as
    // well.
    if (!m_device) return E_FAIL;
    D3DPRESENT_PARAMETERS parameters = Parameters(width, height);
    return m_device->Reset(&parameters);
}

HRESULT GameRig::Frame() {
    if (!m_device) return E_FAIL;
    // D3DCOLOR_XRGB(10, 200, 30) is 0x0AC81E, the kGameColour that the pictures are compared
    // against.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 200, 30), 1.0f, 0);
    return m_device->Present(nullptr, nullptr, nullptr, nullptr);
}

void GameRig::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The quit is the game's loop's to see.
        if (message.message == WM_QUIT) {
            // Re-posts the quit with its exit code and stops dispatching, so the program's own
            // PeekMessage loop still receives WM_QUIT.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

Picture GameRig::ReadBack() const {
    Picture picture;
    if (!m_device) return picture;
    IDirect3DSurface9* buffer = nullptr;
    // The back buffer cannot be locked directly, so GetRenderTargetData copies it into a
    // system-memory surface of the same size and format, and that copy is locked instead.
    if (FAILED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &buffer))) return picture;
    D3DSURFACE_DESC description = {};
    buffer->GetDesc(&description);
    IDirect3DSurface9* copy = nullptr;
    if (SUCCEEDED(m_device->CreateOffscreenPlainSurface(description.Width, description.Height, description.Format,
                                                        D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(m_device->GetRenderTargetData(buffer, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            picture.width = static_cast<int>(description.Width);
            picture.height = static_cast<int>(description.Height);
            picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
            // Rows are copied one at a time because Pitch may be larger than width x 4. Each row
            // takes 4 bytes a pixel, as in X8R8G8B8.
            for (int y = 0; y < picture.height; ++y)
                memcpy(&picture.pixels[static_cast<size_t>(y) * picture.width],
                       static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                       static_cast<size_t>(picture.width) * 4);
            copy->UnlockRect();
        }
        copy->Release();
    }
    buffer->Release();
    // Any failure returns a picture with no pixels and size 0 x 0, which TakePicture checks for.
    return picture;
}

void GameRig::PressKey(int virtualKey, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    // The scan code is derived from the virtual key. KEYEVENTF_EXTENDEDKEY is set on both the
    // press and the release.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC));
    input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (down ? 0 : KEYEVENTF_KEYUP);
    SendInput(1, &input, sizeof input);
}

}  // namespace ashen::sim
