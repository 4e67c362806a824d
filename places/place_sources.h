// The six providers of the place list that belong to the system itself: the
// quest notes, the community map and the spawn table (built-in tables), and
// the learned spawn places, crafting stations and bankers and merchants.
// Their registrations live in places/source_registrations.h.
#pragma once

#include <vector>

#include "learned/townsfolk.h"
#include "places/community_markers.h"
#include "places/place_list.h"

namespace placesources {

// The provider name and the places' source of the spawn table: the outside
// site it was taken from.
inline constexpr char kSpawnTableSource[] = "the DU Vozuvuda";

// Append the source's places to the vector.
void FillQuestNotes(std::vector<ashen::places::Place>& places);
void FillCommunityMap(std::vector<ashen::places::Place>& places);
void FillDatabase(std::vector<ashen::places::Place>& places);
void FillSightings(std::vector<ashen::places::Place>& places);
void FillStations(std::vector<ashen::places::Place>& places);
void FillTownsfolk(std::vector<ashen::places::Place>& places);

// The change stamps: 1 for the two fixed tables, the client-data generation
// + 1 for the spawn table, the store generations for the learned sources.
int FixedTableStamp();
int DatabaseStamp();
int SightingsStamp();
int StationsStamp();
int TownsfolkStamp();

// The place of a banker (asBank) or of a merchant's shop.
ashen::places::Place TownsfolkPlace(const townsfolk::Person& person, bool asBank);
// Appends one place per point of the row.
void CommunityMarkerPlaces(const ashen::places::CommunityMarker& row, std::vector<ashen::places::Place>& places);

// The trust of a quest note's letter.
int QuestNoteTrust(char letter);

}  // namespace placesources
