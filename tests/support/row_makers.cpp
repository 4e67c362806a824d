/*
 * Makes one row per index for each kind of learned table. Contents are fixed except where the
 * index is spread into names, times and places, so that consecutive indices give rows that differ.
 * Times count from T0: most rows are i seconds after it, while deaths, guild events and sessions
 * are spaced a minute, an hour and two hours apart. Places come from a grid built from the index,
 * so distinct indices below a million give distinct spots.
 */
#include "tests/support/row_makers.h"

#include <string>

namespace ashen::test {

namespace {

// The base second for every seen, started or noted time below.
constexpr int64_t T0 = 1700000000;

std::string N(int64_t i) { return std::to_string(i); }

// Spots on a grid 100 tiles apart, on maps of 100 by 100 spots: no two are
// near enough to share a key that holds within a distance.
int32_t MapOf(int64_t i) { return static_cast<int32_t>(i / 10000); }
// Example: i = 12345 is map 1, x 4500, y 2300.
int32_t XOf(int64_t i) { return static_cast<int32_t>(i % 100 * 100); }
int32_t YOf(int64_t i) { return static_cast<int32_t>(i / 100 % 100 * 100); }

}  // namespace

// Two rows per monster: for Goblin warrior i / 2, even i has by 0 and no name, and odd i has by 1
// and the name Hero.
fightrecord::Row MakeFight(int64_t i) {
    fightrecord::Row r;
    r.monster = "Goblin warrior " + N(i / 2);
    r.by = static_cast<int32_t>(i % 2);
    r.name = i % 2 ? "Hero" : "";
    r.fights = 40;
    r.kills = 38;
    r.kill_ms = 400000;
    r.damage = 12345;
    r.seen = T0 + i;
    return r;
}

// Deaths are a minute apart; every other field is the same for every i.
deathlog::Death MakeDeath(int64_t i) {
    deathlog::Death d;
    d.when = T0 + i * 60;
    d.server = "Main";
    d.character = "Hero";
    d.level = 40;
    d.map = 3;
    d.x = 120;
    d.y = 340;
    d.place = "Deep Mines";
    d.killer = "Orc chief";
    d.damage = "Orc chief 40, Orc 12, Orc 9";
    d.note = "ran into the pack at the gate";
    d.noted = T0;
    return d;
}

effects::Length MakeLength(int64_t i) { return effects::Length{"Blessing of the grove " + N(i), 12, 60000, 90000, 75000, T0 + i}; }

// what cycles from 0 to 3, and recent holds nine samples near the shortest of 1200.
casttimes::Timing MakeTiming(int64_t i) {
    casttimes::Timing t;
    t.what = static_cast<int32_t>(i % 4);
    t.name = "Fire bolt " + N(i);
    t.times = 30;
    t.shortest = 1200;
    t.recent = {1200, 1250, 1300, 1210, 1280, 1240, 1260, 1230, 1290};
    t.seen = T0 + i;
    return t;
}

// The third argument alternates 1 and 2 by parity, events are an hour apart, and members repeat
// every 40 indices.
guildlog::Event MakeEvent(int64_t i) {
    // Members of a small guild coming online and going offline over days.
    return guildlog::MakeEvent("Main", "Knights of the Tarn", static_cast<int32_t>(1 + i % 2), T0 + i * 3600,
                               "Member " + N(i % 40));
}

// Each index is a distinct member; two of the time fields move with i and the others stay at T0.
guildlog::Member MakeMember(int64_t i) {
    return guildlog::Member{"Main", "Knights of the Tarn", "Member " + N(i), 3, T0, T0 + i, T0 + i, T0, 0, false, "", 0};
}

// Eight heroes take turns, and each moves to a new day number every eight indices: i = 17 is Hero
// 1 on day 19002.
holdings::Day MakeDay(int64_t i) {
    return holdings::Day{"Main", "Hero " + N(i % 8), false, static_cast<int32_t>(19000 + i / 8), 150000, 90000, 40000,
                         60000, 20000, T0 + i};
}

// Four rows per hero, with the third field cycling from 0 to 3; all share the same holdings text.
holdings::Row MakeHolding(int64_t i) {
    return holdings::Row{"Main", "Hero " + N(i / 4), static_cast<int32_t>(i % 4),
                         "Gold=15200;Arrow=200;Iron Sword=1;Bread=12;Healing Potion=30;Ruby=4", T0 + i};
}

// Twenty drops per monster, Thing 0 to Thing 19, all with the same two numbers.
droprates::Monster MakeMonster(int64_t i) {
    droprates::Monster m;
    m.name = "Goblin " + N(i);
    m.kills = 200;
    m.corpses = 150;
    m.seen = T0 + i;
    for (int d = 0; d < 20; ++d) m.drops.push_back(droprates::Drop{"Thing " + N(d), 30, 120});
    return m;
}

worldgraph::MapName MakeMapName(int64_t i) { return worldgraph::MapName{static_cast<int32_t>(i), "Deep Mines level " + N(i)}; }

townsfolk::Person MakePerson(int64_t i) {
    townsfolk::Person p;
    // Names repeat every seven indices while spots stay distinct, so several people share a name.
    p.name = "Ann " + N(i % 7);
    p.type = "shopkeeper";
    p.map = MapOf(i);
    p.x = XOf(i);
    p.y = YOf(i);
    p.isMerchant = true;
    p.shopOpened = 3;
    p.seen = T0 + i;
    p.shop = "Ann's wares";
    p.sells = true;
    p.waresAt = T0 + i;
    p.wares = {{"Bread", 250}, {"Rope", 100}, {"Iron Sword", 12000}};
    return p;
}

sightings::Rare MakeRare(int64_t i) {
    sightings::Rare r;
    // Five kinds in turn, each with a lower-case key that matches its name; died is ten minutes
    // before seen.
    r.kind = "Ghost King " + N(i % 5);
    r.kindKey = "ghost king " + N(i % 5);
    r.map = MapOf(i);
    r.x = r.homeX = XOf(i);
    r.y = r.homeY = YOf(i);
    r.count = 3;
    r.deaths = 1;
    r.seen = T0 + i;
    r.died = T0 + i - 600;
    r.watched = {300, 400};
    return r;
}

sightings::Check MakeCheck(int64_t i) {
    sightings::Check c;
    c.kind = "Orc";
    c.kindKey = "orc";
    c.map = MapOf(i);
    c.x = XOf(i);
    c.y = YOf(i);
    c.visits = 4;
    c.shown = 1;
    c.at = T0 + i;
    return c;
}

sightings::Place MakePlace(int64_t i) {
    sightings::Place p;
    p.kind = "Wolf";
    p.kindKey = "wolf";
    p.map = MapOf(i);
    p.x = p.originX = XOf(i);
    p.y = p.originY = YOf(i);
    p.meanX = p.x;
    p.meanY = p.y;
    p.reach = 4;
    p.count = 12;
    p.most = 3;
    p.since = T0;
    p.seen = T0 + i;
    p.refills = {90, 120};
    return p;
}

sessionhistory::Session MakeSession(int64_t i) {
    sessionhistory::Session s;
    s.server = "Main";
    s.character = "Hero";
    s.started = T0 + i * 7200;
    s.ended = s.started + 3600;
    s.seconds = 3500;
    s.level_from = 40;
    s.level_to = 41;
    s.experience = 120000;
    s.experience_at = s.ended;
    s.gold_from = 150000;
    s.gold_to = 162000;
    s.kills = 80;
    s.killed = "Orc 60, Wolf 20";
    s.maps = "Deep Mines 3400";
    return s;
}

vaults::Vault MakeVault(int64_t i) {
    vaults::Vault v;
    v.server = "Main";
    v.map = MapOf(i);
    v.x = XOf(i);
    v.y = YOf(i);
    // The key is computed from the vault's own server and spot with vaults::KeyOf rather than
    // written by hand.
    v.key = vaults::KeyOf(v.server, v.map, v.x, v.y);
    v.type = 1;
    v.name = "Guild chest";
    v.cells = 40;
    v.seen = T0 + i;
    v.seen_by = "Hero";
    v.changed = T0;
    return v;
}

players::Player MakePlayer(int64_t i) {
    players::Player p;
    p.name = "Wanderer" + N(i);
    p.level = 30;
    p.map = MapOf(i);
    p.x = XOf(i);
    p.y = YOf(i);
    p.first = T0;
    p.seen = T0 + i;
    p.times = 5;
    return p;
}

stations::Station MakeStation(int64_t i) {
    stations::Station s;
    s.kind = "anvil";
    s.name = "Anvil";
    s.map = MapOf(i);
    s.x = XOf(i);
    s.y = YOf(i);
    s.seen = T0 + i;
    return s;
}

pricebook::Entry MakeEntry(int64_t i) {
    pricebook::Entry e;
    e.name = "Thing " + N(i);
    // The buy price grows with i, so rows differ in price as well as in name.
    e.buy = 1200 + i;
    e.buy_shop = "Ann's wares";
    e.buy_at = T0 + i;
    e.sell = 600;
    e.sell_shop = "Bob's goods";
    e.sell_at = T0 + i;
    return e;
}

}  // namespace ashen::test
