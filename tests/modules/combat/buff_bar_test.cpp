// BuffBar hosted by the system over the fake client: its settings, the
// server's messages it follows, the half-second update with its chat
// warnings, the list "on" through the settings file, the bar and the page
// drawn headless.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/effects.h"
#include "modules/combat/buff_bar_spells.h"
#include "sim/kit/server_messages.h"
#include "tests/support/headless_frame.h"
#include "tests/support/learned_stores.h"
#include "tests/support/list_lines.h"
#include "tests/support/module_session.h"
#include "tools/record_writer.h"
#include "tests/support/test_support.h"

namespace {

using ashen::sim::ChatMessage;
using ashen::sim::FakeSpell;
using ashen::sim::SpellWentOffMessage;

// Id the tests use as caster or target in server messages; a message whose target is this id is
// treated as landing on the played character.
constexpr uint32_t kPlayer = 1001;
constexpr uint32_t kAria = 3002;
// Lengths read from a spell's text are kept in milliseconds, so Bless's "for 30 minutes" is
// expected as its start plus 30 * kOneMinute = 1,800,000 ms.
constexpr int64_t kOneMinute = 60000;

using ashen::test::Has;

// Each test starts from an empty effects store, an empty board and a reset spell chooser. These
// globals outlive the module, so they are cleared after the base set-up and again after the base
// tear-down, so that nothing one test leaves reaches the next.
class BuffBarSession : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        Clean();
    }
    void TearDown() override {
        ModuleSession::TearDown();
        Clean();
    }
    static void Clean() {
        // The store is rebuilt rather than cleared, so lengths learned in one test (such as
        // Bless's 40000 ms) are not found in the next.
        ashen::test::Rebuild(effects::g_store);
        effects::TheBoard() = effects::Board{};
        ashen::spells::g_chooser = {};
    }

    // Wren in the world with Aria beside her, a chat window, and a spell book
    // of buffs, a heal and an attack.
    void LayWorld() {
        // The character's name and server decide which profile file her settings and saved list go
        // to.
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        m_game.AddObject({.id = kAria, .type = 1, .x = 101, .y = 100, .map = 1, .health = 50, .maxHealth = 50,
                          .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .name = "Aria"});
        m_game.ReadyCasting();
        // Only Bless, Ward and Heal count as castable now; Fire Bolt and Haste are in the book but
        // not in this list.
        m_game.castableSpells = {1, 2, 4};
        // The description is what the bar parses. Bless's "by 5 for 30 minutes" later shows as the
        // detail "Strength +5" and a 30-minute end.
        m_game.SetSpell({1, "Bless", "Raises your strength by 5 for 30 minutes.", 2, 1, 0, 8, 0, false, 2, 0, 10});
        m_game.SetSpell({2, "Ward", "Guards you from harm for 2 minutes.", 1, 1, 0, 8, 0, false, 3, 0, 12});
        // The attack and the heal are here so the tests can show that the bar and the chooser
        // leave out spells that give no buff.
        m_game.SetSpell({3, "Fire Bolt", "Deals 10-20 damage.", 0, 2, 0, 2, 0, true, 1, 0, 5});
        m_game.SetSpell({4, "Heal", "Heals 30 health.", 1, 1, 0, 8, 0, false, 1, 0, 8});
        // Haste's text names no length, so an entry made from it gets until 0.
        m_game.SetSpell({5, "Haste", "Speeds your movement.", 3, 1, 0, 8, 0, false, 4, 0, 20});
    }
    void Start() {
        // The world is laid before the modules start, because the spell book is read when the
        // settings load; starting first would leave the bar without the book.
        LayWorld();
        StartModules();
    }

    ashen::Module* Bar() { return Hosted("Buff Bar"); }
    ashen::settings::Entry& Setting(const char* key) {
        // A linear search over the hosted module's schema by key. An unknown key throws, so a
        // mistyped name fails the test instead of returning a reference to nothing.
        for (ashen::settings::Entry& entry : ashen::internal::EntryOf(Bar())->schema.m_entries)
            if (entry.m_key == key) return entry;
        throw std::logic_error(std::string("no setting ") + key);
    }
    // Both return references into the entry's own storage, so assigning through them changes the
    // live setting the module reads on its next update.
    int& Number(const char* key) { return *Setting(key).IntValue(); }
    bool& OnOff(const char* key) { return *Setting(key).OnOffValue(); }
    // Holding the module for the user owner is what switches it on. The ASSERT only returns from
    // this helper, so a test that calls it goes on even when the hold fails.
    void TurnOn() { ASSERT_TRUE(ashen::sdk::Hold(*Bar(), ashen::sdk::UserOwner())); }
    void Receive(const ashen::sim::ServerMessage& message) { m_game.Receive({message}); }
    // A reference to the global board's list, so tests can clear it or check it directly between
    // messages.
    static std::vector<effects::Active>& Active() { return effects::TheBoard().active; }
    static int64_t Now() { return ashen::platform::UnixMs(); }
    std::vector<std::string> Printed() const {
        std::vector<std::string> lines;
        // The format and the text are joined with one space. For example, "%s Buff Bar: Ward ends
        // in 0:59" shows that the message is passed as an argument to a "%s" format and never used
        // as the format itself.
        for (const ashen::sim::FakeChatLine& line : m_game.chatPrinted) lines.push_back(line.format + " " + line.text);
        return lines;
    }
};

TEST_F(BuffBarSession, AFreshModuleAndItsSettingsAsLoaded) {
    Start();
    ashen::Module* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsOn());
    // State 1 is a loaded module that is switched off; the TurnOn below moves it to 2.
    EXPECT_EQ(ashen::sdk::StateOf(*bar), 1);
    EXPECT_TRUE(OnOff("show_buffs"));
    EXPECT_TRUE(OnOff("show_harm"));
    EXPECT_EQ(Number("warn_seconds"), 60);
    EXPECT_FALSE(OnOff("warn_chat"));
    EXPECT_EQ(Number("opacity"), 55);
    // Index 0 of the grow setting is "down" and 1 is "up"; GrowingUpKeepsTheBottomEdge sets the
    // number directly.
    EXPECT_EQ(Setting("grow").m_choices, (std::vector<std::string>{"down", "up"}));
    TurnOn();
    EXPECT_EQ(ashen::sdk::StateOf(*bar), 2);
    ASSERT_EQ(Stop(), 1);

    // Stored values out of bounds are clamped; a long wanted list is cut.
    ashen::internal::detail::ForgetSession();
    // Wren's settings are her profile's, made as she arrived.
    Read("Tarnwick.Wren.ini");  // what the stop wrote is on the disk
    // 300 characters, longer than the 255 the text setting keeps, so the value loaded back is the
    // first 255.
    const std::string wanted(300, 'w');
    ashen::platform::WriteWhole("Tarnwick.Wren.ini",
                                "[Buff Bar]\nwithin_minutes = 500\nopacity = -5\nwanted = " + wanted + "\n", true);
    // Starting again after the session is forgotten makes the module read the rewritten file. 500
    // is clamped to the 240 maximum and -5 to 0.
    StartModules();
    EXPECT_EQ(Number("within_minutes"), 240);
    EXPECT_EQ(Number("opacity"), 0);
    EXPECT_EQ(std::string(Setting("wanted").TextValue()), wanted.substr(0, 255));
}

TEST_F(BuffBarSession, CastsOnThePlayerFromTheServersMessages) {
    Start();
    const int64_t cast = Now();
    Receive(SpellWentOffMessage(1, kAria, kPlayer));
    Play(1000);
    Receive(ChatMessage(0, "Aria has cast Bless on you."));
    ASSERT_EQ(Active().size(), 1u);
    const effects::Active& bless = Active()[0];
    EXPECT_EQ(bless.name, "Bless");
    EXPECT_EQ(bless.by, "Aria");
    EXPECT_EQ(bless.detail, "Strength +5");
    EXPECT_EQ(bless.since, cast);
    // 30 * 60000 = 1,800,000 ms after the cast, taken from "for 30 minutes" in Bless's
    // description.
    EXPECT_EQ(bless.until, cast + 30 * kOneMinute);

    // Not on the player, no buff, not in the book, chat of another type: nothing.
    Receive(SpellWentOffMessage(5, kPlayer, kAria));
    // Heal is in the book and is castable, but it gives no buff.
    Receive(SpellWentOffMessage(4, kPlayer, kPlayer));
    // Fire Bolt is an attack on the player, not a buff.
    Receive(SpellWentOffMessage(3, kAria, kPlayer));
    // Spell 77 is in no slot of the book.
    Receive(SpellWentOffMessage(77, kAria, kPlayer));
    // A chat line of type 3 is not one the bar follows, even though it names a buff.
    Receive(ChatMessage(3, "Aria has cast Haste on you."));
    Receive(ChatMessage(0, "Aria has cast Heal on you."));
    EXPECT_EQ(Active().size(), 1u);
    // The player's own cast has nobody in "by"; the chat line's remark wins.
    Receive(SpellWentOffMessage(5, kPlayer, kPlayer));
    // A type-8 line can carry a remark in parentheses. Its colour code before "faster" is dropped,
    // and the remark replaces any detail from the spell text.
    Receive(ChatMessage(8, "You cast Haste on yourself (@12faster)."));
    ASSERT_EQ(Active().size(), 2u);
    EXPECT_EQ(Active()[1].by, "");
    EXPECT_EQ(Active()[1].detail, "faster") << "without its colour code";
    EXPECT_EQ(Active()[1].until, 0) << "its text names no length";

    // Out of the world nothing is followed.
    m_game.LeaveWorld();
    Receive(ChatMessage(0, "Spider has rooted you."));
    EXPECT_EQ(Active().size(), 2u);
}

TEST_F(BuffBarSession, AnEndTeachesALengthAFizzleTakesACastBack) {
    Start();
    // A buff started by a chat line alone.
    Receive(ChatMessage(0, "You cast Bless on yourself."));
    Play(40000);
    Receive(ChatMessage(0, "Your Bless has worn off."));
    EXPECT_TRUE(Active().empty());
    ASSERT_NE(effects::FindLength("Bless"), nullptr);
    EXPECT_EQ(effects::FindLength("Bless")->average, 40000);

    // Food that fades right after a meal was replaced, not over.
    Receive(ChatMessage(0, "Eating the food increases your strength!"));
    Play(20000);
    Receive(ChatMessage(0, "You eat the apple."));
    Play(3000);
    Receive(ChatMessage(0, "The effect from your food has faded."));
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(effects::FindLength("Food"), nullptr);

    Receive(SpellWentOffMessage(2, kPlayer, kPlayer));
    Play(2000);
    Receive(ChatMessage(0, "Your Ward spell has fizzled."));
    EXPECT_TRUE(Active().empty());
    // "You already have" adds the buff with since 0, because its start was not seen. Heal, which
    // gives no buff, is not added.
    Receive(ChatMessage(0, "You already have Haste."));
    Receive(ChatMessage(0, "You already have Heal."));
    ASSERT_EQ(Active().size(), 1u) << "a spell that gives no buff is not added";
    EXPECT_EQ(Active()[0].name, "Haste");
    EXPECT_EQ(Active()[0].since, 0);
}

TEST_F(BuffBarSession, AWarningInTheChatAtTheRightSecond) {
    Start();
    OnOff("warn_chat") = true;
    TurnOn();
    // A spell whose name holds format characters; its warning must print the name as it stands.
    m_game.SetSpell({6, "Ward %s%n", "Guards you from harm for 2 minutes.", 1, 1, 0, 8, 0, false, 3, 0, 12});
    Receive(SpellWentOffMessage(2, kPlayer, kPlayer));
    Receive(SpellWentOffMessage(6, kPlayer, kPlayer));
    // Ward's text gives 2 minutes, so after 60000 ms exactly 60000 ms remain. That is not below
    // the 60-second warning, so no line is printed yet.
    Play(60000);
    EXPECT_TRUE(m_game.chatPrinted.empty()) << "a whole minute left";
    // After 500 ms more, 59500 ms remain, which shows as 0:59 and prints one warning for each
    // Ward.
    Play(500);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"%s Buff Bar: Ward ends in 0:59", "%s Buff Bar: Ward %s%n ends in 0:59"}));
    // The entries are marked told, so no second warning comes. By this point both Wards (120000
    // ms) have run out and been removed.
    Play(60000);
    EXPECT_EQ(m_game.chatPrinted.size(), 2u) << "once";

    // Switched off: no line, and the buff is not marked told.
    ashen::sdk::SwitchOff(*Bar(), ashen::sdk::UserOwner());
    Receive(SpellWentOffMessage(2, kPlayer, kPlayer));
    // The new Ward has 50000 ms left, below the warning, but while the module is off the update
    // that warns does not run.
    Play(70000);
    EXPECT_EQ(m_game.chatPrinted.size(), 2u);
    ASSERT_EQ(Active().size(), 1u);
    EXPECT_FALSE(Active()[0].told);
    // Without a chat window the line is lost but the buff is told.
    TurnOn();
    // Zeroing the chat manager pointer in the fake client's memory takes away the chat window the
    // warning would be printed into.
    ashen::game::Write<uint32_t>(m_game.Addresses().pChatManager, 0);
    Play(1000);
    EXPECT_EQ(m_game.chatPrinted.size(), 2u);
    EXPECT_TRUE(Active()[0].told);
}

TEST_F(BuffBarSession, TheStatusAndTheGamesFlags) {
    Start();
    Play(500);
    EXPECT_STREQ(Bar()->StatusText(), "0 buffs on");
    // Writes into the wanted text's buffer in place. The status below counts one wanted name as
    // missing.
    Setting("wanted").TextValue()[0] = 'M';
    Receive(ChatMessage(0, "You cast Bless on yourself."));
    // Poisoned and encumbered are read from the game's flags at the next half-second update and
    // become two harm entries after Bless.
    m_game.SetConditions({.poisoned = true, .encumbered = true});
    Play(500);
    EXPECT_STREQ(Bar()->StatusText(), "1 buff on, 2 done to you, 1 missing");
    ASSERT_EQ(Active().size(), 3u);
    EXPECT_EQ(Active()[1].name, "Poisoned");
    EXPECT_GT(Active()[1].since, 0) << "begun while watched";
    // A condition that begins while the module watches has since equal to noticed, the update in
    // which it was first seen.
    EXPECT_EQ(Active()[1].since, Active()[1].noticed);

    // Out of the world nothing runs; back in it, the flags are taken as they are.
    m_game.LeaveWorld();
    // A change made out of the world is not read until the character is back in it.
    m_game.SetConditions({.diseased = true});
    Play(5000);
    EXPECT_EQ(Active().size(), 3u);
    m_game.EnterWorld(kPlayer, kPlayer);
    Play(500);
    // On return the flags are taken as they stand: poison and weight are removed and the disease
    // is added, leaving Bless and Diseased.
    ASSERT_EQ(Active().size(), 2u) << "poison and weight gone, the disease come";
    EXPECT_EQ(Active()[1].name, "Diseased");
    EXPECT_EQ(Active()[1].since, 0) << "it began unseen";

    // Death ends what was done to the player.
    m_game.SetConditions({.dead = true});
    // The dead flag clears the harm entries and keeps Bless.
    Play(500);
    EXPECT_EQ(Active().size(), 1u);
    EXPECT_STREQ(Bar()->StatusText(), "1 buff on, 1 missing");
}

TEST_F(BuffBarSession, TheEffectsComeBackWithTheSettingsFile) {
    Start();
    const int64_t cast = Now();
    Receive(SpellWentOffMessage(1, kPlayer, kPlayer));
    Play(500);
    ASSERT_EQ(Stop(), 1);
    const std::string ini = Read("Tarnwick.Wren.ini");
    EXPECT_TRUE(Has(ini, "on.rows = 1")) << ini;
    // Each saved row is pipe-separated: a leading 0, the name, the caster ("" for the player's
    // own), the detail, since, noticed, until and a trailing 0.
    EXPECT_TRUE(Has(ini, "on0 = 0|Bless||Strength +5|" + std::to_string(cast) + "|" + std::to_string(cast) + "|" +
                             std::to_string(cast + 30 * kOneMinute) + "|0"))
        << ini;
    // The list is saved with the character it belongs to, so it is restored only for her.
    EXPECT_TRUE(Has(ini, "character = Wren")) << ini;

    // A new start: the same character keeps them.
    ashen::internal::detail::ForgetSession();
    // The board is emptied by hand so that the entry can only come back through the saved file.
    effects::TheBoard() = effects::Board{};
    StartModules();
    Play(1000);
    ASSERT_EQ(Active().size(), 1u);
    EXPECT_EQ(Active()[0].since, cast);
    EXPECT_EQ(Active()[0].until, cast + 30 * kOneMinute);

    // Another character does not.
    m_game.PlayCharacter({.name = "Moss", .server = "Dawnmere"});
    Play(500);
    EXPECT_TRUE(Active().empty());

    // A list written by hand with more rows than the board keeps: the ones
    // noticed last stay.
    ASSERT_EQ(Stop(), 1);
    ashen::internal::detail::ForgetSession();
    // The saved rows are dropped once another character is played, so this list is written by hand
    // for Moss.
    std::string rows = "[Buff Bar]\ncharacter = Moss\non.rows = 70\n";
    for (int i = 0; i < 70; ++i)
        rows += "on" + std::to_string(i) + " = 0|Spell " + std::to_string(i) + "||||" + std::to_string(cast + (i * 37 % 70)) + "|0|0\n";
    Read("Tarnwick.Moss.ini");
    ashen::platform::WriteWhole("Tarnwick.Moss.ini", rows, true);
    StartModules();
    ASSERT_EQ(Active().size(), 64u);
    for (const effects::Active& row : Active()) EXPECT_GE(row.noticed, cast + 6) << row.name;
}

TEST_F(BuffBarSession, ASettingsReloadReadsTheSpellBookAgain) {
    Start();
    Receive(SpellWentOffMessage(5, kPlayer, kPlayer));
    ASSERT_EQ(Active().size(), 1u);
    // The book changes: what was read stays until the settings load again.
    m_game.SetSpell({5, "Haste", "Heals 30 health.", 3, 1, 0, 8, 0, false, 4, 0, 20});
    Active().clear();
    Receive(SpellWentOffMessage(5, kPlayer, kPlayer));
    EXPECT_EQ(Active().size(), 1u);
    ASSERT_TRUE(ashen::sdk::NewProfile("Other", 1));
    // Switching to a new profile loads the settings again, which rereads the book; now Haste gives
    // no buff and no entry is made.
    ASSERT_TRUE(ashen::sdk::UseProfile("Other"));
    Active().clear();
    Receive(SpellWentOffMessage(5, kPlayer, kPlayer));
    EXPECT_TRUE(Active().empty());
}

TEST_F(BuffBarSession, TheBarOverTheGame) {
    Start();
    // While switched off, the bar draws no window.
    EXPECT_FALSE(Has(DrawWindows(), "nothing is on you")) << "switched off";
    TurnOn();
    EXPECT_TRUE(Has(DrawWindows(), "Buff Bar: nothing is on you"));
    OnOff("locked") = true;
    // Once locked, an empty bar draws no window at all.
    EXPECT_FALSE(Has(DrawWindows(), "nothing is on you")) << "locked and empty: no window";

    // 256 is the size of the wanted text's buffer, the 255 characters kept plus the terminator.
    std::snprintf(Setting("wanted").TextValue(), 256, "%s", "Might, Bless");
    Receive(SpellWentOffMessage(1, kAria, kPlayer));
    m_game.SetConditions({.poisoned = true});
    Play(1000);
    const std::string text = DrawWindows();
    EXPECT_TRUE(Has(text, "Poisoned  on for 0:0")) << text;
    // Bless, cast 1000 ms ago and lasting 30 minutes, shows 29:59 left.
    EXPECT_TRUE(Has(text, "Bless  Strength +5  29:59")) << text;
    // Names in the wanted list that are not on the player are listed as missing; Bless is on, so
    // only Might is.
    EXPECT_TRUE(Has(text, "Might - missing")) << text;
    EXPECT_FALSE(Has(text, "Bless - missing")) << text;
    EXPECT_LT(text.find("Poisoned"), text.find("Bless  Strength")) << "harm first";

    m_game.LeaveWorld();
    EXPECT_FALSE(Has(DrawWindows(), "Bless")) << "out of the world";
}

TEST_F(BuffBarSession, GrowingUpKeepsTheBottomEdge) {
    Start();
    TurnOn();
    Number("grow") = 1;
    // A few frames let the window settle to its content size before it is measured.
    for (int i = 0; i < 3; ++i) DrawWindows();
    ImGuiWindow* window = ImGui::FindWindowByName("Buff Bar##bar");
    ASSERT_NE(window, nullptr);
    const float bottom = window->Pos.y + window->Size.y;
    const float height = window->Size.y;
    Receive(SpellWentOffMessage(1, kPlayer, kPlayer));
    Receive(SpellWentOffMessage(2, kPlayer, kPlayer));
    for (int i = 0; i < 3; ++i) DrawWindows();
    // Two more rows make the window taller by more than 10 pixels. Growing up moves its top so
    // that the bottom edge stays put.
    EXPECT_GT(window->Size.y, height + 10);
    EXPECT_FLOAT_EQ(window->Pos.y + window->Size.y, bottom);

    // Growing down, the top edge stays.
    Number("grow") = 0;
    const float top = window->Pos.y;
    Receive(SpellWentOffMessage(5, kPlayer, kPlayer));
    for (int i = 0; i < 3; ++i) DrawWindows();
    EXPECT_FLOAT_EQ(window->Pos.y, top);
    EXPECT_GT(window->Pos.y + window->Size.y, bottom);
}

TEST_F(BuffBarSession, ThePageAndItsSpellChooser) {
    Start();
    const std::string page = DrawPage("Buff Bar");
    for (const char* shown : {"Show my buffs", "Show what was done to me", "Only buffs that end within",
                              "Buffs I want to have", "[ Add a spell ]", "Warn when a buff has less than",
                              "... and say so in the chat window"})
        EXPECT_TRUE(Has(page, shown)) << shown << "\n" << page;
    // Window settings such as the lock are kept off the module's page.
    EXPECT_FALSE(Has(page, "Lock the bar in place")) << "the window's settings are not on the page";

    m_game.SetRune(1, 1, 7);
    // The first draw after the request opens the popup; the second returns its contents.
    ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
    DrawPage("Buff Bar");
    std::string chooser = DrawPage("Buff Bar");
    EXPECT_TRUE(Has(chooser, "Rune bar (0 slots):   [1 human x7]")) << chooser;
    EXPECT_TRUE(Has(chooser, "Only what I can cast now")) << chooser;
    EXPECT_TRUE(Has(chooser, "Also spells that are not for helping")) << chooser;
    // Only the spell book's buffs: neither the heal nor the attack.
    for (const char* spell : {"| Bless |", "| Ward |", "| Haste |"}) EXPECT_TRUE(Has(chooser, spell)) << spell << "\n" << chooser;
    EXPECT_FALSE(Has(chooser, "| Heal |")) << chooser;
    EXPECT_FALSE(Has(chooser, "Fire Bolt")) << chooser;
    EXPECT_TRUE(Has(chooser, "3 spells. Click a column to sort")) << chooser;
    EXPECT_TRUE(Has(chooser, "| Bless | Soul | 10 | 2 | 10 | Other | Touch |")) << chooser;

    // Also the spells not for helping: the hide test still leaves out what is no buff.
    ashen::spells::g_chooser.alsoOthers = true;
    chooser = DrawPage("Buff Bar");
    EXPECT_TRUE(Has(chooser, "3 spells.")) << chooser;
}

// Spell names from the game drawn as they stand in the chooser, each picked
// apart by a click on its line: a name a label would cut at "##", one
// differing from it only after "##", one with "###" and "%s".
TEST_F(BuffBarSession, SpellNamesShowWholeInTheChooserAndArePickedApart) {
    // The three names test the label rules: "##" hides what follows it from the label, "###" sets
    // the id, and "%s" is a format directive. The chooser must still draw each name whole and tell
    // the lines apart when one is clicked.
    LayWorld();
    m_game.SetSpell({1, "Rat##2", "Raises your strength by 5 for 30 minutes.", 2, 1, 0, 8, 0, false, 2, 0, 10});
    m_game.SetSpell({2, "Rat##3", "Guards you from harm for 2 minutes.", 1, 1, 0, 8, 0, false, 3, 0, 12});
    m_game.SetSpell({5, "Bat ###x %s", "Speeds your movement.", 3, 1, 0, 8, 0, false, 4, 0, 20});
    StartModules();
    const std::vector<std::string> names = {"Rat##2", "Rat##3", "Bat ###x %s"};
    std::string wanted;
    for (const std::string& name : names) {
        ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
        DrawPage("Buff Bar");
        const std::string chooser = DrawPage("Buff Bar");
        // Each name whole in its cell; the lines in the order drawn.
        const std::vector<std::string> lines = ashen::test::ShownOrder(chooser, names, "| ", " |");
        ASSERT_EQ(lines.size(), names.size()) << chooser;
        const int line = static_cast<int>(std::find(lines.begin(), lines.end(), name) - lines.begin());
        ASSERT_TRUE(ashen::test::ClickListLine("spells", line, true, [this] { DrawPage("Buff Bar"); }));
        // Each click appends the name to the wanted list with ", ", and the page shows the whole
        // list in braces.
        wanted += (wanted.empty() ? "" : ", ") + name;
        const std::string page = DrawPage("Buff Bar");
        EXPECT_TRUE(Has(page, "{ " + wanted + " }")) << page;
    }
}

TEST_F(BuffBarSession, OutOfTheWorldTheChooserListsTheSpellsTableAndOffersNothing) {
    ashen::test::TempFolder data;
    // A record file of three spells stands in for the game's data while no character is in the
    // world.
    ASSERT_TRUE(ashen::tools::WriteRecordFile(
        data / "Data16",
        {ashen::tools::Record().Text("name", "Bless").Int("class", 2).Text("desc", "Raises strength.").Int("numr", 2),
         ashen::tools::Record().Text("name", "Ghost").Int("class", 9),
         ashen::tools::Record().Text("name", "Mend").Int("class", 1).Text("desc", "Heals 20 health.")},
        8));
    ashen::data::SetFolder(data.Path());
    StartModules();
    bool fromTable = false;
    const std::vector<ashen::game::Spell> listed = ashen::spells::ListAll(fromTable);
    EXPECT_TRUE(fromTable);
    // The record with class 9 is outside the schools and is left out; Bless and Mend are kept.
    ASSERT_EQ(listed.size(), 2u) << "a row outside the schools is left out";
    EXPECT_EQ(listed[0].number, 0);
    EXPECT_EQ(listed[1].name, "Mend");
    EXPECT_EQ(ashen::game::SpellSchool(listed[1]), 1);

    ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
    DrawPage("Buff Bar");
    const std::string chooser = DrawPage("Buff Bar");
    // The data folder is cleared right after the last draw, so no later test reads from this
    // temporary one.
    ashen::data::SetFolder("");
    EXPECT_TRUE(Has(chooser, "Not in the world: every spell in the game's data is listed")) << chooser;
    EXPECT_FALSE(Has(chooser, "Rune bar")) << chooser;
    EXPECT_FALSE(Has(chooser, "Also spells that are not")) << chooser;
    // The table's spells are listed, but the book has none of them, so none passes as a buff.
    EXPECT_TRUE(Has(chooser, "0 spells.")) << "the spell book answers for none of them: " << chooser;
}

}  // namespace
