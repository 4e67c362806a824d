// What the Knowledge list pages decide, apart from their drawing: the
// search text, the cells and the forget rules of each list. The pages
// themselves are Knowledge's static functions (modules/bestiary/knowledge.h). Game's
// thread only; forgetting erases rows from the stores and marks them changed.
#pragma once

#include <cstdint>
#include <string>

#include "learned/droprates.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "places/list_helpers.h"

namespace knowledge {

// ---- spawns and checks
// The built-in spawn table lists the kind on the row's map within 30 tiles.
bool SpawnListed(const sightings::Place& row);
std::string SearchText(const sightings::Place& row);
std::string SearchText(const sightings::Check& row);
// "Back in": the middle refill of 10 s or more as "2 min", "2 h", "2 days";
// "-" without one.
std::string BackInText(const sightings::Place& row);
// "3 / 0 (tried last)": visits, shown, and the suffix after three empty visits.
std::string VisitsText(const sightings::Check& row);
void ForgetSpawn(const sightings::Place& row);
// Every check of the same tile and kind (any case).
void ForgetCheck(const sightings::Check& row);
void ForgetAllSpawns();
void ForgetAllChecks();

// ---- stations
// "spinning wheel" as "Spinning Wheel".
std::string KindText(const std::string& kind);
std::string SearchText(const stations::Station& row);
std::string StationText(const stations::Station& row);
void ForgetStation(const stations::Station& row);
void ForgetAllStations();

// ---- drops
// Hundredths of gold a corpse yields in gold drops, and in worth.
int64_t GoldPerCorpse(const droprates::Monster& row);
int64_t WorthPerCorpse(const droprates::Monster& row);
bool DropsMatch(const droprates::Monster& row, const std::string& needle);
// "0%", "<1%" or the whole percent.
std::string ChanceText(int32_t dropCorpses, int32_t corpses);
// "Fang: 33%, 0.67 per corpse (1 of 3)".
std::string DropLine(const droprates::Monster& row, const droprates::Drop& drop);
void ForgetMonster(const droprates::Monster& row);
void ForgetAllMonsters();

// ---- shops and banks
std::string SearchText(const townsfolk::Person& row);
bool WaresMatch(const townsfolk::Person& row, const std::string& needle);
std::string ServicesText(const townsfolk::Person& row);
std::string StockText(const townsfolk::Person& row);
// "Iron Ore: 12.50 gold", "... (other currency)", "...: price unknown".
std::string WareLine(const townsfolk::Ware& ware, bool forGold);
void ForgetPerson(const townsfolk::Person& row);
void ForgetAllPeople();

// ---- players
const char* LabelWord(int32_t label);
std::string SearchText(const players::Player& row);
// "in view" when the players recorder saw the player 0 to 4000 ms before
// nowMs, else how long ago the row was seen.
std::string PlayerLastText(const players::Player& row, int64_t nowMs, int64_t unixNow);
// Every row of the name, any case.
void ForgetPlayer(const players::Player& row);
void ForgetUnmarkedPlayers();

// ---- prices
std::string SearchText(const pricebook::Entry& row);
std::string ShopLastText(const pricebook::Entry& row, int64_t unixNow);
// The price from the store and the thing from every merchant's lists.
void ForgetPrice(const pricebook::Entry& row);
void ForgetAllPrices();

}  // namespace knowledge
