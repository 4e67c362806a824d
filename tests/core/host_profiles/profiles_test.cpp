// Settings profiles, through the platform layer's files, with a started
// system whose one module declares settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/creation.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "tests/support/host_session.h"

namespace {

namespace platform = ashen::platform;
namespace sdk = ashen::sdk;
using ashen::internal::g_profiles;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Choice names for Tuned's speed, passed with their count of 2.
const char* const kSpeeds[] = {"slow", "fast"};

// Declares five settings: a ranged number with a display format, an on/off, a string, a choice
// with help text, and a hotkey.
class Tuned : public ashen::Module {
public:
    const char* Title() override { return "Tuned Module"; }
    const char* Name() override { return "Tuned"; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.Number("level", m_level).Range(1, 10).Label("Level").Format("level %d");
        schema.OnOff("loud", m_loud).Label("Loud");
        schema.String("note", m_note);
        schema.Choice("speed", m_speed, kSpeeds, 2).Label("Speed").Help("How fast");
        schema.Hotkey("key", m_key);
    }
    int m_level = 5;
    bool m_loud = false;
    std::string m_note = "first";
    int m_speed = 0;
    int m_key = 0;
};

ashen::Module* MakeTuned() { return new Tuned; }
// Registered at static initialisation, so the factory exists before any session starts.
const bool g_registered = [] {
    ashen::internal::RegisterFactory(&MakeTuned, "TestTuned");
    return true;
}();

class Profiles : public ashen::test::HostSession {
protected:
    void SetUp() override {
        HostSession::SetUp();
        // Started with one frame, since the profile file is read at the first tick.
        Start();
        Frame();
    }
    // Takes the first module and casts it to Tuned without checking its type.
    Tuned& Module() { return *static_cast<Tuned*>(ashen::internal::Modules().at(0)); }
    // The profile file holds the active name, the per-character flag and a version line, then one
    // "character<TAB>profile" line each.
    std::string ProfileFileText() { return Read("Tarnwick.profile"); }
};

// ---- names -----------------------------------------------------------------------

TEST(ProfileNames, NamingRule) {
    struct Case {
        std::string name;
        bool ok;
    };
    // A name takes 1 to 40 characters from letters, digits, space, '-' and '_', with no space at
    // either end. The names imgui, world and default are refused in any letter case, as are dots,
    // slashes, colons and non-ASCII bytes.
    const Case cases[] = {
        {"a", true},
        {std::string(40, 'x'), true},
        {std::string(41, 'x'), false},
        {"", false},
        {" lead", false},
        {"trail ", false},
        {"in side", true},
        {"a-b_c 1", true},
        {"imgui", false},
        {"WORLD", false},
        {"Default", false},
        {"default", false},
        {"caf\xC3\xA9", false},
        {"a.b", false},
        {"..", false},
        {"../up", false},
        {"..\\up", false},
        {"sub/x", false},
        {"sub\\x", false},
        {"C:x", false},
        {"C:\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sdk::CanNameProfile(c.name), c.ok) << '"' << c.name << '"';
    EXPECT_TRUE(ashen::internal::IsProfileName("Default"));  // the shape holds; it is taken
    // Default maps to Tarnwick.ini, any other name to Tarnwick.<name>.ini, and a deleted profile
    // adds ".deleted".
    EXPECT_EQ(ashen::settings::ProfileFile("Default"), "Tarnwick.ini");
    EXPECT_EQ(ashen::settings::ProfileFile("Bob"), "Tarnwick.Bob.ini");
    EXPECT_EQ(ashen::internal::DeletedProfileFile("Bob"), "Tarnwick.Bob.ini.deleted");
}

TEST(ProfileNames, ProfileFileParsing) {
    struct Case {
        const char* text;
        const char* active;
        bool perCharacter;
        Pairs characters;
    };
    // These cases show the parsing rules. An empty first line gives Default. Only "0" on line two
    // turns per-character off. Character lines are taken only under v2. Lines with no tab, an
    // empty side or a repeated character are handled (Ann keeps her first place with the later B).
    // A line splits at its first tab.
    const Case cases[] = {
        {"", "Default", true, {}},
        {"Solo", "Solo", true, {}},
        {"\n0\nv2\n", "Default", false, {}},
        {"Main\r\n0\r\nv2\r\nAnn\tMain\r\n", "Main", false, {{"Ann", "Main"}}},
        {"Main\n1\nv1\nAnn\tMain\n", "Main", true, {}},
        {"Main\n7\nv2\nAnn\tA\nno tab\n\tB\nC\t\nAnn\tB\nDee\tx\ty\n", "Main", true, {{"Ann", "B"}, {"Dee", "x\ty"}}},
    };
    for (const Case& c : cases) {
        const ashen::settings::Profile p(c.text);
        EXPECT_EQ(p.m_active, c.active) << c.text;
        EXPECT_EQ(p.m_perCharacter, c.perCharacter) << c.text;
        EXPECT_EQ(p.m_characters, c.characters) << c.text;
    }
    ashen::settings::Profile p;
    p.m_active = "Main";
    p.m_perCharacter = false;
    p.m_characters = {{"Ann", "Main"}, {"Bo", "Default"}};
    // The writer uses LF line ends and writes v2. Reading its text back gives the same characters.
    EXPECT_EQ(ashen::internal::ProfileFileText(p), "Main\n0\nv2\nAnn\tMain\nBo\tDefault\n");
    EXPECT_EQ(ashen::settings::Profile(ashen::internal::ProfileFileText(p)).m_characters, p.m_characters);
}

TEST(ProfileNames, NamesMadeForCharacters) {
    using ashen::internal::ProfileNameFor;
    // Reserved names get "_" with their case kept. Characters outside the naming rule become "_"
    // one for one, and spaces are trimmed. A 41-character name is cut to 40, which ends in a
    // space, then trimmed to 39 a's.
    EXPECT_EQ(ProfileNameFor("Default"), "Default_");
    EXPECT_EQ(ProfileNameFor("dEfAuLt"), "dEfAuLt_");
    EXPECT_EQ(ProfileNameFor("World"), "World_");
    EXPECT_EQ(ProfileNameFor("O'Neil"), "O_Neil");
    EXPECT_EQ(ProfileNameFor("  Sir Ann  "), "Sir Ann");
    EXPECT_EQ(ProfileNameFor("   "), "");
    EXPECT_EQ(ProfileNameFor("../x"), "___x");
    EXPECT_EQ(ProfileNameFor(std::string(39, 'a') + " b"), std::string(39, 'a'));
}

// ---- listing and the unsafe names -----------------------------------------------------

TEST_F(Profiles, ListingTakesProfileFilesOnly) {
    // Of these files, only valid, unreserved names with the Tarnwick prefix and .ini end are
    // listed. Default comes first, then the rest in letter order that ignores case ("alpha" before
    // "Zed").
    for (const char* name : {"Tarnwick.ini", "Tarnwick.world.ini", "Tarnwick.imgui.ini", "Tarnwick.default.ini",
                             "Tarnwick.Zed.ini", "Tarnwick.alpha.ini", "Tarnwick.a.b.ini", "Tarnwick.x.txt",
                             "Other.y.ini", "Tarnwick.Zed.ini.deleted"})
        platform::WriteWhole(name, "", false);
    EXPECT_EQ(sdk::ListProfiles(), (std::vector<std::string>{"Default", "alpha", "Zed"}));
    EXPECT_TRUE(sdk::ProfileExists("Default"));
    EXPECT_TRUE(sdk::ProfileExists("Zed"));
    EXPECT_FALSE(sdk::ProfileExists("world"));
    EXPECT_FALSE(sdk::ProfileExists("Nobody"));
    // "ZED" is refused because "Zed" already holds that name in another case.
    EXPECT_FALSE(sdk::CanNameProfile("ZED"));
    EXPECT_TRUE(sdk::CanNameProfile("Zed2"));
}

TEST_F(Profiles, UnsafeNamesNeverReachAFile) {
    // Files that the unsafe names would reach if they became paths.
    platform::MakeFolder("Tarnwick.sub");
    platform::WriteWhole("Tarnwick.sub/x.ini", "[Tuned]\r\nlevel = 9\r\n", false);
    platform::WriteWhole("../Tarnwick.ini", "", false);
    for (const std::string name : {"sub/x", "sub\\x", "sub/../sub/x", "../Tarnwick", "..\\Tarnwick"}) {
        EXPECT_FALSE(sdk::ProfileExists(name)) << name;
        EXPECT_FALSE(sdk::UseProfile(name)) << name;
        EXPECT_FALSE(sdk::DeleteProfile(name)) << name;
        EXPECT_FALSE(sdk::CopyProfile(name, "Copied")) << name;
        EXPECT_FALSE(sdk::CopyProfile("Default", name)) << name;
        EXPECT_FALSE(sdk::RenameProfile("Default", name)) << name;
        EXPECT_FALSE(sdk::SetCharacterProfile("Ann", name)) << name;
        EXPECT_FALSE(sdk::NewProfile(name, 0)) << name;
        EXPECT_FALSE(sdk::ImportProfile("; Tarnwick profile: A\r\n[X]\r\n", name)) << name;
    }
    EXPECT_EQ(g_profiles.m_active, "Default");
    EXPECT_TRUE(g_profiles.m_characters.empty());
    EXPECT_TRUE(platform::FileExists("Tarnwick.sub/x.ini"));
    EXPECT_FALSE(platform::FileExists("Tarnwick.sub/x.ini.deleted"));
    EXPECT_EQ(Module().m_level, 5);
    platform::Delete("../Tarnwick.ini");
}

TEST_F(Profiles, UnsafeActiveNameInTheProfileFileGivesDefault) {
    platform::MakeFolder("Tarnwick.sub");
    platform::WriteWhole("Tarnwick.sub/x.ini", "[Tuned]\r\nlevel = 9\r\n", false);
    // An unsafe name, a reserved name or a name with no file each fall back to Default.
    for (const char* text : {"sub/x\n1\nv2\n", "imgui\n", "Gone\n"}) {
        platform::WriteWhole("Tarnwick.profile", text, false);
        ashen::internal::ReadProfileFile();
        EXPECT_EQ(g_profiles.m_active, "Default") << text;
    }
    // A character whose listed profile is unsafe gets one made from its name.
    platform::WriteWhole("Tarnwick.profile", "Default\n1\nv2\nAnn\tsub/x\n", false);
    ashen::internal::ReadProfileFile();
    SetCharacter("Ann");
    Frame();
    EXPECT_EQ(g_profiles.m_active, "Ann");
    EXPECT_EQ(Module().m_level, 5);
}

// ---- operations -------------------------------------------------------------------

TEST_F(Profiles, NewProfileAsACopyOrFromTheDefaults) {
    Module().m_level = 7;
    ASSERT_TRUE(sdk::NewProfile("Copy", 0));
    EXPECT_EQ(g_profiles.m_active, "Copy");
    // The copy takes the live level 7 and also saves it to Default first. In the section, key
    // comes before level, so keys are not written in their declared order.
    EXPECT_NE(Read("Tarnwick.Copy.ini").find("[Tuned]\r\nkey = 0\r\nlevel = 7\r\n"), std::string::npos);
    EXPECT_NE(Read("Tarnwick.ini").find("level = 7"), std::string::npos);
    EXPECT_TRUE(Logged("settings profile: Copy (new, a copy)"));
    EXPECT_EQ(ProfileFileText(), "Copy\n1\nv2\n");
    EXPECT_FALSE(Exists("Tarnwick.profile.tmp"));

    Module().m_level = 8;
    // Mode 1 starts from the declared defaults. Before switching, Copy's file gets the live level
    // 8.
    ASSERT_TRUE(sdk::NewProfile("Fresh", 1));
    EXPECT_EQ(Module().m_level, 5);
    EXPECT_NE(Read("Tarnwick.Fresh.ini").find("level = 5"), std::string::npos);
    EXPECT_NE(Read("Tarnwick.Copy.ini").find("level = 8"), std::string::npos);
    EXPECT_TRUE(Logged("settings profile: Fresh (new, from the defaults)"));
    // "fresh" is refused as "Fresh" in another case.
    EXPECT_FALSE(sdk::NewProfile("fresh", 0));

    ASSERT_TRUE(sdk::UseProfile("Copy"));
    EXPECT_EQ(Module().m_level, 8);
    EXPECT_TRUE(Logged("settings profile: Copy"));
}

TEST_F(Profiles, CopyLeavesTheActiveProfileAndRefusesAnExistingTarget) {
    // Twin gets the live level 3 of the active profile, and the active profile stays as it is.
    Module().m_level = 3;
    ASSERT_TRUE(sdk::CopyProfile("Default", "Twin"));
    EXPECT_EQ(g_profiles.m_active, "Default");
    EXPECT_NE(Read("Tarnwick.Twin.ini").find("level = 3"), std::string::npos);
    // An existing target and a missing source are both refused.
    EXPECT_FALSE(sdk::CopyProfile("Default", "Twin"));
    EXPECT_FALSE(sdk::CopyProfile("Nobody", "Other"));
}

TEST_F(Profiles, RenameFollowsTheCharactersAndMayChangeCaseOnly) {
    ASSERT_TRUE(sdk::NewProfile("Main", 0));
    ASSERT_TRUE(sdk::CopyProfile("Main", "Other"));
    ASSERT_TRUE(sdk::SetCharacterProfile("Ann", "Main"));
    ASSERT_TRUE(sdk::SetCharacterProfile("Bo", "Other"));

    // A rename that only changes case is allowed. The active name and every character entry
    // follow, and the list shows the new spelling.
    EXPECT_TRUE(sdk::RenameProfile("Main", "main"));
    EXPECT_EQ(g_profiles.m_active, "main");
    EXPECT_EQ(sdk::ListProfiles(), (std::vector<std::string>{"Default", "main", "Other"}));
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Ann", "main"}, {"Bo", "Other"}}));
    EXPECT_TRUE(Logged("settings profile: Main is now called main"));

    // Refused in turn: a name taken in another case, Default itself, the same name, and a reserved
    // name.
    EXPECT_FALSE(sdk::RenameProfile("main", "OTHER"));
    EXPECT_FALSE(sdk::RenameProfile("Default", "Mine"));
    EXPECT_FALSE(sdk::RenameProfile("main", "main"));
    EXPECT_FALSE(sdk::RenameProfile("main", "world"));

    Module().m_level = 4;
    // Renaming the active profile writes the live level 4 into the new file. The old file is gone
    // and the profile file names the new profile.
    EXPECT_TRUE(sdk::RenameProfile("main", "Primary"));
    EXPECT_NE(Read("Tarnwick.Primary.ini").find("level = 4"), std::string::npos);
    ashen::internal::SaveSettings(false);
    EXPECT_FALSE(Exists("Tarnwick.main.ini"));
    EXPECT_EQ(ProfileFileText(), "Primary\n1\nv2\nAnn\tPrimary\nBo\tOther\n");
}

TEST_F(Profiles, DeleteTheActiveProfileAndRestoreIt) {
    // Default is saved with level 2 before Main is made from it. Level 9 is live in Main when Main
    // is deleted.
    Module().m_level = 2;
    ashen::internal::SaveSettings(false);
    ASSERT_TRUE(sdk::NewProfile("Main", 0));
    Module().m_level = 9;
    ASSERT_TRUE(sdk::SetCharacterProfile("Ann", "Main"));
    ASSERT_TRUE(sdk::SetCharacterProfile("Bo", "Default"));
    ASSERT_TRUE(sdk::SetCharacterProfile("Cy", "Main"));

    // Deleting the active profile goes back to Default and loads its level 2. It first saves level
    // 9 into Main's file, now renamed .deleted, drops the characters that used Main, and remembers
    // the name.
    ASSERT_TRUE(sdk::DeleteProfile("Main"));
    EXPECT_EQ(g_profiles.m_active, "Default");
    EXPECT_EQ(Module().m_level, 2);
    EXPECT_FALSE(sdk::ProfileExists("Main"));
    EXPECT_NE(Read("Tarnwick.Main.ini.deleted").find("level = 9"), std::string::npos);
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Bo", "Default"}}));
    EXPECT_EQ(ashen::internal::g_deletedProfile, "Main");
    EXPECT_TRUE(Logged("settings profile: Main was deleted (its file is kept as Tarnwick.Main.ini.deleted)"));
    EXPECT_FALSE(sdk::DeleteProfile("Default"));

    // Cy is moved before restoring. Only Ann, who still pointed to Main, gets her entry back,
    // appended at the end.
    ASSERT_TRUE(sdk::SetCharacterProfile("Cy", "Default"));
    ASSERT_TRUE(sdk::RestoreDeletedProfile());
    EXPECT_TRUE(sdk::ProfileExists("Main"));
    EXPECT_EQ(g_profiles.m_active, "Default");
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Bo", "Default"}, {"Cy", "Default"}, {"Ann", "Main"}}));
    EXPECT_TRUE(Logged("settings profile: Main is back"));
    // Only one deletion is remembered, and a restore uses it up.
    EXPECT_FALSE(sdk::RestoreDeletedProfile());

    // A profile of the deleted name made meanwhile keeps the deleted file where it is.
    ASSERT_TRUE(sdk::DeleteProfile("Main"));
    ASSERT_TRUE(sdk::NewProfile("Main", 1));
    EXPECT_FALSE(sdk::RestoreDeletedProfile());
    EXPECT_TRUE(Exists("Tarnwick.Main.ini.deleted"));
}

TEST_F(Profiles, ExportAndImport) {
    Module().m_note = "exported";
    // The export is one header line naming the active profile, followed by its file text
    // unchanged.
    const std::string text = sdk::ExportProfile();
    const std::string header = "; Tarnwick profile: Default\r\n";
    ASSERT_EQ(text.compare(0, header.size(), header), 0);
    EXPECT_EQ(text.substr(header.size()), Read("Tarnwick.ini"));
    EXPECT_NE(text.find("note = exported"), std::string::npos);
    EXPECT_EQ(sdk::ExportedProfileName(text), "Default");

    // Importing writes the text after the header as a new profile, without switching to it. The
    // same name in another case is refused.
    ASSERT_TRUE(sdk::ImportProfile(text, "Brought"));
    EXPECT_EQ(Read("Tarnwick.Brought.ini"), Read("Tarnwick.ini"));
    EXPECT_EQ(g_profiles.m_active, "Default");
    EXPECT_TRUE(Logged("settings profile \"Brought\" was brought in (exported as \"Default\")"));
    EXPECT_FALSE(sdk::ImportProfile(text, "brought"));

    ASSERT_TRUE(sdk::ImportProfile("; Tarnwick profile: Bare\r\n", "Bare"));
    EXPECT_TRUE(Exists("Tarnwick.Bare.ini"));
    EXPECT_EQ(Read("Tarnwick.Bare.ini"), "");
    // Blank lines right after the header, with CRLF or LF ends, are dropped.
    ASSERT_TRUE(sdk::ImportProfile("; Tarnwick profile: Gap\r\n\r\n\n[A]\r\n", "Gap"));
    EXPECT_EQ(Read("Tarnwick.Gap.ini"), "[A]\r\n");

    // Refused: no header, a header with no line end, a header ended by LF alone, and an empty
    // name. None of them writes a file.
    for (const char* bad : {"[A]\r\n", "; Tarnwick profile: Name", "; Tarnwick profile: Name\n[A]", "; Tarnwick profile: \r\n"})
        EXPECT_FALSE(sdk::ImportProfile(bad, "Bad")) << bad;
    EXPECT_FALSE(Exists("Tarnwick.Bad.ini"));
}

// ---- characters ----------------------------------------------------------------------

TEST_F(Profiles, CharacterNamedDefaultArrivesAndGetsDefaultUnderscore) {
    // A character named Default gets Default_, copied from the active profile with its live level
    // 6. The notice, the log, the list and the profile file all say so.
    Module().m_level = 6;
    SetCharacter("Default");
    Frame();
    EXPECT_EQ(g_profiles.m_active, "Default_");
    EXPECT_NE(Read("Tarnwick.Default_.ini").find("level = 6"), std::string::npos);
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Default", "Default_"}}));
    EXPECT_EQ(ashen::internal::g_profileNotice,
              "Made the profile Default_ for Default, as a copy of Default. From here on what you change is this "
              "character's alone.");
    EXPECT_TRUE(Logged("settings profile: made Default_ for Default, as a copy of Default"));
    EXPECT_EQ(ProfileFileText(), "Default_\n1\nv2\nDefault\tDefault_\n");

    // Another character, then back: the existing profile is used.
    SetCharacter("O'Neil");
    Frame();
    EXPECT_EQ(g_profiles.m_active, "O_Neil");
    // Level 1 is changed in O_Neil. Going back loads Default_'s saved 6, so each character keeps
    // its own.
    Module().m_level = 1;
    SetCharacter("Default");
    Frame();
    EXPECT_EQ(g_profiles.m_active, "Default_");
    EXPECT_EQ(Module().m_level, 6);
    EXPECT_TRUE(Logged("settings profile: Default_ is the one Default uses"));
    Frame();
    // Entries are kept in the order the characters arrived.
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Default", "Default_"}, {"O'Neil", "O_Neil"}}));
}

TEST_F(Profiles, PerCharacterOffLeavesArrivalsAloneUntilTurnedOn) {
    // With per-character off, an arrival keeps Default and adds no entry. Turning it on handles
    // the character already in the world at the next frame.
    sdk::SetProfilePerCharacter(false);
    SetCharacter("Ann");
    Frame();
    EXPECT_EQ(g_profiles.m_active, "Default");
    EXPECT_EQ(ProfileFileText(), "Default\n0\nv2\n");
    sdk::SetProfilePerCharacter(true);
    Frame();
    EXPECT_EQ(g_profiles.m_active, "Ann");
}

TEST_F(Profiles, CharacterOnTheActiveProfileOnlyGetsItsListEntry) {
    // Ann's own profile is already active, so only her entry is added, with no switch and no
    // switch line.
    ASSERT_TRUE(sdk::NewProfile("Ann", 0));
    SetCharacter("Ann");
    Frame();
    EXPECT_EQ(g_profiles.m_active, "Ann");
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Ann", "Ann"}}));
    EXPECT_FALSE(Logged("settings profile: Ann is the one Ann uses"));
    sdk::ForgetCharacterProfile("Ann");
    EXPECT_TRUE(g_profiles.m_characters.empty());
}

TEST_F(Profiles, SettingTheProfileOfTheCharacterInTheWorldSwitchesToIt) {
    ASSERT_TRUE(sdk::CopyProfile("Default", "Other"));
    SetCharacter("Ann");
    Frame();
    ASSERT_EQ(g_profiles.m_active, "Ann");
    // Setting the profile of the character in the world also switches to it.
    ASSERT_TRUE(sdk::SetCharacterProfile("Ann", "Other"));
    EXPECT_EQ(g_profiles.m_active, "Other");
    EXPECT_EQ(g_profiles.m_characters, (Pairs{{"Ann", "Other"}}));
    // An empty character name and a missing profile are both refused.
    EXPECT_FALSE(sdk::SetCharacterProfile("", "Other"));
    EXPECT_FALSE(sdk::SetCharacterProfile("Bo", "Nobody"));
}

TEST_F(Profiles, ACharacterWhoseProfileCannotBeMadeGoesOnWithTheActiveOne) {
    struct Case {
        const char* character;
        const char* existing;  // a profile named as the character's but for letter case
        const char* target;    // the name made for the character
    };
    const std::vector<Case> cases = {
        {"Ann", "ann", "Ann"},
        {"default", "DEFAULT_", "default_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const std::string target = c.target;
        ASSERT_TRUE(sdk::CopyProfile("Default", c.existing));
        // Whether the file system ignores case is found by looking for the existing file under the
        // target's spelling.
        const bool caseBlind = Exists("Tarnwick." + target + ".ini");
        const size_t errors = ErrorMessages().size();
        ashen::internal::g_profileNotice.clear();
        SetCharacter(c.character);
        Frame();
        const std::vector<std::string> all = ErrorMessages();
        // Only the error lines added by this arrival are compared.
        const std::vector<std::string> newErrors(all.begin() + static_cast<std::ptrdiff_t>(errors), all.end());
        if (caseBlind) {
            // The file system takes the name for the existing profile's.
            EXPECT_EQ(g_profiles.m_active, target);
            EXPECT_TRUE(newErrors.empty());
        } else {
            // No second profile that differs in letter case only: the
            // character keeps the active one, and the list says so.
            EXPECT_EQ(newErrors, std::vector<std::string>{"settings profile: could not make " + target + " for " +
                                                          c.character + "; it goes on with Default"});
            EXPECT_EQ(g_profiles.m_active, "Default");
            EXPECT_EQ(g_profiles.m_characters, (Pairs{{c.character, "Default"}}));
            EXPECT_EQ(ProfileFileText(), std::string("Default\n1\nv2\n") + c.character + "\tDefault\n");
            EXPECT_EQ(ashen::internal::g_profileNotice, "");
            const std::vector<std::string> listed = sdk::ListProfiles();
            EXPECT_EQ(std::count(listed.begin(), listed.end(), target), 0);
        }
        // Back to the start for the next case.
        SetCharacter("");
        Frame();
        ASSERT_TRUE(sdk::UseProfile("Default"));
        sdk::ForgetCharacterProfile(c.character);
    }
}

// ---- the profile file ---------------------------------------------------------------

TEST_F(Profiles, ProfileFileIsReplacedOnlyWhenTheNewTextIsWhole) {
    ASSERT_TRUE(sdk::SetCharacterProfile("Ann", "Default"));
    ASSERT_EQ(ProfileFileText(), "Default\n1\nv2\nAnn\tDefault\n");
    // Every move of the profile file fails, so the replacement cannot land.
    platform::UseFileFault([](const std::string& operation, const std::string& path) -> uint32_t {
        return operation == "move" && path.find("Tarnwick.profile") != std::string::npos ? 112 : 0;
    });
    ASSERT_TRUE(sdk::SetCharacterProfile("Bo", "Default"));
    // Waits up to 15000 for queued file writes. The old whole text stays, and the temporary file
    // is removed.
    ashen::files::Flush(15000);
    platform::UseFileFault(nullptr);
    EXPECT_EQ(ProfileFileText(), "Default\n1\nv2\nAnn\tDefault\n");
    EXPECT_FALSE(Exists("Tarnwick.profile.tmp"));
}

TEST_F(Profiles, ProfileFileIsReadAtTheFirstTick) {
    // Stopped, with files written and the session forgotten, so the next start reads them as a
    // fresh run would.
    Stop();
    platform::WriteWhole("Tarnwick.Kept.ini", "[Tuned]\r\nlevel = 4\r\n", false);
    platform::WriteWhole("Tarnwick.profile", "Kept\r\n0\r\nv2\r\nAnn\tKept\r\n", false);
    ashen::internal::detail::ForgetSession();
    Start();
    Frame();
    // The profile file is read at the first frame: Kept becomes active, per-character is off, and
    // its level 4 is loaded.
    EXPECT_EQ(g_profiles.m_active, "Kept");
    EXPECT_FALSE(g_profiles.m_perCharacter);
    EXPECT_EQ(Module().m_level, 4);
    EXPECT_TRUE(Logged("settings profile: Kept"));
}

// ---- settings shown to pages ------------------------------------------------------------

TEST_F(Profiles, DeclaredSettingsAsText) {
    Module().m_level = 3;
    Module().m_speed = 1;
    // Values come as text, and the hotkey is left out, so 4 of the 5 declared settings remain.
    const auto infos = sdk::SettingsOf(Module());
    ASSERT_EQ(infos.size(), 4u);  // the hotkey is left out
    EXPECT_EQ(infos[0].m_key, "level");
    EXPECT_EQ(infos[0].m_value, "3");
    EXPECT_TRUE(infos[0].m_hasRange);
    EXPECT_EQ(infos[0].m_highest, 10);
    EXPECT_EQ(infos[1].m_valueKind, 1);
    EXPECT_EQ(infos[1].m_value, "0");
    EXPECT_EQ(infos[2].m_valueKind, 2);
    EXPECT_EQ(infos[2].m_value, "first");
    EXPECT_EQ(infos[3].m_valueKind, 3);
    EXPECT_EQ(infos[3].m_choices, (std::vector<std::string>{"slow", "fast"}));
    EXPECT_EQ(infos[3].m_help, "How fast");

    bool known = false;
    EXPECT_EQ(sdk::SettingText(Module(), "speed", &known), "1");
    EXPECT_TRUE(known);
    // An unknown key gives empty text and clears the flag.
    EXPECT_EQ(sdk::SettingText(Module(), "missing", &known), "");
    EXPECT_FALSE(known);

    const auto& entries = ashen::internal::Entries().at(0).schema.m_entries;
    using ashen::internal::ShownValue;
    // Shown text uses the number's format. Any nonzero on/off reads as on, and an empty string as
    // "(empty)". A choice index names its choice, an index out of range is shown as it is, and
    // with no entry the raw text is returned.
    EXPECT_EQ(ShownValue(&entries[0], "7"), "level 7");
    EXPECT_EQ(ShownValue(&entries[1], "5"), "on");
    EXPECT_EQ(ShownValue(&entries[1], "0"), "off");
    EXPECT_EQ(ShownValue(&entries[2], ""), "(empty)");
    EXPECT_EQ(ShownValue(&entries[3], "1"), "fast");
    EXPECT_EQ(ShownValue(&entries[3], "2"), "2");
    EXPECT_EQ(ShownValue(nullptr, "raw"), "raw");
}

TEST_F(Profiles, PreviewOfAPreset) {
    auto& presets = ashen::internal::Presets();
    presets.push_back({"Quiet", "Quiet play", "", {{"Tuned", "loud", "0"}, {"Tuned", "extra", "x"},
                                                   {"Nobody", "a", "b"}, {"Tuned", "speed", "1"}}});
    const auto changes = sdk::PreviewPreset("Quiet");
    // Cleared before the checks, so a failing ASSERT cannot leave the preset behind.
    presets.clear();
    // The unknown module's entry is left out, giving one row per entry of a known module.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].m_setting, "Loud");
    EXPECT_EQ(changes[0].m_now, "off");
    EXPECT_EQ(changes[0].m_preset, "off");
    // An undeclared key is shown by its own key name, with "as it starts" for its current value.
    EXPECT_EQ(changes[1].m_setting, "extra");
    EXPECT_EQ(changes[1].m_now, "as it starts");
    EXPECT_EQ(changes[1].m_preset, "x");
    EXPECT_EQ(changes[2].m_moduleName, "Tuned");
    EXPECT_EQ(changes[2].m_moduleTitle, "Tuned Module");
    EXPECT_EQ(changes[2].m_now, "slow");
    EXPECT_EQ(changes[2].m_preset, "fast");
    // An unknown preset previews no changes.
    EXPECT_TRUE(sdk::PreviewPreset("Nothing").empty());
}

}  // namespace
