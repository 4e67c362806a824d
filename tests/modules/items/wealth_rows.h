// Rows of "Holdings", "Wealth by day" and the price book as the wealth tests
// lay them out, and the stores emptied before each test.
#pragma once

#include <cstdint>
#include <string>

#include "learned/holdings.h"
#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "tests/support/learned_stores.h"

namespace wealth_test {

// The day number of 2026-03-14, the tests' today.
inline constexpr int32_t kToday = 20526;

// Built again as at a start, its change count still rising: caches kept by
// the count (the price index) do not take the new rows for the old ones.
template <class T>
void Empty(ashen::learned::Store<T>& store) {
    const int32_t generation = store.Generation();
    ashen::test::Rebuild(store);
    store.m_generation = generation + 1;
}

inline void EmptyStores() {
    Empty(holdings::g_rowStore);
    Empty(holdings::g_dayStore);
    Empty(pricebook::g_store);
    Empty(townsfolk::g_store);
}

inline holdings::Row Holding(const std::string& server, const std::string& owner, int32_t place,
                             const std::string& things, int64_t seen = 1700000000) {
    return {server, owner, place, things, seen};
}

inline void Hold(const holdings::Row& row) { holdings::g_rowStore.AddOrMerge(row); }

struct Figures {
    int64_t gold = 0;
    int64_t things = 0;
    int64_t worn = 0;
    int64_t thingsPaid = 0;
    int64_t wornPaid = 0;
};

inline holdings::Day DayRow(const std::string& server, const std::string& who, bool shared, int32_t day,
                            const Figures& f, int64_t at = 1700000000) {
    holdings::Day row;
    row.server = server;
    row.who = who;
    row.shared = shared;
    row.day = day;
    row.gold = f.gold;
    row.things = f.things;
    row.worn = f.worn;
    row.things_paid = f.thingsPaid;
    row.worn_paid = f.wornPaid;
    row.at = at;
    return row;
}

// A merchant was seen paying `hundredths` for the thing.
inline void Paid(const std::string& name, int64_t hundredths) {
    pricebook::NoteOffer(name, false, hundredths, "Smithy", 1700000000);
}

// The day rows of that holder (name compared as written), by day.
inline const holdings::Day* DayOf(const std::string& who, bool shared, int32_t day) {
    for (const holdings::Day& row : holdings::g_dayStore.m_rows)
        if (row.who == who && row.shared == shared && row.day == day) return &row;
    return nullptr;
}

}  // namespace wealth_test
