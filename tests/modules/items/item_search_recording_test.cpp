// The item search's recording: what is read from the fake client pass by
// pass, what is written at the saves and at the leave, the things texts, the
// filing of a shared bank under its account and the status line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/containers.h"
#include "core/host/registry.h"
#include "core/settings/schema.h"
#include "tests/modules/items/item_search_fixture.h"

namespace {

using ashen::sim::FakeCharacter;
using ashen::sim::FakeThing;
using ashen::test::StoredDays;
using ashen::test::StoredRows;
using ashen::test::Texts;
namespace game = ashen::game;

constexpr uint64_t kPass = bank_search::kPassEveryMs;

// One step of a scenario and the rows stored after it.
struct Step {
    // The label printed with a failed check, so the failing step can be found.
    const char* what;
    std::function<void()> act;
    // Every row stored after the action, in the form "server/character/place: things".
    Texts rows;
};

class ItemSearchRecording : public ashen::test::ItemSearchSession {
protected:
    // Each step's action runs first, then the stored rows are compared with the step's expected
    // rows. A mismatch is tagged with the step's label and does not stop the later steps, so one
    // run can show several failures.
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            step.act();
            EXPECT_EQ(StoredRows(), step.rows) << step.what;
        }
    }
    // A character with things in the backpack, on the body and in the bank.
    static FakeCharacter Wren() {
        // Wren's bank row is expected as "Ash Logs=40;Gold=1000". The things are sorted by name,
        // not kept in the order listed here.
        return {.name = "Wren",
                .server = "Dawnmere",
                .carried = {{"Gold", 250}, {"Iron Ore", 25}},
                .worn = {{6, {"Short Sword"}}},
                .bank = {{"Gold", 1000}, {"Ash Logs", 40}}};
    }
};

// The bank is read once when the modules start and again one pass later. Only after these two
// equal readings does a save write it. A changed bank read once leaves the old row standing. The
// new row is written only after a second equal reading of the changed bank.
TEST_F(ItemSearchRecording, ABankIsWrittenAfterTwoEqualPassesAtTheNextSave) {
    FakeCharacter wren = Wren();
    wren.bankOpen = true;
    m_game.PlayCharacter(wren);
    const Texts bank = {"Dawnmere/Wren/bank: Ash Logs=40;Gold=1000"};
    Run({
        {"the first pass read the bank once", [&] { StartModules(); Save(); }, {}},
        {"the second pass read it the same", [&] { Play(kPass); }, {}},
        {"the save writes it", [&] { Save(); }, bank},
        {"a changed bank is read again, once", [&] {
             // Closing and reopening the bank with new contents makes the next pass read a
             // different bank, so the count of equal readings starts again.
             m_game.CloseContainer(game::BankContainerId);
             m_game.OpenContainer(game::BankContainerId, {{"Gold", 900}});
             Play(kPass);
             Save();
         }, bank},
        {"two equal readings of it", [&] { Play(kPass); Save(); }, {"Dawnmere/Wren/bank: Gold=900"}},
    });
}

// The bank is never read on two passes in a row with the same contents, so no reading is ever
// confirmed and no save writes a row.
TEST_F(ItemSearchRecording, ABankWindowOpenForOnePassWritesNothing) {
    FakeCharacter wren = Wren();
    wren.bankOpen = true;
    m_game.PlayCharacter(wren);
    Run({
        {"read once", [&] { StartModules(); }, {}},
        {"closed before the next pass", [&] {
             m_game.CloseContainer(game::BankContainerId);
             Play(kPass);
             Save();
         }, {}},
        {"open again for one pass", [&] {
             // The reopened contents equal the first reading, but a closed pass lies between the
             // two. The test expects that earlier reading not to count as a first equal reading.
             m_game.OpenContainer(game::BankContainerId, {{"Gold", 1000}, {"Ash Logs", 40}});
             Play(kPass);
             m_game.CloseContainer(game::BankContainerId);
             Play(kPass);
             Save();
         }, {}},
    });
}

// A hidden bank window with nothing in it gives no reading at all. Shown and empty for two passes,
// it is written as a bank row whose things text is empty after the colon.
TEST_F(ItemSearchRecording, AHiddenEmptyBankEndsTheReadingAShownEmptyOneIsRead) {
    FakeCharacter wren = Wren();
    wren.bankOpen = true;
    wren.bank = {};
    m_game.PlayCharacter(wren);
    Run({
        {"hidden and empty: no reading", [&] {
             m_game.HideContainer(game::BankContainerId, true);
             StartModules();
             Play(kPass);
             Save();
         }, {}},
        {"shown and empty, twice: an empty bank", [&] {
             m_game.HideContainer(game::BankContainerId, false);
             // Two pass lengths give the two equal readings a row needs.
             Play(2 * kPass);
             Save();
         }, {"Dawnmere/Wren/bank: "}},
    });
}

// Carried and worn things are not read until 15 s after entering the world. On leaving, the last
// reading confirmed by an equal one is written; a later changed reading seen only once is not.
TEST_F(ItemSearchRecording, CarriedAndWornWaitFifteenSecondsAndTheLeaveWritesTheReadingBefore) {
    FakeCharacter later = Wren();
    later.carried = {{"Gold", 5}};
    Run({
        {"14.9 s in the world: nothing read", [&] {
             m_game.PlayCharacter(Wren());
             StartModules();
             Play(14900);
             Save();
         }, {}},
        {"15 s: a save writes the last reading", [&] { Play(kPass); Save(); },
         {"Dawnmere/Wren/carried: Gold=250;Iron Ore=25", "Dawnmere/Wren/worn: Short Sword=1"}},
        {"the backpack changes; the leave writes the reading before the last", [&] {
             Play(kPass);
             // Gold=5 replaces the backpack, so this pass reads a carried list that differs from
             // the confirmed one.
             m_game.PlayCharacter(later);
             Play(kPass);
             m_game.LeaveWorld();
             Play(kPass);
         }, {"Dawnmere/Wren/carried: Gold=250;Iron Ore=25", "Dawnmere/Wren/worn: Short Sword=1"}},
    });
}

// At 15 s only one reading of the backpack and the body exists. Leaving the world therefore writes
// neither row, because nothing was confirmed by a second equal reading.
TEST_F(ItemSearchRecording, ALeaveAfterASingleReadingWritesNoCarriedOrWornRow) {
    m_game.PlayCharacter(Wren());
    StartModules();
    Play(15000);
    m_game.LeaveWorld();
    Play(kPass);
    EXPECT_EQ(StoredRows(), Texts{});
}

// Wren's rows are expected after Moss comes into play, with no save in between. Moss then needs
// the 15 s wait and one more pass before a save writes Moss's rows. Moss is a copy of Wren, so
// Moss's worn row also has the Short Sword.
TEST_F(ItemSearchRecording, AnotherCharacterIsRecognisedAfterTheFirstIsWritten) {
    m_game.PlayCharacter(Wren());
    StartModules();
    Play(15000 + 2 * kPass);
    FakeCharacter moss = Wren();
    moss.name = "Moss";
    moss.carried = {{"Gold", 80}};
    m_game.PlayCharacter(moss);
    Play(kPass);
    EXPECT_EQ(StoredRows(), (Texts{"Dawnmere/Wren/carried: Gold=250;Iron Ore=25", "Dawnmere/Wren/worn: Short Sword=1"}));
    Play(15000 + kPass);
    Save();
    EXPECT_EQ(StoredRows().back(), "Dawnmere/Moss/worn: Short Sword=1");
}

// Small Bag's Gem counts, but Small Bag itself does not. Closed Bag and its Pearl are missing
// entirely. Empty Bag counts as 1, and the list is sorted by name.
TEST_F(ItemSearchRecording, BagsCountByWhatTheirWindowsList) {
    FakeCharacter wren = Wren();
    wren.carried = {{"Gold", 250},
                    {.name = "Small Bag", .inside = {{"Gem", 3}}},
                    {.name = "Closed Bag", .inside = {{"Pearl", 2}}, .closed = true},
                    {.name = "Empty Bag", .bag = true}};
    m_game.PlayCharacter(wren);
    StartModules();
    Play(15000);
    Save();
    EXPECT_EQ(StoredRows().front(), "Dawnmere/Wren/carried: Empty Bag=1;Gem=3;Gold=250");
}

// A press holds the key down for one 16 ms frame and lets it up for the next. The press toggles
// the window only once the "hotkey" setting holds that key.
TEST_F(ItemSearchRecording, TheHotkeySwitchesTheWindow) {
    m_game.PlayCharacter(Wren());
    StartModules();
    ashen::Module* search = ItemSearch();
    ASSERT_NE(search, nullptr);
    ashen::internal::Entry* entry = ashen::internal::EntryOf(search);
    ASSERT_NE(entry, nullptr);
    const auto press = [&] {
        ashen::platform::SetFakeKey(0x74, true);
        Play(16, 16);
        ashen::platform::SetFakeKey(0x74, false);
        Play(16, 16);
    };
    press();
    EXPECT_FALSE(search->IsOn()) << "no key bound";
    // The setting's integer is set directly in the schema's entries, so no settings window is
    // needed.
    for (ashen::settings::Entry& setting : entry->schema.m_entries)
        if (setting.m_key == "hotkey") *setting.IntValue() = 0x74;
    press();
    EXPECT_TRUE(search->IsOn());
    press();
    EXPECT_FALSE(search->IsOn());
}

// ---- things texts

std::vector<game::Item> Items(const std::vector<std::pair<std::string, int32_t>>& things) {
    // Builds game items from name and count pairs, with every other field left at its default.
    std::vector<game::Item> items;
    for (const auto& [name, count] : things) items.push_back({.name = name, .count = count});
    return items;
}

TEST(ItemSearchThings, NamesAreCleanedAndGroupedInNameOrder) {
    // The expected text shows several cleanings. The "(250) " prefix, the "@c1"/"@c0" marks and
    // the "(Made by Tom)" suffix all go. "iron ore" joins "Iron Ore" under the first spelling,
    // 25+5=30. A count of 0 is written as 1.
    EXPECT_EQ(bank_search::ThingsText(Items({{"Iron Ore", 25}, {"(250) Gold", 250}, {"iron ore", 5},
                                             {"@c1Short Sword@c0", 1}, {"Bow (Made by Tom)", 0}})),
              "Bow=1;Gold=250;Iron Ore=30;Short Sword=1");
    EXPECT_EQ(bank_search::ThingsText({}), "");
}

// 301 kinds are offered: Gold, a priced Diamond and 299 unpriced pebbles with counts 10 to 308.
// The kept list is parsed back and checked in name order. Pebble 000, the unpriced kind with the
// fewest (10), is the one that goes.
TEST(ItemSearchThings, OfMoreThan300KindsTheLeastValuableGoAndGoldStays) {
    // The price book is rebuilt before and after the test, so the Diamond offer reaches no other
    // test.
    ashen::test::Rebuild(pricebook::g_store);
    pricebook::NoteOffer("Diamond", false, 100000, "Smithy", 1773489600);
    std::vector<std::pair<std::string, int32_t>> things = {{"Gold", 1}, {"Diamond", 1}};
    char name[32];
    for (int i = 0; i < 299; ++i) {
        std::snprintf(name, sizeof name, "Pebble %03d", i);
        things.emplace_back(name, 10 + i);
    }
    const std::string text = bank_search::ThingsText(Items(things));
    const std::vector<holdings::Thing> kept = holdings::ParseThings(text);
    ASSERT_EQ(kept.size(), bank_search::kMostKinds);
    EXPECT_EQ(kept.front().name, "Diamond") << "priced: kept however few";
    EXPECT_EQ(kept[1].name, "Gold") << "gold is never dropped";
    EXPECT_EQ(kept[2].name, "Pebble 001") << "of the worthless, the fewest went";
    EXPECT_EQ(text.find("Pebble 000"), std::string::npos);
    ashen::test::Rebuild(pricebook::g_store);
}

// ---- writing a row

TEST(ItemSearchWriting, UnchangedThingsOnlyRefreshTheTimeEvery600Seconds) {
    // Each case writes the same row again with a new seen time. Within 600 s of the stored time
    // (1599 against 1000), nothing is touched. At 1600 only the time moves: the store is marked
    // dirty, but the generation stays the same. A change of things (Gold=2) counts as a
    // generation.
    ashen::test::Rebuild(holdings::g_rowStore);
    auto& store = holdings::g_rowStore;
    const auto row = [](const char* things, int64_t seen) {
        return holdings::Row{"Dawnmere", "Wren", holdings::kBank, things, seen};
    };
    struct Case {
        holdings::Row written;
        int64_t seen;
        int32_t generations;  // counted changes since the start
        bool dirty;
    };
    const Case cases[] = {
        {row("Gold=1", 1000), 1000, 1, true},
        {row("Gold=1", 1599), 1000, 1, false},  // within 600 s: untouched
        {row("Gold=1", 1600), 1600, 1, true},   // only seen, no counted change
        {row("Gold=2", 1700), 1700, 2, true},
    };
    const int32_t start = store.Generation();
    for (const Case& c : cases) {
        // Cleared before each write, so each case's dirty flag shows only that write.
        store.m_dirty = false;
        bank_search::WriteRow(c.written);
        ASSERT_EQ(store.m_rows.size(), 1u);
        EXPECT_EQ(store.m_rows[0].seen, c.seen) << c.written.seen;
        EXPECT_EQ(store.m_rows[0].things, c.written.things);
        EXPECT_EQ(store.Generation() - start, c.generations) << c.written.seen;
        EXPECT_EQ(store.m_dirty, c.dirty) << c.written.seen;
    }
    ashen::test::Rebuild(holdings::g_rowStore);
}

// ---- the account's shared bank

class ItemSearchAccounts : public ashen::test::ItemSearchSession {};

// The slots are the account's names. In the first case Bob is among them, so the shared bank is
// filed under the first slot, alice. Bob's old filing on Dawnmere is spelled "DAWNMERE"/"bob" in
// rows and "dawnmere"/"BOB" in days, and it goes from both stores. Halloway's filing and Bob's own
// day stay. In the second case Bob is not listed, so Gold=500 lands in the existing "DAWNMERE/bob"
// row and keeps its spelling.
TEST_F(ItemSearchAccounts, ASharedBankIsFiledUnderTheAccountAndItsOtherNamesGo) {
    struct Case {
        const char* character;
        std::array<std::string, 4> slots;
        Texts rows;
        Texts days;
    };
    const Case cases[] = {
        // On the account: filed under alice; Bob's filing on Dawnmere goes, in both stores.
        {"Bob",
         {"alice", "", "Bob", ""},
         {"Halloway/Bob/shared bank: Gold=2", "Dawnmere/Carl/shared bank: Gold=3",
          "Dawnmere/alice/shared bank: Gold=500"},
         {"Halloway/Bob/shared day 20000", "Dawnmere/Bob/own day 20000"}},
        // Not on the account: filed under its own name, nothing goes.
        {"Bob",
         {"Dan", "Eve", "", ""},
         {"DAWNMERE/bob/shared bank: Gold=500", "Halloway/Bob/shared bank: Gold=2",
          "Dawnmere/Carl/shared bank: Gold=3"},
         {"dawnmere/BOB/shared day 20000", "Halloway/Bob/shared day 20000", "Dawnmere/Bob/own day 20000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots[0]);
        // Both stores start empty in every case, before the same three rows and three days are
        // added.
        ashen::test::Rebuild(holdings::g_rowStore);
        ashen::test::Rebuild(holdings::g_dayStore);
        holdings::g_rowStore.AddOrMerge({"DAWNMERE", "bob", holdings::kSharedBank, "Gold=1", 100});
        holdings::g_rowStore.AddOrMerge({"Halloway", "Bob", holdings::kSharedBank, "Gold=2", 100});
        holdings::g_rowStore.AddOrMerge({"Dawnmere", "Carl", holdings::kSharedBank, "Gold=3", 100});
        holdings::g_dayStore.AddOrMerge({.server = "dawnmere", .who = "BOB", .shared = true, .day = 20000, .at = 1});
        holdings::g_dayStore.AddOrMerge({.server = "Halloway", .who = "Bob", .shared = true, .day = 20000, .at = 1});
        holdings::g_dayStore.AddOrMerge({.server = "Dawnmere", .who = "Bob", .shared = false, .day = 20000, .at = 1});
        accounts::g_slotNames = c.slots;
        FakeCharacter bob{.name = c.character, .server = "Dawnmere", .sharedBank = {{"Gold", 500}},
                          .sharedBankOpen = true};
        m_game.PlayCharacter(bob);
        // The modules start only in the first case and stay running for the second.
        if (!ItemSearch()) StartModules();
        Play(2 * kPass);
        Save();
        EXPECT_EQ(StoredRows(), c.rows);
        EXPECT_EQ(StoredDays(), c.days);
        // Leaving the world and playing one pass ends the case, so the next case's character is
        // met anew.
        m_game.LeaveWorld();
        Play(kPass);
    }
}

// Places 0 to 2 count toward a character, while place 3 counts as a shared bank. The cases show
// that a character is counted once per server and name, ignoring case: "D/Wren" and "d/WREN" are
// one character. "H/Wren" on another server is a second one. A zero count still takes the plural.
TEST(ItemSearchStatus, CountsCharactersAndSharedBanks) {
    const auto row = [](const char* server, const char* owner, int32_t place) {
        return holdings::Row{server, owner, place, "Gold=1", 1};
    };
    struct Case {
        std::vector<holdings::Row> rows;
        const char* status;
    };
    const Case cases[] = {
        {{}, "nothing written down yet"},
        {{row("D", "Wren", 0), row("d", "WREN", 2)}, "1 character written down"},
        {{row("D", "Wren", 0), row("D", "Moss", 1), row("H", "Wren", 0), row("D", "Moss", 3)},
         "3 characters and 1 shared bank written down"},
        {{row("D", "Moss", 3), row("H", "Tam", 3)}, "0 characters and 2 shared banks written down"},
    };
    for (const Case& c : cases) EXPECT_EQ(bank_search::StatusOf(c.rows), c.status);
}

TEST_F(ItemSearchRecording, TheStatusFollowsTheStore) {
    // With no character in the world, nothing can be written, and the status gives the empty text.
    m_game.LeaveWorld();
    StartModules();
    EXPECT_STREQ(ItemSearch()->StatusText(), "nothing written down yet");
    m_game.PlayCharacter(Wren());
    Play(15000 + kPass);
    Save();
    // The status is checked only after one more pass following the save.
    Play(kPass);
    EXPECT_STREQ(ItemSearch()->StatusText(), "1 character written down");
}

}  // namespace
