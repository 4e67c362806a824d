// The host reads every learned store with the modules' settings and writes
// them when it saves the settings: the stores hand it their load and save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/files/writer.h"
#include "core/host/creation.h"
#include "core/host/profiles.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/settings/ini.h"
#include "core/settings/save.h"
#include "learned/store.h"
#include "tests/support/host_fixture.h"
#include "tests/learned/store_rows.h"
#include "tests/support/host_session.h"

namespace {

namespace learned = ashen::learned;
namespace internal = ashen::internal;
namespace platform = ashen::platform;
namespace settings = ashen::settings;
using storetest::Fragile;
using storetest::Row;

learned::Options<Row> HostOptions() {
    learned::Options<Row> options;
    options.title = "Host Walk";
    options.list = "p";
    options.capacity = 100;
    options.fields = storetest::RowFields;
    options.minCells = 3;
    options.sameKey = [](const Row& a, const Row& b) { return a.name == b.name; };
    return options;
}

using HostWalk = ashen::test::HostSession;

TEST_F(HostWalk, TheStoresAreReadForTheFirstTickAndWrittenAtTheStop) {
    ASSERT_EQ(ashen::platform::WriteWhole("Tarnwick.world.ini", "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\n",
                                          false),
              0u);
    // Only this store takes part in the walks.
    std::vector<learned::Base*> others;
    std::swap(others, learned::AllStores());
    {
        learned::Store<Row> store(HostOptions());
        Start();
        Frame();
        ASSERT_EQ(store.m_rows.size(), 1u) << "the host read the store";
        EXPECT_EQ(store.m_rows[0].name, "kept");

        Row learnedRow;
        learnedRow.name = "learned";
        learnedRow.count = 1;
        store.AddOrMerge(learnedRow);
        Stop();
        const std::string world = Read("Tarnwick.world.ini");
        EXPECT_NE(world.find("p0 = kept|2|0"), std::string::npos) << world;
        EXPECT_NE(world.find("p1 = learned|1|0"), std::string::npos) << "the host wrote the store:\n" << world;
    }
    std::swap(others, learned::AllStores());
}

// ---- the periodic save

learned::Options<storetest::Counted> CountedOptions(const std::string& title, const std::string& list, int capacity) {
    learned::Options<storetest::Counted> options;
    options.title = title;
    options.list = list;
    options.capacity = capacity;
    options.fields = storetest::CountedFields;
    options.minCells = 1;
    options.sameKey = [](const storetest::Counted& a, const storetest::Counted& b) { return a.number == b.number; };
    options.keyText = [](const storetest::Counted& row) { return std::to_string(row.number); };
    return options;
}

// A section of rows "<list><i> = <prefix><i>" of their own numbers 0 to rows - 1.
std::string NumberedSection(const std::string& title, const std::string& list, const std::string& prefix, int rows) {
    std::string text = "[" + title + "]\r\n" + list + ".schema = 1\r\n";
    for (int i = 0; i < rows; ++i) text += list + std::to_string(i) + " = " + prefix + std::to_string(i) + "\r\n";
    return text;
}

// While it lives, each copy of a Counted row moves the fake clock's
// high-resolution counter on by `us` microseconds.
class CopyCost {
public:
    CopyCost(platform::FakeClock& clock, int64_t us) {
        storetest::Counted::onCopy = [&clock, us] { clock.perfCounter += clock.perfFrequency / 1000000 * us; };
    }
    ~CopyCost() { storetest::Counted::onCopy = nullptr; }
    CopyCost(const CopyCost&) = delete;
    CopyCost& operator=(const CopyCost&) = delete;
};

// A store whose parts of a save are counted.
struct CountedParts : learned::Store<Row> {
    using learned::Store<Row>::Store;
    bool SavePart(uint64_t now, size_t mostRows) override {
        ++parts;
        return learned::Store<Row>::SavePart(now, mostRows);
    }
    int parts = 0;
};

// A row dropped near the front of 100,000 rows of own numbers (the map
// names of a large world) has every row after it written again: the save
// of the next cycle hands them and the files within that cycle.
TEST_F(HostWalk, ADropNearTheFrontOfALargeStoreIsWrittenWithinItsCycle) {
    constexpr int kRows = 100000;
    ASSERT_EQ(platform::WriteWhole("Tarnwick.world.ini", NumberedSection("Map names", "c", "Place ", kRows), false), 0u);
    std::vector<learned::Base*> others;
    std::swap(others, learned::AllStores());
    {
        learned::Store<storetest::Counted> store(CountedOptions("Map names", "c", kRows));
        Start();
        Frame();
        ASSERT_EQ(store.m_rows.size(), static_cast<size_t>(kRows));
        learned::DropRows(store, [](const storetest::Counted& row) { return row.number == 5; });
        Frame(30001);
        ASSERT_TRUE(internal::SaveInTurnsUnderWay());
        for (int frame = 0; frame < 30000 / 16 && internal::SaveInTurnsUnderWay(); ++frame) Frame();
        EXPECT_FALSE(internal::SaveInTurnsUnderWay()) << "the save outlasted its cycle";
        const std::string world = Read("Tarnwick.world.ini");
        EXPECT_EQ(world.find("\r\nc5 = "), std::string::npos);
        for (const char* kept : {"\r\nc4 = Place 4\r\n", "\r\nc6 = Place 6\r\n", "\r\nc99999 = Place 99999\r\n"})
            EXPECT_NE(world.find(kept), std::string::npos) << kept;
        Stop();
    }
    std::swap(others, learned::AllStores());
}

// Where the rows' copies cost the game's thread 10 microseconds each, a
// backlog of 6,000 changed rows takes more frames than the save's 30-s cycle
// has: no frame spends over 1 ms on them, the save goes on over the time of
// the next one without beginning again at the first store, and it ends by
// handing the files.
TEST_F(HostWalk, ASaveInTurnsKeepsToItsBudgetAndIsNotBegunAgainBeforeItEnds) {
    constexpr int kRows = 6000;
    ASSERT_EQ(platform::WriteWhole("Tarnwick.world.ini",
                                   "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\n\r\n" +
                                       NumberedSection("Costly", "c", "r", kRows),
                                   false),
              0u);
    std::vector<learned::Base*> others;
    std::swap(others, learned::AllStores());
    {
        CountedParts first(HostOptions());
        learned::Store<storetest::Counted> costly(CountedOptions("Costly", "c", kRows));
        Start();
        Frame();
        ASSERT_EQ(costly.m_rows.size(), static_cast<size_t>(kRows));
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(whole ? "the store told changed as a whole" : "rows changed one by one");
            for (storetest::Counted& row : costly.m_rows) {
                row.name += "!";
                if (!whole) costly.Changed(&row, true);
            }
            if (whole) costly.Changed(nullptr, true);
            const std::string last = "\r\nc" + std::to_string(kRows - 1) + " = " + costly.m_rows.back().name + "\r\n";
            first.parts = 0;
            const CopyCost cost(m_clock, 10);
            for (int frame = 0; frame < 40 && !internal::SaveInTurnsUnderWay(); ++frame) Frame(1000);
            ASSERT_TRUE(internal::SaveInTurnsUnderWay());
            int frames = 0;
            int64_t most = 0;
            for (; frames < 1000 && internal::SaveInTurnsUnderWay(); ++frames) {
                storetest::Counted::copies = 0;
                Frame(1000);
                most = std::max(most, storetest::Counted::copies);
            }
            EXPECT_FALSE(internal::SaveInTurnsUnderWay());
            EXPECT_GT(frames, 30) << "the save spans the time of the next one";
            EXPECT_LE(most, 100) << "copies of 1 ms in a frame";
            EXPECT_EQ(first.parts, 1) << "the save began again at the first store";
            EXPECT_NE(Read("Tarnwick.world.ini").find(last), std::string::npos) << last;
        }
        Stop();
    }
    std::swap(others, learned::AllStores());
}

// A store of Counted rows named "r<number>.<version>" that notes, at the
// first part of each walk of a save in turns, every row's version as the
// walk found it.
struct Followed : learned::Store<storetest::Counted> {
    using learned::Store<storetest::Counted>::Store;
    bool SavePart(uint64_t now, size_t mostRows) override {
        if (!walking) {
            reached.clear();
            for (const storetest::Counted& row : m_rows) reached.insert(Version(row.name));
        }
        walking = learned::Store<storetest::Counted>::SavePart(now, mostRows);
        return walking;
    }
    // The number and version that a row's name tells.
    static std::pair<int, int> Version(const std::string& name) {
        const size_t dot = name.find('.');
        return {std::stoi(name.substr(1, dot - 1)), std::stoi(name.substr(dot + 1))};
    }
    bool walking = false;
    std::map<int, int> reached;
};

std::string VersionName(int number, int version) {
    return "r" + std::to_string(number) + "." + std::to_string(version);
}

// A store of 1,000 rows that changes before every frame faster than a
// frame's budget hands its rows: each walk of the save ends within a bounded
// number of frames and the settings files are written, with the rows as the
// walk found them (where the store changed so that the rest of the walk's
// rows cannot go on as they are, the walk ends early and they wait); the
// save at the stop writes every row as it stands.
TEST_F(HostWalk, EveryWalkOfTheSaveEndsWhileAStoreKeepsChanging) {
    constexpr int kRows = 1000;
    constexpr int kPerFrame = 100;  // a frame hands about 50 rows
    struct Case {
        const char* name;
        bool ownNumbers;
        // Before frame `frame`: the store changes; new rows are numbered from `next` on.
        std::function<void(Followed& store, int frame, int& next)> change;
        bool reachedOnFile;  // each walk writes the rows as it found them
    };
    const auto rename = [](Followed& store, int frame) {
        for (int k = 0; k < kPerFrame; ++k) {
            storetest::Counted& row = store.m_rows[static_cast<size_t>(frame * kPerFrame + k) % store.m_rows.size()];
            row.name = VersionName(row.number, frame + 1);
            store.Changed(&row, true);
        }
    };
    const auto add = [](Followed& store, int frame, int& next, int rows) {
        for (int k = 0; k < rows; ++k) {
            store.AddOrMerge(storetest::Counted(next, VersionName(next, frame + 1)));
            ++next;
        }
    };
    const Case cases[] = {
        {"rows of own numbers renamed", true, [&](Followed& s, int f, int&) { rename(s, f); }, true},
        {"rows numbered by place renamed", false, [&](Followed& s, int f, int&) { rename(s, f); }, true},
        // Fewer than a frame hands: more would make each walk longer than the last.
        {"rows added", true, [&](Followed& s, int f, int& next) { add(s, f, next, 30); }, true},
        {"a full store takes rows, dropping its oldest", false,
         [&](Followed& s, int f, int& next) { add(s, f, next, kPerFrame); }, true},
        {"the store told changed as a whole", true,
         [&](Followed& s, int f, int&) {
             rename(s, f);
             s.Changed(nullptr, true);
         },
         false},
        {"a row of its own number dropped near the front and one added", true,
         [&](Followed& s, int f, int& next) {
             const int gone = s.m_rows[static_cast<size_t>(f % 10)].number;
             learned::DropRows(s, [gone](const storetest::Counted& row) { return row.number == gone; });
             s.AddOrMerge(storetest::Counted(next, VersionName(next, f + 1)));
             ++next;
         },
         false},
    };
    std::string world;
    for (size_t c = 0; c < std::size(cases); ++c) {
        world += "[Busy " + std::to_string(c) + "]\r\nc.schema = 1\r\n";
        for (int i = 0; i < kRows; ++i) {
            const std::string key = "c" + std::to_string(i) + " = ";
            world += key + (cases[c].ownNumbers ? "" : std::to_string(i) + "|") + VersionName(i, 0) + "\r\n";
        }
        world += "\r\n";
    }
    ASSERT_EQ(platform::WriteWhole("Tarnwick.world.ini", world, false), 0u);
    std::vector<learned::Base*> others;
    std::swap(others, learned::AllStores());
    {
        std::vector<std::unique_ptr<Followed>> stores;
        for (size_t c = 0; c < std::size(cases); ++c) {
            learned::Options<storetest::Counted> options = CountedOptions("Busy " + std::to_string(c), "c", 100000);
            if (!cases[c].ownNumbers) {
                options.capacity = kRows;
                options.minCells = 2;
                options.fields = [](ashen::record::Fields& fields, storetest::Counted& row) {
                    fields.Count32("number", row.number, INT32_MAX);
                    fields.Text("name", row.name);
                };
                options.lessUsed = [](const storetest::Counted& a, const storetest::Counted& b) {
                    return Followed::Version(a.name).second < Followed::Version(b.name).second;
                };
            }
            stores.push_back(std::make_unique<Followed>(options));
        }
        Start();
        Frame();
        const CopyCost cost(m_clock, 10);
        int next = kRows;
        for (size_t c = 0; c < std::size(cases); ++c) {
            const Case& k = cases[c];
            SCOPED_TRACE(k.name);
            Followed& store = *stores[c];
            ASSERT_EQ(store.m_rows.size(), static_cast<size_t>(kRows));
            ashen::Config("Walk").SetInt("level", static_cast<int>(c) + 1);
            int ended = 0;
            int longest = 0;
            int under = 0;
            for (int frame = 0; frame < 400 && ended < 3; ++frame) {
                k.change(store, frame, next);
                Frame(1000);
                if (internal::SaveInTurnsUnderWay()) {
                    longest = std::max(longest, ++under);
                    continue;
                }
                if (under == 0) continue;
                under = 0;
                ++ended;
                EXPECT_NE(Read("Tarnwick.ini").find("level = " + std::to_string(c + 1)), std::string::npos);
                if (!k.reachedOnFile) continue;
                // Every row the walk found, as it found it or newer, and each row once.
                settings::Sections sections;
                ASSERT_EQ(settings::ParseIni("Tarnwick.world.ini", sections), settings::kIniRead);
                std::map<int, int> onFile;
                for (const auto& [key, value] : sections["Busy " + std::to_string(c)]) {
                    if (key == "c.schema") continue;
                    const auto [number, version] = Followed::Version(ashen::record::Split(value).back());
                    EXPECT_TRUE(onFile.emplace(number, version).second) << "row " << number << " twice";
                }
                std::set<int> held;
                for (const storetest::Counted& row : store.m_rows) held.insert(row.number);
                for (const auto& [number, version] : store.reached) {
                    if (!held.count(number)) continue;
                    const auto it = onFile.find(number);
                    ASSERT_NE(it, onFile.end()) << "row " << number;
                    EXPECT_GE(it->second, version) << "row " << number;
                }
            }
            EXPECT_EQ(ended, 3) << "walks that ended";
            // A walk finds at most this store's 1,000 rows changed and the
            // last case's store's, or 1,800 rows added, and hands about 50 a frame.
            EXPECT_LE(longest, 60) << "frames of the longest walk";
        }
        Stop();
        // The stop writes every row as the store holds it.
        settings::Sections sections;
        ASSERT_EQ(settings::ParseIni("Tarnwick.world.ini", sections), settings::kIniRead);
        for (size_t c = 0; c < std::size(cases); ++c) {
            SCOPED_TRACE(cases[c].name);
            std::map<int, int> held;
            for (const storetest::Counted& row : stores[c]->m_rows) held.insert(Followed::Version(row.name));
            std::map<int, int> onFile;
            for (const auto& [key, value] : sections["Busy " + std::to_string(c)])
                if (key != "c.schema") onFile.insert(Followed::Version(ashen::record::Split(value).back()));
            EXPECT_EQ(onFile, held);
        }
    }
    std::swap(others, learned::AllStores());
}

// ---- the files read ahead of the first tick

// How the first tick meets the load of the files that the start began.
enum class Meeting {
    kNoneAhead,    // none was begun: the first tick loads as it always did
    kTickMakesIt,  // its thread did not begin it: the first tick makes it
    kDoneBefore,   // its thread ended before the first tick
    kTickWaits,    // the first tick comes while its thread reads, and waits
};

const char* Named(Meeting meeting) {
    switch (meeting) {
        case Meeting::kNoneAhead: return "none ahead";
        case Meeting::kTickMakesIt: return "the first tick makes it";
        case Meeting::kDoneBefore: return "done before the first tick";
        case Meeting::kTickWaits: return "the first tick waits for it";
    }
    return "";
}

learned::Options<Fragile> FragileWalkOptions(const std::string& title, const std::string& list) {
    learned::Options<Fragile> options;
    options.title = title;
    options.list = list;
    options.capacity = 100;
    options.fields = storetest::FragileFields;
    options.minCells = 1;
    options.sameKey = [](const Fragile& a, const Fragile& b) { return a.name == b.name; };
    return options;
}

// What a first tick left of the files: each store's rows, the profile and a
// setting of its file, the log's lines of the load (in order), and the world
// file once a row was learned into every store and the settings saved.
struct Observed {
    std::vector<std::vector<std::string>> rows;
    std::string profile;
    int level = 0;
    std::vector<std::string> lines;
    std::string world;
    std::string damaged;
    bool operator==(const Observed&) const = default;
};

// The files of a game folder whose world file makes no sense while its
// backup holds three stores' sections: of the store of rows (one row too
// short to read), of a store whose load fails at its row "boom", and of a
// store after it, which the failed walk leaves unread and unsaved.
void WriteFiles() {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Tarnwick.profile", "Spare\n0\nv2\n"},
        {"Tarnwick.Spare.ini", "[Walk]\r\nlevel = 7\r\n"},
        {"Tarnwick.world.ini", "this is no settings file\r\n"},
        {"Tarnwick.world.ini.bak",
         "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\np1 = short\r\n\r\n"
         "[Host Walk B]\r\nb.schema = 1\r\nb0 = fine\r\nb1 = boom\r\n\r\n"
         "[Host Walk C]\r\nc.schema = 1\r\nc0 = unread\r\n\r\n"},
    };
    for (const auto& [name, text] : files) ASSERT_EQ(platform::WriteWhole(name, text, false), 0u) << name;
}

class LoadAhead : public ashen::test::HostSession {
protected:
    void TearDown() override {
        ashen::test::HostSession::TearDown();
        internal::detail::LoadAheadOnThread(true);
        internal::detail::HoldLoadAheadUntilWaitedFor(false);
    }

    // Starts the system in a game folder of its own holding the files of
    // WriteFiles, lets its first tick meet the load as `meeting` says, and
    // notes what it left; stopped again at the end.
    Observed FirstTick(Meeting meeting) {
        const std::string folder = (std::filesystem::path(m_folder.Path()) / Named(meeting)).string();
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        WriteFiles();
        internal::detail::ForgetSession();
        ashen::settings::ForgetWorldLoad();
        std::vector<learned::Base*> others;
        std::swap(others, learned::AllStores());
        Observed observed;
        {
            learned::Store<Row> rows(HostOptions());
            learned::Store<Fragile> fragile(FragileWalkOptions("Host Walk B", "b"));
            learned::Store<Fragile> after(FragileWalkOptions("Host Walk C", "c"));
            internal::detail::LoadAheadOnThread(meeting != Meeting::kNoneAhead && meeting != Meeting::kTickMakesIt);
            internal::detail::HoldLoadAheadUntilWaitedFor(meeting == Meeting::kTickWaits);
            const size_t mark = ashen::test::LogMark();
            Start();
            if (meeting == Meeting::kNoneAhead) internal::detail::ForgetLoadAhead();
            if (meeting == Meeting::kDoneBefore) {
                EXPECT_TRUE(internal::detail::WaitForLoadAhead(60000));
            }
            Frame();
            EXPECT_TRUE(internal::detail::WaitForLoadAhead(0)) << "the first tick took the load over";
            for (const std::string& line : ashen::test::LinesSince(mark)) {
                if (line.find("settings") != std::string::npos || line.find("Host Walk") != std::string::npos ||
                    line.find("learned about the world") != std::string::npos)
                    observed.lines.push_back(line);
            }
            observed.rows = {Names(rows.m_rows), Names(fragile.m_rows), Names(after.m_rows)};
            observed.profile = internal::g_profiles.m_active;
            observed.level = ashen::Config("Walk").Int("level", 0);
            rows.AddOrMerge(Row{"learned", 1, 0, {}});
            fragile.AddOrMerge(Fragile{"learned"});
            after.AddOrMerge(Fragile{"learned"});
            Stop();
            observed.world = ReadHere("Tarnwick.world.ini");
            observed.damaged = ReadHere("Tarnwick.world.ini.damaged");
        }
        std::swap(others, learned::AllStores());
        return observed;
    }

    // A file of the current folder, once the file writer is done.
    static std::string ReadHere(const std::string& name) {
        ashen::files::Flush(15000);
        std::string text;
        platform::ReadWhole(name, text);
        return text;
    }
    static std::vector<std::string> Names(const std::vector<Row>& rows) {
        std::vector<std::string> names;
        for (const Row& row : rows) names.push_back(row.name);
        return names;
    }
    static std::vector<std::string> Names(const std::vector<Fragile>& rows) {
        std::vector<std::string> names;
        for (const Fragile& row : rows) names.push_back(row.name);
        return names;
    }
};

// However the first tick meets the load begun at the start (none begun, its
// thread not yet begun, done, or under way), it leaves what the first tick's
// own load leaves: the same profile, settings and rows, the same log lines in
// the same places, the world file put aside and taken from its backup once,
// and a failed walk whose unread store is not written.
TEST_F(LoadAhead, TheFirstTickLeavesWhatItsOwnLoadLeaves) {
    const Observed plain = FirstTick(Meeting::kNoneAhead);
    EXPECT_EQ(plain.rows, (std::vector<std::vector<std::string>>{{"kept"}, {"fine"}, {}}));
    EXPECT_EQ(plain.profile, "Spare");
    EXPECT_EQ(plain.level, 7);
    ASSERT_EQ(plain.lines.size(), 4u);
    EXPECT_EQ(plain.lines[0].find("ERROR settings: Tarnwick.world.ini made no sense; it was put aside"), 0u)
        << plain.lines[0];
    EXPECT_EQ(plain.lines[1], "settings profile: Spare");
    EXPECT_EQ(plain.lines[2], "Host Walk: the list \"p\" 1 row could not be read and was left out");
    EXPECT_EQ(plain.lines[3].find("ERROR reading what was learned about the world failed"), 0u) << plain.lines[3];
    EXPECT_NE(plain.world.find("[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\np1 = learned|1|0\r\n"),
              std::string::npos)
        << plain.world;
    EXPECT_NE(plain.world.find("[Host Walk C]\r\nc.schema = 1\r\nc0 = unread\r\n\r\n"), std::string::npos)
        << "a store the failed walk did not read is not written:\n"
        << plain.world;
    EXPECT_EQ(plain.damaged, "this is no settings file\r\n");
    for (const Meeting meeting : {Meeting::kTickMakesIt, Meeting::kDoneBefore, Meeting::kTickWaits}) {
        SCOPED_TRACE(Named(meeting));
        EXPECT_EQ(FirstTick(meeting), plain);
    }
}

// A stop before the first tick leaves no thread of the load behind (the
// fixture's end checks it): a load whose thread has not begun is never made,
// one under way is waited for (its thread reads only once the stop waits).
// Either way nothing of it is logged or saved.
TEST_F(LoadAhead, AStopBeforeTheFirstTickEndsTheLoad) {
    const std::string world = "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\np1 = short\r\n";
    for (const bool threadWaits : {false, true}) {
        SCOPED_TRACE(threadWaits ? "its thread reads once the stop waits" : "its thread has not begun");
        ASSERT_EQ(platform::WriteWhole("Tarnwick.world.ini", world, false), 0u);
        ASSERT_EQ(platform::WriteWhole("Tarnwick.ini", "[Walk]\r\nlevel = 7\r\n", false), 0u);
        internal::detail::ForgetSession();
        std::vector<learned::Base*> others;
        std::swap(others, learned::AllStores());
        {
            learned::Store<Row> store(HostOptions());
            internal::detail::LoadAheadOnThread(threadWaits);
            internal::detail::HoldLoadAheadUntilWaitedFor(threadWaits);
            const size_t mark = ashen::test::LogMark();
            Start();
            EXPECT_EQ(Stop(), 1);
            EXPECT_TRUE(internal::detail::WaitForLoadAhead(0));
            // The stop may come before the thread began (then it never reads).
            if (!threadWaits) {
                EXPECT_TRUE(store.m_rows.empty()) << "a load its thread did not begin is not made";
            }
            for (const std::string& line : ashen::test::LinesSince(mark)) {
                EXPECT_EQ(line.find("Host Walk"), std::string::npos) << line;
                EXPECT_EQ(line.find("settings profile"), std::string::npos) << line;
            }
        }
        std::swap(others, learned::AllStores());
        EXPECT_EQ(Read("Tarnwick.world.ini"), world);
        EXPECT_EQ(Read("Tarnwick.ini"), "[Walk]\r\nlevel = 7\r\n");
    }
}

// ---- files changed on disk before the first tick

// A game folder of its own (the log stays in the fixture's folder) holding
// `files`, the current folder until the object goes.
class GameFolder {
public:
    GameFolder(const std::filesystem::path& root, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& files)
        : m_path(root / name) {
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
        for (const auto& [file, text] : files) EXPECT_EQ(platform::WriteWhole(file, text, false), 0u) << file;
    }
    ~GameFolder() { std::filesystem::current_path(m_path.parent_path()); }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    // Every file of the folder and its bytes, once the file writer is done.
    std::vector<std::pair<std::string, std::string>> Files() const {
        ashen::files::Flush(ashen::test::kThreadsMs);
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            std::string text;
            platform::ReadWhole(entry.path().string(), text);
            files.emplace_back(entry.path().filename().string(), text);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

private:
    std::filesystem::path m_path;
};

// Writes the file; with `keepTime` it gets its last-write time back, as an
// edit within the resolution of the file system's times leaves it.
void Rewrite(const std::string& name, const std::string& text, bool keepTime) {
    if (!keepTime) {
        ASSERT_EQ(platform::WriteWhole(name, text, false), 0u) << name;
        return;
    }
    const auto time = std::filesystem::last_write_time(name);
    ASSERT_EQ(platform::WriteWhole(name, text, false), 0u) << name;
    std::filesystem::last_write_time(name, time);
}

// An edit of a file at the login screen, after the files were read ahead.
struct Edit {
    const char* what;
    const char* file;
    const char* text;
    bool keepTime;
    // What the first tick then has.
    const char* profile;
    int level;
    std::vector<std::string> rows;
};

// However a file changed on disk after the start read it ahead (its bytes
// alone, size and time left as they were; the active profile, or its file
// made; rows a second copy of the system added), the first tick takes what
// is on disk then, and the next writes of the files keep it. A first tick
// that finds the files as they were read takes the read as it is.
TEST_F(LoadAhead, AFileChangedBeforeTheFirstTickIsReadAgain) {
    const std::string world = "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\n\r\n";
    const std::string busierWorld =
        "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\np1 = r1|1|0\r\np2 = r2|1|0\r\np3 = r3|1|0\r\n"
        "p4 = r4|1|0\r\np5 = r5|1|0\r\n\r\n";
    const std::vector<Edit> edits = {
        {"nothing changed", nullptr, nullptr, false, "Default", 1, {"kept"}},
        {"Tarnwick.ini edited", "Tarnwick.ini", "[Walk]\r\nlevel = 2\r\n", true, "Default", 2, {"kept"}},
        {"another profile", "Tarnwick.profile", "Spare\n0\nv2\n", false, "Spare", 7, {"kept"}},
        {"the active profile's file made", "Tarnwick.Other.ini", "[Walk]\r\nlevel = 5\r\n", false, "Other", 5,
         {"kept"}},
        {"the world file saved by another copy", "Tarnwick.world.ini", busierWorld.c_str(), false, "Default", 1,
         {"kept", "r1", "r2", "r3", "r4", "r5"}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const GameFolder folder(m_folder.Path(), edit.what,
                                // The active profile has no file yet: Default serves.
                                {{"Tarnwick.profile", "Other\n0\nv2\n"},
                                 {"Tarnwick.ini", "[Walk]\r\nlevel = 1\r\n"},
                                 {"Tarnwick.Spare.ini", "[Walk]\r\nlevel = 7\r\n"},
                                 {"Tarnwick.world.ini", world}});
        internal::detail::ForgetSession();
        ashen::settings::ForgetWorldLoad();
        std::vector<learned::Base*> others;
        std::swap(others, learned::AllStores());
        {
            learned::Store<Row> rows(HostOptions());
            Start();
            EXPECT_TRUE(internal::detail::WaitForLoadAhead(ashen::test::kThreadsMs));
            const uint32_t readAhead = rows.m_reads;
            if (edit.file) Rewrite(edit.file, edit.text, edit.keepTime);
            Frame();
            EXPECT_EQ(internal::g_profiles.m_active, edit.profile);
            EXPECT_EQ(ashen::Config("Walk").Int("level", 0), edit.level);
            EXPECT_EQ(Names(rows.m_rows), edit.rows);
            if (!edit.file) {
                EXPECT_EQ(rows.m_reads, readAhead) << "the first tick took the rows read ahead";
            }
            // The next writes of the files.
            ashen::Config("Walk").SetText("more", "1");
            rows.AddOrMerge(Row{"learned", 1, 0, {}});
            Stop();
        }
        std::swap(others, learned::AllStores());
        const std::string main = ReadHere(ashen::settings::ProfileFile(edit.profile));
        EXPECT_NE(main.find("level = " + std::to_string(edit.level) + "\r\n"), std::string::npos) << main;
        EXPECT_NE(main.find("more = 1\r\n"), std::string::npos) << main;
        const std::string written = ReadHere("Tarnwick.world.ini");
        for (const std::string& row : edit.rows)
            EXPECT_NE(written.find(" = " + row + "|"), std::string::npos) << row << " in\n" << written;
        EXPECT_NE(written.find(" = learned|1|0"), std::string::npos) << written;
    }
}

// ---- a stop before the first tick

// How the session ends before its first tick.
enum class Ending { kStop, kWindowClosed };

// A damaged file found by the read ahead of the first tick.
struct Damage {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* damagedFile;  // the file to be put aside
    const char* line;         // the log line that says so
    // What the next start's first tick has.
    int level;
    std::vector<std::string> rows;
    const char* worldHolds;  // in the world file at the end; null: nothing of the damaged file
};

// A stop (or the game's window closed) before the first tick leaves every
// file as it was, and logs nothing of a put-aside: the next start's first
// tick finds the damaged file again, puts it aside with its log line and
// goes on from what the log says.
TEST_F(LoadAhead, AStopBeforeTheFirstTickLeavesTheFilesAsTheyAre) {
    const std::string world = "[Host Walk]\r\np.schema = 1\r\np0 = kept|2|0\r\n\r\n";
    const std::string damagedWorld = world + "p1 = " + '\0' + "cut|1|0\r\n";
    const std::string backup = "[Host Walk]\r\np.schema = 1\r\np0 = backed|1|0\r\n\r\n";
    const std::vector<Damage> damages = {
        {"a NUL byte in Tarnwick.ini",
         {{"Tarnwick.ini", std::string("[Walk]\r\nlevel = 7\r\n") + '\0'}, {"Tarnwick.world.ini", world}},
         "Tarnwick.ini",
         "ERROR settings: Tarnwick.ini made no sense (it may have been cut short while it was written); it was put "
         "aside as Tarnwick.ini.damaged and the settings start afresh",
         0,
         {"kept"},
         "p0 = kept|2|0"},
        {"a NUL byte in Tarnwick.world.ini, with its backup",
         {{"Tarnwick.ini", "[Walk]\r\nlevel = 7\r\n"},
          {"Tarnwick.world.ini", damagedWorld},
          {"Tarnwick.world.ini.bak", backup}},
         "Tarnwick.world.ini",
         "ERROR settings: Tarnwick.world.ini made no sense; it was put aside as Tarnwick.world.ini.damaged and its "
         "backup is what is known",
         7,
         {"backed"},
         "p0 = backed|1|0"},
        {"a NUL byte in Tarnwick.world.ini, without a backup",
         {{"Tarnwick.ini", "[Walk]\r\nlevel = 7\r\n"}, {"Tarnwick.world.ini", damagedWorld}},
         "Tarnwick.world.ini",
         "ERROR settings: Tarnwick.world.ini made no sense; it was put aside as Tarnwick.world.ini.damaged and there "
         "is no backup to go by, so what was learned starts afresh",
         7,
         {},
         nullptr},
    };
    for (const Damage& damage : damages) {
        for (const Ending ending : {Ending::kStop, Ending::kWindowClosed}) {
            SCOPED_TRACE(std::string(damage.what) + (ending == Ending::kStop ? ", stopped" : ", window closed"));
            const GameFolder folder(m_folder.Path(), std::string(damage.what) + (ending == Ending::kStop ? " 1" : " 2"),
                                    damage.files);
            const auto before = folder.Files();
            std::vector<learned::Base*> others;
            std::swap(others, learned::AllStores());
            {
                learned::Store<Row> rows(HostOptions());
                internal::detail::ForgetSession();
                ashen::settings::ForgetWorldLoad();
                size_t mark = ashen::test::LogMark();
                Start();
                EXPECT_TRUE(internal::detail::WaitForLoadAhead(ashen::test::kThreadsMs));
                if (ending == Ending::kWindowClosed) internal::Shutdown();
                Stop();
                EXPECT_EQ(folder.Files(), before) << "nothing on disk changed";
                for (const std::string& line : ashen::test::TakeLinesSince(mark))
                    EXPECT_EQ(line.find("made no sense"), std::string::npos) << line;

                // The next start.
                internal::detail::ForgetSession();
                ashen::settings::ForgetWorldLoad();
                Start();
                Frame();
                const std::vector<std::string> lines = ashen::test::TakeLinesSince(mark);
                EXPECT_NE(std::find(lines.begin(), lines.end(), damage.line), lines.end());
                EXPECT_EQ(ashen::Config("Walk").Int("level", 0), damage.level);
                EXPECT_EQ(Names(rows.m_rows), damage.rows);
                Stop();
            }
            std::swap(others, learned::AllStores());
            std::string damagedText;
            for (const auto& [name, text] : before)
                if (name == damage.damagedFile) damagedText = text;
            EXPECT_EQ(ReadHere(std::string(damage.damagedFile) + ".damaged"), damagedText);
            const std::string written = ReadHere("Tarnwick.world.ini");
            if (damage.worldHolds)
                EXPECT_NE(written.find(damage.worldHolds), std::string::npos) << written;
            else
                EXPECT_EQ(written.find("kept"), std::string::npos) << written;
        }
    }
}

}  // namespace
