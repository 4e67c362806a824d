/*
 * Builds the made-up spawn table: 506 numbered creature names, each with three or four rows, and
 * each row given a map, coordinates, amount words, an area and whereabouts computed from its
 * index. Each of those values multiplies the index by a number prime to the row count, which
 * visits every position once. All strings live in a deque, whose push_back never moves earlier
 * elements, so the char pointers kept in the rows stay valid while the table lives.
 */
#include "tests/support/spawn_table.h"

#include <cstdio>

namespace ashen::test {

namespace {

struct Amount {
    const char* words;
    size_t rows;
};

constexpr Amount kAmounts[] = {{"many", 442},       {"some", 352}, {"some, split", 223}, {"few, split", 163},
                               {"few", 145},        {"boss", 122}, {"many, split", 91},  {"", 2}};
constexpr size_t kNames = 506;
constexpr size_t kMap1Rows = 477;
constexpr size_t kAreas = 319;
constexpr size_t kWhereabouts = 180;

// Walks the counts in order: positions 0 to 441 give "many", 442 to 793 give "some", and so on.
// The counts add up to 1540, so every position below that lands on one entry.
const char* AmountAt(size_t position) {
    for (const Amount& a : kAmounts) {
        if (position < a.rows) return a.words;
        position -= a.rows;
    }
    return "";
}

std::string Numbered(const char* prefix, size_t n) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%03zu", prefix, n);
    return text;
}

}  // namespace

MadeUpSpawnTable::MadeUpSpawnTable() {
    // 1540 - 3 * 506 = 22 names get a fourth row: 22 * 4 + 484 * 3 = 1540 rows exactly.
    const size_t fourRowNames = kSpawnTableRows - 3 * kNames;
    m_rows.reserve(kSpawnTableRows);
    for (size_t name = 0; name < kNames; ++name) {
        // The name's text is pushed once and pointed to by all of that name's rows.
        m_texts.push_back(Numbered("Creature ", name));
        const char* creature = m_texts.back().c_str();
        for (size_t k = 0; k < (name < fourRowNames ? 4u : 3u); ++k) {
            const size_t i = m_rows.size();
            places::SpawnPoint row{};
            // Multiplying by a number prime to the row count visits every
            // position once: the counts come out exact.
            row.map = static_cast<int16_t>((i * 477) % kSpawnTableRows < kMap1Rows ? 1 : 0);
            // x and y both fall in 100..3099.
            row.x = static_cast<int16_t>(100 + (i * 37) % 3000);
            row.y = static_cast<int16_t>(100 + (i * 53) % 3000);
            row.creature = creature;
            // 389 is prime to 1540 (2 * 2 * 5 * 7 * 11), so i * 389 % 1540 takes each position
            // once and each amount word appears exactly its count.
            row.amounts = AmountAt((i * 389) % kSpawnTableRows);
            m_texts.push_back(Numbered("Area ", i % kAreas));
            row.place = m_texts.back().c_str();
            m_texts.push_back(Numbered("Around Town ", i % kWhereabouts));
            row.area = m_texts.back().c_str();
            m_rows.push_back(row);
        }
    }
}

}  // namespace ashen::test
