// Carried switches and automation notes, through saves and starts of a
// running session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/carried.h"
#include "core/host/creation.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/switches.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_session.h"

namespace {

namespace platform = ashen::platform;
namespace internal = ashen::internal;
using Lines = std::vector<std::string>;

// A module whose switch is a declared setting, so that its own settings may
// switch it on.
class Switched : public ashen::test::NeverFreedModule {
public:
    Switched(const char* title, const char* name) : m_title(title), m_name(name) {}
    const char* Title() override { return m_title; }
    const char* Name() override { return m_name; }
    int Kind() override { return 3; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    // The switch is bound to a declared on/off setting, so a saved "on = 1" in the module's
    // section switches it on at start.
    void Declare(ashen::settings::Schema& schema) override { schema.OnOff("on", m_on); }
    bool m_on = false;

private:
    const char* m_title;
    const char* m_name;
};

// Registers three factories during static initialisation; the tests take hosted indexes 0, 1 and 2
// to be A, B and C.
const bool g_registered = [] {
    internal::RegisterFactory([]() -> ashen::Module* { return new Switched("Module A", "A"); }, "TestA");
    internal::RegisterFactory([]() -> ashen::Module* { return new Switched("Module B", "B"); }, "TestB");
    internal::RegisterFactory([]() -> ashen::Module* { return new Switched("Module C", "C"); }, "TestC");
    return true;
}();

// An owner other than the user: a module held only by it is noted for automation, not carried.
const ashen::sdk::Owner kRun{"run", "a run"};
// The end of the log line written for a module switched off at start; the tests put a module's
// title in front of it.
const std::string kLeftover =
    ": switched off - it was on for a run, a plan or a rule when the settings were saved, not for you";

class Carried : public ashen::test::HostSession {
protected:
    void Begin() {
        Start();
        SetCharacter("Ann");
        Frame();
    }
    // This assumes the module at index i is a Switched, which holds only while the three factories
    // above are the ones hosted.
    Switched& Module(size_t i) { return *static_cast<Switched*>(internal::Modules().at(i)); }
    // Stops, and starts again in the same folder as a new load would.
    void Restart() {
        Stop();
        internal::detail::ForgetSession();
        Begin();
    }
    // The "(none)" default tells a missing key apart from a key that is present but empty.
    static std::string Sdk(const char* key) { return ashen::Config("SDK").Text(key, "(none)"); }
};

// A is held by both the user and the run and is carried; B is held only by the run and goes into
// the automation list. After a restart A comes back on, carry_ended reads "reload", and B is
// switched off with the leftover line.
TEST_F(Carried, HeldByTheUserAndARunIsCarriedNotNoted) {
    Begin();
    ASSERT_TRUE(ashen::sdk::Hold(Module(0), ashen::sdk::UserOwner()));
    ASSERT_TRUE(ashen::sdk::Hold(Module(0), kRun));
    ASSERT_TRUE(ashen::sdk::Hold(Module(1), kRun));
    m_clock.unixSeconds = 1700000123;
    internal::SaveSettings(false);
    EXPECT_EQ(Sdk("carry_on"), "A");
    EXPECT_EQ(Sdk("carry_character"), "Ann");
    // carry_at is the clock's Unix seconds at the time of the save.
    EXPECT_EQ(Sdk("carry_at"), "1700000123");
    EXPECT_EQ(Sdk("carry_ended"), "running");
    EXPECT_EQ(Sdk("automation_noted"), "1");
    EXPECT_EQ(Sdk("automation0"), "B");
    EXPECT_EQ(Sdk("automation1"), "(none)");
    EXPECT_EQ(internal::g_notedForAutomation, Lines{"B"});

    Restart();
    EXPECT_EQ(ashen::sdk::Carried(), Lines{"A"});
    EXPECT_EQ(internal::g_carriedEnded, "reload");
    EXPECT_EQ(internal::g_carriedCharacter, "Ann");
    EXPECT_TRUE(Module(0).m_on);
    // B's own settings had it on; it was on for the run only.
    EXPECT_FALSE(Module(1).m_on);
    EXPECT_TRUE(Logged("Module B" + kLeftover));
    EXPECT_FALSE(Logged("Module A" + kLeftover));
}

// Five old automation keys shrink to two. The names come out as A then C, not in the order they
// were held, and automation2 to automation4 are removed; a key with another suffix such as
// automationX is untouched.
TEST_F(Carried, FewerNamesRemoveTheKeysBeyondThem) {
    Begin();
    const ashen::Config sdk("SDK");
    for (int i = 0; i < 5; ++i) sdk.SetText(("automation" + std::to_string(i)).c_str(), "X");
    sdk.SetText("automationX", "kept");
    ASSERT_TRUE(ashen::sdk::Hold(Module(2), kRun));
    ASSERT_TRUE(ashen::sdk::Hold(Module(0), kRun));
    internal::SaveSettings(false);
    // The key is erased from the section, not just emptied.
    EXPECT_EQ(ashen::settings::g_mainSections.at("SDK").count("automation2"), 0u);
    EXPECT_EQ(Sdk("automation0"), "A");
    EXPECT_EQ(Sdk("automation1"), "C");
    for (const char* gone : {"automation2", "automation3", "automation4"}) EXPECT_EQ(Sdk(gone), "(none)") << gone;
    EXPECT_EQ(Sdk("automationX"), "kept");
    EXPECT_EQ(Sdk("automation_noted"), "1");
}

TEST_F(Carried, FaultedModuleKeepsItsNote) {
    Begin();
    ASSERT_TRUE(ashen::sdk::Hold(Module(1), kRun));
    internal::SaveSettings(false);
    ASSERT_EQ(Sdk("automation0"), "B");
    // A throw inside Guarded marks B faulted; the two saves after it still keep B's note.
    internal::Guarded(Module(1), "OnTick", [] { throw 1; });
    internal::SaveSettings(false);
    internal::SaveSettings(false);
    EXPECT_EQ(Sdk("automation0"), "B");
    EXPECT_EQ(internal::g_notedForAutomation, Lines{"B"});
}

// An older file lists transient modules under [Runs]. Those read are switched off with the
// leftover line even though their sections say on. Reading stops at the missing transient2, so B,
// at transient3, stays on.
TEST_F(Carried, OlderRunsListIsReadWithoutTheNotedKey) {
    platform::WriteWhole("Tarnwick.ini",
                         "[A]\r\non = 1\r\n[B]\r\non = 1\r\n[C]\r\non = 1\r\n"
                         "[Runs]\r\ntransient0 = C\r\ntransient1 = A\r\ntransient3 = B\r\n",
                         false);
    Begin();
    EXPECT_FALSE(Module(0).m_on);
    EXPECT_TRUE(Module(1).m_on);
    EXPECT_FALSE(Module(2).m_on);
    EXPECT_TRUE(Logged("Module C" + kLeftover));
    EXPECT_TRUE(Logged("Module A" + kLeftover));

    // Once the notes are written, the older list counts for nothing.
    Restart();
    EXPECT_TRUE(Module(1).m_on);
    EXPECT_EQ(Sdk("automation_noted"), "1");
}

// carry_on is split on commas with empty pieces dropped and blanks kept, as in " A ". carry_at is
// kept only when it is plain digits within range: 999999999999 stays, while 1234567890123, "-5"
// and "12x" read as 0.
TEST_F(Carried, CarriedValuesAreReadAsTheyStand) {
    struct Case {
        const char* on;
        const char* at;
        Lines names;
        int64_t seconds;
    };
    const Case cases[] = {
        {",A,,B,", "1700000000", {"A", "B"}, 1700000000},
        {"", "", {}, 0},
        {" A ", "999999999999", {" A "}, 999999999999},
        {"A", "1234567890123", {"A"}, 0},
        {"A", "-5", {"A"}, 0},
        {"A", "12x", {"A"}, 0},
    };
    Begin();
    for (const Case& c : cases) {
        const ashen::Config sdk("SDK");
        sdk.SetText("carry_on", c.on);
        sdk.SetText("carry_at", c.at);
        internal::ReadCarried();
        EXPECT_EQ(internal::g_carriedOn, c.names) << c.on;
        EXPECT_EQ(internal::g_carriedAt, c.seconds) << c.at;
    }
}

// A save with no character present leaves carry_on and carry_character as they were, even though A
// is now off; the next save with Ann present writes the empty list.
TEST_F(Carried, SaveOutOfTheWorldLeavesTheCarriedValues) {
    Begin();
    ASSERT_TRUE(ashen::sdk::Hold(Module(0), ashen::sdk::UserOwner()));
    internal::SaveSettings(false);
    ASSERT_EQ(Sdk("carry_on"), "A");
    ashen::sdk::SwitchOff(Module(0), ashen::sdk::UserOwner());
    SetCharacter("");
    internal::SaveSettings(false);
    EXPECT_EQ(Sdk("carry_on"), "A");
    EXPECT_EQ(Sdk("carry_character"), "Ann");
    SetCharacter("Ann");
    internal::SaveSettings(false);
    EXPECT_EQ(Sdk("carry_on"), "");
}

// The saves made while Ann's profile is copied on arrival write no carry keys; g_profileSwitching
// is false once she has arrived, and a later save writes them.
TEST_F(Carried, NothingIsCarriedWhileAnArrivingCharacterChangesTheProfile) {
    Begin();  // Ann arrives: her profile is made as a copy, with saves
    EXPECT_EQ(Read("Tarnwick.Ann.ini").find("carry_"), std::string::npos);
    EXPECT_EQ(Sdk("carry_on"), "(none)");
    EXPECT_FALSE(internal::g_profileSwitching);
    internal::SaveSettings(false);
    EXPECT_EQ(Sdk("carry_character"), "Ann");
}

// ReadList reads prefix0, prefix1 and onward until the first missing key, so x3 after the gap is
// never read; a prefix with no keys gives an empty list.
TEST_F(Carried, ListsStopAtTheFirstEmptyKey) {
    Begin();
    const ashen::Config section("Lists");
    section.SetText("x0", "a");
    section.SetText("x1", "b");
    section.SetText("x3", "d");
    EXPECT_EQ(internal::ReadList(section, "x"), (Lines{"a", "b"}));
    EXPECT_TRUE(internal::ReadList(section, "y").empty());
}

}  // namespace
