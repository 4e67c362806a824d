// The registrations of the six place sources, in the order they are made.
// Every file that includes this header shares the one set: whichever file's
// static initialiser runs first makes them, and they are removed, in the
// reverse order, when the library is unloaded. Each owner is an address of
// the source's own data, never a module, so no module's going away removes
// one.
#pragma once

#include "data/spawn_points.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "places/place_sources.h"
#include "places/quest_notes.h"

namespace placesources {

inline constexpr int64_t kRefreshMs = 2000;
// The community map's owner: a constant of its own.
inline constexpr char kCommunityMapOwner = 0;

inline ashen::places::Registration g_townsfolk = ashen::places::Register(
    &townsfolk::g_store, "Shops and Banks", (1 << ashen::places::kBank) | (1 << ashen::places::kMerchant),
    FillTownsfolk, TownsfolkStamp, kRefreshMs);
inline ashen::places::Registration g_stations = ashen::places::Register(
    &stations::g_store, "Stations", 1 << ashen::places::kStation, FillStations, StationsStamp, kRefreshMs);
inline ashen::places::Registration g_sightings = ashen::places::Register(
    &sightings::g_placeStore, "Spawns Seen", 1 << ashen::places::kCreatures, FillSightings, SightingsStamp,
    kRefreshMs);
inline ashen::places::Registration g_database = ashen::places::Register(
    &ashen::places::g_spawnPoints, kSpawnTableSource, (1 << ashen::places::kCreatures) | (1 << ashen::places::kWay),
    FillDatabase, DatabaseStamp, kRefreshMs);
inline ashen::places::Registration g_communityMap = ashen::places::Register(
    &kCommunityMapOwner, "the community map",
    (1 << ashen::places::kBank) | (1 << ashen::places::kMerchant) | (1 << ashen::places::kPerson) |
        (1 << ashen::places::kWay) | (1 << ashen::places::kTown) | (1 << ashen::places::kLandmark),
    FillCommunityMap, FixedTableStamp, kRefreshMs);
inline ashen::places::Registration g_questNotes = ashen::places::Register(
    &ashen::places::g_questNoteRows, "our notes", 1 << ashen::places::kPerson, FillQuestNotes, FixedTableStamp,
    kRefreshMs);

}  // namespace placesources
