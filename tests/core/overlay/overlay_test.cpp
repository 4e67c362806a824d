// The overlay's frame, window procedure, layout, stop and textures, on a
// played window with Dear ImGui drawing headless; the system runs as the game
// starts it.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/files/writer.h"
#include "core/game/window.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/platform/platform.h"
#include "core/update/build_watch.h"
#include "loader/loader_block.h"
#include "tests/support/headless_frame.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_session.h"
#include "tests/support/named_values.h"

namespace {

namespace overlay = ashen::overlay;
namespace platform = ashen::platform;

constexpr uintptr_t kWindow = 0x5000;  // the session's own window
constexpr uintptr_t kOtherWindow = 0x6000;
// The key code pressed to toggle the menu.
constexpr int kInsert = 45;
constexpr uint32_t kMouseMove = 0x200;
constexpr uint32_t kLeftButtonDown = 0x201;
constexpr uint32_t kKeyDown = 0x100;
constexpr uint32_t kChar = 0x102;

// An ordered record of module callbacks and of the messages that reach the game's procedure; each
// SetUp clears it, and Count and the order checks read it.
std::vector<std::string> g_journal;
bool g_hostLockHeldInDraw = false;

void Note(const std::string& entry) { g_journal.push_back(entry); }

// A module that notes its saves, draws and end, and whether the host lock was
// held while it drew (seen from another thread).
class Drawing : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Drawing"; }
    const char* Name() override { return "Drawing"; }
    void OnSave(ashen::Config&) override { Note("OnSave"); }
    void OnShutdown() override { Note("OnShutdown"); }
    // The probe runs on another thread because the host mutex is recursive: try_lock there fails
    // only if some thread, the drawing one here, holds it; a lock that succeeds is released at
    // once.
    void OnDraw() override {
        Note("OnDraw");
        bool free = false;
        std::thread other([&free] {
            free = ashen::internal::HostMutex().try_lock();
            if (free) ashen::internal::HostMutex().unlock();
        });
        other.join();
        g_hostLockHeldInDraw = !free;
    }
};

ashen::Module* MakeDrawing() { return new Drawing; }
// Registered during static initialisation under the name TestDrawing, so the host can make a
// Drawing module when it makes its modules at the first frame.
const bool g_registered = [] {
    ashen::internal::RegisterFactory(&MakeDrawing, "TestDrawing");
    return true;
}();

// The game window's own procedure: what reached it.
std::vector<uint32_t> g_reached;

// Records every message and answers 7, so a test can tell from the return value whether a message
// reached the game; 0x0002 and 0x0010 are also noted by name for order checks.
intptr_t GameProcedure(uintptr_t, uint32_t message, uintptr_t, intptr_t) {
    g_reached.push_back(message);
    if (message == 0x0002) Note("the game's WM_DESTROY");
    if (message == 0x0010) Note("the game's WM_CLOSE");
    return 7;
}

int Count(const std::string& entry) { return static_cast<int>(std::count(g_journal.begin(), g_journal.end(), entry)); }

// A host session with a fake window whose procedure is GameProcedure, a loader block of version 1,
// and a file hook that counts writes to the layout file.
class Overlay : public ashen::test::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        g_journal.clear();
        g_reached.clear();
        m_block.size = sizeof m_block;
        m_block.version = 1;
        ashen::test::UseNamedValues(m_block);
        platform::UseFakeWindows(true);
        platform::FakeWindow window;
        window.facts = {true, true, false, false, true, 1280, 1024};
        window.procedure = reinterpret_cast<uintptr_t>(&GameProcedure);
        platform::SetFakeWindow(kWindow, window);
        m_layoutWrites = 0;
        // The hook answers 0 for every operation, so no file operation fails; it only counts
        // writes whose path contains the layout file's name.
        platform::UseFileFault([this](const std::string& operation, const std::string& path) -> uint32_t {
            if (operation == "write" && path.find(overlay::kLayoutFile) != std::string::npos) ++m_layoutWrites;
            return 0;
        });
    }
    void TearDown() override {
        HostSession::TearDown();
        platform::UseFileFault(nullptr);
        platform::UseFakeWindows(false);
    }

    // Started with the game, the first frame ticked (modules made), the
    // overlay set up on the played window.
    void StartWithOverlay() {
        // The first Frame makes the modules before the overlay is set up on the window, where it
        // takes the window's procedure.
        ASSERT_EQ(Start(&m_block), 1);
        Frame();
        overlay::SetUp(kWindow);
        ASSERT_TRUE(overlay::g_ready);
    }

    // A message through the window's procedure, as the system sends it.
    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        // Calls whichever procedure the window has at that moment, so the overlay's, or one put in
        // front of it, sees the message first.
        return platform::CallProcedure(platform::ProcedureOf(kWindow), kWindow, message, wParam, lParam);
    }

    int LayoutWrites() {
        // Flushing the file writer first lets writes still queued count.
        ashen::files::Flush(15000);
        return m_layoutWrites;
    }

    loader::LoaderBlock m_block;
    int m_layoutWrites = 0;
};

TEST(OverlayDisplay, TheDisplaySizeIsDividedByTheWindowScaleInWholeNumbers) {
    struct Case {
        float width, height;
        int scale;
        float scaledWidth, scaledHeight;
    };
    // Each side is divided by the scale and cut to a whole number: 1601 / 2 = 800.5 becomes 800,
    // and 901.9 / 2 = 450.95 becomes 450; scale 1 leaves them unchanged.
    const Case cases[] = {{1601, 901, 2, 800, 450}, {1601.7f, 901.9f, 2, 800, 450}, {2400, 1800, 3, 800, 600},
                          {1280, 1024, 1, 1280, 1024}};
    for (const Case& c : cases) {
        float width = c.width, height = c.height;
        overlay::ScaleDisplaySize(width, height, c.scale);
        EXPECT_EQ(width, c.scaledWidth);
        EXPECT_EQ(height, c.scaledHeight);
    }
}

TEST_F(Overlay, TheMenuKeyOpensAndClosesTheMenuOnlyOnItsEdgeInTheGamesWindow) {
    StartWithOverlay();
    struct Step {
        bool down;
        uintptr_t front;
        bool open;
    };
    // Down in front opens; held does nothing; up and down again closes; a
    // press behind another window does nothing; a key held when the game's
    // window comes to the front is a new press there.
    const Step steps[] = {{true, kWindow, true},        {true, kWindow, true},  {false, kWindow, true},
                          {true, kWindow, false},       {false, kWindow, false}, {true, kOtherWindow, false},
                          {true, kWindow, true}};
    int step = 0;
    // Each step sets the key and the front window, then runs one frame; steps 0, 3 and 6 toggle,
    // and step 6 counts as a new press because at step 5 the key was down behind another window.
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        platform::SetFakeKey(kInsert, s.down);
        platform::SetFakeForegroundWindow(s.front);
        ashen::test::HeadlessFrame();
        EXPECT_EQ(overlay::MenuOpen(), s.open);
    }
    EXPECT_EQ(Count("OnSave"), 1) << "closing the menu saves the settings";
}

// One press while hidden both unhides and opens the menu in the same frame; no save follows,
// because nothing closed.
TEST_F(Overlay, WhileHiddenTheMenuKeyShowsEverythingAndOpensTheMenuInOnePress) {
    StartWithOverlay();
    overlay::SetHidden(true);
    platform::SetFakeKey(kInsert, true);
    ashen::test::HeadlessFrame();
    EXPECT_FALSE(overlay::Hidden());
    EXPECT_TRUE(overlay::MenuOpen());
    EXPECT_TRUE(ImGui::GetIO().MouseDrawCursor) << "the library's cursor while the menu is open";
    EXPECT_EQ(Count("OnSave"), 0);
}

// OnDraw runs on every frame, hidden or not, while the host mutex is held; HeadlessFrame's result
// tells whether anything was rendered.
TEST_F(Overlay, ModulesDrawUnderTheHostLockEveryFrameAlsoWhileHidden) {
    StartWithOverlay();
    EXPECT_TRUE(ashen::test::HeadlessFrame());
    EXPECT_EQ(Count("OnDraw"), 1);
    EXPECT_TRUE(g_hostLockHeldInDraw);
    overlay::g_menuOpen = true;
    overlay::SetHidden(true);
    EXPECT_FALSE(ashen::test::HeadlessFrame()) << "nothing is rendered while hidden";
    EXPECT_EQ(Count("OnDraw"), 2);
    // While hidden, the library's cursor stays off even though the menu flag is set.
    EXPECT_FALSE(ImGui::GetIO().MouseDrawCursor);
    EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0) << "no menu while hidden";
    overlay::SetHidden(false);
    ashen::test::HeadlessFrame();
    // Once shown again, the same frame draws lists again.
    EXPECT_GT(ImGui::GetDrawData()->CmdListsCount, 0);
}

TEST_F(Overlay, TheVersionTagIsDrawnInItsCornerUnlessEverythingIsHidden) {
    StartWithOverlay();
    // Corner 4 turns the version tag on; it is set back to 0 at the end so the setting does not
    // carry into the next test.
    ashen::internal::SetVersionTagCorner(4);
    ashen::test::HeadlessFrame();
    // With the menu closed, the tag is the only thing drawn, in one background list that has
    // vertices.
    ASSERT_EQ(ImGui::GetDrawData()->CmdListsCount, 1) << "the background list, with the menu closed";
    EXPECT_GT(ImGui::GetDrawData()->CmdLists[0]->VtxBuffer.Size, 0);
    overlay::SetHidden(true);
    ashen::test::HeadlessFrame();
    EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0);
    ashen::internal::SetVersionTagCorner(0);
}

// Clearing g_menuOpen directly does not save; only closing through the menu window's own close
// button does.
TEST_F(Overlay, ClosingTheMenuByItsWindowSavesTheSettingsInThatFrame) {
    StartWithOverlay();
    overlay::g_menuOpen = true;
    ashen::test::HeadlessFrame();
    overlay::g_menuOpen = false;  // closed outside the menu's drawing
    ashen::test::HeadlessFrame();
    EXPECT_EQ(Count("OnSave"), 0);

    overlay::g_menuOpen = true;
    ashen::test::HeadlessFrame();
    const ImGuiWindow* menu = ImGui::FindWindowByName("Tarnwick###Tarnwick");
    ASSERT_NE(menu, nullptr);
    const ImRect title = menu->TitleBarRect();
    // The close button's centre: half a font size plus the frame padding in from the title bar's
    // right edge, at the bar's vertical middle.
    const ImVec2 closeButton(title.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                             title.GetCenter().y);
    ImGuiIO& io = ImGui::GetIO();
    // The mouse moves, presses and releases on separate frames because the library's button acts
    // on release, so after the press alone the menu is still open.
    io.AddMousePosEvent(closeButton.x, closeButton.y);
    ashen::test::HeadlessFrame();
    io.AddMouseButtonEvent(0, true);
    ashen::test::HeadlessFrame();
    EXPECT_TRUE(overlay::MenuOpen());
    io.AddMouseButtonEvent(0, false);
    ashen::test::HeadlessFrame();
    EXPECT_FALSE(overlay::MenuOpen());
    EXPECT_EQ(Count("OnSave"), 1);
}

TEST_F(Overlay, TheLayoutIsWrittenOnlyWhenItChanged) {
    StartWithOverlay();
    overlay::g_menuOpen = true;
    // A saving rate this small makes the library ask for a layout save at the next frame after any
    // change.
    ImGui::GetIO().IniSavingRate = 0.001f;  // a save is asked for at the next frame
    ashen::test::HeadlessFrame();
    ashen::test::HeadlessFrame();
    EXPECT_EQ(LayoutWrites(), 1) << "the new menu window's place";
    // The written layout holds the menu window's section, keyed by the ### part of its name.
    EXPECT_NE(Read(overlay::kLayoutFile).find("[Window][###Tarnwick]"), std::string::npos) << Read(overlay::kLayoutFile);
    for (int i = 0; i < 5; ++i) ashen::test::HeadlessFrame();
    // Even when forced, SaveLayout writes nothing while the layout equals the one last written.
    overlay::SaveLayout(true);
    EXPECT_EQ(LayoutWrites(), 1) << "unchanged, also when forced";
    // Moving the menu window changes the layout, so a second write follows within two frames.
    ImGui::SetWindowPos("Tarnwick###Tarnwick", ImVec2(40, 50));
    ashen::test::HeadlessFrame();
    ashen::test::HeadlessFrame();
    EXPECT_EQ(LayoutWrites(), 2);
    EXPECT_EQ(Stop(), 1);
    EXPECT_EQ(LayoutWrites(), 2) << "the stop does not write an unchanged layout";
}

TEST_F(Overlay, ClicksReachTheGameUnlessTheOverlayUsesTheMouse) {
    StartWithOverlay();
    ashen::test::HeadlessFrame();
    ImGuiIO& io = ImGui::GetIO();
    struct Case {
        bool hidden;
        bool wantMouse;
        bool wantKeys;
        uint32_t message;
        bool reaches;
    };
    // Mouse messages are swallowed while an overlay window wants the mouse, and key and character
    // messages while the overlay wants the keyboard, unless everything is hidden; the overlay
    // returns 0 for a swallowed message and the game's 7 otherwise.
    const Case cases[] = {
        {false, false, false, kLeftButtonDown, true},  // no overlay window under the mouse
        {false, true, false, kLeftButtonDown, false},  // over an overlay window
        {false, true, false, kMouseMove, false},       //
        {true, true, false, kLeftButtonDown, true},    // everything hidden
        {false, true, false, kKeyDown, true},          // keys pass while only the mouse is taken
        {false, false, true, kKeyDown, false},         // a text field has the keyboard
        {false, false, true, kChar, false},            //
        {true, false, true, kChar, true},              //
        {false, true, true, 0x0005, true},             // anything else reaches the game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        overlay::SetHidden(c.hidden);
        io.WantCaptureMouse = c.wantMouse;
        io.WantCaptureKeyboard = c.wantKeys;
        g_reached.clear();
        const intptr_t answer = Send(c.message);
        EXPECT_EQ(!g_reached.empty(), c.reaches);
        EXPECT_EQ(answer, c.reaches ? 7 : 0);
    }
}

TEST_F(Overlay, TheWindowsCloseEndsTheSessionBeforeTheGameSeesIt) {
    StartWithOverlay();
    overlay::g_menuOpen = true;
    ashen::test::HeadlessFrame();
    // WM_CLOSE ends the session inside the overlay's procedure: modules get OnShutdown and the log
    // reports the session's end before the message is passed to the game.
    Send(0x0010);  // WM_CLOSE
    EXPECT_EQ(g_journal.back(), "the game's WM_CLOSE");
    EXPECT_EQ(Count("OnShutdown"), 1);
    EXPECT_EQ(LayoutWrites(), 1);
    const std::vector<std::string> messages = Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("session ended after", 0) == 0; }));
    // Both positions come from the journal, so OnShutdown must have been noted before the game's
    // WM_CLOSE.
    const size_t closeAt = std::find(g_journal.begin(), g_journal.end(), "OnShutdown") - g_journal.begin();
    const size_t gameAt = std::find(g_journal.begin(), g_journal.end(), "the game's WM_CLOSE") - g_journal.begin();
    EXPECT_LT(closeAt, gameAt);

    Send(0x0002);  // WM_DESTROY: the session has ended already; the writer stops
    EXPECT_EQ(g_journal.back(), "the game's WM_DESTROY");
    EXPECT_EQ(Count("OnShutdown"), 1);
    EXPECT_FALSE(ashen::files::WriterState().running);
}

// Stop puts GameProcedure back on the window, stores the menu state and both device pointers as
// named values, destroys the library's context, and forgets the game window.
TEST_F(Overlay, TheStopPutsTheGamesProcedureBackAndHandsOnTheMenu) {
    StartWithOverlay();
    overlay::g_menuOpen = true;
    overlay::g_gameDevice = reinterpret_cast<void*>(0x1234);
    overlay::g_direct3d = reinterpret_cast<void*>(0x5678);
    EXPECT_EQ(Stop(), 1);
    EXPECT_EQ(platform::ProcedureOf(kWindow), reinterpret_cast<uintptr_t>(&GameProcedure));
    // menu.open is the value the reload test below reads to reopen the menu.
    EXPECT_EQ(ashen::test::NamedValues()["menu.open"], 1);
    EXPECT_EQ(ashen::test::NamedValues()["d3d.device"], 0x1234);
    EXPECT_EQ(ashen::test::NamedValues()["d3d.direct3d"], 0x5678);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    EXPECT_EQ(overlay::GameWindow(), nullptr);
}

TEST_F(Overlay, AProcedureInFrontOfTheOverlaysKeepsItBehindAndTheLibraryInMemory) {
    StartWithOverlay();
    overlay::SetHidden(true);
    overlay::g_menuOpen = true;
    // Another program's procedure stands in front now.
    static uintptr_t s_overlays = 0;
    s_overlays = platform::ProcedureOf(kWindow);
    auto other = [](uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        return platform::CallProcedure(s_overlays, window, message, wParam, lParam);
    };
    platform::SetProcedure(kWindow, reinterpret_cast<uintptr_t>(+other));
    // With another procedure in front, Stop answers 2 rather than 1 and leaves the overlay's
    // procedure in place behind it.
    EXPECT_EQ(Stop(), 2);
    EXPECT_EQ(ashen::test::NamedValues()["menu.open"], 0) << "hidden: the next build starts with the menu closed";
    EXPECT_TRUE(Logged("the game's window has a procedure in front of the overlay's: the overlay's stays behind it"));
    EXPECT_TRUE(overlay::g_procedureBehind);
    g_reached.clear();
    const int shutdowns = Count("OnShutdown");
    // The message passes through the other procedure and the overlay's to the game, which answers
    // 7.
    EXPECT_EQ(Send(0x0010), 7);
    EXPECT_EQ(g_reached, std::vector<uint32_t>{0x0010});
    EXPECT_EQ(Count("OnShutdown"), shutdowns) << "a procedure left behind only forwards";
}

TEST_F(Overlay, AReloadOpensTheMenuThatWasOpen) {
    // With menu.open at 1 and a reload count of 1, SetUp opens the menu at once, with no frame or
    // key press.
    ashen::test::NamedValues()["menu.open"] = 1;
    m_block.reloads = 1;
    ASSERT_EQ(Start(&m_block), 1);
    overlay::SetUp(kWindow);
    EXPECT_TRUE(overlay::MenuOpen());
    EXPECT_TRUE(Logged("overlay ready (press Insert for the menu)"));
    // The host has no device to find again.
    EXPECT_TRUE(Logged("the game's Direct3D device was not found again: the menu is back when the game makes its "
                       "next one (resize the window)"));
}

TEST_F(Overlay, AGameWithoutDirect3DLeavesTheSystemInactive) {
    // With UseImportsOf(0) the game lacks the Direct3DCreate9 import; Start still answers 1, but
    // the hooks are not all installed.
    m_game.UseImportsOf(0);
    EXPECT_EQ(Start(&m_block), 1);
    EXPECT_TRUE(Logged("the game does not import d3d9.dll!Direct3DCreate9"));
    EXPECT_TRUE(Logged("could not install every hook; the SDK stays inactive"));
}

// ---- textures ------------------------------------------------------------------

// Textures in memory in place of the device's.
struct MemoryTexture {
    int width, height;
    std::vector<uint32_t> pixels;
    int locks = 0;
    int lockedWidth = 0, lockedHeight = 0;  // the last lock's area
};
// Rises on each create and falls on each release; TearDown expects it back at 0, so every texture
// made must also be released.
int g_texturesAlive = 0;
// While true, every lock fails, as the save-back test needs.
bool g_failLocks = false;

// Four calls: create, filled with 0xDEAD so unwritten pixels show; lock; a third call that does
// nothing; and release.
const overlay::TextureCalls kMemoryCalls{
    [](void*, int width, int height) -> void* {
        ++g_texturesAlive;
        return new MemoryTexture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xDEAD)};
    },
    [](void* texture, bool, int width, int height, uint8_t*& bits, int& pitch) {
        // The lock ignores its bool and the area asked for when handing out memory: it always
        // returns the whole array from the top-left corner with the full row pitch, and only
        // records the area.
        auto* t = static_cast<MemoryTexture*>(texture);
        if (g_failLocks) return false;
        ++t->locks;
        t->lockedWidth = width;
        t->lockedHeight = height;
        bits = reinterpret_cast<uint8_t*>(t->pixels.data());
        pitch = t->width * 4;
        return true;
    },
    [](void*) {},
    [](void* texture) {
        --g_texturesAlive;
        delete static_cast<MemoryTexture*>(texture);
    },
};

class OverlayTextures : public ::testing::Test {
protected:
    void SetUp() override {
        overlay::detail::UseTextureCalls(&kMemoryCalls);
        g_texturesAlive = 0;
        g_failLocks = false;
    }
    void TearDown() override {
        // The loop runs over a copy because DropTexture removes the texture from g_textures.
        for (overlay::Texture* texture : std::vector<overlay::Texture*>(overlay::g_textures))
            overlay::DropTexture(texture);
        // The device is cleared so the next test starts without one, as MakeTexture needs a
        // device.
        overlay::g_device = nullptr;
        overlay::detail::UseTextureCalls(nullptr);
        EXPECT_EQ(g_texturesAlive, 0);
    }
    static uint32_t Pixel(overlay::Texture* texture, int x, int y) {
        // TextureOf may first make the device texture and upload saved pixels, as the new-device
        // test shows; Pixel gives 0 when there is still no texture.
        const auto* memory = static_cast<MemoryTexture*>(overlay::TextureOf(texture));
        return memory ? memory->pixels[static_cast<size_t>(y) * memory->width + x] : 0;
    }
};

TEST_F(OverlayTextures, APixelInImGuisOrderIsStoredAsA8R8G8B8) {
    // 0x44332211 holds alpha 44 and red, green, blue 11, 22, 33 from the low byte up; A8R8G8B8
    // places them as 44 11 22 33.
    EXPECT_EQ(overlay::ToDevicePixel(0x44332211u), 0x44112233u);
    EXPECT_EQ(overlay::ToDevicePixel(0xFF0000FFu), 0xFFFF0000u);
}

TEST_F(OverlayTextures, WritesLandInTheTopLeftCornerAndALargerWriteChangesNothing) {
    EXPECT_EQ(overlay::MakeTexture(4, 4), nullptr) << "no device yet";
    overlay::g_device = reinterpret_cast<void*>(0x1);
    // Without a device, or with a zero width, MakeTexture gives nullptr.
    EXPECT_EQ(overlay::MakeTexture(0, 4), nullptr);
    overlay::Texture* texture = overlay::MakeTexture(128, 128);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> block(64 * 64, 0x44332211u);
    // A 64 by 64 write into a 128 by 128 texture fills only the top-left block; pixels in column
    // or row 64 still hold the create-time 0xDEAD.
    EXPECT_TRUE(overlay::WriteTexture(texture, 64, 64, block.data()));
    EXPECT_EQ(Pixel(texture, 0, 0), 0x44112233u);
    EXPECT_EQ(Pixel(texture, 63, 63), 0x44112233u);
    EXPECT_EQ(Pixel(texture, 64, 0), 0xDEADu);
    EXPECT_EQ(Pixel(texture, 0, 64), 0xDEADu);
    // Only the area written is locked, so only it is uploaded again.
    const auto* memory = static_cast<MemoryTexture*>(overlay::TextureOf(texture));
    EXPECT_EQ(memory->lockedWidth, 64);
    EXPECT_EQ(memory->lockedHeight, 64);

    const std::vector<uint32_t> wide(129, 0x11111111u);
    // Writes wider or taller than the texture, null pixels and a null texture are all refused, and
    // the texture keeps its contents.
    EXPECT_FALSE(overlay::WriteTexture(texture, 129, 1, wide.data()));
    EXPECT_FALSE(overlay::WriteTexture(texture, 1, 129, wide.data()));
    EXPECT_FALSE(overlay::WriteTexture(texture, 1, 1, nullptr));
    EXPECT_FALSE(overlay::WriteTexture(nullptr, 1, 1, wide.data()));
    EXPECT_EQ(Pixel(texture, 64, 0), 0xDEADu);
}

TEST_F(OverlayTextures, PixelsSurviveANewDeviceAndAreUploadedAtTheFirstUse) {
    overlay::g_device = reinterpret_cast<void*>(0x1);
    overlay::Texture* texture = overlay::MakeTexture(3, 2);
    ASSERT_NE(texture, nullptr);
    const uint32_t pixels[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 1, 2, 3};
    ASSERT_TRUE(overlay::WriteTexture(texture, 3, 2, pixels));

    // ReleaseDevice locks each texture to save its pixels into the texture's own copy, then
    // releases the device texture, so none is left alive.
    overlay::ReleaseDevice();  // the game makes a new device
    EXPECT_EQ(texture->texture, nullptr);
    EXPECT_EQ(texture->pixels.size(), 6u);
    EXPECT_EQ(g_texturesAlive, 0);
    EXPECT_EQ(overlay::TextureOf(texture), nullptr) << "no device between the two";

    // With a new device, TextureOf makes the texture again, uploads the saved pixels and empties
    // the copy: 0xFF0000FF comes back as 0xFFFF0000.
    overlay::g_device = reinterpret_cast<void*>(0x2);
    EXPECT_EQ(Pixel(texture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(texture, 2, 1), overlay::ToDevicePixel(3));
    EXPECT_TRUE(texture->pixels.empty());
    overlay::DropTexture(texture);
    EXPECT_TRUE(overlay::g_textures.empty());
}

TEST_F(OverlayTextures, ASaveBackWhoseLockFailsLetsTheTextureGo) {
    overlay::g_device = reinterpret_cast<void*>(0x1);
    overlay::Texture* texture = overlay::MakeTexture(2, 2);
    ASSERT_NE(texture, nullptr);
    g_failLocks = true;
    // When the save-back lock fails, the pixels are lost but the texture itself stays listed.
    overlay::ReleaseDevice();
    EXPECT_EQ(texture->texture, nullptr);
    EXPECT_TRUE(texture->pixels.empty());
    EXPECT_EQ(g_texturesAlive, 0);
    g_failLocks = false;
    overlay::g_device = reinterpret_cast<void*>(0x2);
    // With the next device, TextureOf makes a new device texture for it.
    EXPECT_NE(overlay::TextureOf(texture), nullptr);
}

}  // namespace
