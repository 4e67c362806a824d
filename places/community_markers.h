// The built-in, read-only table of places taken from a community-made web
// map of the game: markers (shops, services and people, portals, ways down
// and up, spawn gates) and labels (cities, islands, caves, waters, ...), on
// the overworld and the underground map. Lookup by id, a row filter, a
// case-insensitive search and the rows near a spot.
//
// The table and its search texts may be read from any thread: the texts are
// built once, under a function-local static's one-time initialisation.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace ashen::places {

struct MarkerPoint {
    int32_t x;
    int32_t y;
};

struct MarkerFeature {
    const char* name;
    const char* description;
};

struct MarkerLink {
    const char* label;
    const char* address;  // "#" or empty: no address
};

struct MarkerQuest {
    const char* name;
    const char* address;
};

// One row. Texts are never null ("" when absent); a list is null when its
// count is 0.
struct CommunityMarker {
    const char* id;  // "map-" and 20 lower-case hexadecimal digits, maybe "-2"
    int32_t map;     // 0 overworld, 1 underground: also the Encounters map id
    int32_t kind;    // 1 marker, 2 label
    const char* layer;
    const char* key;  // the icon key within the layer
    const char* name;
    const char* title;
    const char* alias;
    const char* region;
    const char* area;
    const char* currency;
    const char* description;
    const char* details;
    const char* bonus;
    const char* image;
    int32_t placeholder;  // 1: the description is only the stock sentence
    const MarkerPoint* points;
    int32_t pointCount;
    const MarkerFeature* features;
    int32_t featureCount;
    const MarkerLink* links;
    int32_t linkCount;
    const MarkerQuest* quests;
    int32_t questCount;
    int32_t passage;  // 0 nowhere, 1 to passageMap, 2 to the tile there, 3 to pairedId
    int32_t passageMap;
    int32_t passageX;
    int32_t passageY;
    const char* pairedId;
    const char* sourceFile;
    int32_t sourceIndex;
    const char* pairLabel;
};

// Where the table comes from.
struct MarkerTableSource {
    const char* repository;
    const char* copy;
    const char* revision;
    const char* credit;
    const char* licence;
};

// Selects rows; the default accepts every row. Texts compare whole, after
// lower-casing, so only a normalised filter (NormaliseFilter) accepts.
struct MarkerFilter {
    int32_t map = -1;  // -1 any
    int32_t kind = 0;  // 0 any
    std::string layer;
    std::string key;
    std::string region;

    bool Accepts(const CommunityMarker& row) const;
};

// One point of a row near an asked spot.
struct MarkerHit {
    const CommunityMarker* marker = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t distance = 0;  // Chebyshev, in tiles
};

// The table in its fixed order.
std::span<const CommunityMarker> CommunityMarkers();
// The first row of exactly that id, or null.
const CommunityMarker* FindCommunityMarker(const std::string& id);
// A copy whose texts are lower-cased.
MarkerFilter NormaliseFilter(MarkerFilter filter);
// The rows that pass the filter and whose search text holds the query (any
// case), in table order, at most `limit`.
std::vector<const CommunityMarker*> SearchCommunityMarkers(const std::string& query, const MarkerFilter& filter,
                                                           unsigned limit);
// The points of the map's rows that pass the filter within `radius` tiles of
// (x, y), nearest first (ties in table order), at most `limit`.
std::vector<MarkerHit> CommunityMarkersNear(int32_t map, int32_t x, int32_t y, int32_t radius,
                                            const MarkerFilter& filter, unsigned limit);
const MarkerTableSource& CommunityMarkerSource();

namespace detail {

// A table of rows with the lower-cased search texts of its rows, built on
// first use.
class MarkerTable {
public:
    explicit MarkerTable(std::span<const CommunityMarker> rows) : m_rows(rows) {}
    MarkerTable(const MarkerTable&) = delete;
    MarkerTable& operator=(const MarkerTable&) = delete;

    std::span<const CommunityMarker> Rows() const { return m_rows; }
    const std::vector<std::string>& SearchTexts();

private:
    std::span<const CommunityMarker> m_rows;
    std::once_flag m_textsBuilt;
    std::vector<std::string> m_texts;
};

// The table in use: the built-in one unless a test put its own in place.
MarkerTable& ActiveMarkers();
// Puts a table in place of the built-in one; null puts the built-in one back.
// Tests only.
void UseMarkers(MarkerTable* table);
// The search text of one row (lower-cased).
std::string MarkerSearchText(const CommunityMarker& row);

}  // namespace detail

}  // namespace ashen::places
