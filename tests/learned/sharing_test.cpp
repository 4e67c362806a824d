/*
 * Exercises how a Store exchanges rows with other copies of itself. Rows travel as text whose
 * local cells are blanked in the shared form, and Take merges an incoming row and answers with a
 * code telling what it did. NoteRemovals and TakeGone keep dated removal records that refuse older
 * copies of a removed row, and Export lists rows, shared texts and removals. The tests reach into
 * the store's members directly to set up rows and to inspect records and origins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "learned/store_impl.h"

namespace {

using ashen::learned::Options;
using ashen::learned::Store;
namespace record = ashen::record;

// Key "name"; "price" is shared; "at" is a local time.
struct Offer {
    std::string name;
    int64_t price = 0;
    int64_t at = 0;
};

// price is shared with a bound of 1000000000. at is passed true as its last argument and its cell
// is left empty in the shared form.
void OfferFields(record::Fields& fields, Offer& row) {
    fields.Text("name", row.name);
    fields.Count("price", row.price, 1000000000, false);
    fields.Count("at", row.at, 4102444800, true);
}

// minCells 3 makes a row text with fewer nested cells unreadable, and sameKey matches rows by name
// alone.
Options<Offer> OfferOptions(int capacity = 100) {
    Options<Offer> options;
    options.title = "Sharing";
    options.list = "o";
    options.capacity = capacity;
    options.fields = OfferFields;
    options.minCells = 3;
    options.sameKey = [](const Offer& a, const Offer& b) { return a.name == b.name; };
    return options;
}

// The shared row text of an offer, as another copy of the store would send it.
std::string Text(const Offer& offer, int mode = record::kWrite) {
    // OfferFields takes a non-const row, so a copy is handed to it.
    Offer copy = offer;
    return record::RowToText<Offer>(OfferFields, copy, mode);
}

constexpr int64_t kNow = 1700000000;

TEST(SharingTest, RowTextsHaveTheirNumberCellsAndNestedPairs) {
    // A row text is two cells, an empty first one and the row's own cells joined, hence the
    // leading bar and the escaped inner bars.
    EXPECT_EQ(Text(Offer{"Rope", 12, 99}), "|Rope\\|12\\|99");
    EXPECT_EQ(Text(Offer{"Rope", 12, 99}, record::kWriteShared), "|Rope\\|12\\|");
    Store<Offer> store(OfferOptions());
    EXPECT_EQ(store.SharedTextOf(Text(Offer{"Rope", 12, 99})), "|Rope\\|12\\|");
    EXPECT_EQ(store.SharedTextOf("|Rope"), "");           // three cells: odd
    EXPECT_EQ(store.SharedTextOf("|Rope\\|12"), "");      // fewer cells than needed
    EXPECT_EQ(store.NewestTimeOf(Offer{"Rope", 12, 99}), 99);
}

TEST(SharingTest, TakeResults) {
    Store<Offer> store(OfferOptions());
    store.m_rows = {Offer{"Rope", 12, 100}};
    // Take's codes as these cases show them: 3 nothing changed (the same row, or an older one); 2
    // only a local cell moved; 1 the shared cells were replaced and the origin recorded; 0 a new
    // row was added; 4 refused by a removal record; 5 unreadable, or the store takes no shared
    // rows.
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 12, 100}), 1, "peer", kNow), 3);
    const int32_t generation = store.Generation();
    // Time 150 beats the held 100 but the shared cells are equal, so only at changes: the store is
    // dirty, yet the generation stays.
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 12, 150}), 1, "peer", kNow), 2);
    EXPECT_EQ(store.Generation(), generation);
    EXPECT_TRUE(store.m_dirty);
    EXPECT_EQ(store.m_rows[0].at, 150);
    // An older row does not win.
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 99, 10}), 1, "peer", kNow), 3);
    // A newer time with a different price replaces the row, raises the generation and records kind
    // 2 from peer as its origin.
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 20, 200}), 2, "peer", kNow), 1);
    EXPECT_EQ(store.Generation(), generation + 1);
    EXPECT_EQ(store.m_rows[0].price, 20);
    // Origins are looked up by shared text, so the local time given here plays no part.
    const ashen::learned::Origin* origin = store.FromOf(Text(Offer{"Rope", 20, 0}, record::kWriteShared));
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->kind, 2);
    EXPECT_EQ(origin->from, "peer");
    EXPECT_EQ(store.Take(Text(Offer{"Lamp", 3, 5}), 1, "other", kNow), 0);
    EXPECT_EQ(store.m_rows.size(), 2u);
    EXPECT_EQ(store.CountFrom(1), 1u);
    EXPECT_EQ(store.CountFrom(2), 1u);
    EXPECT_EQ(store.Take("nonsense", 1, "peer", kNow), 5);
}

// At equal times the row whose shared text sorts greater wins (price 90's text over 10's),
// whichever side held it first, so both copies settle on the same row.
TEST(SharingTest, EqualTimesKeepTheGreaterSharedText) {
    for (const bool heldFirst : {true, false}) {
        Store<Offer> store(OfferOptions());
        const Offer small{"Rope", 10, 50};
        const Offer large{"Rope", 90, 50};
        store.m_rows = {heldFirst ? small : large};
        store.Take(Text(heldFirst ? large : small), 1, "peer", kNow);
        EXPECT_EQ(store.m_rows[0].price, 90) << heldFirst;
    }
}

TEST(SharingTest, RemovalIsRecordedAndRefusesTheRowUntilForgotten) {
    Store<Offer> store(OfferOptions());
    store.m_rows = {Offer{"Rope", 12, 100}, Offer{"Lamp", 3, 5}};
    store.NoteRemovals(kNow);  // the first call takes the snapshot
    EXPECT_TRUE(store.m_snapshotHeld);
    store.m_rows.erase(store.m_rows.begin());
    store.Changed(nullptr, true);
    // The second call finds Rope missing since the snapshot and records it with removedAt now and
    // restoredAt 0.
    store.NoteRemovals(kNow);
    ASSERT_EQ(store.m_gone.size(), 1u);
    EXPECT_EQ(store.m_gone[0].row.name, "Rope");
    EXPECT_EQ(store.m_gone[0].removedAt, kNow);
    EXPECT_EQ(store.m_gone[0].restoredAt, 0);
    EXPECT_TRUE(store.m_recordsChanged);

    // The removal at kNow is newer than the row's time 100, so Take refuses the row with 4 and it
    // stays out.
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 12, 100}), 1, "peer", kNow), 4);
    EXPECT_EQ(store.m_rows.size(), 1u);
    // A row newer than the removal is taken.
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 12, kNow + 1}), 1, "peer", kNow), 0);
    // Removing the row again updates the existing record's removedAt rather than adding a second
    // record.
    store.m_rows.pop_back();
    store.Changed(nullptr, true);
    store.NoteRemovals(kNow + 10);
    ASSERT_EQ(store.m_gone.size(), 1u);  // the same record, updated
    EXPECT_EQ(store.m_gone[0].removedAt, kNow + 10);

    // 2592000 seconds (30 days) after the removal the record is still kept; one second more
    // forgets it, and after that the old row is taken again.
    store.ForgetOldGone(kNow + 10 + 2592000);
    EXPECT_EQ(store.m_gone.size(), 1u);
    store.ForgetOldGone(kNow + 10 + 2592001);
    EXPECT_TRUE(store.m_gone.empty());
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 12, 100}), 1, "peer", kNow + 3000000), 0);
}

// Capacity 2 and three rows: Trim moves the extra row to m_setAside, and NoteRemovals then records
// no removal for it.
TEST(SharingTest, RowDroppedByTrimIsSetAsideNotRemoved) {
    Options<Offer> options = OfferOptions(2);
    Store<Offer> store(options);
    store.m_rows = {Offer{"a", 1, 1}, Offer{"b", 1, 1}};
    store.NoteRemovals(kNow);
    store.m_rows.push_back(Offer{"c", 1, 1});
    store.Changed(nullptr, true);
    store.Trim();
    EXPECT_EQ(store.m_setAside.size(), 1u);
    store.NoteRemovals(kNow);
    EXPECT_TRUE(store.m_gone.empty());
}

TEST(SharingTest, TakeGoneRemovesOnlyRowsNotNewer) {
    Store<Offer> store(OfferOptions());
    store.m_rows = {Offer{"Rope", 12, 100}, Offer{"Lamp", 3, 5}, Offer{"Bell", 1, kNow + 500}};
    const std::string rope = Text(Offer{"Rope", 12, 0}, record::kWriteShared);
    const auto removal = [](int64_t removedAt, int64_t restoredAt, const std::string& row) {
        return record::Join({std::to_string(removedAt), std::to_string(restoredAt), row});
    };
    // A removal record is removedAt|restoredAt|shared row text. TakeGone rejects a zero removedAt,
    // one more than 30 days before now, and text of too few cells, and stores nothing for them.
    EXPECT_FALSE(store.TakeGone(removal(0, 0, rope), kNow));
    EXPECT_FALSE(store.TakeGone(removal(kNow - 2592001, 0, rope), kNow));  // too old
    EXPECT_FALSE(store.TakeGone("1|2", kNow));
    EXPECT_TRUE(store.m_gone.empty());
    // A valid record removes a held row whose time (100) is not newer than the removal, so Lamp
    // moves to the front.
    EXPECT_TRUE(store.TakeGone(removal(kNow - 50, 0, rope), kNow));
    EXPECT_EQ(store.m_rows.size(), 2u);
    EXPECT_EQ(store.m_rows[0].name, "Lamp");
    // Not newer than the record held: refused.
    EXPECT_FALSE(store.TakeGone(removal(kNow - 50, 0, rope), kNow));
    // The same newer stamp with a greater restoredAt replaces it; it is not in force.
    EXPECT_TRUE(store.TakeGone(removal(kNow - 50, kNow - 50, rope), kNow));
    ASSERT_EQ(store.m_gone.size(), 1u);
    EXPECT_EQ(store.m_gone[0].restoredAt, kNow - 50);
    // A held row newer than the removal stays.
    EXPECT_TRUE(store.TakeGone(removal(kNow, 0, Text(Offer{"Bell", 1, 0}, record::kWriteShared)), kNow));
    EXPECT_EQ(store.m_rows.size(), 2u);
}

TEST(SharingTest, ExportListsRowsAndRemovalsAndDropsStaleOrigins) {
    Store<Offer> store(OfferOptions());
    store.Take(Text(Offer{"Rope", 12, 100}), 1, "peer", kNow);
    // An origin that belongs to no held row is dropped by Export, while the one Take recorded for
    // Rope stays.
    store.m_origins[42] = ashen::learned::Origin{1, "nobody"};
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<std::string> removed;
    store.Export(rows, removed);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, Text(Offer{"Rope", 12, 100}));
    // Each exported pair is the full row text and its shared text, with the local cell blanked.
    EXPECT_EQ(rows[0].second, Text(Offer{"Rope", 12, 0}, record::kWriteShared));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(store.m_origins.size(), 1u);
    store.m_rows.clear();
    store.Changed(nullptr, true);
    store.Export(rows, removed);
    EXPECT_TRUE(store.m_origins.empty());
}

// 2500 records, all within 30 days, and six rows at capacity 3. Only the 2000 newest records stay,
// ordered newest first, and the rows whose texts sort lowest (a, b, c) go while the rest keep
// their order.
TEST(SharingTest, ForgetOldGoneKeepsTheNewestAndCutsByText) {
    Store<Offer> store(OfferOptions(3));
    for (int i = 0; i < 2500; ++i) store.m_gone.push_back({Offer{"g" + std::to_string(i), 1, 0}, kNow - 5000 + i, 0});
    store.m_rows = {Offer{"d", 1, 1}, Offer{"b", 1, 1}, Offer{"a", 1, 1}, Offer{"e", 1, 1}, Offer{"c", 1, 1}, Offer{"f", 1, 1}};
    store.ForgetOldGone(kNow);
    ASSERT_EQ(store.m_gone.size(), 2000u);
    EXPECT_EQ(store.m_gone.front().removedAt, kNow - 5000 + 2499);
    EXPECT_EQ(store.m_gone.back().removedAt, kNow - 5000 + 500);
    std::vector<std::string> names;
    for (const Offer& row : store.m_rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"d", "e", "f"}));
}

// isPrivate shuts off both directions: Take answers 5 and NoteRemovals takes no snapshot.
// receiveOnly still takes rows but gives none.
TEST(SharingTest, PrivateAndReadOnlyStoresShareNothing) {
    Options<Offer> options = OfferOptions();
    options.isPrivate = true;
    Store<Offer> store(options);
    EXPECT_FALSE(store.TakesShared());
    EXPECT_FALSE(store.GivesShared());
    EXPECT_EQ(store.Take(Text(Offer{"Rope", 12, 100}), 1, "peer", kNow), 5);
    store.NoteRemovals(kNow);
    EXPECT_FALSE(store.m_snapshotHeld);
    Options<Offer> receiving = OfferOptions();
    receiving.receiveOnly = true;
    Store<Offer> receiver(receiving);
    EXPECT_TRUE(receiver.TakesShared());
    EXPECT_FALSE(receiver.GivesShared());
}

}  // namespace
