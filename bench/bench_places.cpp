// The place queries that list pages and the map window run every frame: a
// community-map search over a table of the real one's 1308 rows, and a query
// of the place list over a provider of 200 places. Goal: both well under
// 0.1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/short_work.h"
#include "places/community_markers.h"
#include "places/place_list.h"
#include "tests/support/place_tables.h"

namespace {

using namespace ashen::places;

// The table is declared before the scope, so it is destroyed after it and the rows the scope holds
// stay valid for the whole run. found keeps only the last iteration's count, reported as rows.
void CommunitySearch(benchmark::State& state, const std::string& query, MarkerFilter filter, unsigned limit) {
    const ashen::test::MadeUpCommunityMarkers table;
    const ashen::test::ScopedCommunityMarkers scope(table.Rows());
    SearchCommunityMarkers(query, filter, limit);  // builds the search texts once
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<const CommunityMarker*> rows = SearchCommunityMarkers(query, filter, limit);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(found);
}

// An empty query with a default filter; the limit of 1308 equals the row count the opening comment
// gives for the table.
void BM_CommunitySearchEverything(benchmark::State& state) { CommunitySearch(state, "", {}, 1308); }
BENCHMARK(BM_CommunitySearchEverything)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_CommunitySearchAWord(benchmark::State& state) { CommunitySearch(state, "Bank", {}, 1308); }
BENCHMARK(BM_CommunitySearchAWord)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// The rows counter shows whether this phrase matched any row.
void BM_CommunitySearchAMissingWord(benchmark::State& state) { CommunitySearch(state, "nowhere at all", {}, 1308); }
BENCHMARK(BM_CommunitySearchAMissingWord)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// Only the layer field of the filter is set, and the query stays empty, so this times the layer
// test alone.
void BM_CommunitySearchALayer(benchmark::State& state) {
    MarkerFilter shops;
    shops.layer = "shops";
    CommunitySearch(state, "", shops, 1308);
}
BENCHMARK(BM_CommunitySearchALayer)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// A query of the map window's kind over 200 places that no refill touches.
void PlaceQuery(benchmark::State& state, const std::string& search) {
    // Only owner's address is passed to Register; its value is never read.
    const char owner = 0;
    std::vector<Place> places(200);
    for (size_t i = 0; i < places.size(); ++i) {
        places[i].name = "Place " + std::to_string(i);
        places[i].detail = "a made-up place, " + std::to_string(i % 7) + " of seven";
        places[i].kind = static_cast<int32_t>(i % kKindCount);
        // Even indices are on map 0, the map the query names, so 100 of the 200 places sit there.
        places[i].map = static_cast<int32_t>(i % 2);
        // For example, i = 150 gives x = 1950 % 3000 = 1950 and y = 4350 % 3000 = 1350.
        places[i].x = static_cast<int32_t>(i * 13 % 3000);
        places[i].y = static_cast<int32_t>(i * 29 % 3000);
    }
    // r is declared after places, so it is destroyed first and the callback's reference to places
    // stays valid while registered. The callback copies all 200 places into out.
    const Registration r = Register(
        &owner, "Made up", kAllKinds, [&places](std::vector<Place>& out) { out = places; }, [] { return 1; }, 2000);
    Query query;
    query.map = 0;
    query.search = search;
    size_t visited = 0;
    for (auto _ : state) {
        // Reset each run so the counter reports one query's visits, not a running total.
        visited = 0;
        ForEach(query, [&visited](const Place&) { ++visited; });
        benchmark::DoNotOptimize(visited);
    }
    state.counters["visited"] = static_cast<double>(visited);
}

void BM_PlaceQueryAMap(benchmark::State& state) { PlaceQuery(state, ""); }
BENCHMARK(BM_PlaceQueryAMap)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

// No name or detail built above contains "three".
void BM_PlaceQueryASearch(benchmark::State& state) { PlaceQuery(state, "three"); }
BENCHMARK(BM_PlaceQueryASearch)->Unit(benchmark::kMicrosecond)->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
