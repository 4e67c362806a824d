// The i-th row of each learned row type: every i gives a row of its own key
// that the row type's store keeps, for tests and benchmarks that fill stores
// to their capacity.
#pragma once

#include <cstdint>

#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "learned/effects.h"
#include "learned/fightrecord.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sessionhistory.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "learned/vaults.h"
#include "learned/worldgraph.h"

namespace ashen::test {

fightrecord::Row MakeFight(int64_t i);
deathlog::Death MakeDeath(int64_t i);
effects::Length MakeLength(int64_t i);
casttimes::Timing MakeTiming(int64_t i);
guildlog::Event MakeEvent(int64_t i);
guildlog::Member MakeMember(int64_t i);
holdings::Day MakeDay(int64_t i);
holdings::Row MakeHolding(int64_t i);
droprates::Monster MakeMonster(int64_t i);
worldgraph::MapName MakeMapName(int64_t i);
townsfolk::Person MakePerson(int64_t i);
sightings::Rare MakeRare(int64_t i);
sightings::Check MakeCheck(int64_t i);
sightings::Place MakePlace(int64_t i);
sessionhistory::Session MakeSession(int64_t i);
vaults::Vault MakeVault(int64_t i);
players::Player MakePlayer(int64_t i);
stations::Station MakeStation(int64_t i);
pricebook::Entry MakeEntry(int64_t i);

}  // namespace ashen::test
