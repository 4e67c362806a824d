/*
 * Sets up Dear ImGui on the game's window, builds each overlay frame, filters the window's
 * messages, and hands state on across a reload of the library. AdoptDevice patches the game's
 * import of Direct3DCreate9 and, after a reload, takes over the device the previous build recorded
 * in the loader block. SetUp creates the context, loads the font and layout, and puts the
 * overlay's window procedure in front of the game's. Afterwards BuildFrame runs once per frame and
 * HandleMessage sees every message; Detach records the menu and device for the next build, puts
 * the game's procedure back and destroys the context.
 */
#include "core/overlay/overlay.h"

#include <imgui.h>

#include <cmath>
#include <cstring>

#include "core/files/writer.h"
#include "core/game/find_addresses.h"
#include "core/game/objects.h"
#include "core/game/window.h"
#include "core/host/cost.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/overlay/backend.h"
#include "core/overlay/font.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/menu.h"
#include "core/overlay/textures.h"
#include "core/overlay/version_tag.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "loader/loader_block.h"

namespace ashen::overlay {

void* g_direct3d = nullptr;
void* g_gameDevice = nullptr;
void* g_device = nullptr;
// The procedure that SetProcedure replaced in SetUp; HandleMessage ends every message there and
// Detach puts it back.
uintptr_t g_gameWindow = 0;
uintptr_t g_gameWindowProc = 0;

bool g_ready = false;
bool g_menuOpen = false;
bool g_hidden = false;
// Once set, HandleMessage passes every message straight to the game's procedure.
bool g_procedureBehind = false;
// Last frame's menu-key state, so holding the key toggles the menu only once.
bool g_menuKeyWasDown = false;
// The layout text last written, so an unchanged layout is not written again.
std::string g_layoutText;
int g_menuKey = kInsertKey;

namespace {

constexpr float kFontPixels = 17.0f;
constexpr uint32_t kFirstMouseMessage = 0x200;  // WM_MOUSEMOVE
constexpr uint32_t kLastMouseMessage = 0x20E;   // WM_MOUSEHWHEEL
constexpr uint32_t kFirstKeyMessage = 0x100;    // WM_KEYDOWN
constexpr uint32_t kLastKeyMessage = 0x109;     // WM_UNICHAR
// On WM_DESTROY the file writer gets up to 15 seconds to finish.
constexpr uint32_t kStopWriterMs = 15000;

ImVec4 Amber(float alpha) { return ImVec4(kAmber.x, kAmber.y, kAmber.z, alpha); }

void Colour(ImGuiStyle& style, std::initializer_list<ImGuiCol> names, const ImVec4& value) {
    for (ImGuiCol name : names) style.Colors[name] = value;
}

}  // namespace

// Applied over StyleColorsDark, so any colour not set here keeps Dear ImGui's dark value.
void ApplyStyle(ImGuiStyle& style) {
    style.WindowPadding = ImVec2(12, 12);
    style.WindowRounding = 8;
    style.WindowBorderSize = 1;
    style.WindowTitleAlign = ImVec2(0.5f, 0.5f);
    style.ChildRounding = 6;
    style.PopupRounding = 6;
    style.FramePadding = ImVec2(8, 5);
    style.FrameRounding = 5;
    style.FrameBorderSize = 1;
    style.ItemSpacing = ImVec2(8, 7);
    style.ItemInnerSpacing = ImVec2(6, 4);
    style.ScrollbarSize = 12;
    style.ScrollbarRounding = 6;
    style.GrabMinSize = 10;
    style.GrabRounding = 4;
    style.TabRounding = 5;
    style.SeparatorTextBorderSize = 1;

    Colour(style, {ImGuiCol_Text}, ImVec4(0.92f, 0.93f, 0.94f, 1));
    Colour(style, {ImGuiCol_TextDisabled}, ImVec4(0.60f, 0.62f, 0.66f, 1));
    Colour(style, {ImGuiCol_WindowBg}, ImVec4(0.09f, 0.10f, 0.12f, 0.97f));
    Colour(style, {ImGuiCol_ChildBg, ImGuiCol_BorderShadow, ImGuiCol_ScrollbarBg, ImGuiCol_ResizeGrip},
           ImVec4(0, 0, 0, 0));
    Colour(style, {ImGuiCol_PopupBg}, ImVec4(0.11f, 0.12f, 0.15f, 0.98f));
    Colour(style, {ImGuiCol_Border}, ImVec4(0.30f, 0.32f, 0.38f, 0.90f));
    Colour(style, {ImGuiCol_FrameBg, ImGuiCol_ScrollbarGrab, ImGuiCol_Button, ImGuiCol_Tab, ImGuiCol_TabDimmed},
           ImVec4(0.19f, 0.21f, 0.25f, 1));
    Colour(style,
           {ImGuiCol_FrameBgHovered, ImGuiCol_ScrollbarGrabHovered, ImGuiCol_ButtonHovered, ImGuiCol_Separator,
            ImGuiCol_TabDimmedSelected, ImGuiCol_TableBorderStrong},
           ImVec4(0.26f, 0.28f, 0.33f, 1));
    Colour(style, {ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarGrabActive, ImGuiCol_ButtonActive},
           ImVec4(0.32f, 0.34f, 0.40f, 1));
    Colour(style,
           {ImGuiCol_TitleBg, ImGuiCol_TitleBgActive, ImGuiCol_TitleBgCollapsed, ImGuiCol_MenuBarBg,
            ImGuiCol_TableHeaderBg},
           ImVec4(0.13f, 0.14f, 0.17f, 1));
    Colour(style,
           {ImGuiCol_CheckMark, ImGuiCol_SeparatorActive, ImGuiCol_ResizeGripActive, ImGuiCol_PlotHistogram,
            ImGuiCol_NavCursor},
           kAmber);
    Colour(style, {ImGuiCol_SliderGrab}, ImVec4(1.00f, 0.72f, 0.30f, 0.60f));
    Colour(style, {ImGuiCol_SliderGrabActive}, ImVec4(1.00f, 0.74f, 0.34f, 0.75f));
    Colour(style, {ImGuiCol_Header}, Amber(0.22f));
    Colour(style, {ImGuiCol_HeaderHovered}, Amber(0.32f));
    Colour(style, {ImGuiCol_HeaderActive, ImGuiCol_TabHovered}, Amber(0.45f));
    Colour(style, {ImGuiCol_SeparatorHovered, ImGuiCol_ResizeGripHovered, ImGuiCol_TextSelectedBg}, Amber(0.35f));
    Colour(style, {ImGuiCol_TabSelected}, Amber(0.30f));
    Colour(style, {ImGuiCol_TableBorderLight}, ImVec4(0.20f, 0.22f, 0.26f, 1));
    Colour(style, {ImGuiCol_TableRowBgAlt}, ImVec4(1, 1, 1, 0.03f));
}

void SetUp(uintptr_t focusWindow) {
    // Without a window nothing is set up and g_ready stays false, so HandleMessage only forwards
    // messages and TakesKeys answers false.
    if (!focusWindow) return;
    g_gameWindow = focusWindow;

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui never reads or writes its own ini file: the layout is loaded once here and
    // written by SaveLayout.
    io.IniFilename = nullptr;
    ImGui::LoadIniSettingsFromDisk(kLayoutFile);
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.ConfigWindowsMoveFromTitleBarOnly = true;

    ImFontConfig font;
    // The font bytes live in the library's data, so the atlas must not free them; the const_cast
    // only satisfies the signature.
    font.FontDataOwnedByAtlas = false;
    io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(kFontData), static_cast<int>(kFontSize), kFontPixels,
                                   &font);
    ImGui::StyleColorsDark();
    ApplyStyle(ImGui::GetStyle());

    backend::InitPlatform(focusWindow);
    g_gameWindowProc = platform::SetProcedure(focusWindow, backend::OwnProcedure());
    game::NoteGameWindow(focusWindow, g_gameWindowProc);
    g_ready = true;

    // After a reload the menu opens again if the previous build recorded it open.
    if (internal::StartedByReload() && loader::GetValue(*internal::g_block, "menu.open", 0) != 0) g_menuOpen = true;
    log::Info("overlay ready (press Insert for the menu)");
}

void MenuKeyStep() {
    // Only counts while the game's window is in the foreground, so typing the key in another
    // program is ignored.
    const bool down = platform::KeyDown(g_menuKey) && platform::ForegroundWindow() == g_gameWindow;
    if (down && !g_menuKeyWasDown) {
        // A waiting key capture takes precedence, then a hidden overlay (which is shown with the
        // menu open); otherwise the menu toggles, and closing it starts saving.
        if (EndCaptureByMenuKey(platform::TickCount())) {
            // A key capture ends without a key; the menu stays as it is.
        } else if (g_hidden) {
            g_hidden = false;
            g_menuOpen = true;
        } else {
            g_menuOpen = !g_menuOpen;
            if (!g_menuOpen) internal::StartSaveInTurns();
        }
    }
    g_menuKeyWasDown = down;
}

void ScaleDisplaySize(float& width, float& height, int scale) {
    if (scale <= 1) return;
    // Divides by the window scale, e.g. 1920 by 1080 at scale 2 becomes 960 by 540; a scale of 1
    // or less leaves the size as it is.
    width = static_cast<float>(record::SaturatingWhole(width) / scale);
    height = static_cast<float>(record::SaturatingWhole(height) / scale);
}

bool BuildFrame() {
    ImGuiIO& io = ImGui::GetIO();
    // Must precede NewFrame, which takes the display size for the frame.
    ScaleDisplaySize(io.DisplaySize.x, io.DisplaySize.y, game::WindowScale());
    ImGui::NewFrame();
    SaveLayout(false);
    // Dear ImGui draws its own cursor only while the menu is visible.
    io.MouseDrawCursor = g_menuOpen && !g_hidden;
    {
        const auto hold = internal::LockHost();
        // Catches a close by the window's own close button inside DrawMenu, which also starts
        // saving.
        const bool wasOpen = g_menuOpen;
        if (!g_hidden) {
            internal::DrawVersionTag();
            if (g_menuOpen) DrawMenu();
            if (wasOpen && !g_menuOpen) internal::StartSaveInTurns();
        }
        // Runs even while the overlay is hidden, as does each module's OnDraw; hiding only skips
        // the version tag and the menu.
        game::NewTick();
        for (Module* module : internal::Modules())
            if (module) internal::Guarded(*module, "OnDraw", [module] { module->OnDraw(); });
    }
    ImGui::EndFrame();
    ImGui::Render();
    // The frame is always rendered so Dear ImGui's frame stays complete; false tells the caller it
    // is hidden.
    return !g_hidden;
}

void SaveLayout(bool force) {
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    // Unforced calls write only when Dear ImGui asked for a save, and only if the text changed
    // since the last write.
    if (!force && !io.WantSaveIniSettings) return;
    io.WantSaveIniSettings = false;
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    if (size == g_layoutText.size() && std::memcmp(text, g_layoutText.data(), size) == 0) return;
    g_layoutText.assign(text, size);
    files::Write(kLayoutFile, g_layoutText);
}

void ReleaseDevice() {
    if (!g_device) return;
    // Textures are saved back before the renderer back end shuts down; clearing g_device makes a
    // second call do nothing.
    SaveTexturesBack();
    backend::ShutdownRenderer();
    g_device = nullptr;
}

bool AdoptDevice() {
    void* gameFunction =
        game::PatchGameImport("d3d9.dll", "Direct3DCreate9", backend::Direct3DCreate9Replacement());
    if (!gameFunction) {
        log::Error("the game does not import d3d9.dll!Direct3DCreate9");
        return false;
    }
    backend::KeepGameDirect3DCreate9(gameFunction);
    if (internal::StartedByReload()) {
        const loader::LoaderBlock& block = *internal::g_block;
        const auto device = static_cast<uintptr_t>(loader::GetValue(block, "d3d.device", 0));
        const auto direct3d = static_cast<uintptr_t>(loader::GetValue(block, "d3d.direct3d", 0));
        bool presentKnown = false;
        // A fault while adopting, or a Present that stays unknown, is only logged: the patch is in
        // place, so the call still returns true.
        const bool ran = internal::GuardedCore("taking over the game's Direct3D device",
                                               [&] { presentKnown = backend::Adopt(device, direct3d); });
        if (ran && presentKnown)
            log::Info("Direct3D device hooked again");
        else
            log::Error(
                "the game's Direct3D device was not found again: the menu is back when the game makes its next one "
                "(resize the window)");
    }
    return true;
}

int Detach() {
    if (internal::g_block) {
        const loader::LoaderBlock& block = *internal::g_block;
        // Records the menu as open only when it was open and not hidden; the device pointers go on
        // as 64-bit values for the next build's AdoptDevice.
        loader::SetValue(block, "menu.open", g_menuOpen && !g_hidden ? 1 : 0);
        loader::SetValue(block, "d3d.device", static_cast<int64_t>(reinterpret_cast<uintptr_t>(g_gameDevice)));
        loader::SetValue(block, "d3d.direct3d", static_cast<int64_t>(reinterpret_cast<uintptr_t>(g_direct3d)));
    }
    ReleaseDevice();
    // Never set up: nothing more to undo, and the answer is 1.
    if (!g_ready) return 1;
    g_ready = false;
    int answer = 1;
    // A window that is gone has no procedure left to put back.
    const bool gone = !platform::ReadWindow(g_gameWindow).exists;
    // The old procedure is put back only if the overlay's is still the window's; otherwise it
    // stays behind the newer one, passing everything through, and the answer is 0.
    if (!gone && platform::ProcedureOf(g_gameWindow) == backend::OwnProcedure()) {
        platform::SetProcedure(g_gameWindow, g_gameWindowProc);
    } else if (!gone) {
        g_procedureBehind = true;
        log::Error("the game's window has a procedure in front of the overlay's: the overlay's stays behind it");
        answer = 0;
    }
    backend::ShutdownPlatform();
    // Forced, so the layout is written before the context is destroyed even if Dear ImGui asked
    // for no save.
    SaveLayout(true);
    ImGui::DestroyContext();
    return answer;
}

intptr_t HandleMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (g_procedureBehind) return platform::CallProcedure(g_gameWindowProc, window, message, wParam, lParam);
    internal::SdkCodeScope inside;
    try {
        intptr_t result = 0;
        // The game hook may consume the message and supply its result, which then reaches neither
        // Dear ImGui nor the game's procedure.
        if (game::WindowProcedureHook(window, message, &wParam, &lParam, &result)) return result;
        if (message == game::kWmClose || message == game::kWmDestroy) {
            if (g_ready) SaveLayout(true);
            // Close and destroy save the layout and shut the host down, and the message is still
            // passed to the game.
            internal::Shutdown();
            if (message == game::kWmDestroy) files::StopWriter(kStopWriterMs);
        }
        if (g_ready) {
            backend::HandInput(window, message, wParam, lParam);
            if (!g_hidden) {
                const ImGuiIO& io = ImGui::GetIO();
                // Mouse and keyboard messages that Dear ImGui wants are swallowed with 0;
                // everything else goes on to the game.
                if (message >= kFirstMouseMessage && message <= kLastMouseMessage && io.WantCaptureMouse) return 0;
                if (message >= kFirstKeyMessage && message <= kLastKeyMessage && io.WantCaptureKeyboard) return 0;
            }
        }
    } catch (...) {
    }
    return platform::CallProcedure(g_gameWindowProc, window, message, wParam, lParam);
}

void SetHidden(bool hidden) { g_hidden = hidden; }
bool Hidden() { return g_hidden; }
bool MenuOpen() { return g_menuOpen; }
// Null until SetUp has run and after Detach.
void* GameWindow() { return g_ready ? reinterpret_cast<void*>(g_gameWindow) : nullptr; }
int MenuKey() { return g_menuKey; }

bool TakesKeys() {
    if (!g_ready || g_hidden || !ImGui::GetCurrentContext()) return false;
    // True while a text field is being edited or a hotkey button waits for a key.
    return ImGui::GetIO().WantTextInput || g_captureTarget != nullptr;
}

void detail::ForgetOverlay() {
    // The back ends are shut down only while a context exists, then every overlay, hotkey and menu
    // state goes back to its initial value.
    if (ImGui::GetCurrentContext()) {
        backend::ShutdownRenderer();
        backend::ShutdownPlatform();
        ImGui::DestroyContext();
    }
    backend::Forget();
    g_direct3d = nullptr;
    g_gameDevice = nullptr;
    g_device = nullptr;
    g_gameWindow = 0;
    g_gameWindowProc = 0;
    g_ready = false;
    g_menuOpen = false;
    g_hidden = false;
    g_procedureBehind = false;
    g_menuKeyWasDown = false;
    g_layoutText.clear();
    g_menuKey = kInsertKey;
    detail::ForgetHotkeys();
    detail::ForgetMenu();
}

}  // namespace ashen::overlay
