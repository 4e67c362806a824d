// A made-up spawn table of the built-in table's shape for tests and
// benchmarks, and a scope in which a table stands in for the built-in one.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "data/spawn_points.h"
#include "tests/support/place_tables.h"

namespace ashen::test {

inline constexpr size_t kSpawnTableRows = 1540;

// A deterministic table of kSpawnTableRows rows honouring the built-in
// table's counts: sorted by creature name ("Creature 000" to "Creature 505",
// the first 28 with four rows, the others with three), 1063 rows on map 0 and
// 477 on map 1, the amount words in their counts (two rows without), 319
// different areas ("Area <n>") and 180 different whereabouts. Nothing in it
// is game content.
class MadeUpSpawnTable {
public:
    MadeUpSpawnTable();
    MadeUpSpawnTable(const MadeUpSpawnTable&) = delete;
    MadeUpSpawnTable& operator=(const MadeUpSpawnTable&) = delete;
    std::span<const places::SpawnPoint> Rows() const { return m_rows; }

private:
    std::deque<std::string> m_texts;
    std::vector<places::SpawnPoint> m_rows;
};

// Puts a table in place of the built-in one while it lives.
class ScopedSpawnPoints : public ScopedRows<places::SpawnPoint> {
public:
    explicit ScopedSpawnPoints(std::span<const places::SpawnPoint> rows)
        : ScopedRows<places::SpawnPoint>(places::g_spawnPoints, rows) {}
};

}  // namespace ashen::test
