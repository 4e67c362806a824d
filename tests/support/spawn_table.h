// A made-up spawn table of the built-in table's shape for tests and
// benchmarks, and a scope in which a table stands in for the built-in one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "places/spawn_points.h"

namespace ashen::test {

inline constexpr size_t kSpawnTableRows = 1540;

// A deterministic table of kSpawnTableRows rows: maps 0 and 1, creatures
// named "Creature <n>" shared by several rows, the amount words in turn, and
// every fifth row without a place name. Nothing in it is game content.
class MadeUpSpawnTable {
public:
    MadeUpSpawnTable();
    MadeUpSpawnTable(const MadeUpSpawnTable&) = delete;
    MadeUpSpawnTable& operator=(const MadeUpSpawnTable&) = delete;
    std::span<const places::SpawnPoint> Rows() const { return m_rows; }

private:
    std::vector<std::string> m_texts;
    std::vector<places::SpawnPoint> m_rows;
};

// Puts a table in place of the built-in one while it lives.
class ScopedSpawnPoints {
public:
    explicit ScopedSpawnPoints(std::span<const places::SpawnPoint> rows);
    ~ScopedSpawnPoints();
    ScopedSpawnPoints(const ScopedSpawnPoints&) = delete;
    ScopedSpawnPoints& operator=(const ScopedSpawnPoints&) = delete;

private:
    std::span<const places::SpawnPoint> m_before;
};

}  // namespace ashen::test
