// Made-up built-in place tables of the built-in tables' shapes and counts, for
// tests and benchmarks, and scopes in which a table stands in for the
// built-in one. Nothing in them is game content.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "data/spawn_points.h"
#include "places/community_markers.h"
#include "places/quest_notes.h"

namespace ashen::test {

inline constexpr size_t kCommunityRows = 1308;
inline constexpr size_t kEntranceRows = 169;
inline constexpr size_t kQuestNoteRows = 108;

// Puts rows in place of a swappable built-in table while it lives.
template <class T>
class ScopedRows {
public:
    ScopedRows(std::span<const T>& table, std::span<const T> rows) : m_table(table), m_before(table) {
        table = rows;
    }
    ~ScopedRows() { m_table = m_before; }
    ScopedRows(const ScopedRows&) = delete;
    ScopedRows& operator=(const ScopedRows&) = delete;

private:
    std::span<const T>& m_table;
    std::span<const T> m_before;
};

// 1308 community-map rows honouring every count of the real table: the
// layers in their runs by source file, kinds, maps, keys, regions, currencies,
// placeholders, points (one each but for the two mountain labels with 4 and
// 5), 5 rows with features, 108 with one link (two "#", one empty address),
// one row with two quests, 29 rows named "Bank" (of the 36 bank markers), six
// ids ending in "-2" and one paired passage. Link addresses hold the word
// "zqaddress" and nothing else does.
class MadeUpCommunityMarkers {
public:
    MadeUpCommunityMarkers();
    MadeUpCommunityMarkers(const MadeUpCommunityMarkers&) = delete;
    MadeUpCommunityMarkers& operator=(const MadeUpCommunityMarkers&) = delete;
    std::span<const places::CommunityMarker> Rows() const { return m_rows; }

private:
    const char* Keep(std::string text);

    std::deque<std::string> m_texts;  // never moves what it holds
    std::vector<places::MarkerPoint> m_points;
    std::vector<places::MarkerFeature> m_features;
    std::vector<places::MarkerLink> m_links;
    std::vector<places::MarkerQuest> m_quests;
    std::vector<places::CommunityMarker> m_rows;
};

// Puts a community-map table in place of the built-in one while it lives.
class ScopedCommunityMarkers {
public:
    explicit ScopedCommunityMarkers(std::span<const places::CommunityMarker> rows);
    ~ScopedCommunityMarkers();
    ScopedCommunityMarkers(const ScopedCommunityMarkers&) = delete;
    ScopedCommunityMarkers& operator=(const ScopedCommunityMarkers&) = delete;

private:
    places::detail::MarkerTable m_table;
};

// 169 entrances sorted by name: 98 on map 0 and 71 on map 1, 87 different
// whereabouts.
class MadeUpEntrances {
public:
    MadeUpEntrances();
    MadeUpEntrances(const MadeUpEntrances&) = delete;
    MadeUpEntrances& operator=(const MadeUpEntrances&) = delete;
    std::span<const places::SpawnEntrance> Rows() const { return m_rows; }

private:
    std::deque<std::string> m_texts;
    std::vector<places::SpawnEntrance> m_rows;
};

// 108 quest notes: 21 rows of the letters e (13), a (2) and w (6), then 81
// rows of n (radius 10), then 6 more of w.
class MadeUpQuestNotes {
public:
    MadeUpQuestNotes();
    MadeUpQuestNotes(const MadeUpQuestNotes&) = delete;
    MadeUpQuestNotes& operator=(const MadeUpQuestNotes&) = delete;
    std::span<const places::QuestNote> Rows() const { return m_rows; }

private:
    std::deque<std::string> m_texts;
    std::vector<places::QuestNote> m_rows;
};

}  // namespace ashen::test
