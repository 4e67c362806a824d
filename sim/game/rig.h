// The stand-in game's Direct3D side, shared by the stand-in game and the tests
// that run the overlay for real under wine64: the game's window, a device made
// through the program's own imports of Direct3DCreate9, frames cleared to the
// game's colour and presented, the back buffer read back after Present (the
// device copies, so it keeps what was shown), PNG pictures, and key presses.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::sim {

// What the back buffer held, one 32-bit pixel per place (X8R8G8B8).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
    // How many pixels differ from `colour` (0xRRGGBB).
    size_t CountOtherThan(uint32_t colour) const;
};

// Writes the picture as a PNG file; false when it could not be written.
bool WritePng(const Picture& picture, const std::string& path);

class GameRig {
public:
    // The colour the game clears to (0xRRGGBB).
    static constexpr uint32_t kGameColour = 0x0AC81E;

    // Opens the game's window (a client area of 800 x 600) with `procedure`
    // as its window procedure, shown and in front.
    explicit GameRig(WNDPROC procedure = nullptr);
    ~GameRig();
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    HWND Window() const { return m_window; }
    IDirect3D9* Direct3D() const { return m_direct3d; }
    IDirect3DDevice9* Device() const { return m_device; }

    // Makes the game's device (Direct3DCreate9 at the first), windowed, with a
    // back buffer of that size (0: the client area's); the device made before
    // is released first. The call's result.
    HRESULT MakeDevice(int width = 0, int height = 0);
    HRESULT Reset(int width, int height);
    // Lets go of the device and the Direct3D object: the next device starts
    // again from Direct3DCreate9.
    void Release();
    // One frame of the game: clear to its colour, Present.
    HRESULT Frame();
    // Dispatches the window messages that wait; a quit is left for the
    // program's own loop.
    void Pump();
    // The back buffer as the last Present showed it.
    Picture ReadBack() const;

    // Presses and lets go of a key as the user would (SendInput); the window
    // must be in front.
    static void PressKey(int virtualKey, bool down);

private:
    D3DPRESENT_PARAMETERS Parameters(int width, int height) const;

    HWND m_window = nullptr;
    IDirect3D9* m_direct3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

}  // namespace ashen::sim
