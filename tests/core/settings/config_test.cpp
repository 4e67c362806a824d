/*
 * Tests the Config handle over the process-wide settings maps: reading text and clamped integers
 * with defaults, raising the main or world changed flag only on real changes, sending row keys of
 * registered store names to world sections, read-only as-loaded handles, and former section names
 * read as fallbacks. Each test depends on the fixture emptying every global and registering Death
 * Log as a store name before it runs.
 */
#include "core/settings/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ashen {
namespace {

using settings::g_asLoaded;
using settings::g_mainChanged;
using settings::g_mainSections;
using settings::g_worldChanged;
using settings::g_worldSections;
using Strings = std::vector<std::string>;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_mainSections.clear();
        g_worldSections.clear();
        g_asLoaded.clear();
        g_mainChanged = false;
        g_worldChanged = false;
        // Registration comes after the clearing, so every test begins with Death Log already
        // treated as a store name.
        settings::RegisterStoreFile("Death Log");
    }
};

TEST_F(ConfigTest, TextIntAndHasReadTheStoredValue) {
    g_mainSections["Mod"] = {{"empty", ""}, {"abc", "abc"}, {"n12abc", "12abc"}, {"hex", "0x1F"}, {"HEX", " 0X1f"},
                             {"octal", "010"}, {"neg", "-5"}, {"plus", "+7"}, {"big", "99999999999"},
                             {"small", "-99999999999"}, {"min", "-2147483648"}, {"zerox", "0x"}, {"eight", "08"},
                             {"sign", "-"}};
    const Config mod("Mod");
    EXPECT_EQ(mod.Text("absent", "dflt"), "dflt");
    EXPECT_EQ(mod.Text("empty", "dflt"), "");
    EXPECT_TRUE(mod.Has("empty"));
    EXPECT_FALSE(mod.Has("absent"));
    struct Case {
        const char* key;
        int expected;
    };
    // Traced cases: n12abc gives 12 because parsing stops at the first non-digit. 0x1F and " 0X1f"
    // give 31, so a leading blank and either case of x are accepted. 010 is octal 8, while 08
    // gives 0 because 8 ends the octal digits. 99999999999 clamps to 2147483647. A lone "-", "abc"
    // and "" fall back to the default 77.
    const Case cases[] = {{"absent", 77}, {"empty", 77}, {"abc", 77},     {"n12abc", 12},        {"hex", 31},
                          {"HEX", 31},    {"octal", 8},  {"neg", -5},     {"plus", 7},           {"big", 2147483647},
                          {"small", -2147483647 - 1},    {"min", -2147483647 - 1}, {"zerox", 0}, {"eight", 0},
                          {"sign", 77}};
    for (const Case& c : cases) EXPECT_EQ(mod.Int(c.key, 77), c.expected) << c.key;
}

TEST_F(ConfigTest, WritesMarkChangesOnlyWhenAValueChanges) {
    const Config mod("Mod");
    mod.SetInt("n", -5);
    mod.SetInt("z", 0);
    EXPECT_EQ(g_mainSections["Mod"]["n"], "-5");
    EXPECT_EQ(g_mainSections["Mod"]["z"], "0");
    EXPECT_TRUE(g_mainChanged);
    // The flag is reset by hand so the writes below can be checked as no-ops.
    g_mainChanged = false;
    mod.SetText("n", "-5");
    mod.Remove("absent");
    // Removing from a section that does not exist also leaves the flag false.
    Config("Other").Remove("absent");
    EXPECT_FALSE(g_mainChanged);
    mod.Remove("n");
    EXPECT_TRUE(g_mainChanged);
    EXPECT_FALSE(g_worldChanged);
}

TEST_F(ConfigTest, RegisteredStoreNamesSendRowKeysToTheWorldFile) {
    settings::AddLegacySource("Death Log", "Old Deaths");
    g_mainSections["Old Deaths"] = {{"row3", "legacy"}, {"color", "red"}};
    const Config plain("Death Log");
    EXPECT_TRUE(plain.IsStoreFile());
    // row3 is letters then digits, so it goes to the world section; enabled is not a row key and
    // stays in the main section.
    plain.SetText("row3", "a|b");
    plain.SetText("enabled", "1");
    EXPECT_EQ(g_worldSections["Death Log"].keys, (settings::KeyValues{{"row3", "a|b"}}));
    EXPECT_TRUE(g_worldSections["Death Log"].changed);
    EXPECT_TRUE(g_worldChanged);
    EXPECT_EQ(g_mainSections["Death Log"], (settings::KeyValues{{"enabled", "1"}}));

    plain.Remove("row3");
    // color, which is not a row key, is still read from Old Deaths.
    EXPECT_EQ(plain.Find("row3"), nullptr);  // the legacy section's row is not looked at
    EXPECT_EQ(plain.Text("color", ""), "red");
    g_worldSections["Death Log"].keys["name"] = "world only";
    g_worldSections["Death Log"].keys["row1"] = "r";
    // The order is world row keys, then the main section's keys, then the former section's keys.
    EXPECT_EQ(plain.Keys(), (Strings{"row1", "enabled", "color", "row3"}));
    // A non-row key in the world section is invisible to a plain handle.
    EXPECT_FALSE(plain.Has("name"));

    // Exact handles see the world section only, every key of it.
    const Config exact = Config::Exact("Death Log");
    EXPECT_FALSE(exact.IsStoreFile());
    EXPECT_EQ(exact.Keys(), (Strings{"name", "row1"}));
    EXPECT_EQ(exact.Text("name", ""), "world only");
    EXPECT_FALSE(exact.Has("color"));
    EXPECT_FALSE(exact.Has("enabled"));
    // An exact handle writes any key to the world section, and the main section's value is left as
    // it was.
    exact.SetText("enabled", "0");
    EXPECT_EQ(g_worldSections["Death Log"].keys["enabled"], "0");
    EXPECT_EQ(g_mainSections["Death Log"]["enabled"], "1");

    // A handle made before its name was registered stays plain.
    const Config early("Late Store");
    settings::RegisterStoreFile("Late Store");
    // Whether a handle is a store handle is fixed when it is made, so this earlier handle still
    // writes to the main section.
    early.SetText("row1", "x");
    EXPECT_EQ(g_mainSections["Late Store"]["row1"], "x");
    Config("Late Store").SetText("row1", "y");
    EXPECT_EQ(g_worldSections["Late Store"].keys["row1"], "y");
}

TEST_F(ConfigTest, RowKeysAreLettersThenDigits) {
    for (const char* key : {"row12", "Death7", "a0"}) EXPECT_TRUE(settings::IsRowKey(key)) << key;
    // The literal is split after \xe9 so that the following 1 is not read as part of that hex
    // escape; bytes above ASCII do not count as letters.
    for (const char* key : {"row", "12", "row12a", "row_12", "row.schema", "", "r\xe9" "1", "1row"})
        EXPECT_FALSE(settings::IsRowKey(key)) << key;
}

TEST_F(ConfigTest, AsLoadedHandlesReadTheOldRowsAndWriteNothing) {
    g_asLoaded["Death Log"].keys = {{"row1", "old"}};
    // Asking for an unknown name returns an empty handle and does not mark Death Log's loaded rows
    // as read.
    const Config none = Config::AsLoaded("Nothing Here");
    EXPECT_FALSE(none.Has("row1"));
    EXPECT_TRUE(none.Keys().empty());
    EXPECT_FALSE(g_asLoaded["Death Log"].read);

    const Config old = Config::AsLoaded("Death Log");
    EXPECT_TRUE(g_asLoaded["Death Log"].read);
    EXPECT_EQ(old.Text("row1", ""), "old");
    EXPECT_EQ(old.Keys(), (Strings{"row1"}));
    old.SetText("row1", "new");
    old.SetText("row2", "new");
    old.Remove("row1");
    // Writes, removals and Forget through an as-loaded handle all leave every map and both changed
    // flags untouched.
    old.Forget();
    EXPECT_EQ(g_asLoaded["Death Log"].keys, (settings::KeyValues{{"row1", "old"}}));
    EXPECT_TRUE(g_worldSections.empty());
    EXPECT_FALSE(g_mainChanged || g_worldChanged);
    EXPECT_FALSE(g_asLoaded["Death Log"].moved);

    // The store's next write to its world section marks the old rows moved,
    // also when the value does not change.
    g_worldSections["Death Log"].keys["row1"] = "old";
    Config::Exact("Death Log").SetText("row1", "old");
    EXPECT_TRUE(g_asLoaded["Death Log"].moved);
    EXPECT_FALSE(g_worldChanged);
}

TEST_F(ConfigTest, FormerNamesAreReadUntilTheSectionHoldsTheKey) {
    settings::AddLegacySource("Map", "Old Map");
    g_mainSections["Old Map"] = {{"zoom", "3"}, {"pan", "1"}};
    g_mainSections["Map"] = {{"pan", "2"}, {"alpha", "x"}};
    const Config map("Map");
    // zoom exists only under the former name and is read from there, while pan is taken from Map,
    // which holds it.
    EXPECT_EQ(map.Text("zoom", ""), "3");
    EXPECT_EQ(map.Text("pan", ""), "2");
    // The keys of both sections are merged in sorted order, and pan appears once.
    EXPECT_EQ(map.Keys(), (Strings{"alpha", "pan", "zoom"}));
    EXPECT_EQ(Config::Exact("Map").Find("zoom"), nullptr);
    // Writes go to Map only, and Old Map keeps its own value.
    map.SetText("zoom", "5");
    EXPECT_EQ(g_mainSections["Map"]["zoom"], "5");
    EXPECT_EQ(g_mainSections["Old Map"]["zoom"], "3");

    g_mainChanged = false;
    // An exact handle does not touch the main sections, so both stay.
    Config::Exact("Map").Forget();
    EXPECT_EQ(g_mainSections.size(), 2u);
    // A plain Forget drops the section together with its former-name section and marks the main
    // file changed.
    map.Forget();
    EXPECT_TRUE(g_mainSections.empty());
    EXPECT_TRUE(g_mainChanged);
    EXPECT_TRUE(map.Keys().empty());

    // Names that change nothing.
    settings::AddLegacySource("Map", "Map");
    settings::AddLegacySource("Map", "");
    settings::AddLegacySource("Map", "Old Map");
    settings::AddLegacySource(nullptr, "Old Map");
    settings::AddLegacySource("Map", nullptr);
    // A self-reference, an empty name, a repeated pair and null names are all ignored, so one
    // source remains.
    EXPECT_EQ(settings::LegacySources()["Map"], (Strings{"Old Map"}));
}

}  // namespace
}  // namespace ashen
