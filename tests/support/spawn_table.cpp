#include "tests/support/spawn_table.h"

namespace ashen::test {

MadeUpSpawnTable::MadeUpSpawnTable() {
    static const char* const kAmounts[] = {"many", "some", "few", "boss", "many, split", "some, split", ""};
    // Every text first, so that the rows' pointers stay good.
    m_texts.reserve(kSpawnTableRows * 3);
    for (size_t i = 0; i < kSpawnTableRows; ++i) {
        m_texts.push_back("Creature " + std::to_string(i % 97));
        m_texts.push_back(i % 5 == 4 ? std::string() : "Place " + std::to_string(i / 10));
        m_texts.push_back("Around Place " + std::to_string(i / 10));
    }
    m_rows.reserve(kSpawnTableRows);
    for (size_t i = 0; i < kSpawnTableRows; ++i) {
        places::SpawnPoint row{};
        row.map = static_cast<int16_t>(i % 2);
        row.x = static_cast<int16_t>(100 + (i * 37) % 3000);
        row.y = static_cast<int16_t>(100 + (i * 53) % 3000);
        row.creature = m_texts[i * 3].c_str();
        row.amounts = kAmounts[i % 7];
        row.place = m_texts[i * 3 + 1].c_str();
        row.area = m_texts[i * 3 + 2].c_str();
        m_rows.push_back(row);
    }
}

ScopedSpawnPoints::ScopedSpawnPoints(std::span<const places::SpawnPoint> rows) : m_before(places::g_spawnPoints) {
    places::g_spawnPoints = rows;
}

ScopedSpawnPoints::~ScopedSpawnPoints() { places::g_spawnPoints = m_before; }

}  // namespace ashen::test
