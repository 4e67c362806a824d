/*
 * Tests the vault rows: the text key of a vault, the written form of its things (a nested
 * "record:1" cell and an older tab-per-line form, both read back), the parsing of odd thing lines,
 * the merging of a newly seen vault into a kept one, the store's size cap and its refusal of
 * unreadable rows, and the list of changes between two readings. Each test runs on the Rows
 * fixture, here named Vaults, and on the global store vaults::g_store. Stored text goes in through
 * m_files.PutWorld followed by Load. Saving goes through Changed followed by SaveIfChanged, and
 * the saved text is checked with WorldFiles::Value.
 */
#include "learned/vaults.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/learned_rows/rows_fixture.h"

namespace ashen::test {
namespace {

using Vaults = Rows;
using vaults::Change;
using vaults::Thing;
using vaults::Vault;

// Builds a Thing with only id, type, name, count and slot set; slot is -1 and id 0 unless given,
// and every other field keeps Thing's default.
Thing Item(int32_t type, const std::string& name, int32_t count, int32_t slot = -1, int32_t id = 0) {
    Thing t;
    t.id = id;
    t.type = type;
    t.name = name;
    t.count = count;
    t.slot = slot;
    return t;
}

// Builds a Vault with only its key, seen time and label set; the label is empty unless given.
Vault Seen(const std::string& key, int64_t seen, const std::string& label = "") {
    Vault v;
    v.key = key;
    v.seen = seen;
    v.label = label;
    return v;
}

TEST_F(Vaults, KeysAndThingsText) {
    // KeyOf joins its four parts with bars in the order given; SameVault tells keys apart
    // case-sensitively, so keys differing only in case are two vaults.
    EXPECT_EQ(vaults::KeyOf("Alpha", 3, 100, -5), "Alpha|3|100|-5");
    EXPECT_FALSE(vaults::SameVault(Seen("alpha|1|1|1", 0), Seen("Alpha|1|1|1", 0)));

    EXPECT_EQ(vaults::ThingsText({}), "");
    EXPECT_TRUE(vaults::ReadThings("").empty());
    // Given in field order: id 9, type 77, name, count 12, slot 4, inside, value 30, kind,
    // container. The text holds type, count, slot, value, container (0 or 1), inside, kind and
    // name, and leaves the id out.
    const Thing ruby{9, 77, "Ruby", 12, 4, "Pouch", 30, "Gems", false};
    // Each thing becomes one cell after the "record:1" prefix with its own bars escaped as \|;
    // with two things, the bar between them stays plain.
    EXPECT_EQ(vaults::ThingsText({ruby}), "record:1|77\\|12\\|4\\|30\\|0\\|Pouch\\|Gems\\|Ruby");
    EXPECT_EQ(vaults::ThingsText({ruby, ruby}),
              "record:1|77\\|12\\|4\\|30\\|0\\|Pouch\\|Gems\\|Ruby|77\\|12\\|4\\|30\\|0\\|Pouch\\|Gems\\|Ruby");
    // The older form, a tab-joined line per thing, reads the same.
    for (const std::string& text : {vaults::ThingsText({ruby}), std::string("77\t12\t4\t30\t0\tPouch\tGems\tRuby")}) {
        // The id is not written, so it reads back as 0 whichever form the text is in.
        const std::vector<Thing> back = vaults::ReadThings(text);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].id, 0);
        EXPECT_EQ(back[0].type, 77);
        EXPECT_EQ(back[0].count, 12);
        EXPECT_EQ(back[0].slot, 4);
        EXPECT_EQ(back[0].value, 30);
        EXPECT_EQ(back[0].inside, "Pouch");
        EXPECT_EQ(back[0].kind, "Gems");
        EXPECT_EQ(back[0].name, "Ruby");
    }
}

TEST_F(Vaults, ReadingThingLines) {
    // From the cases: fields past the eighth stay in the name with their tabs; a count below 1
    // becomes 1 and a negative value 0; only the exact text 1 marks a container (01 and true do
    // not); a trailing line feed is dropped; a line short of eight fields, or a blank one, yields
    // no thing; leading blanks and junk after the digits are ignored; and 99999999999 saturates to
    // 2147483647.
    const struct {
        const char* line;
        size_t things;
        int32_t count;
        int32_t value;
        bool container;
        const char* name;
    } cases[] = {
        {"1\t0\t2\t3\t1\t\tK\tName\twith tab", 1, 1, 3, true, "Name\twith tab"},
        {"1\t-3\t2\t-8\t01\t\tK\tN", 1, 1, 0, false, "N"},
        {"1\t5\t2\t3\ttrue\t\tK\tN\n", 1, 5, 3, false, "N"},
        {"1\t5\t2\t3\t\t\tK\t", 1, 5, 3, false, ""},
        {"1\t5\t2\t3\t1\t\tK", 0, 0, 0, false, ""},
        {"\n\n", 0, 0, 0, false, ""},
        {" 12abc\t99999999999\tx\t7\t1\tin\tK\tN", 1, 2147483647, 7, true, "N"},
    };
    for (const auto& c : cases) {
        const std::vector<Thing> things = vaults::ReadThings(c.line);
        ASSERT_EQ(things.size(), c.things) << c.line;
        // The field checks are skipped when no thing is expected, since things[0] would not exist.
        if (!c.things) continue;
        EXPECT_EQ(things[0].count, c.count) << c.line;
        EXPECT_EQ(things[0].value, c.value) << c.line;
        EXPECT_EQ(things[0].container, c.container) << c.line;
        EXPECT_EQ(things[0].name, c.name) << c.line;
    }
    // A type of " 12abc" reads as 12, and a slot of "x" reads as 0.
    EXPECT_EQ(vaults::ReadThings(" 12abc\t1\tx\t7\t1\tin\tK\tN")[0].type, 12);
    EXPECT_EQ(vaults::ReadThings(" 12abc\t1\tx\t7\t1\tin\tK\tN")[0].slot, 0);
}

// The things cell holds two tab lines joined by an escaped line feed. The row's own unescaping
// turns the doubled backslash into one, which gives the name Ru\by. The second line's ninth field
// puts a tab into Bag's name.
TEST_F(Vaults, AnOlderStoredRowReadsAsBeforeAndIsWrittenBackWhole) {
    // Things in the older form, a line per thing (the cell's line feeds
    // escaped by the row), names with a backslash and a blank as they are.
    m_files.PutWorld("[Vaults]\r\nvault.schema = 1\r\n"
                     "vault0 = Alpha\\|1\\|2\\|3|Alpha|1|2|3|900|Vault||60|"
                     "77\t12\t4\t30\t0\tPouch\tGems\tRu\\\\by\\n5\t1\t-1\t0\t1\t\tContainers\tBag\t2|"
                     "1700000000|Hero|0|1700000000\r\n");
    vaults::g_store.Load();
    ASSERT_EQ(vaults::g_store.m_rows.size(), 1u);
    // Taken as a copy so that the comparison below does not rest on rows that Rebuild and Load
    // replace.
    const std::vector<Thing> things = vaults::g_store.m_rows[0].items;
    ASSERT_EQ(things.size(), 2u);
    EXPECT_EQ(things[0].name, "Ru\\by");
    EXPECT_EQ(things[0].inside, "Pouch");
    EXPECT_EQ(things[1].name, "Bag\t2");
    EXPECT_TRUE(things[1].container);

    // The row is altered and reported through Changed, so that SaveIfChanged has something to
    // write.
    vaults::g_store.m_rows[0].seen += 1;
    vaults::g_store.Changed(&vaults::g_store.m_rows[0], true);
    vaults::g_store.SaveIfChanged(1000, true);
    m_files.WriteAndReadBack();
    // The expected text is |record:1\|77\\\|12: the row escapes the things cell once, so the inner
    // bars, already escaped once, show as \\\|.
    EXPECT_NE(WorldFiles::Value("Vaults", "vault0").find("|record:1\\|77\\\\\\|12"), std::string::npos)
        << "written in the nested form";
    // The saved text is read back into a fresh store, and every field but the id must match what
    // the older form gave.
    Rebuild(vaults::g_store);
    vaults::g_store.Load();
    ASSERT_EQ(vaults::g_store.m_rows.size(), 1u);
    const std::vector<Thing>& back = vaults::g_store.m_rows[0].items;
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].name, things[i].name);
        EXPECT_EQ(back[i].inside, things[i].inside);
        EXPECT_EQ(back[i].kind, things[i].kind);
        EXPECT_EQ(std::tie(back[i].type, back[i].count, back[i].slot, back[i].value, back[i].container),
                  std::tie(things[i].type, things[i].count, things[i].slot, things[i].value, things[i].container));
    }
}

TEST_F(Vaults, LabelMerges) {
    // The kept vault is seen at 10 with label Tools. A blank label from elsewhere keeps Tools,
    // while a blank label from the site, or one marked as given, clears it. An older incoming
    // vault (seen 5) leaves seen at 10 but still sets the label it brings. A non-blank label
    // replaces Tools.
    const struct {
        Vault incoming;
        bool fromSite;
        bool labelGiven;
        const char* label;
        int64_t seen;
    } cases[] = {
        {Seen("k", 20, ""), false, false, "Tools", 20},
        {Seen("k", 20, ""), true, false, "", 20},
        {Seen("k", 5, "Ore"), true, false, "Ore", 10},
        {Seen("k", 10, ""), false, false, "Tools", 10},
        {Seen("k", 10, ""), false, true, "", 10},
        {Seen("k", 20, "Gems"), false, false, "Gems", 20},
    };
    for (const auto& c : cases) {
        Vault kept = Seen("k", 10, "Tools");
        kept.items = {Item(1, "Old", 1)};
        Vault incoming = c.incoming;
        incoming.from_site = c.fromSite;
        incoming.label_given = c.labelGiven;
        incoming.items = {Item(2, "New", 1)};
        // Lent or handed over, the merge comes to the same.
        Vault taking = kept;
        vaults::MergeVault(taking, Vault(incoming));
        vaults::MergeVault(kept, incoming);
        for (const Vault* merged : {&kept, &taking}) {
            EXPECT_EQ(merged->label, c.label);
            EXPECT_EQ(merged->seen, c.seen);
            // label_given never survives a merge. The incoming items win unless the incoming vault
            // is older than the kept one (seen 10), in which case Old stays.
            EXPECT_FALSE(merged->label_given);
            EXPECT_EQ(merged->items[0].name, c.seen == 10 && incoming.seen < 10 ? "Old" : "New");
        }
    }
}

TEST_F(Vaults, TheStoreIsPrivateAndKeepsTheVaultsSeenLast) {
    vaults::g_store.Load();
    // 400 vaults fill the store; v7 and v9 are seen at 1 and the rest at 100 or later.
    for (int i = 0; i < 400; ++i) vaults::g_store.AddOrMerge(Seen("v" + std::to_string(i), i == 7 || i == 9 ? 1 : 100 + i));
    // The 401st vault makes the vault seen earliest go. Of v7 and v9, which tie, v7 is the earlier
    // row, so v8 moves up to index 7.
    vaults::g_store.AddOrMerge(Seen("new", 5));
    ASSERT_EQ(vaults::g_store.Size(), 400u);
    EXPECT_EQ(vaults::g_store.m_rows[7].key, "v8") << "v7, seen first, went";
    EXPECT_EQ(vaults::g_store.m_rows.back().key, "new");
    // A taken row with an empty key is refused, and Take returns 5.
    EXPECT_EQ(vaults::g_store.Take("|" + record::Join({"k", "s", "1", "1", "1", "1", "n", "", "-1", ""}), 1, "peer", 1), 5);

    // Of the three stored rows only vault1 is read; vault0 has an empty key, and vault2 is also
    // left out, as the count in m_problems shows.
    m_files.PutWorld("[Vaults]\r\nvault.schema = 1\r\nvault0 = |s|1|1|1|1|n||-1|\r\n"
                     "vault1 = k|s|1|1|1|1|n||999999||5|Ann|7\r\nvault2 = k2|s|1|1|1|1|n||-1\r\n");
    Rebuild(vaults::g_store);
    vaults::g_store.Load();
    ASSERT_EQ(vaults::g_store.Size(), 1u);
    // The cell count 999999 is held to 100000 on reading.
    EXPECT_EQ(vaults::g_store.m_rows[0].cells, 100000);
    EXPECT_EQ(vaults::g_store.m_rows[0].seen_by, "Ann");
    EXPECT_TRUE(vaults::g_store.m_rows[0].from_site);
    EXPECT_EQ(vaults::g_store.m_problems, "2 rows could not be read and were left out");
}

TEST_F(Vaults, ChangesBetweenTwoReadings) {
    const vaults::Totals none;
    const auto carried = [](uint64_t ore) { return vaults::Totals{{{7, "Ore"}, ore}}; };
    const std::vector<Thing> ten = {Item(3, "Gem", 1, 2), Item(7, "Ore", 10, 4)};
    const std::vector<Thing> fifteen = {Item(7, "Ore", 15, 6)};
    const std::vector<Thing> four = {Item(7, "Ore", 4, 1)};

    // Ore goes from 10 to 15 in the vault while the carried ore drops from 8 to 3. That makes a
    // deposit of 5 into slot 6, with no source slot (from is -1) and at set to the time passed.
    std::vector<Change> changes = vaults::DescribeChanges(ten, fifteen, carried(8), carried(3), 77);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, "deposit");
    EXPECT_EQ(changes[0].count, 5);
    EXPECT_EQ(changes[0].to, 6);
    EXPECT_EQ(changes[0].from, -1);
    EXPECT_EQ(changes[0].at, 77);
    // The carried ore drops by only 3, so the deposit is the smaller of the two amounts, 3.
    EXPECT_EQ(vaults::DescribeChanges(ten, fifteen, carried(8), carried(5), 0)[0].count, 3);
    // With the carried ore unchanged nothing is reported, not even the gem that left the vault.
    EXPECT_TRUE(vaults::DescribeChanges(ten, fifteen, carried(8), carried(8), 0).empty());

    Thing withValue = Item(7, "Ore", 10, 4);
    withValue.inside = "Bag";
    withValue.value = 12;
    // The vault's ore goes from 11 (10 in Bag plus 1) to 4 while the carried ore gains 9. The
    // result is a withdraw of 7 from slot 4, the first ore stack, carrying that stack's container
    // and value.
    changes = vaults::DescribeChanges({withValue, Item(7, "Ore", 1, 9)}, four, none, carried(9), 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, "withdraw");
    EXPECT_EQ(changes[0].count, 7);
    EXPECT_EQ(changes[0].from, 4);
    EXPECT_EQ(changes[0].to, -1);
    EXPECT_EQ(changes[0].inside, "Bag");
    EXPECT_EQ(changes[0].value, 12);

    // Moves of things with ids follow; more than three are summed up.
    std::vector<Thing> before;
    std::vector<Thing> after;
    for (int i = 1; i <= 4; ++i) {
        before.push_back(Item(20 + i, "T", 1, i, i));
        after.push_back(Item(20 + i, "T", 1, i + 10, i));
    }
    before.push_back(Item(30, "Still", 1, 5, 5));
    after.push_back(Item(30, "Still", 1, 5, 5));
    // Four things with ids change slot. The fifth keeps its slot and is not a move.
    changes = vaults::DescribeChanges(before, after, none, none, 3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, "move");
    EXPECT_EQ(changes[0].name, "4 things");
    EXPECT_EQ(changes[0].count, 4);
    EXPECT_EQ(changes[0].type, 0);
    EXPECT_EQ(changes[0].from, -1);
    before.erase(before.begin());
    after.erase(after.begin());
    before.push_back(Item(7, "Ore", 10, 4));
    after.push_back(Item(7, "Ore", 15, 4));
    // With one move gone, the three left are each listed with their slots, after the ore deposit
    // of 5.
    changes = vaults::DescribeChanges(before, after, carried(5), carried(0), 3);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].kind, "deposit");
    EXPECT_EQ(changes[1].kind, "move");
    EXPECT_EQ(changes[1].from, 2);
    EXPECT_EQ(changes[1].to, 12);

    // Totals are keyed by type and name with case kept; a count of 0 is taken as 1, so Ore sums to
    // 1 + 3 = 4.
    EXPECT_EQ(vaults::CountThings({Item(7, "Ore", 0), Item(7, "Ore", 3), Item(7, "ore", 1)}),
              (vaults::Totals{{{7, "Ore"}, 4}, {{7, "ore"}, 1}}));
}

}  // namespace
}  // namespace ashen::test
