// Learned fight records: per monster kind, and per kind and name, how the
// fights against it went (counts and totals both ways) and when the row was
// last seen. Nothing records rows of its own: they come from the world file
// and from rows taken from elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "core/record/fields.h"
#include "learned/store.h"

namespace fightrecord {

inline constexpr int64_t kMostCount = 100000000;
inline constexpr int64_t kMostTotal = 1000000000000;

struct Row {
    std::string monster;  // never empty in a kept row
    int32_t by = 0;       // 0: the kind as a whole; 1..3: the row belongs to `name`
    std::string name;     // empty exactly when `by` is 0
    int32_t type = -1;    // -1..11; carried, not part of the key
    int32_t fights = 0;
    int32_t kills = 0;
    int32_t deaths = 0;
    int64_t kill_ms = 0;
    int32_t hits = 0;
    int32_t misses = 0;
    int64_t damage = 0;
    int32_t swings = 0;
    int64_t swing_ms = 0;
    int32_t hits_taken = 0;
    int32_t misses_taken = 0;
    int64_t taken = 0;
    int64_t seen = 0;  // Unix seconds; the row's newest time
};

void RowFields(ashen::record::Fields& fields, Row& row);
// The same `by`, and monster and name equal ignoring case.
bool SameRow(const Row& held, const Row& other);
// Rows of a name before rows of a kind as a whole, then the older `seen`.
bool RowLessUsed(const Row& a, const Row& b);
// A monster, and a name exactly when `by` is not 0.
bool KeepRow(Row& row);
ashen::learned::Options<Row> StoreOptions();

}  // namespace fightrecord

extern template class ashen::learned::Store<fightrecord::Row>;

namespace fightrecord {

inline ashen::learned::Store<Row> g_store{StoreOptions()};

}  // namespace fightrecord
