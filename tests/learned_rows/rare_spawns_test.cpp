/*
 * Tests of rare-spawn sightings: how stored rows of 11 to 14 cells read, the lists of seconds from
 * a death to a return, and the middle-value, ago and due texts built from those lists. They also
 * cover how sightings find, merge, fold and drop rows. Read runs a single cell string through
 * RareFields in read mode, so layout checks need no store. Tests calling SeenAlive load
 * g_rareStore first, and new rows take ids from sightings::g_nextId, which the fixture resets to
 * 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <algorithm>
#include <vector>

#include "learned/sightings.h"
#include "tests/learned_rows/rows_fixture.h"
#include "tests/support/spawn_table.h"

namespace ashen::test {
namespace {

using RareSpawns = Rows;
using sightings::Rare;


// The home equals the position, and kindKey is the lowercase kind that lookups compare against.
Rare Spawn(const std::string& kind, int32_t homeX, int32_t homeY) {
    Rare row;
    row.kind = kind;
    row.kindKey = text::Lower(kind);
    row.map = 1;
    row.x = row.homeX = homeX;
    row.y = row.homeY = homeY;
    row.count = 1;
    return row;
}

// Parses one pipe-separated row with the field routine alone. Store-level checks are skipped, so a
// map -1 row that Load drops still reads here.
Rare Read(const std::string& cells) {
    Rare row;
    record::Fields fields(record::kRead, record::Split(cells));
    sightings::RareFields(fields, row);
    return row;
}

TEST_F(RareSpawns, StoredRowsOf11To14Cells) {
    // Eleven cells are map, x, y, count, deaths, seen, died, gone, watched, later and kind.
    // Without home cells, the home is the position.
    const Rare eleven = Read("12|100|200|1|0|900|0|0|||Ghost King");
    EXPECT_EQ(eleven.homeX, 100);
    EXPECT_EQ(eleven.homeY, 200);
    EXPECT_EQ(eleven.count, 1);
    EXPECT_EQ(eleven.seen, 900);
    EXPECT_TRUE(eleven.watched.empty());
    EXPECT_TRUE(eleven.later.empty());
    EXPECT_EQ(eleven.kindKey, "ghost king");

    // A twelfth cell alone is not taken as a home; both the twelfth and thirteenth cells are
    // needed.
    EXPECT_EQ(Read("1|100|200|1|0|900|0|0|||G|7").homeX, 100) << "12 cells: the home is the position";
    const Rare thirteen = Read("1|100|200|1|0|900|0|0|||G|7|8");
    EXPECT_EQ(thirteen.homeX, 7);
    EXPECT_EQ(thirteen.homeY, 8);

    // gone holds only with a death time and not for a several row, whose lists are emptied.
    EXPECT_FALSE(Read("1|0|0|1|1|900|0|1|60||G|0|0|0").gone);
    EXPECT_TRUE(Read("1|0|0|1|1|900|50|1|60||G|0|0|0").gone);
    const Rare several = Read("1|0|0|1|1|900|50|1|60|70|G|0|0|1");
    EXPECT_FALSE(several.gone);
    EXPECT_TRUE(several.several);
    EXPECT_TRUE(several.watched.empty());
    EXPECT_TRUE(several.later.empty());

    // Out of bounds and not numbers.
    const Rare odd = Read("-9|2000000|x|-4|99999999999|5000000000|0|7|||K");
    EXPECT_EQ(odd.map, -1);
    EXPECT_EQ(odd.x, 1000000);
    EXPECT_EQ(odd.y, 0);
    EXPECT_EQ(odd.count, 0);
    EXPECT_EQ(odd.deaths, 1000000000);
    EXPECT_EQ(odd.seen, record::kLatestTime);
}

TEST_F(RareSpawns, ListsOfSeconds) {
    // A list cell keeps only positive numbers, so abc, 0 and -5 are dropped.
    EXPECT_EQ(Read("1|0|0|1|0|0|0|0|300,abc,0,-5,400||G").watched, (std::vector<int32_t>{300, 400}));
    // A list keeps its last eight values, each capped at 31536000. Of ten entries, 1 and 2 fall
    // off and 40000000 becomes the cap.
    EXPECT_EQ(Read("1|0|0|1|0|0|0|0||1,2,3,4,5,6,7,8,9,40000000|G").later,
              (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 31536000}));
    std::vector<int32_t> list = {1, 2, 3, 4, 5, 6, 7, 8};
    // AddSeconds drops the oldest value from a full list of eight before appending the capped one;
    // a 0 adds nothing.
    sightings::AddSeconds(list, 40000000);
    EXPECT_EQ(list, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 31536000}));
    sightings::AddSeconds(list, 0);
    EXPECT_EQ(list.size(), 8u);

    Rare row = Spawn("G", 0, 0);
    row.watched = {120, 95, 3600};
    record::Fields shared(record::kWriteShared);
    sightings::RareFields(shared, row);
    // The shared form still writes the watched list but empties the seen and died cells.
    EXPECT_EQ(shared.m_cells[8], "120,95,3600");
    EXPECT_EQ(shared.m_cells[5], "") << "times stay out of the shared text";
    EXPECT_EQ(shared.m_cells[6], "");
}

TEST_F(RareSpawns, MiddleAndAgoTexts) {
    const struct {
        std::vector<int32_t> values;
        int32_t middle;
    } middles[] = {{{300, 100, 200}, 200}, {{100, 201}, 150}, {{-3, 0}, -1}, {{7}, 7}, {{2147483647, 2147483647}, 2147483647}};
    for (const auto& c : middles) EXPECT_EQ(sightings::MiddleOf(c.values), c.middle);

    const struct {
        int64_t seconds;
        const char* text;
    } agos[] = {{0, "1 s"},        {-40, "1 s"},      {89, "89 s"},       {90, "2 min"},
                {7199, "120 min"}, {7200, "2 h"},     {172799, "48 h"},   {172800, "2 days"},
                {INT64_MAX, "106751991167301 days"}};
    for (const auto& c : agos) EXPECT_EQ(sightings::AgoText(c.seconds), c.text) << c.seconds;
}

TEST_F(RareSpawns, DuePredictions) {
    Rare row = Spawn("G", 0, 0);
    row.gone = true;
    row.died = T;
    row.deaths = 1;
    // With a death but no lists there is nothing to predict from, so the text counts the deaths
    // seen and DueAt is 0.
    EXPECT_EQ(sightings::DueText(row, T + 5), "not known yet (seen dead once)");
    EXPECT_EQ(sightings::DueAt(row), 0);
    row.deaths = 4;
    EXPECT_EQ(sightings::DueText(row, T + 5), "not known yet (seen dead 4 times)");

    row.watched = {100, 300, 200};
    // Watched times predict the death time plus their middle, 200. At T+50 the 150 s left read as
    // about 3 min, and at the due time itself the text says due now.
    EXPECT_EQ(sightings::DueAt(row), T + 200);
    EXPECT_EQ(sightings::DueText(row, T + 50), "due in about 3 min");
    EXPECT_EQ(sightings::DueText(row, T + 200), "due now");

    row.watched.clear();
    row.later = {900, 600};
    // With only later times, the shortest one, 600, sets the bound: at T+100 the text reports the
    // 500 s left.
    EXPECT_TRUE(sightings::DueBase(row).fromLater);
    EXPECT_EQ(sightings::DueText(row, T + 100), "due within " + sightings::AgoText(500));

    row.gone = false;
    // A row not marked gone has no due text and no due time.
    EXPECT_EQ(sightings::DueText(row, T + 100), "");
    EXPECT_EQ(sightings::DueAt(row), 0);
}

TEST_F(RareSpawns, SightingsFindTheirRowByHome) {
    sightings::g_rareStore.Load();
    sightings::SeenResult result;
    // The first sighting creates row id 1, with its home where it was seen.
    Rare* first = sightings::SeenAlive(1, "Ghost King", {100, 100}, T, false, &result);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(result.created);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(first->seen, T);
    EXPECT_EQ(first->homeX, 100);

    // 40 tiles from the home is the same spawn, 41 another.
    EXPECT_EQ(sightings::SeenAlive(1, "ghost KING", {140, 60}, T + 1, false, &result), first);
    EXPECT_FALSE(result.created);
    EXPECT_EQ(first->x, 140);
    EXPECT_EQ(first->homeX, 100);
    EXPECT_EQ(first->count, 2);
    sightings::SeenAlive(1, "Ghost King", {141, 100}, T + 2, false, &result);
    EXPECT_TRUE(result.created);
    ASSERT_EQ(sightings::g_rareRows.size(), 2u);
    // The second spawn takes the next id.
    EXPECT_EQ(sightings::g_rareRows[1].id, 2);

    // Back after a death: the time since it is measured into the list the sighting's kind says.
    Rare& row = sightings::g_rareRows[0];
    row.gone = true;
    row.died = T + 10;
    // The true flag sends the time to watched. T+110 less the death at T+10 gives 100 s, and the
    // row is no longer gone.
    sightings::SeenAlive(1, "Ghost King", {100, 100}, T + 110, true, &result);
    EXPECT_EQ(result.seconds, 100);
    EXPECT_EQ(row.watched, std::vector<int32_t>{100});
    EXPECT_FALSE(row.gone);
    row.gone = true;
    row.died = T + 200;
    // A false flag would add to later, but the recorded death at T+200 comes after this sighting
    // at T+150, so nothing is added. The sighting time is still recorded.
    sightings::SeenAlive(1, "Ghost King", {100, 100}, T + 150, false, &result);
    EXPECT_EQ(result.seconds, 0) << "a death in the future measures nothing";
    EXPECT_TRUE(row.later.empty());
    EXPECT_EQ(row.seen, T + 150);
}

TEST_F(RareSpawns, AFullListDropsARowNeverSeenDeadFirst) {
    sightings::g_rareStore.Load();
    sightings::g_rareStore.NoteRemovals(T);
    // Rows with an even number have no deaths. K50 and K70 share the oldest seen time, so the tie
    // falls to the earlier row.
    for (int i = 0; i < 200; ++i) {
        Rare row = Spawn("K" + std::to_string(i), 0, 0);
        row.deaths = i % 2;
        row.seen = T + (i == 50 || i == 70 ? 0 : 1000 + i);
        sightings::g_rareRows.push_back(row);
    }
    sightings::SeenAlive(1, "New", {0, 0}, T + 5000, false, nullptr);
    ASSERT_EQ(sightings::g_rareRows.size(), 200u);
    EXPECT_EQ(sightings::g_rareRows[49].kind, "K49");
    EXPECT_EQ(sightings::g_rareRows[50].kind, "K51") << "K50 went: no deaths, the oldest, the first of equals";
    EXPECT_EQ(sightings::g_rareRows.back().kind, "New");
    // The dropped row is kept in m_setAside rather than lost.
    ASSERT_EQ(sightings::g_rareStore.m_setAside.size(), 1u);
    EXPECT_EQ(sightings::g_rareStore.m_setAside[0].kind, "K50");
}

TEST_F(RareSpawns, DuplicateRowsFoldIntoTheFirstWhenRead) {
    m_files.PutWorld("[Sightings]\r\nr.schema = 1\r\n"
                     "r0 = 1|10|10|3|2|100|50|1|||Ghost|10|10|0\r\n"
                     "r1 = 1|30|35|1|1|500|0|0|60||ghost|20|20|0\r\n"
                     "r2 = -1|0|0|1|0|0|0|0|||Lost\r\n"
                     "r3 = 1|0|0|1|0|0|0|0|||\r\n");
    // Ghost and ghost fold into one row. It takes the later seen time and position, the larger
    // count and deaths, the nonzero death time, the first row's home, and the watched 60 from the
    // second row.
    sightings::g_rareStore.Load();
    ASSERT_EQ(sightings::g_rareRows.size(), 1u);
    const Rare& row = sightings::g_rareRows[0];
    EXPECT_EQ(row.seen, 500);
    EXPECT_EQ(row.died, 50);
    EXPECT_EQ(row.deaths, 2);
    EXPECT_EQ(row.count, 3);
    EXPECT_EQ(row.x, 30) << "the later sighting's position";
    EXPECT_EQ(row.homeX, 10);
    EXPECT_EQ(row.watched, std::vector<int32_t>{60});
    EXPECT_EQ(sightings::g_rareStore.m_problems, "2 rows could not be read and were left out")
        << "the map -1 and the nameless rows; the duplicate is not counted";
    // Rows read again take new ids.
    const int32_t id = row.id;
    // Ids are handed out as rows load, so the same row read again gets a larger id.
    Rebuild(sightings::g_rareStore);
    sightings::g_rareStore.Load();
    EXPECT_GT(sightings::g_rareRows[0].id, id);
}

TEST_F(RareSpawns, SeveralStaysSeveral) {
    Rare kept = Spawn("G", 0, 0);
    kept.several = true;
    Rare incoming = Spawn("G", 0, 0);
    incoming.gone = true;
    incoming.died = T;
    incoming.seen = T - 10;
    incoming.watched = {100};
    // A several row stays several through a merge and ignores the incoming death and watched list,
    // so it has no due text.
    sightings::MergeRare(kept, incoming);
    EXPECT_TRUE(kept.several);
    EXPECT_FALSE(kept.gone);
    EXPECT_TRUE(kept.watched.empty());
    EXPECT_EQ(sightings::DueText(kept, T), "");

    Rare plain = Spawn("G", 0, 0);
    plain.watched = {5};
    plain.gone = true;
    // MarkSeveral also clears the watched list and the gone mark.
    sightings::MarkSeveral(plain);
    EXPECT_TRUE(plain.several);
    EXPECT_TRUE(plain.watched.empty());
    EXPECT_FALSE(plain.gone);
}

TEST_F(RareSpawns, SpawnTableIndexByName) {
    const MadeUpSpawnTable table;
    // Each lowercase creature name maps to the sorted numbers of its rows in the table in place,
    // and together the lists cover every row once.
    const ScopedSpawnPoints scope(table.Rows());
    const auto& index = sightings::SpawnRowsByName();
    size_t rows = 0;
    for (const auto& [name, numbers] : index) {
        EXPECT_EQ(name, text::Lower(name));
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        for (const int32_t n : numbers) EXPECT_EQ(text::Lower(table.Rows()[n].creature), name);
        rows += numbers.size();
    }
    EXPECT_EQ(rows, kSpawnTableRows);
    ASSERT_TRUE(index.count("creature 001"));
    EXPECT_EQ(index.at("creature 001"), (std::vector<int32_t>{4, 5, 6, 7})) << "the second name's rows";

    // Another table in place of it is indexed afresh.
    const places::SpawnPoint one[] = {{0, 1, 2, "Bat", "few", "", "Around here"}};
    // With a one-row table in place, SpawnRowsByName builds a fresh index that holds none of the
    // earlier table's names.
    const ScopedSpawnPoints small(one);
    EXPECT_EQ(sightings::SpawnRowsByName().size(), 1u);
    EXPECT_EQ(sightings::SpawnRowsByName().at("bat"), std::vector<int32_t>{0});
}

}  // namespace
}  // namespace ashen::test
