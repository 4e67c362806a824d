// List views of the knowledge pages: the rows of one learned store as
// addresses, narrowed by the user's search and put in the order the user
// chose, "This map, nearest" (the default) or "Name". Nothing of a view is
// saved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/nav/tile.h"
#include "core/text/text.h"
#include "learned/droprates.h"
#include "learned/list_helpers.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"

namespace ashen::learned::views {

inline constexpr size_t kSearchBytes = 96;
// A row's key is worked out again at most this often.
inline constexpr uint64_t kKeysKeptMs = 1000;
inline constexpr int32_t kOrderNearest = 0;
inline constexpr int32_t kOrderName = 1;

// What a list keeps of a shown row to order it by.
struct OrderKey {
    int32_t m_map = -1;  // -1 when the place is unknown
    int32_t m_x = 0;
    int32_t m_y = 0;
    std::string m_name;
};

template <class T>
struct ListState {
    char m_search[kSearchBytes] = {};  // at most 95 characters
    int32_t m_order = kOrderNearest;   // any value but 0 orders by name
    uint64_t m_keysClearedAt = 0;
    std::unordered_map<const T*, OrderKey> m_keys;
};

// The character's map (-1 when not in the world or its tile is unknown) and
// tile ((0, 0) when unknown).
struct Here {
    int32_t map = -1;
    nav::Tile tile;
};

// True when a lies on the current map and strictly nearer to the tile than b.
bool Nearer(int32_t map, nav::Tile a, nav::Tile b, int32_t currentMap, nav::Tile tile);
// The order of two keys under the order choice: on "This map, nearest" the
// current map first and nearest first, then lower map numbers; then names
// byte by byte.
bool KeyBefore(const OrderKey& a, const OrderKey& b, int32_t order, const Here& here);
Here CurrentPlace();

// A key as the sort compares it, worked out once per row: where the row lies
// as one number (on "This map, nearest" the current map first, nearest
// first, then by map number; 0 by name), then the name's first 16 bytes as
// two numbers, then the whole name.
struct Rank {
    uint64_t place = 0;
    uint64_t head = 0;
    uint64_t next = 0;
    const std::string* name = nullptr;
};
Rank RankOf(const OrderKey& key, int32_t order, const Here& here);
// KeyBefore of the two keys the ranks were made from.
inline bool RankBefore(const Rank& a, const Rank& b) {
    if (a.place != b.place) return a.place < b.place;
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    return a.name->compare(*b.name) < 0;
}

// The comparison of two rows of a list by their keys; a row without a key
// gets a new one, which stays in the table.
template <class T>
struct RowBefore {
    ListState<T>& state;
    Here here;
    bool operator()(const T* a, const T* b) const {
        const OrderKey& ka = state.m_keys[a];
        const OrderKey& kb = state.m_keys[b];
        return KeyBefore(ka, kb, state.m_order, here);
    }
};

using RowBeforeSpawns = RowBefore<sightings::Place>;
using RowBeforeChecks = RowBefore<sightings::Check>;
using RowBeforeStations = RowBefore<stations::Station>;
using RowBeforeDrops = RowBefore<droprates::Monster>;
using RowBeforeShops = RowBefore<townsfolk::Person>;
using RowBeforePlayers = RowBefore<players::Player>;
using RowBeforePrices = RowBefore<pricebook::Entry>;

template <class T>
std::vector<const T*> RowPointers(const std::vector<T>& rows) {
    std::vector<const T*> pointers;
    pointers.reserve(rows.size());
    for (const T& row : rows) pointers.push_back(&row);
    return pointers;
}

// The key of a row of each list.
OrderKey KeyOf(const sightings::Place& row, const Here& here);
OrderKey KeyOf(const sightings::Check& row, const Here& here);
OrderKey KeyOf(const stations::Station& row, const Here& here);
OrderKey KeyOf(const townsfolk::Person& row, const Here& here);
OrderKey KeyOf(const players::Player& row, const Here& here);
OrderKey KeyOf(const pricebook::Entry& row, const Here& here);
// A monster of the drops list, keyed as MonsterKey keys its name.
OrderKey KeyOf(const droprates::Monster& row, const Here& here);
// A monster's key: its best known spawn place (on the current map the
// nearest, else the lowest map) and its name.
OrderKey MonsterKey(const std::string& name, const Here& here);

// The state of a list by its name, made on first use.
template <class T>
ListState<T>& StateOf(const std::string& listName) {
    static std::map<std::string, ListState<T>> states;
    return states[listName];
}

// Draws the search box and the order choice of a list, within an ID scope
// named after the list.
void DrawControls(const char* listName, char (&search)[kSearchBytes], int32_t& order);

// Sorts the kept rows stably by their keys: keys a second old are thrown
// away first, and a row without a key gets one.
template <class T>
void SortByKeys(ListState<T>& state, std::vector<const T*>& kept, uint64_t now, const Here& here) {
    if (now - state.m_keysClearedAt > kKeysKeptMs - 1) {
        state.m_keys.clear();
        state.m_keysClearedAt = now;
    }
    // Each row's key is looked up once and turned into its rank; the sort
    // compares ranks, in the order KeyBefore gives.
    std::vector<std::pair<Rank, const T*>> ranked;
    ranked.reserve(kept.size());
    for (const T* row : kept) {
        auto [it, added] = state.m_keys.try_emplace(row);
        if (added) it->second = KeyOf(*row, here);
        ranked.emplace_back(RankOf(it->second, state.m_order, here), row);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return RankBefore(a.first, b.first); });
    for (size_t i = 0; i < ranked.size(); ++i) kept[i] = ranked[i].second;
}

// Keeps the rows whose text (built by the page) holds the search and that
// the page's filter keeps, keys those without a key (after emptying the
// table when its keys are a second old), and sorts them stably.
template <class T, class TextOf, class Filter>
std::vector<const T*> OrderRows(ListState<T>& state, const std::vector<T>& rows, TextOf textOf, Filter keep,
                                uint64_t now, const Here& here) {
    const std::string word = text::Lower(state.m_search);
    std::vector<const T*> kept;
    kept.reserve(rows.size());
    for (const T& row : rows) {
        const auto& shown = textOf(row);
        if (!keep(row) || !places::SearchMatches(std::data(shown), std::size(shown), word)) continue;
        kept.push_back(&row);
    }
    SortByKeys(state, kept, now, here);
    return kept;
}

template <class T, class TextOf>
std::vector<const T*> OrderRows(ListState<T>& state, const std::vector<T>& rows, TextOf textOf, uint64_t now,
                                const Here& here) {
    return OrderRows(state, rows, textOf, [](const T&) { return true; }, now, here);
}

uint64_t Now();

// Every step of a list's view, run each time the list is drawn: the
// controls, then the rows in the list's order.
template <class T, class TextOf, class Filter>
std::vector<const T*> ShowList(const char* listName, const std::vector<T>& rows, TextOf textOf, Filter keep) {
    ListState<T>& state = StateOf<T>(listName);
    DrawControls(listName, state.m_search, state.m_order);
    return OrderRows(state, rows, textOf, keep, Now(), CurrentPlace());
}

}  // namespace ashen::learned::views
