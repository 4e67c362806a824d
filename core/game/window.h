// The game window glue: the window's scale (the client draws into a back
// buffer of the window's size divided by 2, 3 or 4, and mouse coordinates are
// divided to match), the window kept at its chosen size, the close question,
// the background frame cap, the arrow cursor when the game stops drawing, and
// no more network adapters than the game's buffer holds. Everything runs on
// the game's thread and takes no lock.
#pragma once

#include <cstdint>

namespace ashen::game {

// ---- Window messages and values the glue reads ---------------------------------
inline constexpr uint32_t kWmSize = 0x0005;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmSetCursor = 0x0020;
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmEnterSizeMove = 0x0231;
inline constexpr uint32_t kWmExitSizeMove = 0x0232;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmMButtonDblClk = 0x0209;
inline constexpr uint32_t kWmMouseWheel = 0x020A;
inline constexpr uint32_t kWmXButtonDown = 0x020B;
inline constexpr uint32_t kWmXButtonDblClk = 0x020D;
inline constexpr uintptr_t kSizeRestored = 0;
inline constexpr uintptr_t kSizeMaximized = 2;
inline constexpr uintptr_t kSizeMaxShow = 3;
inline constexpr intptr_t kHitClient = 1;
inline constexpr uint32_t kSwpNoSize = 0x0001;
inline constexpr uint32_t kSwpNoMove = 0x0002;
inline constexpr uint32_t kSwpNoZOrder = 0x0004;
inline constexpr uint32_t kSwpNoActivate = 0x0010;

// The glue's timer on the game window, and its period.
inline constexpr uintptr_t kResizeTimer = 0xA5E05D4B;
inline constexpr uint32_t kResizeTimerMs = 50;
// A resize waits this long after its request.
inline constexpr uint64_t kResizeWaitMs = 150;

// ---- Calls of the overlay and of the start and stop ----------------------------
// Replaces the game's imports of GetAdaptersInfo (IPHLPAPI.DLL), ShowWindow
// and SetWindowPos (USER32.dll), keeping the functions they replace.
void HookWindowImports();
// Notes the game window and the procedure the overlay's stands in front of.
void NoteGameWindow(uintptr_t window, uintptr_t previousProcedure);
// Before the game makes a device: true with the size its back buffer must have.
bool DeviceSizeForScale(bool windowed, int32_t& width, int32_t& height);
// After the game made a device (windowed, its back buffer's size), or
// (true, 0, 0) when it could not.
void SetResizeWanted(bool wanted, int32_t width, int32_t height);
// In place of SetResizeWanted when a device a previous build made is adopted:
// the scale in force comes back from the loader's "window.scale".
void LoadWindowScale(bool wanted, int32_t width, int32_t height);
// At stop: keeps the scale for the next build and forgets the window.
void ReleaseGameWindow();
// Once a frame, before the game's Present.
void LimitBackgroundFrameRate();
// The scale in force, 1..4 (the overlay's and the Window module's name for it).
int WindowScale();
int WindowScaleNow();
// The glue's look at a message of the game window's procedure: true when it
// handled the message and `result` is the answer; otherwise the message goes
// on, with wParam and lParam possibly changed.
bool WindowProcedureHook(uintptr_t window, uint32_t message, uintptr_t* wParam, intptr_t* lParam, intptr_t* result);
// Run by the timer and when a size loop ends.
void OnResizeTimer(uintptr_t window);

// ---- Setters of the Window module -----------------------------------------------
void SetWindowScale(int scale);
void SetGameWindowSize(int32_t width, int32_t height);
void SetBackgroundFrameRate(int framesPerSecond);
void SetAskBeforeClose(bool ask);
bool GameWindowClientSize(int32_t& width, int32_t& height);

// ---- The replacements of the client's imports ---------------------------------
#if defined(_WIN32) && !defined(_WIN64)
int __stdcall ResizeGameWindow(uintptr_t window, uintptr_t after, int x, int y, int cx, int cy, uint32_t flags);
int __stdcall ShowWindowHook(uintptr_t window, int command);
unsigned long __stdcall GetAdaptersInfoHook(void* adapters, unsigned long* length);
using SetWindowPosFunction = int(__stdcall*)(uintptr_t, uintptr_t, int, int, int, int, uint32_t);
using ShowWindowFunction = int(__stdcall*)(uintptr_t, int);
using GetAdaptersInfoFunction = unsigned long(__stdcall*)(void*, unsigned long*);
#else
int ResizeGameWindow(uintptr_t window, uintptr_t after, int x, int y, int cx, int cy, uint32_t flags);
int ShowWindowHook(uintptr_t window, int command);
unsigned long GetAdaptersInfoHook(void* adapters, unsigned long* length);
using SetWindowPosFunction = int (*)(uintptr_t, uintptr_t, int, int, int, int, uint32_t);
using ShowWindowFunction = int (*)(uintptr_t, int);
using GetAdaptersInfoFunction = unsigned long (*)(void*, unsigned long*);
#endif

// ---- Pure parts ---------------------------------------------------------------------
// The scale for a client area: 1 without a caption or below a chosen 2;
// otherwise the largest of min(chosen, 4) down to 2 that leaves at least
// 800 x 600, else 1.
int ChooseScale(int32_t clientWidth, int32_t clientHeight, int chosen, bool caption);
// A value held to 1..4 (below 1 gives 1, above 4 gives 4).
int HeldScale(int64_t value);

// The adapter records of GetAdaptersInfo, in the width of this build: 640
// bytes in the 32-bit game.
struct AdapterAddress {
    AdapterAddress* next;
    char address[16];
    char mask[16];
    uint32_t context;
};
struct AdapterRecord {
    AdapterRecord* next;
    uint32_t comboIndex;
    char adapterName[260];
    char description[132];
    uint32_t addressLength;
    uint8_t address[8];
    uint32_t index;
    uint32_t type;
    uint32_t dhcpEnabled;
    AdapterAddress* currentIpAddress;
    AdapterAddress ipAddressList;
    AdapterAddress gatewayList;
    AdapterAddress dhcpServer;
    int32_t haveWins;
    AdapterAddress primaryWinsServer;
    AdapterAddress secondaryWinsServer;
    intptr_t leaseObtained;
    intptr_t leaseExpires;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AdapterRecord) == 640, "the game's adapter record is 640 bytes");
#endif

namespace detail {
// The replaced imports as they stood, for tests that play them; null for none.
void UseReplacedImports(SetWindowPosFunction setWindowPos, ShowWindowFunction showWindow,
                        GetAdaptersInfoFunction getAdaptersInfo);
// Every value back to what a new load of the library has.
void ForgetWindowGlue();
}  // namespace detail

}  // namespace ashen::game
