#include "core/settings/save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/files/writer.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/ini.h"
#include "tests/support/test_support.h"

namespace ashen::settings {
namespace {

using Strings = std::vector<std::string>;

const char* const kStore = "Death Log";
const std::string kNul("[S]\r\nk = v\r\n\0", 13);

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStoreFile(kStore);
        platform::UseFileFault(nullptr);
        log::detail::Reset(m_dir.Path());
        Restart();
    }
    void TearDown() override {
        platform::UseFileFault(nullptr);
        files::Flush(15000);
        SetMainFile("Tarnwick.ini");
        log::detail::Reset("");
    }
    // Loads as a new start of the library does, and forgets what was logged.
    void Restart() {
        SetMainFile(m_dir / "Tarnwick.ini");
        ForgetWorldLoad();
        log::detail::Reset(m_dir.Path());
        LoadAll();
    }
    std::string MainPath() const { return m_dir / "Tarnwick.ini"; }
    std::string WorldPath() const { return m_dir / "Tarnwick.world.ini"; }
    void Put(const std::string& name, const std::string& text) {
        ASSERT_EQ(platform::WriteWhole(m_dir / name, text, false), platform::kOk);
    }
    std::string Get(const std::string& name) const {
        std::string text;
        platform::ReadWhole(m_dir / name, text);
        return text;
    }
    bool Exists(const std::string& name) const { return platform::FileExists(m_dir / name); }
    // One text of every world section, as the world file is to hold it.
    static std::string WholeWorldText() {
        std::string text;
        for (const auto& [name, section] : g_worldSections)
            if (!section.keys.empty()) WriteSection(text, name, section.keys);
        return text;
    }
    // The messages logged since the last Restart, without their times.
    Strings Messages() const {
        Strings messages;
        for (const std::string& line : log::AllLineTexts()) messages.push_back(line.substr(9));
        return messages;
    }
    // Makes `operation` on `name` fail with `error`.
    void Fail(const std::string& operation, const std::string& name, uint32_t error) {
        const std::string path = m_dir / name;
        platform::UseFileFault([=](const std::string& op, const std::string& p) -> uint32_t {
            return op == operation && p == path ? error : platform::kOk;
        });
    }
    // Counts the file writes, that fail none.
    void CountWrites() {
        m_writes = 0;
        platform::UseFileFault([this](const std::string& op, const std::string&) -> uint32_t {
            if (op == "write") ++m_writes;
            return platform::kOk;
        });
    }

    test::TempFolder m_dir;
    int m_writes = 0;
};

TEST_F(SettingsFiles, AFirstStartWritesBothFilesOnlyOnceSomethingChanged) {
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(ProblemText().empty());
    SaveAll();
    EXPECT_FALSE(Exists("Tarnwick.ini"));
    EXPECT_FALSE(Exists("Tarnwick.world.ini"));

    Config("Map").SetInt("zoom", 3);
    Config("Map").SetText("Mode", "far");
    Config("").SetText("top", "1");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.ini"), "[]\r\ntop = 1\r\n\r\n[Map]\r\nMode = far\r\nzoom = 3\r\n\r\n");
    EXPECT_FALSE(Exists("Tarnwick.world.ini"));

    Config::Exact(kStore).SetText("row1", "a|b");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.world.ini"), "[Death Log]\r\nrow1 = a|b\r\n\r\n");
    EXPECT_FALSE(Exists("Tarnwick.world.ini.bak"));
    EXPECT_FALSE(Exists("Tarnwick.world.ini.tmp"));
    EXPECT_FALSE(Exists("Tarnwick.ini.tmp"));
    EXPECT_TRUE(Messages().empty());

    // What was written loads back as it was.
    Restart();
    EXPECT_EQ(Config("Map").Int("zoom", 0), 3);
    EXPECT_EQ(Config(kStore).Text("row1", ""), "a|b");
}

// The world file of sections of thousands of keys is made again only where
// keys changed; what is written is always the whole file, as one text of
// every section would be, and nothing is written when no text changed.
TEST_F(SettingsFiles, AWorldFileIsWrittenWholeWhicheverKeysChange) {
    Config store = Config::Exact(kStore);
    for (int i = 0; i < 3000; ++i) store.SetText(("row" + std::to_string(1000 + i)).c_str(), std::to_string(i));
    Config::Exact("Other").SetText("a", "1");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.world.ini"), WholeWorldText());

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a key in the middle", [&] { store.SetText("row2500", "changed"); }},
        {"a key before the first", [&] { store.SetText("a", "first"); }},
        {"a key after the last", [&] { store.SetText("zz", "last"); }},
        {"a run of keys removed", [&] {
             for (int i = 1400; i < 2700; ++i) store.Remove(("row" + std::to_string(i)).c_str());
         }},
        {"the first key removed", [&] { store.Remove("a"); }},
        {"keys added where others went", [&] {
             for (int i = 1500; i < 1600; ++i) store.SetText(("row" + std::to_string(i)).c_str(), "back");
         }},
        {"another section", [&] { Config::Exact("Other").SetText("b", "2"); }},
        {"a section emptied", [&] { Config::Exact("Other").Remove("a"); Config::Exact("Other").Remove("b"); }},
        {"a section made", [&] { Config::Exact("Again").SetText("c", "3"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        SaveAll();
        files::Flush(15000);
        EXPECT_EQ(Get("Tarnwick.world.ini"), WholeWorldText());
    }

    // A change and its undoing before the save: no text changed, nothing written.
    CountWrites();
    store.SetText("row1000", "other");
    store.SetText("row1000", "0");
    SaveAll();
    files::Flush(15000);
    EXPECT_EQ(m_writes, 0);

    // What was written reads back as it was.
    const std::string written = Get("Tarnwick.world.ini");
    Restart();
    EXPECT_EQ(WholeWorldText(), written);
    EXPECT_EQ(store.Text("zz", ""), "last");
}

// The changed keys' lines are put into the texts kept between saves: over
// random changes of every kind (values, keys added and removed one by one, a
// run filled past its cut, a run emptied, most keys at once, the first and
// the last key), each save writes what one text of every section would be.
TEST_F(SettingsFiles, WorldSavesOfRandomChangesWriteWhatAWholeTextWould) {
    std::mt19937 random(57);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const auto key = [&](int n) { return (pick(3) == 0 ? "n" : "p") + std::to_string(pick(n)); };
    const auto value = [&] { return std::string(static_cast<size_t>(pick(40)), static_cast<char>('a' + pick(26))); };
    const char* const sections[] = {kStore, "Other", "Third"};
    for (const char* name : sections)
        for (int i = 0; i < 300; ++i) Config::Exact(name).SetText(key(1000).c_str(), value());
    SaveAll();
    files::Flush(15000);
    ASSERT_EQ(Get("Tarnwick.world.ini"), WholeWorldText());
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Config section = Config::Exact(sections[pick(3)]);
        switch (pick(8)) {
            case 0:  // a few values, keys added and keys removed
            case 1:
            case 2:
                for (int i = pick(6); i >= 0; --i) {
                    const std::string k = key(1000);
                    if (pick(3) == 0)
                        section.Remove(k.c_str());
                    else
                        section.SetText(k.c_str(), value());
                }
                break;
            case 3: {  // keys added next to each other: a run past its cut
                const int from = pick(900);
                for (int i = 0; i < 80; ++i) section.SetText(("p" + std::to_string(from) + "x" + std::to_string(i)).c_str(), value());
                break;
            }
            case 4:  // a stretch of keys removed: runs emptied
                for (const std::string& k : section.Keys())
                    if (k.compare(0, 2, "p" + std::to_string(pick(10))) == 0) section.Remove(k.c_str());
                break;
            case 5:  // most keys at once
                for (const std::string& k : section.Keys()) section.SetText(k.c_str(), value());
                break;
            case 6:  // a value set and set back: nothing to write for it
                if (const std::string* held = section.Find("p1")) {
                    const std::string before = *held;
                    section.SetText("p1", "other");
                    section.SetText("p1", before);
                }
                break;
            default:  // keys before the first and after the last, and their removal
                section.SetText("a", value());
                section.SetText("zz", value());
                if (pick(2) == 0) section.Remove("a");
                if (pick(2) == 0) section.Remove("zz");
                break;
        }
        SaveAll();
        files::Flush(15000);
        ASSERT_EQ(Get("Tarnwick.world.ini"), WholeWorldText());
    }
}

// The world file's text is made when its write runs, on the writer: saves
// handed while the writer is busy write the world as it stands when their
// turn comes (the changes of the later saves with it, runs made again, cut,
// dropped, a section made), and those after them find nothing left to write.
TEST_F(SettingsFiles, QueuedWorldWritesWriteTheWorldAsItStandsWhenTheyRun) {
    Config store = Config::Exact(kStore);
    for (int i = 0; i < 1000; ++i) store.SetText(("row" + std::to_string(1000 + i)).c_str(), std::to_string(i));
    SaveAll();
    files::Flush(15000);

    const std::function<void()> changes[] = {
        [&] { store.SetText("row1500", "first"); },
        [&] { for (int i = 1100; i < 1400; ++i) store.Remove(("row" + std::to_string(i)).c_str()); },
        [&] { for (int i = 0; i < 600; ++i) store.SetText(("row15" + std::to_string(i)).c_str(), "new"); },
        [&] { store.SetText("row1500", "second"); Config::Exact("Other").SetText("a", "1"); },
    };
    Strings expected;
    Strings written;
    // The first write runs at its save (no writer thread here); the saves
    // made while it runs queue behind it.
    platform::UseFileFault([&](const std::string& op, const std::string& path) -> uint32_t {
        if (op != "move" || path != WorldPath()) return platform::kOk;
        written.push_back(Get("Tarnwick.world.ini.tmp"));
        if (written.size() == 1) {
            for (size_t i = 1; i < std::size(changes); ++i) {
                changes[i]();
                SaveAll();
            }
            expected.push_back(WholeWorldText());
        }
        return platform::kOk;
    });
    changes[0]();
    expected.insert(expected.begin(), WholeWorldText());
    SaveAll();
    files::Flush(15000);
    platform::UseFileFault(nullptr);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Get("Tarnwick.world.ini"), expected.back());
}

TEST_F(SettingsFiles, AMainFileIsRewrittenOnlyWhenItsWrittenFormChanges) {
    Put("Tarnwick.ini", "; my notes\n[Map]\nzoom=3\n\n[Empty]\n");
    Restart();
    CountWrites();
    SaveAll();
    Config("Map").SetInt("zoom", 4);
    Config("Map").SetInt("zoom", 3);
    SaveAll();
    EXPECT_EQ(m_writes, 0);
    EXPECT_EQ(Get("Tarnwick.ini"), "; my notes\n[Map]\nzoom=3\n\n[Empty]\n");

    Config("Map").SetInt("zoom", 5);
    SaveAll();
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(Get("Tarnwick.ini"), "[Map]\r\nzoom = 5\r\n\r\n");

    // Removing the last key of a section leaves the section out.
    Config("Map").Remove("zoom");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.ini"), "");
}

TEST_F(SettingsFiles, MainFileDecisionTable) {
    const std::string locked = "Tarnwick.ini is there and could not be read: it is left alone, and nothing is saved "
                               "to it until it has been read";
    struct Case {
        const char* name;
        const char* text;  // null: no file
        bool nul;
        const char* failing;  // the operation that fails on the file, or null
        Strings log;
        bool sectionsRead;
        bool writtenAfterAChange;
    };
    const std::string path = MainPath();
    const Case cases[] = {
        {"absent", nullptr, false, nullptr, {}, false, true},
        {"read", "[Map]\nzoom=3\n", false, nullptr, {}, true, true},
        {"unreadable", "[Map]\nzoom=3\n", false, "read", {"ERROR settings: " + path.substr(0, path.size() - 12) + locked}, false,
         false},
        {"put aside", nullptr, true, nullptr,
         {"ERROR settings: " + path + " made no sense (it may have been cut short while it was written); it was put aside as " +
          path + ".damaged and the settings start afresh"},
         false, true},
        {"not put aside", nullptr, true, "move",
         {"ERROR settings: " + path + " makes no sense and could not be put aside: it is left alone, and nothing is saved to "
                                "it until it has been read"},
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Delete(MainPath());
        platform::Delete(MainPath() + ".damaged");
        if (c.text) Put("Tarnwick.ini", c.text);
        if (c.nul) Put("Tarnwick.ini", kNul);
        const std::string before = Get("Tarnwick.ini");
        if (c.failing) Fail(c.failing, std::string(c.failing) == "move" ? "Tarnwick.ini.damaged" : "Tarnwick.ini", 32);
        Restart();
        EXPECT_EQ(Messages(), c.log);
        EXPECT_EQ(Config("Map").Int("zoom", 0), c.sectionsRead ? 3 : 0);
        EXPECT_EQ(ProblemText().empty(), c.failing == nullptr);
        if (c.nul && !c.failing) {
            EXPECT_EQ(Get("Tarnwick.ini.damaged"), kNul);
            EXPECT_FALSE(Exists("Tarnwick.ini"));
        }
        Config("Map").SetInt("pan", 1);
        SaveAll();
        platform::UseFileFault(nullptr);
        if (c.writtenAfterAChange) {
            EXPECT_NE(Get("Tarnwick.ini").find("pan = 1"), std::string::npos);
        } else {
            EXPECT_EQ(Get("Tarnwick.ini"), before);
        }
    }
}

TEST_F(SettingsFiles, WorldFileDecisionTable) {
    const std::string world = WorldPath();
    const std::string leftAlone = ": it is left alone, and nothing is saved to it until it has been read";
    const std::string fromBackup = "settings: the backup of " + world + " is what is known for this session";
    const std::string putAside = "ERROR settings: " + world + " made no sense; it was put aside as " + world + ".damaged and ";
    enum File { kAbsent, kGood, kSenseless, kLocked };
    struct Case {
        const char* name;
        File file;
        bool backup;
        bool putAsideFails;
        const char* known;  // row1 as loaded
        Strings log;
        const char* fileAfterLoad;  // null: as it was
        bool writtenAfterAChange;
    };
    const std::string good = "[Death Log]\r\nrow1 = file\r\n\r\n";
    const std::string backup = "[Death Log]\r\nrow1 = backup\r\n\r\n";
    const Case cases[] = {
        {"absent", kAbsent, false, false, "", {}, nullptr, true},
        {"read", kGood, true, false, "file", {}, nullptr, true},
        {"unreadable with backup", kLocked, true, false, "backup",
         {"ERROR settings: " + world + " is there and could not be read" + leftAlone, fromBackup}, nullptr, false},
        {"unreadable", kLocked, false, false, "", {"ERROR settings: " + world + " is there and could not be read" + leftAlone},
         nullptr, false},
        {"put aside with backup", kSenseless, true, false, "backup", {putAside + "its backup is what is known"},
         backup.c_str(), true},
        {"put aside", kSenseless, false, false, "",
         {putAside + "there is no backup to go by, so what was learned starts afresh"}, "", true},
        {"not put aside with backup", kSenseless, true, true, "backup",
         {"ERROR settings: " + world + " makes no sense and could not be put aside" + leftAlone, fromBackup}, nullptr, false},
        {"not put aside", kSenseless, false, true, "",
         {"ERROR settings: " + world + " makes no sense and could not be put aside" + leftAlone}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"Tarnwick.world.ini", "Tarnwick.world.ini.bak", "Tarnwick.world.ini.damaged"})
            platform::Delete(m_dir / name);
        if (c.file == kGood || c.file == kLocked) Put("Tarnwick.world.ini", good);
        if (c.file == kSenseless) Put("Tarnwick.world.ini", kNul);
        if (c.backup) Put("Tarnwick.world.ini.bak", backup);
        const std::string before = Get("Tarnwick.world.ini");
        if (c.file == kLocked) Fail("read", "Tarnwick.world.ini", platform::kErrorSharingViolation);
        if (c.putAsideFails) Fail("move", "Tarnwick.world.ini.damaged", platform::kErrorAccessDenied);
        Restart();
        platform::UseFileFault(nullptr);
        EXPECT_EQ(Messages(), c.log);
        EXPECT_EQ(Config::Exact(kStore).Text("row1", ""), c.known);
        EXPECT_EQ(Get("Tarnwick.world.ini"), c.fileAfterLoad ? std::string(c.fileAfterLoad) : before);
        if (c.file == kSenseless && !c.putAsideFails) {
            EXPECT_EQ(Get("Tarnwick.world.ini.damaged"), kNul);
        }
        // Written at once from the backup: no further ".bak" copy of it.
        if (c.backup) {
            EXPECT_EQ(Get("Tarnwick.world.ini.bak"), backup);
        }

        if (c.file == kLocked) Fail("read", "Tarnwick.world.ini", platform::kErrorSharingViolation);
        Config::Exact(kStore).SetText("row2", "new");
        SaveAll();
        platform::UseFileFault(nullptr);
        const std::string after = Get("Tarnwick.world.ini");
        if (c.writtenAfterAChange) {
            EXPECT_NE(after.find("row2 = new"), std::string::npos);
        } else {
            EXPECT_EQ(after, before);
        }
        if (c.file == kGood) {
            EXPECT_EQ(Get("Tarnwick.world.ini.bak"), good);
        }
    }
}

TEST_F(SettingsFiles, TheWorldBackupIsMadeOncePerStartAndOnlyOfAFileWithSections) {
    Put("Tarnwick.world.ini", "[Death Log]\nrow1=first\n");
    Restart();
    Config::Exact(kStore).SetText("row1", "second");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.world.ini.bak"), "[Death Log]\nrow1=first\n");
    Config::Exact(kStore).SetText("row1", "third");
    SaveAll();
    LoadAll();  // a profile switch: not a new start
    Config::Exact(kStore).SetText("row1", "fourth");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.world.ini.bak"), "[Death Log]\nrow1=first\n");
    EXPECT_EQ(Get("Tarnwick.world.ini"), "[Death Log]\r\nrow1 = fourth\r\n\r\n");

    Restart();  // the next start copies the file the previous one left
    Config::Exact(kStore).SetText("row1", "fifth");
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.world.ini.bak"), "[Death Log]\r\nrow1 = fourth\r\n\r\n");

    // A world file without a section at start gets no copy.
    platform::Delete(WorldPath() + ".bak");
    Put("Tarnwick.world.ini", "; nothing yet\n");
    Restart();
    Config::Exact(kStore).SetText("row1", "sixth");
    SaveAll();
    EXPECT_FALSE(Exists("Tarnwick.world.ini.bak"));
}

TEST_F(SettingsFiles, AFailedBackupIsLoggedAndTheFileWrittenAllTheSame) {
    Put("Tarnwick.world.ini", "[Death Log]\nrow1=first\n");
    Restart();
    Fail("move", "Tarnwick.world.ini.bak", platform::kErrorAccessDenied);
    Config::Exact(kStore).SetText("row1", "second");
    SaveAll();
    EXPECT_EQ(Messages(), (Strings{"ERROR settings: no backup of " + WorldPath() +
                                   " could be made (error 5); it is written all the same"}));
    EXPECT_EQ(Get("Tarnwick.world.ini"), "[Death Log]\r\nrow1 = second\r\n\r\n");

    // A world file gone since the load: nothing to copy, nothing to say.
    platform::UseFileFault(nullptr);
    ForgetWorldLoad();
    LoadAll();
    platform::Delete(WorldPath());
    log::detail::Reset(m_dir.Path());
    Config::Exact(kStore).SetText("row1", "third");
    SaveAll();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Get("Tarnwick.world.ini"), "[Death Log]\r\nrow1 = third\r\n\r\n");
}

TEST_F(SettingsFiles, AFailedWriteLeavesTheOldFileIsLoggedOnceAndIsTriedAgainInFull) {
    const std::string failed = "ERROR settings: " + MainPath() +
                               " could not be written (error 5); the file is left as it was and tried again at the "
                               "next save";
    Config("Map").SetInt("zoom", 1);
    SaveAll();
    ASSERT_EQ(Get("Tarnwick.ini"), "[Map]\r\nzoom = 1\r\n\r\n");

    for (const char* operation : {"move", "write"}) {
        SCOPED_TRACE(operation);
        log::detail::Reset(m_dir.Path());
        Fail(operation, std::string(operation) == "move" ? "Tarnwick.ini" : "Tarnwick.ini.tmp",
             platform::kErrorAccessDenied);
        Config("Map").SetInt("zoom", 2);
        SaveAll();
        SaveAll();  // nothing changed, but the failed text is written again
        Config("Map").SetInt("zoom", 3);
        SaveAll();
        EXPECT_EQ(Messages(), (Strings{failed}));
        EXPECT_EQ(Get("Tarnwick.ini"), "[Map]\r\nzoom = 1\r\n\r\n");
        EXPECT_FALSE(Exists("Tarnwick.ini.tmp"));

        platform::UseFileFault(nullptr);
        SaveAll();
        EXPECT_EQ(Get("Tarnwick.ini"), "[Map]\r\nzoom = 3\r\n\r\n");
        Config("Map").SetInt("zoom", 1);
        SaveAll();
    }

    // The world file likewise: the whole file is written again.
    log::detail::Reset(m_dir.Path());
    Config::Exact(kStore).SetText("row1", "a");
    Config::Exact("Other").SetText("row1", "b");
    Fail("move", "Tarnwick.world.ini", platform::kErrorAccessDenied);
    SaveAll();
    SaveAll();
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_FALSE(Exists("Tarnwick.world.ini"));
    platform::UseFileFault(nullptr);
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.world.ini"), "[Death Log]\r\nrow1 = a\r\n\r\n[Other]\r\nrow1 = b\r\n\r\n");
}

TEST_F(SettingsFiles, OldStoreRowsLeaveTheMainFileOnlyOnceTheWorldFileIsSafelyWritten) {
    Put("Tarnwick.ini", "[Death Log]\r\nenabled = 1\r\nrow1 = old\r\n\r\n[Map]\r\nzoom = 1\r\n\r\n");
    Restart();
    EXPECT_EQ(g_asLoaded[kStore].keys, (KeyValues{{"row1", "old"}}));
    EXPECT_FALSE(Config(kStore).Has("row1"));
    EXPECT_EQ(BuildMainText(), Get("Tarnwick.ini"));

    // Rewrites of the main file keep the rows while their store has not taken them.
    Config("Map").SetInt("zoom", 2);
    SaveAll();
    EXPECT_NE(Get("Tarnwick.ini").find("row1 = old"), std::string::npos);

    // The store takes them; its world write fails, so they stay.
    EXPECT_EQ(Config::AsLoaded(kStore).Text("row1", ""), "old");
    Fail("move", "Tarnwick.world.ini", platform::kErrorAccessDenied);
    Config::Exact(kStore).SetText("row1", "old");
    SaveAll();
    SaveAll();
    EXPECT_NE(Get("Tarnwick.ini").find("row1 = old"), std::string::npos);
    platform::UseFileFault(nullptr);

    // While the world write waits in the writer's queue, they stay as well.
    files::Enqueue([this] {
        SaveAll();
        EXPECT_NE(Get("Tarnwick.ini").find("row1 = old"), std::string::npos);
        EXPECT_FALSE(Exists("Tarnwick.world.ini"));
    });
    EXPECT_EQ(Get("Tarnwick.world.ini"), "[Death Log]\r\nrow1 = old\r\n\r\n");

    // The next save finds the world file written and drops them.
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.ini"), "[Death Log]\r\nenabled = 1\r\n\r\n[Map]\r\nzoom = 2\r\n\r\n");
    EXPECT_TRUE(g_asLoaded.empty());
}

TEST_F(SettingsFiles, RowsOfAStoreThatNeverReadsThemStayInTheMainFile) {
    Put("Tarnwick.ini", "[Death Log]\r\nrow1 = old\r\n\r\n");
    Restart();
    EXPECT_TRUE(g_mainSections.empty());
    Config::Exact(kStore).SetText("row2", "new");  // a write without a read first
    Config("Map").SetInt("zoom", 1);
    SaveAll();
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.ini"), "[Death Log]\r\nrow1 = old\r\n\r\n[Map]\r\nzoom = 1\r\n\r\n");
}

TEST_F(SettingsFiles, LegacySourcesRemoveKeysOfTheActiveProfileOnly) {
    Put("Tarnwick.world.ini",
        "[Legacy sources]\ne1=Default|Map|zoom\ne2=Default|Map\ne3=Alt|Map|pan\ne4=Default|Map|pan|x\n"
        "e5=Default|Old\\sMap|z\\|o\\\\om\n");
    const std::string main = "[Map]\r\npan = 1\r\nzoom = 1\r\n\r\n[Old Map]\r\nz|o\\om = 2\r\n\r\n";
    Put("Tarnwick.ini", main);
    Put("Tarnwick.Alt.ini", main);
    Restart();
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.ini"), "[Map]\r\npan = 1\r\n\r\n");

    SetMainFile(m_dir / "Tarnwick.Alt.ini");
    LoadAll();
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.Alt.ini"), "[Map]\r\nzoom = 1\r\n\r\n[Old Map]\r\nz|o\\om = 2\r\n\r\n");
    EXPECT_NE(Get("Tarnwick.world.ini").find("e1=Default|Map|zoom"), std::string::npos);
}

TEST_F(SettingsFiles, NamesAndProblemsOfTheFiles) {
    SetMainFile("Tarnwick.ini");
    EXPECT_EQ(WorldFile(), "Tarnwick.world.ini");
    SetMainFile("C:\\Games\\Ashen\\Tarnwick.Alt.ini");
    EXPECT_EQ(WorldFile(), "C:\\Games\\Ashen\\Tarnwick.world.ini");
    SetMainFile("/games/ashen/x.ini");
    EXPECT_EQ(WorldFile(), "/games/ashen/Tarnwick.world.ini");

    g_mainProblem = "a";
    g_worldProblem = "b";
    EXPECT_EQ(ProblemText(), "a. b");
    g_mainProblem.clear();
    EXPECT_EQ(ProblemText(), "b");
    g_worldProblem.clear();
    EXPECT_EQ(ProblemText(), "");
}

TEST_F(SettingsFiles, ANewMainFileWithoutALoadGetsTheSettingsInMemory) {
    Config("Map").SetInt("zoom", 7);
    SaveAll();
    g_mainChanged = false;
    SetMainFile(MainPath());
    EXPECT_FALSE(g_mainChanged);
    SetMainFile(m_dir / "Tarnwick.Copy.ini");
    EXPECT_TRUE(g_mainChanged);
    SaveAll();
    EXPECT_EQ(Get("Tarnwick.Copy.ini"), "[Map]\r\nzoom = 7\r\n\r\n");
}

// A world write on the writer thread may end at any moment of a save on the
// game's thread. For every such moment, and for a write that fails and one
// that succeeds, the row taken over from the older main file is on a disk
// throughout: in the main file until the world file holds it.
TEST_F(SettingsFiles, ARowTakenOverIsOnADiskWheneverTheWorldWriteEnds) {
    std::thread writerThread([] { files::WriterLoop(); });
    for (int i = 0; i < 10000 && !files::WriterState().running; ++i) platform::SleepMs(1);
    ASSERT_TRUE(files::WriterState().running);

    const auto onDisk = [this](const std::string& name) { return Get(name).find("row1 = old") != std::string::npos; };
    const std::string temporary = WorldPath() + ".tmp";
    // Moments 0 to 2 lie inside the save (each time the game's side read or
    // changed what it shares with the write); 3 is after it.
    for (int moment = 0; moment <= 3; ++moment) {
        for (const bool fails : {true, false}) {
            SCOPED_TRACE(testing::Message() << "moment " << moment << (fails ? ", failing" : ", written"));
            platform::Delete(WorldPath());
            Put("Tarnwick.ini", "[Death Log]\r\nrow1 = old\r\n\r\n[Map]\r\nzoom = 1\r\n\r\n");
            Restart();
            // The store takes the row over.
            ASSERT_EQ(Config::AsLoaded(kStore).Text("row1", ""), "old");
            Config::Exact(kStore).SetText("row1", "old");

            // The world write waits here until the schedule lets it end.
            test::Signal gate;
            platform::UseFileFault([&gate, temporary, fails](const std::string& op, const std::string& path) -> uint32_t {
                if (op != "write" || path != temporary) return platform::kOk;
                gate.Wait();
                return fails ? platform::kErrorDiskFull : platform::kOk;
            });
            int seen = 0;
            detail::SetSharedStateHook([&] {
                if (seen++ != moment) return;
                gate.Raise();
                files::Flush(15000);
            });
            SaveAll();
            detail::SetSharedStateHook(nullptr);
            gate.Raise();
            ASSERT_TRUE(files::Flush(15000));
            EXPECT_TRUE(onDisk("Tarnwick.ini") || onDisk("Tarnwick.world.ini"));
            EXPECT_EQ(onDisk("Tarnwick.world.ini"), !fails);

            // Once the world file is written, the main file lets the row go.
            platform::UseFileFault(nullptr);
            SaveAll();
            ASSERT_TRUE(files::Flush(15000));
            EXPECT_TRUE(onDisk("Tarnwick.ini") || onDisk("Tarnwick.world.ini"));
            SaveAll();
            ASSERT_TRUE(files::Flush(15000));
            EXPECT_TRUE(onDisk("Tarnwick.world.ini"));
            EXPECT_FALSE(onDisk("Tarnwick.ini"));
        }
    }
    files::StopWriter(15000);
    writerThread.join();
}

// The process is killed at each moment of a save that copies the world file
// to its ".bak" first: whatever copy is left is complete or there is none, and
// a load that goes by the backup says so.
TEST_F(SettingsFiles, AKillWhileTheBackupIsMadeNeverLeavesAShortBackup) {
    std::string world = "[Death Log]\r\n";
    for (int i = 0; i < 200; ++i) world += "row" + std::to_string(i) + " = seen " + std::to_string(i) + "\r\n";
    world += "\r\n";
    const std::string putAside = "ERROR settings: " + WorldPath() + " made no sense; it was put aside as " + WorldPath() +
                                 ".damaged and ";
    for (int kill = 1;; ++kill) {
        SCOPED_TRACE(testing::Message() << "killed at file operation " << kill);
        for (const char* name : {"Tarnwick.world.ini", "Tarnwick.world.ini.bak", "Tarnwick.world.ini.bak.tmp",
                                 "Tarnwick.world.ini.tmp", "Tarnwick.world.ini.damaged"})
            platform::Delete(m_dir / name);
        Put("Tarnwick.world.ini", world);
        Restart();
        Config::Exact(kStore).SetText("row0", "changed");

        // The operation numbered `kill` is cut off halfway through: what it
        // writes holds half of the old file; nothing after it happens.
        int operations = 0;
        bool cutting = false, killed = false;
        platform::UseFileFault([&](const std::string& op, const std::string& path) -> uint32_t {
            if (cutting) return platform::kOk;  // the half write itself
            if (killed) return platform::kErrorAccessDenied;
            if (++operations < kill) return platform::kOk;
            cutting = true;
            if (op == "write" || op == "copy") platform::WriteWhole(path, world.substr(0, world.size() / 2), false);
            cutting = false;
            killed = true;
            return platform::kErrorAccessDenied;
        });
        SaveAll();
        platform::UseFileFault(nullptr);
        if (!killed) break;  // every operation of the save had its turn

        // The next start finds the world file damaged.
        Put("Tarnwick.world.ini", kNul);
        Restart();
        const bool backup = Exists("Tarnwick.world.ini.bak");
        if (backup) {
            EXPECT_TRUE(Get("Tarnwick.world.ini.bak") == world) << "the backup is cut short";
        }
        EXPECT_EQ(Messages(), (Strings{putAside + (backup ? "its backup is what is known"
                                                           : "there is no backup to go by, so what was learned starts "
                                                             "afresh")}));
        EXPECT_EQ(Config::Exact(kStore).Keys().size(), backup ? 200u : 0u);
    }
}

// A secret that stood clear in the world file, sealed: once the file holds
// it sealed, none of its copies holds it clear, and each copy is still what it
// was with the sealed form in place of the clear text.
class SealedSecrets : public SettingsFiles {
protected:
    static constexpr const char* kClear = "c1ea2c1ea2c1ea2c1ea2";
    static constexpr const char* kSealed = "sealed:5ea1ed";
    const std::string m_world = std::string("[Keys]\r\naccount1 = Wren|") + kClear + "|member\r\n\r\n";
    const std::string m_olderWorld = std::string("[Keys]\r\naccount1 = Wren|") + kClear + "|pending\r\n\r\n";
    const std::string m_damaged = "[Keys]\r\naccount1 = Wren|" + std::string(kClear) + std::string("|\0", 2);
    const std::string m_sealedWorld = std::string("[Keys]\r\naccount1 = Wren|") + kSealed + "|member\r\n\r\n";

    // The world file, a backup, a file put aside and a backup's copy cut
    // short, every one holding the secret clear; then a new start.
    void PutFiles(const std::string& world) {
        for (const std::string& name : platform::ListFolder(m_dir.Path(), "Tarnwick.world.ini*"))
            platform::Delete(m_dir / name);
        Put("Tarnwick.world.ini", world);
        Put("Tarnwick.world.ini.bak", m_olderWorld);
        Put("Tarnwick.world.ini.damaged", m_damaged);
        Put("Tarnwick.world.ini.bak.tmp", m_olderWorld.substr(0, m_olderWorld.size() - 5));
        Restart();
    }
    // The secret sealed, as its owner does once it read it clear.
    void Seal() {
        SealInCopies(kClear, kSealed);
        Config::Exact("Keys").SetText("account1", std::string("Wren|") + kSealed + "|member");
    }
    // The files of the folder that hold the secret clear.
    Strings HoldingTheSecret() const { return test::FilesHolding(m_dir, {kClear}); }
};

TEST_F(SealedSecrets, NoCopyKeepsASecretOnceTheFileHoldsItSealed) {
    PutFiles(m_world);
    Seal();
    SaveAll();
    files::Flush(15000);
    EXPECT_EQ(HoldingTheSecret(), Strings{});
    EXPECT_EQ(Get("Tarnwick.world.ini"), m_sealedWorld);
    // The backup is the file as the last run left it, the secret sealed.
    EXPECT_EQ(Get("Tarnwick.world.ini.bak"), "[Keys]\r\naccount1 = Wren|" + std::string(kSealed) + "|member\r\n\r\n");
    EXPECT_EQ(Get("Tarnwick.world.ini.damaged"), "[Keys]\r\naccount1 = Wren|" + std::string(kSealed) + std::string("|\0", 2));
    EXPECT_FALSE(Exists("Tarnwick.world.ini.bak.tmp"));
    EXPECT_TRUE(Messages().empty());

    // The backup still serves when the file is found damaged at a start.
    Put("Tarnwick.world.ini", kNul);
    Restart();
    EXPECT_EQ(Config::Exact("Keys").Text("account1", ""), std::string("Wren|") + kSealed + "|member");

    // With no backup to make this time (not the first write of the start),
    // the copies there are sealed all the same.
    PutFiles(m_world);
    Config::Exact("Keys").SetText("other", "1");
    SaveAll();
    Seal();
    SaveAll();
    files::Flush(15000);
    EXPECT_EQ(HoldingTheSecret(), Strings{});
    EXPECT_EQ(Get("Tarnwick.world.ini.bak"), "[Keys]\r\naccount1 = Wren|" + std::string(kSealed) + "|member\r\n\r\n");

    // A file found damaged at the start is put aside and written again at
    // once from its backup, both with the secret clear; sealed, it is in
    // neither, nor in what a backup's copy cut short left.
    PutFiles(m_damaged);
    EXPECT_EQ(Get("Tarnwick.world.ini"), m_olderWorld);
    Seal();
    SaveAll();
    files::Flush(15000);
    EXPECT_EQ(HoldingTheSecret(), Strings{});
    EXPECT_EQ(Get("Tarnwick.world.ini"), m_sealedWorld);
    EXPECT_EQ(Get("Tarnwick.world.ini.bak"), "[Keys]\r\naccount1 = Wren|" + std::string(kSealed) + "|pending\r\n\r\n");
    EXPECT_EQ(Get("Tarnwick.world.ini.damaged"), "[Keys]\r\naccount1 = Wren|" + std::string(kSealed) + std::string("|\0", 2));
}

TEST_F(SealedSecrets, ACopyThatCannotBeWrittenAgainGoes) {
    const std::string damaged = m_dir / "Tarnwick.world.ini.damaged";
    struct Case {
        const char* name;
        bool deleteFails;
        Strings log;
    };
    const Case cases[] = {
        {"deleted", false, {}},
        {"left, and said so", true,
         {"ERROR settings: " + damaged +
          " may hold a secret in the clear and could neither be written again nor deleted (error 5)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFiles(m_world);
        Seal();
        platform::UseFileFault([&](const std::string& op, const std::string& path) -> uint32_t {
            const bool fails = (op == "move" && path == damaged) || (c.deleteFails && op == "delete" && path == damaged);
            return fails ? platform::kErrorAccessDenied : platform::kOk;
        });
        SaveAll();
        files::Flush(15000);
        platform::UseFileFault(nullptr);
        EXPECT_EQ(Messages(), c.log);
        EXPECT_EQ(HoldingTheSecret(), c.deleteFails ? Strings{"Tarnwick.world.ini.damaged"} : Strings{});
        // The file is written whatever became of its copies.
        EXPECT_EQ(Get("Tarnwick.world.ini"), m_sealedWorld);
    }
}

// The process is killed at each moment of the save that seals the secret:
// while the file still holds it clear its copies may too, but once the file
// holds it sealed no copy holds it clear; every file left is whole; and the
// next start, sealing it again where it is still clear, leaves it nowhere.
TEST_F(SealedSecrets, AKillAtAnyMomentOfTheSaveLeavesNoSecretBesideASealedFile) {
    for (int kill = 1;; ++kill) {
        SCOPED_TRACE(testing::Message() << "killed at file operation " << kill);
        PutFiles(m_world);
        Seal();
        const bool killed = test::KilledAt(kill, [] {
            SaveAll();
            files::Flush(15000);
        });
        if (!killed) break;  // every operation of the save had its turn

        const std::string world = Get("Tarnwick.world.ini");
        EXPECT_TRUE(world == m_world || world == m_sealedWorld) << world;
        if (world == m_sealedWorld) {
            EXPECT_EQ(HoldingTheSecret(), Strings{});
        }
        const std::string backup = Get("Tarnwick.world.ini.bak");
        EXPECT_TRUE(backup == m_olderWorld ||
                    backup == "[Keys]\r\naccount1 = Wren|" + std::string(kSealed) + "|member\r\n\r\n")
            << backup;

        Restart();
        if (test::Has(Config::Exact("Keys").Text("account1", ""), kClear)) Seal();
        Config::Exact("Keys").SetText("more", "1");
        SaveAll();
        files::Flush(15000);
        EXPECT_EQ(HoldingTheSecret(), Strings{});
        EXPECT_EQ(Config::Exact("Keys").Text("account1", ""), std::string("Wren|") + kSealed + "|member");
    }
}

// The same for a secret that the main file holds in a store's rows, and for
// one whose lines go (a row refused for it), each file with its copies: a
// file that holds the secret no more has no copy that holds it, a file left
// is whole, and the save that ends leaves the secret nowhere, though it finds
// the world write under way (as the save at a stop does).
TEST_F(SealedSecrets, AKillAtAnyMomentLeavesNoSecretBesideAFileThatLostIt) {
    const std::string clearRow = std::string("row1 = Wren|") + kClear + "|member\r\n";
    const std::string sealedRow = std::string("row1 = Wren|") + kSealed + "|member\r\n";
    const std::string map = "[Map]\r\nzoom = 1\r\n\r\n";
    const std::string other = "row2 = Moss|-|member\r\n";
    struct Case {
        const char* name;
        std::string sealed;  // the secret's sealed form; empty: its lines go
        std::string world, main;            // the files and their copies at the start; none when empty
        std::string worldAfter, mainAfter;  // the files, and their backups, once saved
    };
    const Case cases[] = {
        {"sealed in the main file's rows", kSealed, "", "[Death Log]\r\n" + clearRow + "\r\n" + map,
         "[Death Log]\r\n" + sealedRow + "\r\n", "[Death Log]\r\n" + sealedRow + "\r\n" + map},
        {"dropped from the world file", "", "[Death Log]\r\n" + clearRow + other + "\r\n", "",
         "[Death Log]\r\n" + other + "\r\n", ""},
    };
    const auto saveAtStop = [] {
        files::Enqueue([] { SaveAll(); });
        files::Flush(15000);
    };
    for (const Case& c : cases) {
        // The owner of the row takes it, sealed or refused.
        const auto take = [&c] {
            Config::AsLoaded(kStore);
            SealInCopies(kClear, c.sealed);
            if (c.sealed.empty())
                Config::Exact(kStore).Remove("row1");
            else
                Config::Exact(kStore).SetText("row1", "Wren|" + c.sealed + "|member");
        };
        for (int kill = 1;; ++kill) {
            SCOPED_TRACE(testing::Message() << c.name << ", killed at file operation " << kill);
            for (const std::string& name : platform::ListFolder(m_dir.Path(), "Tarnwick.*"))
                platform::Delete(m_dir / name);
            ASSERT_TRUE(test::PutWithCopies(WorldPath(), c.world));
            ASSERT_TRUE(test::PutWithCopies(MainPath(), c.main));
            Restart();
            take();
            if (!test::KilledAt(kill, saveAtStop)) {
                EXPECT_EQ(HoldingTheSecret(), Strings{});
                EXPECT_EQ(Get("Tarnwick.world.ini"), c.worldAfter);
                EXPECT_EQ(Get("Tarnwick.ini"), c.mainAfter);
                for (const auto& [file, text] : {std::pair{"Tarnwick.world.ini", c.world}, {"Tarnwick.ini", c.main}})
                    if (!text.empty()) {
                        EXPECT_EQ(Get(file + std::string(".bak")), Get(file));
                    }
                break;  // every operation of the save had its turn
            }
            for (const auto& [file, before, after] : {std::tuple{"Tarnwick.world.ini", c.world, c.worldAfter},
                                                      {"Tarnwick.ini", c.main, c.mainAfter}}) {
                const std::string text = Get(file);
                EXPECT_TRUE(text == before || text == after) << file << ": " << text;
            }
            EXPECT_EQ(test::CopiesHoldingMoreThanTheirFile(HoldingTheSecret(), {"Tarnwick.world.ini", "Tarnwick.ini"}),
                      Strings{});

            Restart();
            if (test::Has(Config::AsLoaded(kStore).Text("row1", ""), kClear) ||
                test::Has(Config::Exact(kStore).Text("row1", ""), kClear))
                take();
            saveAtStop();
            EXPECT_EQ(HoldingTheSecret(), Strings{});
        }
    }
}

}  // namespace
}  // namespace ashen::settings
