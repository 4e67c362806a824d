/*
 * Orders the rows of the learned-data views, either nearest first on the player's current map or
 * by name. Every row kind is reduced to an OrderKey of map, tile and name; KeyBefore compares two
 * keys directly, and RankOf packs one key into integers that sort the same way. CurrentPlace reads
 * the player's map and tile for both. DrawControls draws each list's search box and order picker.
 */
#include "learned/views.h"

#include <imgui.h>

#include <cstring>

#include "core/game/objects.h"
#include "core/host/tick.h"
#include "core/nav/player_tile.h"
#include "learned/list_helpers.h"

namespace ashen::learned::views {

namespace {

// Byte by byte as unsigned bytes; a beginning comes before the longer text.
bool NameBefore(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    // memcmp is skipped when either text is empty. A shared beginning then falls to length, so
    // "ab" comes before "abc", and bytes from 128 up sort after plain ASCII.
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    return c != 0 ? c < 0 : a.size() < b.size();
}

}  // namespace

// False whenever the key's map is not the current one. Otherwise true only when a is strictly
// nearer to the player's tile than b.
bool Nearer(int32_t map, nav::Tile a, nav::Tile b, int32_t currentMap, nav::Tile tile) {
    if (map != currentMap) return false;
    return nav::Distance(a, tile) < nav::Distance(b, tile);
}

// In nearest order, keys on the current map come first, then other maps by number, then the nearer
// tile on the current map. Equal distances, and two keys on one other map, fall through to the
// name. Any other order compares names only.
bool KeyBefore(const OrderKey& a, const OrderKey& b, int32_t order, const Here& here) {
    if (order == kOrderNearest) {
        const bool aHere = a.m_map == here.map;
        if (aHere != (b.m_map == here.map)) return aHere;
        if (a.m_map != b.m_map) return a.m_map < b.m_map;
        if (Nearer(a.m_map, {a.m_x, a.m_y}, {b.m_x, b.m_y}, here.map, here.tile)) return true;
        if (Nearer(a.m_map, {b.m_x, b.m_y}, {a.m_x, a.m_y}, here.map, here.tile)) return false;
    }
    return NameBefore(a.m_name, b.m_name);
}

Rank RankOf(const OrderKey& key, int32_t order, const Here& here) {
    Rank rank;
    rank.name = &key.m_name;
    // Bytes past the end count as 0: a name that differs within its first
    // 16 bytes is ordered by them; one that does not, by the whole text.
    for (size_t i = 0; i < 16; ++i) {
        const uint64_t byte = i < key.m_name.size() ? static_cast<unsigned char>(key.m_name[i]) : 0;
        // The first byte lands in the top bits of head, so comparing head, then next, then the
        // full name follows NameBefore. rank.name points into key, so the key must outlive the
        // rank.
        uint64_t& word = i < 8 ? rank.head : rank.next;
        word = word << 8 | byte;
    }
    if (order != kOrderNearest) return rank;
    // On the current map, place is the distance. For other maps, XOR with 0x80000000 makes signed
    // map order into unsigned order, and the +1 keeps even the lowest map at or above 2^32 once
    // shifted. Example: map -1 gives 0x80000000 << 32 and map 0 gives 0x80000001 << 32.
    if (key.m_map == here.map) {
        // Distances of 32-bit tiles stay below 2^32.
        rank.place = static_cast<uint64_t>(nav::Distance({key.m_x, key.m_y}, here.tile));
    } else {
        // Other maps after every distance, lower numbers first.
        rank.place = (uint64_t{static_cast<uint32_t>(key.m_map) ^ 0x80000000u} + 1) << 32;
    }
    return rank;
}

// Stays the default Here when out of the world or when the player tile cannot be read.
Here CurrentPlace() {
    Here here;
    int32_t tile[2] = {0, 0};
    if (game::InWorld() && nav::PlayerTile(tile)) {
        here.map = nav::PlayerMap();
        here.tile = {tile[0], tile[1]};
    }
    return here;
}

uint64_t Now() { return sdk::MsSinceStart(); }

OrderKey KeyOf(const sightings::Place& row, const Here&) { return OrderKey{row.map, row.x, row.y, row.kind}; }
OrderKey KeyOf(const sightings::Check& row, const Here&) { return OrderKey{row.map, row.x, row.y, row.kind}; }
OrderKey KeyOf(const stations::Station& row, const Here&) { return OrderKey{row.map, row.x, row.y, row.name}; }
OrderKey KeyOf(const players::Player& row, const Here&) { return OrderKey{row.map, row.x, row.y, row.name}; }

OrderKey KeyOf(const townsfolk::Person& row, const Here&) {
    // The stand tile is used only when StandSpotNear holds for the row; otherwise the row's last
    // seen tile is used.
    const bool atStand = StandSpotNear(row);
    return atStand ? OrderKey{row.map, row.standX, row.standY, row.name} : OrderKey{row.map, row.x, row.y, row.name};
}

OrderKey KeyOf(const pricebook::Entry& row, const Here&) {
    const places::LinkTarget place = places::MerchantPlace(row);
    return OrderKey{place.map, place.x, place.y, place.text};
}

// Picks, among place rows whose kindKey equals the lowercased name, the one KeyBefore's nearest
// order would put first: the current map, then the lower map, then the nearer tile. The first row
// found wins ties. While m_map is below 0, the first matching row is taken outright. With no
// match, the key keeps only the name.
OrderKey MonsterKey(const std::string& name, const Here& here) {
    OrderKey key;
    key.m_name = name;
    const std::string lower = text::Lower(name);
    for (const sightings::Place& place : sightings::g_placeRows) {
        if (place.kindKey != lower) continue;
        bool take;
        if (key.m_map < 0) {
            take = true;
        } else if ((place.map == here.map) != (key.m_map == here.map)) {
            take = place.map == here.map;
        } else if (place.map != key.m_map) {
            take = place.map < key.m_map;
        } else {
            take = Nearer(place.map, {place.x, place.y}, {key.m_x, key.m_y}, here.map, here.tile);
        }
        if (!take) continue;
        key.m_map = place.map;
        key.m_x = place.x;
        key.m_y = place.y;
    }
    return key;
}

OrderKey KeyOf(const droprates::Monster& row, const Here& here) { return MonsterKey(row.name, here); }

void DrawControls(const char* listName, char (&search)[kSearchBytes], int32_t& order) {
    static const char* const kOrders[] = {"This map, nearest", "Name"};
    // PushID scopes the widget IDs by list name, so several lists can each use "##search" and
    // "##order" without clashing.
    ImGui::PushID(listName);
    ImGui::SetNextItemWidth(230.0f);
    ImGui::InputTextWithHint("##search", "Search...", search, kSearchBytes);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(155.0f);
    int current = order;
    // order changes only when the combo reports a new pick, so a value set elsewhere survives
    // untouched frames.
    if (ImGui::Combo("##order", &current, kOrders, 2)) order = current;
    ImGui::PopID();
}

}  // namespace ashen::learned::views
