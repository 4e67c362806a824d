// Every store of the combat and holdings rows against its options, and every
// row type through a real world file and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/schema.h"
#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

// The most rows the store's side list held while rows were set aside one by
// one, until it gave the list up.
template <class T>
size_t SideListCap(learned::Store<T>& store) {
    store.NoteRemovals(1);  // the snapshot that setting aside needs
    size_t most = 0;
    // Sets rows aside while the snapshot is held. The loop ends when the store drops
    // m_snapshotHeld, with 10000 as a bound in case it never does, and most keeps the peak list
    // size.
    for (int i = 0; i < 10000 && store.m_snapshotHeld; ++i) {
        store.SetAside(T{});
        most = std::max(most, store.m_setAside.size());
    }
    return most;
}

using CombatConformance = CombatRows;

TEST_F(CombatConformance, EveryStoreIsBuiltFromItsOptions) {
    // Each store's facts are compared with expected ones built from title, letter, two numbers,
    // cell names, a further list and option words. In every row the side-list cap is 256 above the
    // first number: 2400 gives 2656, 400 gives 656 and 3000 gives 3256.
    const struct {
        StoreFacts actual;
        StoreFacts expected;
        size_t sideList;
        size_t expectedSideList;
    } table[] = {
        {FactsOf(fightrecord::g_store),
         ExpectedFacts("Fight Record", "f", 2400, 16,
               {"by", "type", "fights", "kills", "deaths", "kill_ms", "hits", "misses", "damage", "swings", "swing_ms",
                "hits_taken", "misses_taken", "taken", "seen", "monster", "name"},
               {}, "same lessUsed keep"),
         SideListCap(fightrecord::g_store), 2656},
        {FactsOf(deathlog::g_store),
         ExpectedFacts("Death Log", "d", 400, 11,
               {"when", "level", "map", "x", "y", "killer_level", "enemies", "conditions", "count", "server",
                "character", "place", "killer", "damage", "doing", "shot", "note", "noted"},
               {}, "same lessUsed keep mergeTaken"),
         SideListCap(deathlog::g_store), 656},
        {FactsOf(effects::g_store),
         ExpectedFacts("Effect Lengths", "e", 400, 6, {"times", "shortest", "longest", "average", "seen", "name"}, {},
               "same lessUsed keep mergeTaken"),
         SideListCap(effects::g_store), 656},
        {FactsOf(casttimes::g_store),
         ExpectedFacts("Cast Times", "t", 600, 5, {"what", "times", "shortest", "seen", "name", "spell", "recent"}, {},
               "same lessUsed keep mergeTaken"),
         SideListCap(casttimes::g_store), 856},
        {FactsOf(guildlog::g_eventStore),
         ExpectedFacts("Guild Events", "e", 800, 4,
               {"server", "guild", "at", "kind", "name", "from", "to", "was", "now", "missed"}, {},
               "same lessUsed keep mergeTaken"),
         SideListCap(guildlog::g_eventStore), 1056},
        {FactsOf(guildlog::g_memberStore),
         ExpectedFacts("Guild Members", "m", 600, 3,
               {"server", "guild", "name", "rank", "first", "seen", "online", "offline", "left", "mine", "note",
                "noted"},
               {}, "same merge lessUsed keep mergeTaken"),
         SideListCap(guildlog::g_memberStore), 856},
        {FactsOf(holdings::g_dayStore),
         ExpectedFacts("Wealth by day", "d", 3000, 5,
               {"server", "who", "shared", "day", "gold", "things", "worn", "things_paid", "worn_paid", "at"}, {},
               "same merge lessUsed keep mergeTaken"),
         SideListCap(holdings::g_dayStore), 3256},
        {FactsOf(holdings::g_rowStore),
         ExpectedFacts("Holdings", "h", 400, 4, {"server", "owner", "place", "seen", "things"}, {},
               "same merge lessUsed keep mergeTaken"),
         SideListCap(holdings::g_rowStore), 656},
        {FactsOf(droprates::g_store),
         ExpectedFacts("Drop Rates", "m", 600, 4, {"kills", "corpses", "seen", "name"}, {"d"},
               "same merge lessUsed keep mergeTaken"),
         SideListCap(droprates::g_store), 856},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.actual, row.expected);
        EXPECT_EQ(row.sideList, row.expectedSideList) << row.actual.title;
    }
}

TEST_F(CombatConformance, EveryRowTypeComesBackFromTheWorldFile) {
    // Through sends each row set via its store. written and read collect the texts that are
    // compared at the end.
    LoadCombat();
    RoundTrips trips(m_files);
    // kAwkwardText is appended to many text cells, so each one must survive the world file and
    // come back unchanged.
    const std::string& kAwkward = kAwkwardText;

    fightrecord::Row kind;
    kind.monster = "Orc" + kAwkward;
    kind.fights = 100000000;
    kind.kills = 7;
    kind.deaths = 3;
    // kill_ms, like the later 1000000000000 values, is beyond the 32-bit range.
    kind.kill_ms = 1000000000000;
    kind.hits = 4;
    kind.misses = 5;
    kind.damage = 999;
    kind.swings = 6;
    kind.swing_ms = 12345;
    kind.hits_taken = 8;
    kind.misses_taken = 9;
    kind.taken = 77;
    kind.seen = 4102444800;
    // named differs from kind only in by, type and name, so the two are distinct rows of one
    // store.
    fightrecord::Row named = kind;
    named.by = 3;
    named.type = 11;
    named.name = "Ann" + kAwkward;
    trips.Through(fightrecord::g_store, std::vector<fightrecord::Row>{kind, named});

    deathlog::Death death;
    death.when = 1700000000;
    death.server = "Main" + kAwkward;
    death.character = "Hero" + kAwkward;
    death.level = 42;
    death.map = 3;
    // Covers opposite-signed coordinates, a killer holding the | separator, and a 120-character
    // note.
    death.x = -1000000;
    death.y = 1000000;
    death.place = "Deep Mines";
    death.killer = "Orc|chief";
    death.killer_level = 50;
    death.enemies = 4;
    death.damage = "Orc 20, Bat 3";
    death.conditions = 3;
    death.doing = "Hunter";
    death.count = 17;
    death.shot = "death-1.png";
    death.note = std::string(120, 'n');
    death.noted = 1700000100;
    // Only when and character are set, so empty cells must also come back as empty.
    deathlog::Death unplaced;
    unplaced.when = 1700000500;
    unplaced.character = "Hero";
    trips.Through(deathlog::g_store, std::vector<deathlog::Death>{death, unplaced});

    effects::Length length{"Bless" + kAwkward, 4, 60000, 21600000, 90000, 1700000000};
    trips.Through(effects::g_store, std::vector<effects::Length>{length});

    casttimes::Timing timing;
    timing.what = casttimes::kCreatureSpell;
    timing.name = "Orc Shaman" + kAwkward;
    // The spell holds a comma, while recent is written comma-separated, as 100,200 in the
    // cast-times test shows.
    timing.spell = "Fire, Bolt";
    timing.times = 12;
    timing.shortest = 150;
    timing.recent = {150, 300, 30000};
    timing.seen = 1700000000;
    trips.Through(casttimes::g_store, std::vector<casttimes::Timing>{timing});

    guildlog::Event event = guildlog::MakeEvent("Main", "Knights" + kAwkward, guildlog::kPromoted, 1700000000, "Ann");
    event.from = 255;
    event.to = 1;
    event.was = "Squire" + kAwkward;
    event.now = "Knight";
    event.missed = true;
    trips.Through(guildlog::g_eventStore, std::vector<guildlog::Event>{event});

    guildlog::Member member{"Main", "Knights", "Ann" + kAwkward, 3, 1600000000, 1700000000, 1700000001, 1690000000,
                            0, true, "alt of Bob" + kAwkward, 1650000000};
    trips.Through(guildlog::g_memberStore, std::vector<guildlog::Member>{member});

    holdings::Day day{"Main", "Ann" + kAwkward, true, 19700, 1000000000000, 5, 6, 7, 8, 1700000000};
    trips.Through(holdings::g_dayStore, std::vector<holdings::Day>{day});

    // The things text already contains = and ;, including an item name with =.
    holdings::Row holding{"Main" + kAwkward, "Ann", holdings::kSharedBank, "Gold=1520;Arrow=200;a=b=3", 1700000000};
    trips.Through(holdings::g_rowStore, std::vector<holdings::Row>{holding});

    droprates::Monster monster;
    monster.name = "Goblin" + kAwkward;
    monster.kills = 30;
    monster.corpses = 20;
    monster.seen = 1700000000;
    // Drops nest inside the monster row, with a | and kAwkward in one drop name and a count beyond
    // 32 bits.
    monster.drops = {{"Gold|Coins" + kAwkward, 20, 1000000000000}, {"Rope", 1, 1}};
    trips.Through(droprates::g_store, std::vector<droprates::Monster>{monster});

    // Eleven texts: two fight rows, two deaths, and one row for each of the seven other stores.
    EXPECT_EQ(trips.written.size(), 11u);
    EXPECT_EQ(trips.read, trips.written);
}

// The rows the modules keep as settings lists: the buff bar's "on" and the
// cast overlay's "cooldown", through the settings file on disk.
TEST_F(CombatConformance, TheSettingsListRowsComeBackFromTheSettingsFile) {
    // Declared empty, as the modules declare them: a list not found in the
    // file would read back empty.
    std::vector<effects::Active> on;
    std::vector<casttimes::Cooldown> cooldowns;
    // Each List call binds a vector and its field function to a key, so Save and Load read and
    // write those vectors in place.
    settings::Schema buffBar;
    buffBar.List("on", on, effects::ActiveFields);
    settings::Schema overlay;
    overlay.List("cooldown", cooldowns, casttimes::CooldownFields);
    // The rows cover awkward text, a | in a text cell, an INT64_MAX until, and rows whose number
    // cells are zero.
    on = {
        {effects::kSpell, "Bless" + kAwkwardText, "Orc|chief", "stronger", 1700000000000, 1700000000500,
         1700000060000, true, true},
        {effects::kPoison, "Poisoned", "", "", 0, 5, 0, false, false},
    };
    cooldowns = {{"Heal" + kAwkwardText, INT64_MAX, 60000}, {"Rest", 0, 0}};
    Config buffBarSection("BuffBar");
    Config overlaySection("CastOverlay");
    // Saved before the expected texts are built, so each section holds exactly these rows.
    buffBar.Save(buffBarSection);
    overlay.Save(overlaySection);
    // Renders each row with kWrite, the full text, giving strings to compare after reading back.
    const auto texts = [](auto fields, auto rows) {
        std::vector<std::string> written;
        for (auto& row : rows) {
            record::Fields f(record::kWrite);
            fields(f, row);
            written.push_back(record::Join(f.m_cells));
        }
        return written;
    };
    const std::vector<std::string> onWritten = texts(effects::ActiveFields, on);
    const std::vector<std::string> cooldownsWritten = texts(casttimes::CooldownFields, cooldowns);

    // The vectors are cleared only after the file is written and read back, so Load alone has to
    // refill them.
    m_files.WriteAndReadBack();
    on.clear();
    cooldowns.clear();
    buffBar.Load(buffBarSection);
    overlay.Load(overlaySection);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(cooldowns.size(), 2u);
    EXPECT_FALSE(on[0].fromGame) << "the buff bar's own flag is not stored";
    // These texts still match even though fromGame came back false, which shows that kWrite leaves
    // that flag out.
    EXPECT_EQ(texts(effects::ActiveFields, on), onWritten);
    EXPECT_EQ(texts(casttimes::CooldownFields, cooldowns), cooldownsWritten);
}

TEST_F(CombatConformance, ALocalCellIsLeftOutOfTheSharedText) {
    // The one cell written empty in the shared text, which the store takes as
    // the row's newest time.
    fightrecord::Row fight;
    fight.monster = "Orc";
    fight.seen = 11;
    deathlog::Death death;
    death.noted = 12;
    effects::Length length;
    length.seen = 13;
    casttimes::Timing timing;
    timing.seen = 14;
    guildlog::Event event;
    event.at = 15;
    guildlog::Member member;
    member.seen = 16;
    member.online = 17;
    holdings::Day day;
    day.at = 18;
    holdings::Row holding;
    holding.seen = 19;
    droprates::Monster monster;
    monster.seen = 20;
    // NewestTimeOf returns the row's local cell: seen for most rows, noted for a death and at for
    // a day. For a member it is online, 17, not seen, 16.
    EXPECT_EQ(fightrecord::g_store.NewestTimeOf(fight), 11);
    EXPECT_EQ(deathlog::g_store.NewestTimeOf(death), 12);
    EXPECT_EQ(effects::g_store.NewestTimeOf(length), 13);
    EXPECT_EQ(casttimes::g_store.NewestTimeOf(timing), 14);
    EXPECT_EQ(guildlog::g_eventStore.NewestTimeOf(event), 0) << "an event has no local cell";
    EXPECT_EQ(guildlog::g_memberStore.NewestTimeOf(member), 17);
    EXPECT_EQ(holdings::g_dayStore.NewestTimeOf(day), 18);
    EXPECT_EQ(holdings::g_rowStore.NewestTimeOf(holding), 19);
    EXPECT_EQ(droprates::g_store.NewestTimeOf(monster), 20);

    // Rows that differ only there share one shared text.
    fightrecord::Row later = fight;
    // later differs only in seen, the fight row's local cell. So the shared texts match while the
    // full texts differ.
    later.seen = 99;
    EXPECT_EQ(CellsOf(fightrecord::g_store, fight, record::kWriteShared),
              CellsOf(fightrecord::g_store, later, record::kWriteShared));
    EXPECT_NE(CellsOf(fightrecord::g_store, fight), CellsOf(fightrecord::g_store, later));
}

}  // namespace
}  // namespace ashen::test
