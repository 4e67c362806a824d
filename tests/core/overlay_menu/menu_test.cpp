// The menu's groups and pages, hotkeys with their capture and clash texts,
// and the page widgets, on a played window with Dear ImGui drawing headless;
// the system runs as the game starts it. A page's texts are read back through
// Dear ImGui's text log.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/settings/schema.h"
#include "loader/loader_block.h"
#include "tests/support/headless_frame.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_session.h"
#include "tests/support/named_values.h"
#include "tests/support/test_support.h"

namespace {

namespace overlay = ashen::overlay;
namespace platform = ashen::platform;
using overlay::MenuGroup;
using overlay::MenuModule;

// Handle of the fake played window. The same value goes to SetFakeWindow, overlay::SetUp,
// SetFakeForegroundWindow and SetUpPlayedOverlay, so all of them refer to one window.
constexpr uintptr_t kWindow = 0x5000;
// Key codes as the KeyNames test names them: 45 is "Insert", the menu key that SetMenuKey falls
// back to. 116 is F5, four past F1 at 112.
constexpr int kInsert = 45;
constexpr int kEscape = 27;
constexpr int kF5 = 116;
// A letter's key code is its capital character. Letters get their names from the layout callback,
// not from the fixed table.
constexpr int kQ = 'Q';

// Five labels for the "colour" choice. LootFilter starts m_colour at 7, past index 4, so the page
// shows "?" until a row is picked.
const char* const kColours[] = {"red", "green", "blue", "white", "black"};

// What the loot page draws this frame; what it showed the last time.
std::function<void()> g_page;
// Copied from Dear ImGui's log buffer in LootFilter::OnMenu. It therefore holds only the loot
// page's texts from its last draw, without the sidebar.
std::string g_pageText;
// The page leaves the reading of texts to the headless frame (HeadlessMenu).
bool g_wholeFrameText = false;
// Counts of OnSave and OnMenu calls. The Menu fixture zeroes both after start-up, so a test sees
// only the calls it caused.
int g_saves = 0;
int g_menus = 0;

// Declares one setting of each schema kind, so that SettingControl can be checked for each kind.
// It also declares an unlabelled "quiet" setting.
class LootFilter : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Loot Filter"; }
    const char* Name() override { return "LootFilter"; }
    // Lets OpenMenuAt("LootPicker") still select this page.
    const char* FormerNames() override { return "LootPicker"; }
    const char* Group() override { return "Items"; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    void Declare(ashen::settings::Schema& schema) override {
        // A range with no format given: the control must show the plain value "7", never "%d".
        schema.Number("range", m_range).Range(1, 10).Label("Range");
        schema.Number("count", m_count).Label("Count");
        schema.OnOff("loud", m_loud).Label("Loud").Help("Says so");
        schema.String("note", m_note).Label("Note");
        schema.Text("tag", m_tag).Label("Tag");
        // Starts on F5, the key Map declares at load. The two bindings clash, and the "(!) also
        // the key of Map" text comes from that clash.
        schema.Hotkey("pick", m_pick).Label("Pick up");
        schema.Choice("colour", m_colour, kColours, 5).Label("Colour");
        // No Label here, so SettingControl(m_loot, "quiet") draws the "no setting ... with a
        // label" notice in place of a control.
        schema.Number("quiet", m_quiet);
    }
    void OnSave(ashen::Config&) override { ++g_saves; }
    // Counts each draw first, so tests can tell whether the page ran at all. With g_wholeFrameText
    // set, the headless frame reads the texts itself, so no log of the page's own is begun.
    // Otherwise the page runs between LogToBuffer and LogFinish.
    void OnMenu() override {
        ++g_menus;
        if (g_wholeFrameText) {
            if (g_page) g_page();
            return;
        }
        ImGui::LogToBuffer();
        if (g_page) g_page();
        // Copied while the log is still open, because LogFinish ends logging for the context.
        g_pageText = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
    }
    // Public so that tests can set bindings and values directly and read them back after a capture
    // or edit.
    bool m_on = false;
    int m_range = 7;
    int m_count = 3;
    bool m_loud = false;
    std::string m_note = "short";
    char m_tag[16] = "tag";
    int m_pick = kF5;
    // Past the last label index (4), so the stored value is one the choice cannot name.
    int m_colour = 7;
    int m_quiet = 0;
};

// Declares its own key, as the Map module does.
class Map : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Map"; }
    const char* Name() override { return "Map"; }
    const char* Group() override { return "Map"; }
    // Declared at load through DeclareHotkey, not through the schema. F5 matches LootFilter's
    // "pick", so the two keys are reported as shared.
    void OnLoad(ashen::Config&) override { overlay::DeclareHotkey("Map", &m_key); }
    int m_key = kF5;
};

// Its hotkey is the menu key.
class Clashing : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Clashing"; }
    const char* Name() override { return "Clashing"; }
    void Declare(ashen::settings::Schema& schema) override { schema.Hotkey("key", m_key); }
    // Starts on Insert, the menu key. Declaring it during start-up clears it to 0 and logs one
    // line, which DeclaringTheMenuKeyClearsTheBindingAndLogsItOnce checks.
    int m_key = kInsert;
};

// A page without a sidebar entry, as the SDK Status page is.
int g_unlistedMenus = 0;
class Unlisted : public ashen::test::NeverFreedModule {
public:
    const char* Title() override { return "Unlisted Page"; }
    const char* Name() override { return "Unlisted"; }
    const char* Group() override { return "Settings"; }
    // Kept out of the sidebar and the home page. OpenMenuAt("Unlisted") still selects and draws
    // it.
    bool Listed() override { return false; }
    void OnMenu() override { ++g_unlistedMenus; }
};

template <class M>
ashen::Module* Make() {
    return new M;
}
// Runs during static initialisation, so the four modules are registered before any test calls
// Start. The bool exists only to give the lambda somewhere to run.
const bool g_registered = [] {
    ashen::internal::RegisterFactory(&Make<LootFilter>, "TestLootFilter");
    ashen::internal::RegisterFactory(&Make<Map>, "TestMap");
    ashen::internal::RegisterFactory(&Make<Clashing>, "TestClashing");
    ashen::internal::RegisterFactory(&Make<Unlisted>, "TestUnlisted");
    return true;
}();

// Walks the host's module list and returns the first instance whose dynamic type is M. Returns
// nullptr when the host created none.
template <class M>
M* Hosted() {
    for (ashen::Module* module : ashen::internal::Modules())
        if (auto* found = dynamic_cast<M*>(module)) return found;
    return nullptr;
}

using ashen::test::Has;

// Starts the host with all registered modules, then sets up the overlay on a played fake window.
// OpenMenuAt and HeadlessFrame then draw real pages.
class Menu : public ashen::test::HostSession {
protected:
    // The order matters. The host starts, and one frame runs so that modules load and declare
    // their keys (Map's F5, Clashing's Insert). Only then are the fake window and overlay set up.
    void SetUp() override {
        HostSession::SetUp();
        g_page = nullptr;
        g_pageText.clear();
        // The block is described by its own size and version before Start reads it. Start must
        // return 1, or the test stops here.
        m_block.size = sizeof m_block;
        m_block.version = 1;
        ashen::test::UseNamedValues(m_block);
        ASSERT_EQ(Start(&m_block), 1);
        Frame();
        // Set up at the first Present, after the modules declared their keys.
        platform::UseFakeWindows(true);
        platform::FakeWindow played;
        played.facts = {true, true, false, false, true, 1280, 1024};
        platform::SetFakeWindow(kWindow, played);
        overlay::SetUp(kWindow);
        platform::SetFakeForegroundWindow(kWindow);
        // The fixture's later steps use m_loot, so SetUp fails when the hosted LootFilter is not
        // found.
        m_loot = Hosted<LootFilter>();
        ASSERT_NE(m_loot, nullptr);
        // Zeroed after start-up, so earlier saves or draws do not count toward any test.
        g_saves = 0;
        g_menus = 0;
    }
    // g_page is cleared before the host is torn down. Otherwise a page lambda holding references
    // to this test's locals could run again after the test is gone.
    void TearDown() override {
        g_page = nullptr;
        HostSession::TearDown();
        ashen::test::EndPlayedOverlay();
    }
    // The loot page drawn once with `page` as its content.
    std::string ShowPage(std::function<void()> page) {
        g_page = std::move(page);
        overlay::OpenMenuAt("LootFilter");
        ashen::test::HeadlessFrame();
        // The texts of the last OnMenu call in that frame. If the page was not drawn, this is
        // whatever a previous draw left.
        return g_pageText;
    }
    // Move, press and release each get their own frame. Dear ImGui first knows the hover position,
    // then sees the button go down and up again as a click on that item.
    void Click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        ashen::test::HeadlessFrame();
        io.AddMouseButtonEvent(0, true);
        ashen::test::HeadlessFrame();
        io.AddMouseButtonEvent(0, false);
        ashen::test::HeadlessFrame();
    }
    loader::LoaderBlock m_block;
    LootFilter* m_loot = nullptr;
};

// ---- groups ------------------------------------------------------------------------

MenuModule Listed(const char* title, const char* group, int order, bool hasSwitch, bool listed = true) {
    // Fills only the fields GroupModules groups and sorts on: title, group, order, switch and
    // listed.
    MenuModule m;
    m.title = title;
    m.group = group;
    m.menuOrder = order;
    m.hasSwitch = hasSwitch;
    m.listed = listed;
    return m;
}

// Flattens the groups into rows. Each group gives "[name]" followed by its module titles, so a
// whole layout compares as one vector.
std::vector<std::string> Layout(const std::vector<MenuGroup>& groups) {
    std::vector<std::string> rows;
    for (const MenuGroup& group : groups) {
        rows.push_back("[" + group.name + "]");
        for (const MenuModule& m : group.modules) rows.push_back(m.title);
    }
    return rows;
}

// Trace: Items, Map and Settings come in their fixed order. Other and Crafts follow in the host
// order of their first module: Odd Jobs comes before Fishing. Guild has only an unlisted module
// and is dropped. Inside Items, switched modules sort by order, 50 before 90. Ties at 50 sort by
// title: Zet, Zeta, Zz. Bag View has no switch and goes last despite order 10.
TEST(MenuGroups, GroupsFollowTheFixedOrderThenTheFirstModuleOfEachOtherGroup) {
    // In host order.
    const std::vector<MenuModule> modules = {
        Listed("Odd Jobs", "Other", 100, true),      Listed("Window", "Settings", 100, true),
        Listed("Guild Roll", "Guild", 100, true, false), Listed("Zeta", "Items", 50, true),
        Listed("Bag View", "Items", 10, false),      Listed("Zet", "Items", 50, true),
        Listed("Loot", "Items", 90, true),           Listed("Fishing", "Crafts", 100, false),
        Listed("Map", "Map", 100, false),            Listed("Zz", "Items", 50, true),
    };
    const std::vector<std::string> expected = {
        "[Items]", "Zet",      "Zeta", "Zz",     "Loot",       "Bag View", "[Map]",    "Map",
        "[Settings]", "Window", "[Other]", "Odd Jobs", "[Crafts]", "Fishing",
    };
    EXPECT_EQ(Layout(overlay::GroupModules(modules)), expected)
        << "a group with no listed module is not shown; modules without a switch come last in their group";
    // No modules give no groups at all, not an empty group.
    EXPECT_TRUE(overlay::GroupModules({}).empty());
}

// Byte order puts capitals first. "B" (0x42) comes before "Bb", which comes before "b" (0x62). The
// title whose first byte is 0xC3 comes after all of them.
TEST(MenuGroups, TitlesCompareByteForByte) {
    const std::vector<MenuModule> modules = {Listed("b", "Map", 1, true), Listed("\xC3\xA9", "Map", 1, true),
                                             Listed("B", "Map", 1, true), Listed("Bb", "Map", 1, true)};
    const std::vector<std::string> expected = {"[Map]", "B", "Bb", "b", "\xC3\xA9"};
    EXPECT_EQ(Layout(overlay::GroupModules(modules)), expected);
}

// ---- pages ------------------------------------------------------------------------

TEST_F(Menu, APageIsFoundByNameFormerNameOrTitleAndAnUnknownKeyShowsHome) {
    struct Case {
        const char* key;
        const char* selected;
        bool pageDrawn;
    };
    // The former name, the name and the title all select "Loot Filter". An unknown key still opens
    // the menu, and SelectedPage keeps that key, but no module page is drawn.
    const Case cases[] = {{"LootPicker", "Loot Filter", true}, {"LootFilter", "Loot Filter", true},
                          {"Loot Filter", "Loot Filter", true}, {"Nothing", "Nothing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case starts from a closed menu with a zero count, so g_menus reflects only that
        // case.
        overlay::g_menuOpen = false;
        g_menus = 0;
        overlay::OpenMenuAt(c.key);
        EXPECT_TRUE(overlay::MenuOpen());
        EXPECT_EQ(overlay::SelectedPage, c.selected);
        ashen::test::HeadlessFrame();
        EXPECT_EQ(g_menus > 0, c.pageDrawn);
    }
}

TEST_F(Menu, AnEmptyKeyClosesTheMenuSavingOnlyWhenAPageAskedForIt) {
    overlay::OpenMenuAt("LootFilter");
    ashen::test::HeadlessFrame();
    // Closing between frames, outside any page draw, must not save.
    overlay::OpenMenuAt("");
    EXPECT_FALSE(overlay::MenuOpen());
    ashen::test::HeadlessFrame();
    EXPECT_EQ(g_saves, 0) << "closed outside the menu's drawing";

    overlay::OpenMenuAt("LootFilter");
    // Closing from inside the page's OnMenu happens during the menu's drawing. That close saves
    // once in the same frame.
    g_page = [] { overlay::OpenMenuAt(""); };
    ashen::test::HeadlessFrame();
    EXPECT_FALSE(overlay::MenuOpen());
    EXPECT_EQ(g_saves, 1) << "closed by a page: saved in that frame";
    EXPECT_EQ(overlay::SelectedPage, "Loot Filter") << "the page is kept for the next opening";
}

// The request holds the asked offset for six frames and becomes -1 on the seventh. A negative
// offset is requested as 0.
TEST_F(Menu, AnOpenedPageScrollsToItsTopForSevenFrames) {
    overlay::OpenMenuScrolled("LootFilter", -30);
    EXPECT_EQ(overlay::g_scrollRequest, 0);
    overlay::OpenMenuScrolled("LootFilter", 80);
    for (int frame = 0; frame < 6; ++frame) ashen::test::HeadlessFrame();
    EXPECT_EQ(overlay::g_scrollRequest, 80);
    ashen::test::HeadlessFrame();
    EXPECT_EQ(overlay::g_scrollRequest, -1);
}

// The page throws with a child window and an ID still pushed. The guard must catch the throw, mark
// the module faulted and clear g_pageOwner. The frames after it must still run, and OnMenu must
// not be called again.
TEST_F(Menu, AFaultInAPageSwitchesItsModuleOffAndTheMenuGoesOn) {
    m_loot->m_on = true;
    ShowPage([] {
        ImGui::BeginChild("left open");
        ImGui::PushID("and this");
        throw 1;
    });
    EXPECT_TRUE(ashen::internal::HasFaulted(m_loot));
    EXPECT_EQ(overlay::g_pageOwner, nullptr);
    g_menus = 0;
    ashen::test::HeadlessFrame();
    ashen::test::HeadlessFrame();
    EXPECT_EQ(g_menus, 0) << "a faulted module's page shows the notice in place of its content";
    EXPECT_TRUE(overlay::MenuOpen());
}

// The headless frame of the tests: what a frame drew is read back, and a
// failed IM_ASSERT fails the frame, also when a module's guard caught it.
class HeadlessMenu : public Menu {
protected:
    // Menu::SetUp must run first: it starts the host and the overlay that the played overlay is
    // set up on.
    void SetUp() override {
        Menu::SetUp();
        ashen::test::SetUpPlayedOverlay(kWindow);
        g_wholeFrameText = true;
    }
    void TearDown() override {
        g_wholeFrameText = false;
        Menu::TearDown();
    }
};

// Dear ImGui's log writes a button as its label inside "[ ]". The frame text also holds the
// sidebar's entries.
TEST_F(HeadlessMenu, AFramesTextsAreReadBack) {
    ShowPage([] {
        ImGui::TextUnformatted("what the page says");
        ImGui::Button("Press");
    });
    const std::string text = ashen::test::FrameText();
    EXPECT_TRUE(Has(text, "what the page says")) << text;
    EXPECT_TRUE(Has(text, "[ Press ]")) << text;
    EXPECT_TRUE(Has(text, "Loot Filter")) << "the sidebar too: " << text;
    overlay::OpenMenuAt("");
    ashen::test::HeadlessFrame();
    EXPECT_FALSE(Has(ashen::test::FrameText(), "what the page says")) << "the menu is closed";
}

TEST_F(HeadlessMenu, APageWithoutASidebarEntryIsShownWhenAskedFor) {
    // Closing and then setting the flag directly opens the menu with no page asked for. The frame
    // therefore shows the sidebar and the home page.
    overlay::OpenMenuAt("");
    overlay::g_menuOpen = true;
    ashen::test::HeadlessFrame();
    EXPECT_EQ(ashen::test::FrameText().find("Unlisted Page"), std::string::npos) << "neither in the sidebar nor home";
    g_unlistedMenus = 0;
    overlay::OpenMenuAt("Unlisted");
    EXPECT_EQ(overlay::SelectedPage, "Unlisted Page");
    ashen::test::HeadlessFrame();
    EXPECT_GT(g_unlistedMenus, 0);
    EXPECT_NE(ashen::test::FrameText().find("Unlisted Page"), std::string::npos) << "the page's title";
}

// PopStyleColor with nothing pushed fails an IM_ASSERT. HeadlessFrame then throws logic_error and
// records exactly one message, though the page's guard also caught the failure.
TEST_F(HeadlessMenu, AFailedImguiAssertionFailsTheFrame) {
    g_page = [] { ImGui::PopStyleColor(); };
    overlay::OpenMenuAt("LootFilter");
    EXPECT_THROW(ashen::test::HeadlessFrame(), std::logic_error);
    ASSERT_EQ(ashen::test::ImguiAssertions().size(), 1u);
    EXPECT_TRUE(Has(ashen::test::ImguiAssertions()[0], "PopStyleColor")) << ashen::test::ImguiAssertions()[0];
    EXPECT_TRUE(ashen::internal::HasFaulted(m_loot)) << "the page's guard caught it";
    g_page = nullptr;
    EXPECT_NO_THROW(ashen::test::HeadlessFrame()) << "the next frame is whole again";
}

// ---- hotkeys ----------------------------------------------------------------------

TEST(KeyNames, FixedNamesAndTheLayoutsNames) {
    struct Case {
        int key;
        const char* name;
    };
    // 0 and negative codes are "none". Fixed names cover the numpad (96 to 111) and F1 to F24 (112
    // to 135). 200 has an empty layout name and falls back to hex. 300 is shown in hex even though
    // the layout callback would return a non-empty name for it.
    const Case cases[] = {{0, "none"},       {-4, "none"},        {19, "Pause"},       {33, "Page Up"},
                          {40, "Down"},      {45, "Insert"},      {46, "Delete"},      {96, "Numpad 0"},
                          {105, "Numpad 9"}, {106, "Numpad *"},   {111, "Numpad /"},   {112, "F1"},
                          {135, "F24"},      {145, "Scroll Lock"}, {'Q', "layout Q"}, {200, "key 0xC8"},
                          {300, "key 0x12C"}};
    // Returns an empty name for 200 only. Every other code gets "layout " plus its low byte as a
    // character.
    const auto layout = [](int key) -> std::string {
        return key == 200 ? std::string() : "layout " + std::string(1, static_cast<char>(key));
    };
    for (const Case& c : cases) EXPECT_STREQ(overlay::KeyNameFrom(c.key, layout), c.name) << c.key;
    EXPECT_STREQ(overlay::KeyName(45), "Insert");
}

TEST(KeyNames, TheMenuKeyIsOneTo255ElseInsert) {
    // Any code outside 1 to 255 puts Insert (45) in force. SetMenuKey returns the key actually in
    // force.
    const std::pair<int, int> cases[] = {{0, 45}, {300, 45}, {256, 45}, {-1, 45}, {1, 1}, {255, 255}, {112, 112}};
    for (const auto& [asked, inForce] : cases) {
        EXPECT_EQ(overlay::SetMenuKey(asked), inForce) << asked;
        EXPECT_EQ(overlay::MenuKey(), inForce);
    }
    // The menu key is global, so Insert is restored for the tests that follow.
    overlay::SetMenuKey(45);
}

TEST(HotkeyCapture, TheFirstKeyDownIsTakenButNeverAMouseButtonOrTheMenuKey) {
    struct Case {
        std::vector<int> down;
        int taken;
    };
    // Nothing down, or only codes from {1,2,4,5,6,7}, gives -1. The menu key alone gives -1, but a
    // key held with it is taken. Escape gives 0, which clears the binding. 255 is never taken,
    // while 254 is. In these cases the lower code wins: Q (81) over F5, and Escape (27) over Q.
    const Case cases[] = {{{}, -1},          {{1, 2, 4, 5, 6, 7}, -1}, {{kInsert}, -1},   {{kInsert, kF5}, kF5},
                          {{kEscape}, 0},    {{kQ, kF5}, kQ},          {{8}, 8},          {{254}, 254},
                          {{255}, -1},       {{kEscape, kQ}, 0}};
    for (const Case& c : cases) {
        const auto down = [&c](int key) { return std::find(c.down.begin(), c.down.end(), key) != c.down.end(); };
        EXPECT_EQ(overlay::CapturedKey(kInsert, down), c.taken) << ::testing::PrintToString(c.down);
    }
}

TEST_F(Menu, DeclaringTheMenuKeyClearsTheBindingAndLogsItOnce) {
    // Clashing declared Insert during start-up, so its binding is already 0. The log must hold its
    // line exactly once.
    const auto* clashing = Hosted<Clashing>();
    ASSERT_NE(clashing, nullptr);
    EXPECT_EQ(clashing->m_key, 0);
    int lines = 0;
    for (const std::string& m : Messages())
        lines += m == "Clashing: its hotkey was set to Insert, which opens the menu; the binding was cleared";
    EXPECT_EQ(lines, 1);
    int other = kInsert;
    // A null owner is logged as "hotkey". A null binding pointer is only called, with no result
    // checked.
    overlay::DeclareHotkey(nullptr, &other);
    EXPECT_TRUE(Logged("hotkey: its hotkey was set to Insert, which opens the menu; the binding was cleared"));
    overlay::DeclareHotkey("Nobody", nullptr);

    // Held against the menu key a load is about to bring, not the one in force.
    int kept = kInsert;
    // The third argument is the menu key about to be loaded. Insert is kept because F5 will be the
    // menu key; F5 is cleared against it.
    overlay::DeclareHotkey("Loading", &kept, kF5);
    EXPECT_EQ(kept, kInsert);
    int cleared = kF5;
    overlay::DeclareHotkey("Loading", &cleared, kF5);
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(Logged("Loading: its hotkey was set to F5, which opens the menu; the binding was cleared"));
}

TEST_F(Menu, AHotkeyButtonCapturesAKeyAndEscapeClearsIt) {
    ImVec2 at;
    bool changed = false;
    const auto page = [&] {
        at = ImGui::GetCursorScreenPos();
        changed = overlay::SettingControl(m_loot, "pick");
    };
    std::string text = ShowPage(page);
    EXPECT_TRUE(Has(text, "Pick up: F5")) << text;
    // 20 right and 8 down from where the control starts drawing, inside the hotkey button.
    const ImVec2 button(at.x + 20, at.y + 8);

    Click(button);
    EXPECT_EQ(overlay::g_captureTarget, &m_loot->m_pick);
    EXPECT_TRUE(overlay::TakesKeys()) << "the tick reads no hotkeys while a key is captured";
    // One more frame, so the page redraws and shows the waiting text.
    ashen::test::HeadlessFrame();
    EXPECT_TRUE(Has(g_pageText, "Pick up: press a key...")) << g_pageText;
    EXPECT_FALSE(changed);

    // Held down for a single frame and then released. The capture takes it in that frame.
    platform::SetFakeKey(kQ, true);
    ashen::test::HeadlessFrame();
    platform::SetFakeKey(kQ, false);
    EXPECT_TRUE(changed);
    EXPECT_EQ(m_loot->m_pick, kQ);
    EXPECT_EQ(overlay::g_captureTarget, nullptr);
    EXPECT_FALSE(overlay::TakesKeys());

    Click(button);
    platform::SetFakeKey(kEscape, true);
    ashen::test::HeadlessFrame();
    platform::SetFakeKey(kEscape, false);
    EXPECT_EQ(m_loot->m_pick, 0);
    ashen::test::HeadlessFrame();
    EXPECT_TRUE(Has(g_pageText, "Pick up: none")) << g_pageText;

    // A click starts the wait, and a second click on the same button ends it, leaving the binding
    // unchanged.
    Click(button);
    Click(button);
    EXPECT_EQ(overlay::g_captureTarget, nullptr) << "a second click ends the wait";
    EXPECT_EQ(m_loot->m_pick, 0);
}

TEST_F(Menu, TheMenuKeyEndsACaptureWithAWarningForFourSeconds) {
    ImVec2 at;
    ShowPage([&] {
        at = ImGui::GetCursorScreenPos();
        overlay::HotkeyButton("Pick up", &m_loot->m_pick);
    });
    Click(ImVec2(at.x + 20, at.y + 8));
    ASSERT_EQ(overlay::g_captureTarget, &m_loot->m_pick);

    platform::SetFakeKey(kInsert, true);
    ashen::test::HeadlessFrame();
    platform::SetFakeKey(kInsert, false);
    EXPECT_TRUE(overlay::MenuOpen()) << "the menu is not touched";
    EXPECT_EQ(overlay::g_captureTarget, nullptr);
    EXPECT_EQ(m_loot->m_pick, kF5) << "the old binding stays";
    EXPECT_TRUE(Has(g_pageText, "Insert opens this menu and cannot be a hotkey.")) << g_pageText;
    EXPECT_FALSE(Has(g_pageText, "(!) also the key of")) << "nothing more is shown with the warning";

    // The warning lasts 4000 ms on the fixture's clock. At 3999 it is still shown; one more
    // millisecond removes it.
    m_clock.Advance(3999);
    ashen::test::HeadlessFrame();
    EXPECT_TRUE(Has(g_pageText, "cannot be a hotkey")) << g_pageText;
    m_clock.Advance(1);
    ashen::test::HeadlessFrame();
    EXPECT_FALSE(Has(g_pageText, "cannot be a hotkey")) << g_pageText;
}

TEST_F(Menu, ABindingOnANewMenuKeyIsClearedWhenItsPageIsDrawn) {
    // With F5 as the menu key, the page's existing F5 binding clashes. Drawing the button clears
    // it and reports a change.
    overlay::SetMenuKey(kF5);
    bool changed = false;
    const std::string text = ShowPage([&] { changed = overlay::HotkeyButton("Pick up", &m_loot->m_pick); });
    EXPECT_TRUE(changed);
    EXPECT_EQ(m_loot->m_pick, 0);
    EXPECT_TRUE(Has(text, "F5 opens this menu and cannot be a hotkey.")) << text;
    overlay::SetMenuKey(kInsert);
}

TEST_F(Menu, BindingsThatShareAKeyNameEachOther) {
    std::string text = ShowPage([&] { overlay::SettingControl(m_loot, "pick"); });
    EXPECT_TRUE(Has(text, "(!) also the key of Map")) << "the Map module declared F5 too: " << text;

    int noNames = kF5, labelOnly = kF5;
    // No owner and no label: it is listed as "another hotkey". The empty owner with "Jump" is
    // listed by its label. Registering the same binding again with nulls keeps the earlier names.
    overlay::RegisterHotkey(&noNames, nullptr, nullptr);
    overlay::RegisterHotkey(&labelOnly, "", "Jump");
    overlay::RegisterHotkey(&labelOnly, nullptr, nullptr);  // neither owner nor label given: both stay
    text = ShowPage([&] { overlay::SettingControl(m_loot, "pick"); });
    EXPECT_TRUE(Has(text, "(!) also the key of Map, another hotkey, Jump")) << text;
    // The list leaves out the binding asked about. LootFilter's own binding appears as its title
    // with the setting's label.
    EXPECT_EQ(overlay::SharedKeyText(&noNames), "Loot Filter (Pick up), Map, Jump")
        << "the page's button registered the module's title as the owner";
    // Once no binding shares the key, the clash text goes away.
    noNames = labelOnly = 0;
    m_loot->m_pick = kQ;
    text = ShowPage([&] { overlay::SettingControl(m_loot, "pick"); });
    EXPECT_FALSE(Has(text, "also the key of")) << text;
}

// ---- widgets ----------------------------------------------------------------------

TEST(Descriptions, CutAtTheFirstStopFromIndexTwenty) {
    struct Case {
        const char* text;
        const char* shown;
        bool cut;
    };
    const std::string at30 = std::string(30, 'a') + ": more";
    // Cutting starts looking at index 20, and a stop needs a blank after it. "." at 20 is kept
    // ("chars."). ";" or ":" at 20 or later is dropped (":" at 30 in at30). The ";" at 19 is too
    // early, so the cut falls at the next ";" at 25. "." at 17 in "Twenty-five chars." is too
    // early, and no later stop exists.
    const Case cases[] = {
        {"Short one. Then twenty more", "Short one. Then twenty more", false},  // ". " at 9
        {"Twenty-five chars. Enough", "Twenty-five chars. Enough", false},
        {at30.c_str(), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
        {"Exactly twenty chars. Next", "Exactly twenty chars.", true},
        {"Exactly twenty char; next; more", "Exactly twenty char; next", true},  // ';' at 19 is too early
        {"Exactly twenty chars; next", "Exactly twenty chars", true},
        {"Nineteen characters. ", "Nineteen characters. ", false},  // nothing after the blank
        {"A long text without any stop in it at all", "A long text without any stop in it at all", false},
        {"A long text with a stop.Then no blank", "A long text with a stop.Then no blank", false},
        {"x", "x", false},
        {"", "", false},
        {nullptr, "", false},
    };
    for (const Case& c : cases) {
        // A null text gives an empty, uncut line.
        const overlay::DescriptionCut line = overlay::CutDescription(c.text);
        EXPECT_EQ(line.shown, c.shown) << (c.text ? c.text : "(null)");
        EXPECT_EQ(line.cut, c.cut) << (c.text ? c.text : "(null)");
    }
}

TEST_F(Menu, ADescriptionLineShowsItsCutWithMore) {
    const std::string text = ShowPage([] {
        // The ":" sits at index 26, so the line is cut to "The loot filter hides junk" and "
        // (more)" is added. The null description adds nothing.
        overlay::DescriptionLine("The loot filter hides junk: everything below the chosen value.");
        overlay::DescriptionLine(nullptr);
        overlay::SectionHeading("Looks");
    });
    EXPECT_TRUE(Has(text, "The loot filter hides junk  (more)")) << text;
    EXPECT_FALSE(Has(text, "below the chosen")) << text;
    EXPECT_TRUE(Has(text, "Looks")) << text;
}

TEST_F(Menu, EachSettingKindHasItsControl) {
    const std::string text = ShowPage([&] {
        // "ghost" is not declared at all, and "quiet" has no label. Both draw the same notice.
        for (const char* key : {"range", "count", "loud", "note", "tag", "colour", "quiet", "ghost"})
            overlay::SettingControl(m_loot, key);
    });
    for (const char* part : {"Range", "Count", "Loud", "(?)", "Note", "short", "Tag", "tag", "Colour",
                             "(no setting \"quiet\" with a label was declared)",
                             "(no setting \"ghost\" with a label was declared)"})
        EXPECT_TRUE(Has(text, part)) << part << " in " << text;
    EXPECT_FALSE(Has(text, "%d")) << "a range without a format shows the plain number";
    EXPECT_TRUE(Has(text, "7")) << text;
    // An index outside the labels, or an empty label list, shows "?".
    EXPECT_EQ(overlay::ChoiceShown({"a", "b"}, 1), std::string("b"));
    EXPECT_STREQ(overlay::ChoiceShown({"a", "b"}, 2), "?");
    EXPECT_STREQ(overlay::ChoiceShown({"a", "b"}, -1), "?");
    EXPECT_STREQ(overlay::ChoiceShown({}, 0), "?");
}

TEST_F(Menu, AChoiceOutsideItsLabelsShowsAQuestionMarkUntilOneIsChosen) {
    ImVec2 at;
    bool changed = false;
    const auto page = [&] {
        at = ImGui::GetCursorScreenPos();
        changed = overlay::SettingControl(m_loot, "colour");
    };
    m_loot->m_colour = 7;  // a stored index is kept to the labels at load
    std::string text = ShowPage(page);
    EXPECT_TRUE(Has(text, "?")) << text;
    EXPECT_EQ(m_loot->m_colour, 7) << "shown, not changed";
    // The first click opens the choice's list below the field.
    Click(ImVec2(at.x + 20, at.y + 8));
    // The list opens below the field; its second row is "green".
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const float frame = ImGui::GetFrameHeight();
    // Half a row past the first row lands in the second row, index 1, "green". The list starts one
    // frame height plus the window padding below the field.
    Click(ImVec2(at.x + 20, at.y + frame + ImGui::GetStyle().WindowPadding.y + row * 1.5f));
    EXPECT_EQ(m_loot->m_colour, 1);
    ashen::test::HeadlessFrame();
    EXPECT_TRUE(Has(g_pageText, "green")) << g_pageText;
}

TEST_F(Menu, ALongStringIsShownCutAndWrittenBackOnlyWhenEdited) {
    // 1503 characters, more than the edit box holds.
    const std::string whole = std::string(1500, 'x') + "end";
    m_loot->m_note = whole;
    bool focus = false;
    bool changed = false;
    const auto page = [&] {
        // Focus is asked for before the control, so keyboard input goes to the note field.
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        changed |= overlay::SettingControl(m_loot, "note");
    };
    ShowPage(page);
    // Three more frames show that drawing alone does not write the value back.
    for (int i = 0; i < 3; ++i) ashen::test::HeadlessFrame();
    EXPECT_FALSE(changed);
    EXPECT_EQ(m_loot->m_note, whole) << "not written back unless edited";

    // Two frames let the focus request take effect before keys are sent.
    focus = true;
    ashen::test::HeadlessFrame();
    ashen::test::HeadlessFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_End, true);
    ashen::test::HeadlessFrame();
    io.AddKeyEvent(ImGuiKey_End, false);
    io.AddKeyEvent(ImGuiKey_Backspace, true);
    ashen::test::HeadlessFrame();
    io.AddKeyEvent(ImGuiKey_Backspace, false);
    ashen::test::HeadlessFrame();
    EXPECT_TRUE(changed);
    // The edit buffer held only the first 1023 characters, all "x", so the "end" was dropped. End
    // then Backspace removes one more character, leaving 1022.
    EXPECT_EQ(m_loot->m_note, std::string(1022, 'x')) << m_loot->m_note.size();
}

}  // namespace
