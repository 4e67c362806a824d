#include "core/game/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/game/find_addresses.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "loader/loader_block.h"

namespace ashen::game {

namespace {

constexpr unsigned long kBufferOverflow = 111;
constexpr unsigned long kNotSupported = 50;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;
constexpr int kMaxScale = 4;
constexpr int kMaxFrameRate = 240;
constexpr uint64_t kCursorAfterMs = 1000;
constexpr int kMaxAdapters = 4096;

struct Glue {
    int scaleInForce = 1;
    int chosenScale = 1;
    int appliedScale = 1;
    // The resize request.
    bool resizeWanted = true;
    int32_t bufferWidth = 0;
    int32_t bufferHeight = 0;
    bool pending = false;
    bool inMoveSize = false;
    uint64_t requestTime = 0;
    // What the window's client area is to keep, and what the last resize asked the game for.
    int32_t wantedWidth = 0;
    int32_t wantedHeight = 0;
    int32_t deviceWidth = 0;
    int32_t deviceHeight = 0;
    bool insideOwnResize = false;
    uintptr_t window = 0;
    uintptr_t previousProcedure = 0;
    bool askBeforeClose = false;
    int frameCap = 0;
    uint64_t lastPacing = 0;
    uint64_t lastFrame = 0;
    SetWindowPosFunction setWindowPos = nullptr;
    ShowWindowFunction showWindow = nullptr;
    GetAdaptersInfoFunction getAdaptersInfo = nullptr;
};

Glue g;

bool Framed(const platform::WindowFacts& facts) { return facts.caption && !facts.maximised && !facts.minimised; }

void RequestResize() {
    if (!g.window || !g.resizeWanted) return;
    g.pending = true;
    g.requestTime = platform::TickCount();
    platform::StartWindowTimer(g.window, kResizeTimer, kResizeTimerMs);
}

void KeepWantedClientSize() {
    const platform::WindowFacts facts = platform::ReadWindow(g.window);
    if (g.chosenScale < 2 || g.wantedWidth <= 0 || !Framed(facts)) return;
    if (facts.clientWidth == g.wantedWidth && facts.clientHeight == g.wantedHeight) return;
    ResizeGameWindow(g.window, 0, 0, 0, facts.clientWidth, facts.clientHeight,
                     kSwpNoMove | kSwpNoZOrder | kSwpNoActivate);
}

bool MouseMessage(uint32_t message) {
    return (message >= kWmMouseMove && message <= kWmMButtonDblClk) ||
           (message >= kWmXButtonDown && message <= kWmXButtonDblClk);
}

intptr_t PackWords(int32_t low, int32_t high) {
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

// The replaced SetWindowPos, or the system's own when the game does not import it.
SetWindowPosFunction SetWindowPosToCall() {
    if (g.setWindowPos) return g.setWindowPos;
    return reinterpret_cast<SetWindowPosFunction>(platform::SystemFunction("user32.dll", "SetWindowPos"));
}

void ClearLinks(AdapterRecord& record) {
    record.currentIpAddress = nullptr;
    record.ipAddressList.next = nullptr;
    record.gatewayList.next = nullptr;
    record.dhcpServer.next = nullptr;
    record.primaryWinsServer.next = nullptr;
    record.secondaryWinsServer.next = nullptr;
}

}  // namespace

int ChooseScale(int32_t clientWidth, int32_t clientHeight, int chosen, bool caption) {
    if (!caption || chosen < 2) return 1;
    for (int c = std::min(chosen, kMaxScale); c >= 2; --c)
        if (clientWidth / c >= kMinWidth && clientHeight / c >= kMinHeight) return c;
    return 1;
}

int HeldScale(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 1, kMaxScale)); }

void HookWindowImports() {
    g.getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFunction>(
        PatchGameImport("IPHLPAPI.DLL", "GetAdaptersInfo", reinterpret_cast<void*>(&GetAdaptersInfoHook)));
    g.showWindow = reinterpret_cast<ShowWindowFunction>(
        PatchGameImport("USER32.dll", "ShowWindow", reinterpret_cast<void*>(&ShowWindowHook)));
    g.setWindowPos = reinterpret_cast<SetWindowPosFunction>(
        PatchGameImport("USER32.dll", "SetWindowPos", reinterpret_cast<void*>(&ResizeGameWindow)));
}

void NoteGameWindow(uintptr_t window, uintptr_t previousProcedure) {
    g.window = window;
    g.previousProcedure = previousProcedure;
    if (window && g.chosenScale > 1) {
        KeepWantedClientSize();
        RequestResize();
    }
}

bool DeviceSizeForScale(bool windowed, int32_t& width, int32_t& height) {
    if (windowed && g.insideOwnResize && g.appliedScale > 1) {
        g.scaleInForce = g.appliedScale;
        width = g.deviceWidth;
        height = g.deviceHeight;
        return true;
    }
    g.scaleInForce = 1;
    return false;
}

void SetResizeWanted(bool wanted, int32_t width, int32_t height) {
    g.resizeWanted = wanted;
    g.bufferWidth = width;
    g.bufferHeight = height;
    if (!wanted) g.pending = false;
    if (g.insideOwnResize) return;
    RequestResize();
}

void LoadWindowScale(bool wanted, int32_t width, int32_t height) {
    const loader::LoaderBlock* block = internal::g_block;
    g.scaleInForce = block ? HeldScale(loader::GetValue(*block, "window.scale", 1)) : 1;
    g.resizeWanted = wanted;
    g.bufferWidth = width;
    g.bufferHeight = height;
    if (!wanted) g.pending = false;
}

void ReleaseGameWindow() {
    if (internal::g_block) loader::SetValue(*internal::g_block, "window.scale", g.scaleInForce);
    if (g.window) platform::StopWindowTimer(g.window, kResizeTimer);
    g.window = 0;
    g.previousProcedure = 0;
}

void LimitBackgroundFrameRate() {
    if (g.frameCap > 0 && g.window && platform::ForegroundWindow() != g.window) {
        const uint64_t due = g.lastPacing + static_cast<uint64_t>(1000 / g.frameCap);
        const uint64_t now = platform::TickCount();
        if (due > now && due - now <= 1000) platform::PauseGameThread(static_cast<uint32_t>(due - now));
    }
    g.lastPacing = platform::TickCount();
    g.lastFrame = g.lastPacing;
}

int WindowScale() { return g.scaleInForce; }
int WindowScaleNow() { return g.scaleInForce; }

void OnResizeTimer(uintptr_t window) {
    const platform::WindowFacts facts = platform::ReadWindow(window);
    const int32_t w = facts.clientWidth;
    const int32_t h = facts.clientHeight;
    const int c = ChooseScale(w, h, g.chosenScale, facts.caption);
    const bool wasPending = g.pending;
    if (wasPending) {
        if (g.inMoveSize) return;
        if (platform::TickCount() - g.requestTime < kResizeWaitMs) return;
        g.pending = false;
        const int32_t dw = w / c;
        const int32_t dh = h / c;
        if (dw > 0 && dh > 0 && !(dw == g.bufferWidth && dh == g.bufferHeight)) {
            if (Framed(facts) && w > 0) {
                g.wantedWidth = w;
                g.wantedHeight = h;
            }
            if (c == 1)
                log::Info("window: now %ld x %ld, the game makes its Direct3D device for that size", static_cast<long>(w),
                          static_cast<long>(h));
            else
                log::Info("window: now %ld x %ld, the game makes its Direct3D device for %d x %d (scale %d)",
                          static_cast<long>(w), static_cast<long>(h), static_cast<int>(dw), static_cast<int>(dh), c);
            g.deviceWidth = dw;
            g.deviceHeight = dh;
            g.appliedScale = c;
            const bool before = g.insideOwnResize;
            g.insideOwnResize = true;
            platform::CallProcedure(g.previousProcedure, window, kWmSize, kSizeRestored, PackWords(dw, dh));
            g.insideOwnResize = before;
            return;
        }
    }
    if (wasPending && w > 0 && Framed(facts)) {
        g.wantedWidth = w;
        g.wantedHeight = h;
    }
}

bool WindowProcedureHook(uintptr_t window, uint32_t message, uintptr_t* wParam, intptr_t* lParam, intptr_t* result) {
    if (!window || window != g.window || !g.previousProcedure) return false;
    if (g.scaleInForce >= 2 && MouseMessage(message)) {
        const int32_t x = static_cast<int16_t>(*lParam & 0xFFFF) / g.scaleInForce;
        const int32_t y = static_cast<int16_t>((*lParam >> 16) & 0xFFFF) / g.scaleInForce;
        *lParam = PackWords(x, y);
        return false;
    }
    switch (message) {
    case kWmSize:
        if ((*wParam == kSizeRestored || *wParam == kSizeMaximized) && g.resizeWanted) {
            g.pending = true;
            g.requestTime = platform::TickCount();
            *wParam = kSizeMaxShow;
            platform::StartWindowTimer(window, kResizeTimer, kResizeTimerMs);
        }
        return false;
    case kWmClose:
        if (g.askBeforeClose && !platform::AskYesNo(window, "Close Ashen Empires?", "Tarnwick")) {
            *result = 0;
            return true;
        }
        return false;
    case kWmSetCursor:
        if ((*lParam & 0xFFFF) == kHitClient && g.lastFrame != 0 &&
            platform::TickCount() - g.lastFrame > kCursorAfterMs) {
            platform::ShowArrowCursor();
            *result = 1;
            return true;
        }
        return false;
    case kWmTimer:
        if (*wParam != kResizeTimer) return false;
        OnResizeTimer(window);
        if (!g.pending) platform::StopWindowTimer(window, kResizeTimer);
        *result = 0;
        return true;
    case kWmEnterSizeMove:
        g.inMoveSize = true;
        return false;
    case kWmExitSizeMove:
        g.inMoveSize = false;
        g.requestTime = 0;
        OnResizeTimer(window);
        return false;
    default:
        return false;
    }
}

void SetWindowScale(int scale) {
    const int held = scale <= 0 ? 1 : std::min(scale, kMaxScale);
    if (held == g.chosenScale) return;
    g.chosenScale = held;
    RequestResize();
}

void SetGameWindowSize(int32_t width, int32_t height) {
    if (width < kMinWidth || height < kMinHeight) return;
    g.wantedWidth = width;
    g.wantedHeight = height;
    if (!g.window) return;
    KeepWantedClientSize();
    RequestResize();
}

void SetBackgroundFrameRate(int framesPerSecond) { g.frameCap = std::clamp(framesPerSecond, 0, kMaxFrameRate); }

void SetAskBeforeClose(bool ask) { g.askBeforeClose = ask; }

bool GameWindowClientSize(int32_t& width, int32_t& height) {
    if (!g.window) return false;
    const platform::WindowFacts facts = platform::ReadWindow(g.window);
    if (!Framed(facts) || facts.clientWidth <= 0) return false;
    width = facts.clientWidth;
    height = facts.clientHeight;
    return true;
}

#if defined(_WIN32) && !defined(_WIN64)
int __stdcall ResizeGameWindow(uintptr_t window, uintptr_t after, int x, int y, int cx, int cy, uint32_t flags) {
#else
int ResizeGameWindow(uintptr_t window, uintptr_t after, int x, int y, int cx, int cy, uint32_t flags) {
#endif
    internal::SdkCodeScope inside;
    try {
        if (window && window == g.window && !(flags & kSwpNoSize) && !g.insideOwnResize && g.chosenScale >= 2 &&
            g.wantedWidth >= 1 && platform::ReadWindow(window).caption) {
            int32_t width = cx, height = cy;
            platform::OuterSizeFor(window, g.wantedWidth, g.wantedHeight, width, height);
            cx = width;
            cy = height;
        }
        const SetWindowPosFunction call = SetWindowPosToCall();
        return call ? call(window, after, x, y, cx, cy, flags) : 0;
    } catch (...) {
        return 0;
    }
}

#if defined(_WIN32) && !defined(_WIN64)
int __stdcall ShowWindowHook(uintptr_t window, int command) {
#else
int ShowWindowHook(uintptr_t window, int command) {
#endif
    internal::SdkCodeScope inside;
    try {
        if (g.insideOwnResize && window && window == g.window && platform::ReadWindow(window).visible) return 1;
        return g.showWindow ? g.showWindow(window, command) : 0;
    } catch (...) {
        return 0;
    }
}

#if defined(_WIN32) && !defined(_WIN64)
unsigned long __stdcall GetAdaptersInfoHook(void* adapters, unsigned long* length) {
#else
unsigned long GetAdaptersInfoHook(void* adapters, unsigned long* length) {
#endif
    internal::SdkCodeScope inside;
    try {
        const GetAdaptersInfoFunction previous = g.getAdaptersInfo;
        if (!previous) return kNotSupported;
        if (!adapters || !length) return previous(adapters, length);
        const unsigned long room = *length / sizeof(AdapterRecord);
        const unsigned long answer = previous(adapters, length);
        if (answer != kBufferOverflow || room < 1) return answer;

        unsigned long asked = *length;
        void* list = std::calloc(1, asked ? asked : 1);
        if (!list) return kBufferOverflow;
        if (previous(list, &asked) != 0) {
            std::free(list);
            return kBufferOverflow;
        }
        auto* copies = static_cast<AdapterRecord*>(adapters);
        unsigned long total = 0, copied = 0;
        // A list shorter than one record is empty.
        const AdapterRecord* first = asked >= sizeof(AdapterRecord) ? static_cast<const AdapterRecord*>(list) : nullptr;
        for (const AdapterRecord* record = first; record && total < kMaxAdapters; record = record->next) {
            if (copied < room) {
                std::memcpy(&copies[copied], record, sizeof(AdapterRecord));
                ClearLinks(copies[copied]);
                if (copied > 0) copies[copied - 1].next = &copies[copied];
                copies[copied].next = nullptr;
                ++copied;
            }
            ++total;
        }
        std::free(list);
        *length = static_cast<unsigned long>(copied * sizeof(AdapterRecord));
        log::Info("network adapters: the game has room for %lu but there are %lu; gave it the first %lu", room, total,
                  copied);
        return 0;
    } catch (...) {
        return kBufferOverflow;
    }
}

void detail::UseReplacedImports(SetWindowPosFunction setWindowPos, ShowWindowFunction showWindow,
                                GetAdaptersInfoFunction getAdaptersInfo) {
    g.setWindowPos = setWindowPos;
    g.showWindow = showWindow;
    g.getAdaptersInfo = getAdaptersInfo;
}

void detail::ForgetWindowGlue() { g = Glue(); }

}  // namespace ashen::game
