// The vault recorder: a vault's watch through its states (opening, settled,
// changing, committed, closed) as scenario tables over the fake client on a
// fake clock, the rows it writes, its log lines, and its helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/data/item_kinds.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "modules/items/vault_recorder.h"
#include "sim/kit/fake_game.h"
#include "tests/modules/items/wealth_rows.h"
#include "tests/support/module_session.h"

namespace {

using ashen::sim::FakeThing;

// The vault's object id. SetUp places it at tile 120,80, which kKey's last two fields name.
constexpr uint32_t kVault = 7001;
constexpr int32_t kOre = 500;
constexpr int32_t kSword = 501;
constexpr int32_t kGem = 503;
// The key of a watch and of its row: the server, then map 1, then x and y, as the row fields in
// TheSettledRowAndItsContents confirm.
const std::string kKey = "Dawnmere|1|120|80";

// Fixture that keeps its own model of the backpack and the vault and pushes it to the fake client
// through Lay. Frames run on the fake clock through PlayTo. The recorder's global store and
// watches outlive a case, so they are cleared around each one.
class VaultRecorderTest : public ashen::test::ModuleSession {
public:
    void SetUp() override {
        ModuleSession::SetUp();
        wealth_test::Empty(vaults::g_store);
        vaults::g_watches.clear();
        // The backpack starts with 10 Ore and one Sword, and the vault with 3 Gem in 30 cells.
        m_carried = {{.name = "Ore", .count = 10, .type = kOre}, {.name = "Sword", .type = kSword}};
        m_inside = {{.name = "Gem", .count = 3, .type = kGem}};
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere", .carried = m_carried});
        m_game.PlaceVault({.id = kVault, .x = 120, .y = 80, .inside = m_inside, .cells = 30});
    }
    void TearDown() override {
        ModuleSession::TearDown();
        // Watches are cleared again after the session is torn down, so none is left for the next
        // suite.
        vaults::g_watches.clear();
    }

    // The backpack and the vault laid out again as they now are.
    void Lay() {
        // Closing each container and reopening it with the current lists is how the fake client
        // learns new contents. The vault is reopened only while m_open holds, so SetOpen(false)
        // leaves it shut.
        m_game.CloseContainer(1001);
        m_game.OpenContainer(1001, m_carried);
        m_game.CloseContainer(kVault);
        if (m_open) m_game.OpenContainer(kVault, m_inside);
    }
    // Moves `count` of the carried thing of that name into the vault.
    void Deposit(const std::string& name, int32_t count) {
        // Each carried stack of the name loses count, and a new stack of count is added inside,
        // never merged with one already there. Stacks left at 0 or below are removed.
        // Deposit("Ore", 6) leaves 4 Ore carried and adds a stack of 6 Ore.
        for (FakeThing& thing : m_carried) {
            if (thing.name != name) continue;
            thing.count -= count;
            m_inside.push_back({.name = name, .count = count, .type = thing.type});
        }
        std::erase_if(m_carried, [](const FakeThing& t) { return t.count <= 0; });
        Lay();
    }
    // Moves every stack of that name back into the backpack whole.
    void Withdraw(const std::string& name) {
        for (const FakeThing& thing : m_inside)
            if (thing.name == name) m_carried.push_back(thing);
        std::erase_if(m_inside, [&](const FakeThing& t) { return t.name == name; });
        Lay();
    }
    void SetOpen(bool open) {
        m_open = open;
        Lay();
    }

protected:
    // The modules started: their first frame (the first pass) was at 16 ms.
    void Start() {
        StartModules();
        // Matches the first frame, which PlayTo counts on from.
        m_played = 16;
    }
    // Plays frames of 50 ms from the first one, up to the last frame at or
    // before `ms` after the start: the recorder's passes fall every 250 ms
    // from the first frame (16, 266, 516 ... ms).
    void PlayTo(uint64_t ms) {
        // Only whole frames that end at or before ms are played. From 16, PlayTo(800) plays 15
        // frames and stops at 766, which includes the pass at 766. A time already passed plays
        // nothing.
        while (m_played + 50 <= ms) {
            Play(50, 50);
            m_played += 50;
        }
    }
    // Looks the row up by kKey. The pointer points into m_rows, so it is fetched again after
    // frames rather than held.
    static const vaults::Vault* Row() {
        for (const vaults::Vault& row : vaults::g_store.m_rows)
            if (row.key == kKey) return &row;
        return nullptr;
    }
    // The watch in short: open or closed, settled, pending, its commits, and
    // whether the store holds its row; "absent" before it exists.
    static std::string State() {
        // The watch map is keyed by the same key as the rows.
        const auto found = vaults::g_watches.find(kKey);
        if (found == vaults::g_watches.end()) return "absent";
        const vaults::Watch& w = found->second;
        std::string text = w.open ? "open" : "closed";
        if (w.settled) text += " settled";
        if (w.pending) text += " pending";
        text += " commits=" + std::to_string(w.commits);
        if (Row()) text += " row";
        return text;
    }
    static std::vector<std::string> VaultLines() {
        std::vector<std::string> lines;
        for (const std::string& message : Messages())
            if (message.rfind("Vaults: ", 0) == 0) lines.push_back(message);
        return lines;
    }

    // The test's model of the world, written to the client only when Lay runs.
    std::vector<FakeThing> m_carried;
    std::vector<FakeThing> m_inside;
    // Whether the vault's window should be shown; Lay reads it.
    bool m_open = true;
    // The time of the last frame played, in ms from the start.
    uint64_t m_played = 0;
};

// One step of a scenario: at `at` ms the watch is in `state`; then `act`
// changes the world.
struct VaultStep {
    uint64_t at;
    const char* state;
    // Left null, the step only checks the state.
    std::function<void(VaultRecorderTest&)> act = nullptr;
};

// A named run of steps, and every "Vaults: " line the whole run must have logged, in order.
struct Scenario {
    const char* name;
    std::vector<VaultStep> steps;
    std::vector<std::string> lines;
};

// Lets gtest name a failing scenario by its name.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Builds a step action that deposits that many Ore, so a table row can state it inline.
std::function<void(VaultRecorderTest&)> DepositOre(int32_t count) {
    return [count](VaultRecorderTest& t) { t.Deposit("Ore", count); };
}
void CloseVault(VaultRecorderTest& t) { t.SetOpen(false); }
void OpenVault(VaultRecorderTest& t) { t.SetOpen(true); }

// The passes fall at 16, 266, 516, 766 ... ms.
const Scenario kScenarios[] = {
    {"opened and closed within 600 ms",
     {{16, "open commits=0"}, {600, "open commits=0", CloseVault}, {800, "closed commits=0"}, {5000, "closed commits=0"}},
     {}},
    {"settles 600 ms after the opening, with two passes reading the same",
     {{520, "open commits=0"}, {770, "open settled commits=1 row"}},
     {}},
    {"contents still arriving settle later",
     {{300, "open commits=0", DepositOre(1)},
      {700, "open commits=0", DepositOre(1)},
      {770, "open commits=0"},
      {1020, "open settled commits=1 row"}},
     {}},
    {"a deposit commits 1200 ms after the last change, the whole difference at once",
     {{800, "open settled commits=1 row", DepositOre(2)},
      {1100, "open settled pending commits=1 row", DepositOre(3)},
      {2500, "open settled pending commits=1 row"},
      {2520, "open settled commits=2 row"}},
     {"Vaults: deposit 5 Ore (Dawnmere|1|120|80)"}},
    {"closing the window commits what is pending at once",
     {{800, "open settled commits=1 row", DepositOre(4)},
      {1100, "open settled pending commits=1 row", CloseVault},
      {1300, "closed settled commits=2 row"}},
     {"Vaults: deposit 4 Ore (Dawnmere|1|120|80)"}},
    {"a withdrawal",
     {{800, "open settled commits=1 row", [](VaultRecorderTest& t) { t.Withdraw("Gem"); }},
      {2200, "open settled pending commits=1 row"},
      {2300, "open settled commits=2 row"}},
     {"Vaults: withdraw 3 Gem (Dawnmere|1|120|80)"}},
    {"reopening restarts the watch",
     {{800, "open settled commits=1 row", DepositOre(1)},
      {3000, "open settled commits=2 row", CloseVault},
      {3300, "closed settled commits=2 row", OpenVault},
      {3550, "open commits=0 row"},
      {4100, "open commits=0 row"},
      {4300, "open settled commits=1 row"}},
     {"Vaults: deposit 1 Ore (Dawnmere|1|120|80)"}},
};

class VaultScenario : public VaultRecorderTest, public ::testing::WithParamInterface<Scenario> {};

// Each step plays up to its time, checks the state, then acts, so an act shows at the next step;
// the log is compared once, after the last step. Traced for settling: the vault opens at the 16 ms
// pass. The passes at 516 and 766 read the same contents, and 766 is more than 600 ms after the
// opening. So at 770 the watch is settled with one commit and a row.
TEST_P(VaultScenario, TheWatchThroughItsStates) {
    Start();
    for (const VaultStep& step : GetParam().steps) {
        PlayTo(step.at);
        EXPECT_EQ(State(), step.state) << "at " << step.at << " ms";
        if (step.act) step.act(*this);
    }
    EXPECT_EQ(VaultLines(), GetParam().lines);
}

// In the deposit scenario, 2 Ore at 800 ms and 3 at 1100 ms are still pending at 2500 ms. The pass
// at 2516 commits them, logged once as "deposit 5 Ore". When the window closes instead, its 4 Ore
// are committed by 1300 ms.
INSTANTIATE_TEST_SUITE_P(Scenarios, VaultScenario, ::testing::ValuesIn(kScenarios));

// The vault's own things come first, one per cell from 0, then the things in the open pouch, with
// inside set to "Pouch". The closed crate is listed as a container, but "Hidden" is not. On a
// first sighting, seen and changed are both the current time.
TEST_F(VaultRecorderTest, TheSettledRowAndItsContents) {
    m_inside = {{.name = "Gem", .count = 3, .type = kGem},
                {.name = "Pouch", .inside = {{.name = "Ore", .count = 2, .type = kOre}, {.name = "Ring"}}},
                {.name = "Crate", .inside = {{.name = "Hidden"}}, .closed = true},
                {.name = "Sword", .type = kSword}};
    // SetUp already opened the vault with the old contents, so it is laid again before the modules
    // start.
    Lay();
    Start();
    PlayTo(800);
    const vaults::Vault* row = Row();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->server, "Dawnmere");
    EXPECT_EQ(row->map, 1);
    EXPECT_EQ(row->x, 120);
    EXPECT_EQ(row->y, 80);
    EXPECT_EQ(row->type, 6581);
    EXPECT_EQ(row->name, "Guild Vault");
    EXPECT_EQ(row->cells, 30);
    EXPECT_EQ(row->seen, m_clock.unixSeconds);
    EXPECT_EQ(row->changed, m_clock.unixSeconds);
    EXPECT_EQ(row->seen_by, "Wren");
    EXPECT_FALSE(row->from_site);
    // In the vault itself first, by cell; then what lies in the pouch. The
    // closed crate adds only itself.
    std::vector<std::string> things;
    for (const vaults::Thing& thing : row->items)
        things.push_back(thing.inside + "/" + std::to_string(thing.slot) + "/" + thing.name + " x" +
                         std::to_string(thing.count) + (thing.container ? " (container)" : ""));
    EXPECT_EQ(things, (std::vector<std::string>{"/0/Gem x3", "/1/Pouch x1 (container)", "/2/Crate x1 (container)",
                                                "/3/Sword x1", "Pouch/0/Ore x2", "Pouch/1/Ring x1"}));
}

// The client's slot count is kept as the row reads it back after a restart.
TEST_F(VaultRecorderTest, TheClientsSlotCountIsKeptAsTheRowReadsItBack) {
    // Each pair is what the client reports and what the row keeps: up to 100000 as given, anything
    // larger as 100000.
    const std::pair<int32_t, int32_t> counts[] = {{30, 30}, {100000, 100000}, {100001, 100000}, {INT32_MAX, 100000}};
    Start();
    for (const auto& [client, kept] : counts) {
        // Each round closes the vault, empties the store and reopens the vault with a new
        // capacity. It plays long enough for the new watch to settle and write a fresh row.
        SetOpen(false);
        PlayTo(m_played + 500);
        wealth_test::Empty(vaults::g_store);
        m_game.capacities[kVault] = client;
        SetOpen(true);
        PlayTo(m_played + 1000);
        const vaults::Vault* row = Row();
        ASSERT_NE(row, nullptr) << client;
        EXPECT_EQ(row->cells, kept) << client;
    }
}

// A stored row seen at the limit of its time, with the clock before 1970:
// the same contents seen again are not written over it.
TEST_F(VaultRecorderTest, ARowSeenAtItsLimitWithTheClockBefore1970) {
    vaults::Vault stored;
    stored.key = kKey;
    stored.seen = INT64_MAX;
    stored.seen_by = "Moss";
    vaults::g_store.AddOrMerge(stored);
    vaults::Watch watch;
    watch.key = kKey;
    watch.vault = stored;
    // Both clock times lie before the stored seen of INT64_MAX. So StoreVault returns false for
    // each, and the row keeps Moss as its seen_by.
    for (const int64_t now : {int64_t{-2}, int64_t{INT64_MIN}}) {
        EXPECT_FALSE(vault_recorder::StoreVault(watch, {}, now, "Wren")) << now;
        ASSERT_NE(Row(), nullptr);
        EXPECT_EQ(Row()->seen_by, "Moss");
    }
}

// After the first write by 800 ms, nothing is stored within 59 s. By 60.5 s the row is written
// again with seen 60 s later, changed kept, and the store's generation raised.
TEST_F(VaultRecorderTest, AnUnchangedVaultIsWrittenAgainOnceAMinute) {
    Start();
    PlayTo(800);
    ASSERT_NE(Row(), nullptr);
    const int64_t first = Row()->seen;
    const int32_t generation = vaults::g_store.Generation();
    PlayTo(800 + 59000);
    EXPECT_EQ(vaults::g_store.Generation(), generation) << "not within the minute";
    PlayTo(800 + 60500);
    EXPECT_EQ(Row()->seen, first + 60);
    EXPECT_EQ(Row()->changed, first) << "the contents did not change";
    EXPECT_GT(vaults::g_store.Generation(), generation);
}

// The site's row has the same key and the same contents, 3 Gem in cell 0, so the first settle
// takes it over. from_site is cleared, seen and seen_by are replaced, the label Ores is kept and
// changed stays at 12345.
TEST_F(VaultRecorderTest, ARowFromTheGuildSiteIsTakenOverKeepingItsLabel) {
    vaults::Vault site;
    site.key = kKey;
    site.server = "Dawnmere";
    site.label = "Ores";
    site.from_site = true;
    site.seen = m_clock.unixSeconds - 5;
    site.changed = 12345;
    site.seen_by = "Moss";
    site.items = {{.type = kGem, .name = "Gem", .count = 3, .slot = 0}};
    vaults::g_store.AddOrMerge(site);
    Start();
    PlayTo(800);
    ASSERT_EQ(vaults::g_store.m_rows.size(), 1u);
    const vaults::Vault& row = vaults::g_store.m_rows[0];
    EXPECT_FALSE(row.from_site);
    EXPECT_EQ(row.seen, m_clock.unixSeconds);
    EXPECT_EQ(row.seen_by, "Wren");
    EXPECT_EQ(row.label, "Ores");
    EXPECT_EQ(row.changed, 12345) << "the same contents";
}

// A second open container on the vault's tile keeps the watch from settling through 3000 ms. Once
// it closes, the watch settles by 4000 ms on the vault's own id.
TEST_F(VaultRecorderTest, AnotherObjectOnTheSameTileRestartsTheWatch) {
    m_game.PlaceVault({.id = kVault + 1, .type = 4862, .name = "Chest", .x = 120, .y = 80, .inside = {{"Coin"}}});
    Start();
    PlayTo(3000);
    EXPECT_EQ(State(), "open commits=0") << "each pass meets the other object";
    m_game.CloseContainer(kVault + 1);
    PlayTo(4000);
    EXPECT_EQ(State(), "open settled commits=1 row");
    EXPECT_EQ(vaults::g_watches[kKey].objectId, static_cast<int32_t>(kVault));
}

// Six Ore deposited after 800 ms are still pending when the character leaves. The commit by 1400
// ms still logs "deposit 6 Ore" and records one change. The row keeps Wren and two stacks: 3 Gem
// and the 6 Ore.
TEST_F(VaultRecorderTest, LeavingTheWorldCommitsWithTheLastTotalsReadInIt) {
    Start();
    PlayTo(800);
    Deposit("Ore", 6);
    PlayTo(1100);
    ASSERT_EQ(State(), "open settled pending commits=1 row");
    // Out of the world the backpack reads empty: had the commit compared the
    // vault with that, the deposit would not show.
    m_game.LeaveWorld();
    PlayTo(1400);
    EXPECT_EQ(State(), "closed settled commits=2 row");
    EXPECT_EQ(VaultLines(), std::vector<std::string>{"Vaults: deposit 6 Ore (Dawnmere|1|120|80)"});
    const vaults::Watch& watch = vaults::g_watches[kKey];
    ASSERT_EQ(watch.changes.size(), 1u);
    EXPECT_EQ(watch.changes[0].kind, "deposit");
    EXPECT_EQ(watch.changes[0].count, 6);
    EXPECT_EQ(Row()->seen_by, "Wren");
    EXPECT_EQ(Row()->items.size(), 2u);
}

TEST_F(VaultRecorderTest, NotEveryContainerIsAVault) {
    // A bag carried in the backpack, a corpse (type flag 21) and a container
    // lying in another: none is watched.
    m_carried.push_back({.name = "Bag", .inside = {{"Pebble"}}});
    Lay();
    m_game.AddType(8100, "corpse", 0, ashen::game::kTypeFlagContainer | ashen::game::kTypeFlag21);
    m_game.PlaceVault({.id = 7100, .type = 8100, .name = "Corpse", .x = 3, .y = 3, .inside = {{"Bone"}}});
    Start();
    PlayTo(2000);
    // Only the placed vault gets a watch within 2000 ms, so the map holds just kKey.
    ASSERT_EQ(vaults::g_watches.size(), 1u);
    EXPECT_EQ(vaults::g_watches.begin()->first, kKey);
}

// Each of the 600 things was in the old backpack totals, and the new totals are empty. With the
// one change already held, that makes 601 in all. The newest 500 stay, so "oldest" and Things 000
// to 099 go and "Thing 100" leads, while previous takes the 600 current things.
TEST_F(VaultRecorderTest, ACommitKeepsTheNewest500Changes) {
    vaults::Watch watch;
    watch.key = kKey;
    vaults::Totals before;
    for (int i = 0; i < 600; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Thing %03d", i);
        watch.current.push_back({.id = 9000 + i, .type = 1, .name = name, .count = 1, .slot = i});
        before[{1, name}] = 1;
    }
    watch.backpack = before;
    watch.changes.push_back({.kind = "move", .name = "oldest"});
    vault_recorder::Commit(watch, {}, 1000, "Wren");
    ASSERT_EQ(watch.changes.size(), 500u);
    EXPECT_EQ(watch.changes.front().name, "Thing 100") << "the oldest 101 of the 601 dropped";
    EXPECT_EQ(watch.changes.back().name, "Thing 599");
    EXPECT_EQ(watch.commits, 1);
    EXPECT_FALSE(watch.pending);
    EXPECT_EQ(watch.previous.size(), 600u);
}

// Traced: a and c, both at cell 2 of the vault itself, come first, with c (id 3) ahead of a (id
// 4). Then come Pouch's e at 0 and b at 1, then Pouch Two's d. Things in the vault itself lead
// those in containers, and containers go by name before cell.
TEST(VaultRecorderRules, CanonicalOrderAndSameContents) {
    using vaults::Thing;
    std::vector<Thing> things = {
        {.id = 5, .name = "b", .slot = 1, .inside = "Pouch"}, {.id = 4, .name = "a", .slot = 2},
        {.id = 3, .name = "c", .slot = 2}, {.id = 2, .name = "d", .slot = 0, .inside = "Pouch Two"},
        {.id = 1, .name = "e", .slot = 0, .inside = "Pouch"},
    };
    vault_recorder::SortCanonical(things);
    std::string order;
    for (const Thing& thing : things) order += thing.name;
    EXPECT_EQ(order, "caebd");

    std::vector<Thing> other = things;
    for (Thing& thing : other) {
        thing.id += 100;  // neither ids, values, kinds nor container flags count
        thing.value = 7;
        thing.kind = "Keys";
        thing.container = true;
    }
    EXPECT_TRUE(vault_recorder::SameContents(things, other));
    // Each of these five fields, changed on one thing alone, makes the contents differ; a missing
    // thing does too.
    for (const auto& change : std::vector<std::function<void(Thing&)>>{
             [](Thing& t) { t.type = 9; }, [](Thing& t) { t.count = 9; }, [](Thing& t) { t.slot = 9; },
             [](Thing& t) { t.inside = "x"; }, [](Thing& t) { t.name = "x"; }}) {
        std::vector<Thing> changed = things;
        change(changed[2]);
        EXPECT_FALSE(vault_recorder::SameContents(things, changed));
    }
    other.pop_back();
    EXPECT_FALSE(vault_recorder::SameContents(things, other));
}

TEST(VaultRecorderRules, KindTextsAndLogLines) {
    EXPECT_STREQ(ashen::data::KindLabel(24), "Containers");
    EXPECT_STREQ(ashen::data::KindLabel(10), "Gems and crystals");
    EXPECT_STREQ(ashen::data::KindLabel(99), "Everything else");
    EXPECT_STREQ(ashen::data::KindLabel(-3), "Weapons");
    vaults::Change change;
    change.kind = "deposit";
    change.count = 5;
    change.name = "Ore\r\nVaults: withdraw 999 Gold";
    // In both the name and the key, CR and LF each become a space, so the change stays one
    // "Vaults: " line. "Ore\r\n" leaves two spaces, and "North\n" leaves one.
    EXPECT_EQ(vault_recorder::ChangeLine(change, "North\n|1|2|3"),
              "Vaults: deposit 5 Ore  Vaults: withdraw 999 Gold (North |1|2|3)");
}

}  // namespace
