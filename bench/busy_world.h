// The busy fake world of the module benchmarks, for the host's programs and
// those under wine64: laid into the kit's fake client before it plays, and
// what the busiest world adds once the system runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/game/client_records.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "data/monster_tables.h"
#include "learned/casttimes.h"
#include "learned/effects.h"
#include "learned/store.h"
#include "modules/combat/buff_bar.h"
#include "places/place_list.h"
#include "places/player_map.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/server_messages.h"
#include "tests/support/row_makers.h"

namespace ashen::bench {

// `count` things named after `prefix`, stacks and single ones.
inline std::vector<sim::FakeThing> Things(const std::string& prefix, int count) {
    std::vector<sim::FakeThing> things;
    for (int i = 0; i < count; ++i) things.push_back({prefix + " " + std::to_string(i), 1 + i % 7 * 25});
    return things;
}

inline sim::FakeCharacter BusyCharacter() {
    sim::FakeCharacter busy{.name = "Wren", .server = "Dawnmere"};
    busy.carried = Things("Ore", 30);
    for (int bag = 0; bag < 6; ++bag)
        busy.carried.push_back({.name = "Bag " + std::to_string(bag), .inside = Things("Gem " + std::to_string(bag), 40)});
    busy.carried.push_back({"Gold", 12345});
    for (uint32_t slot = 0; slot < 14; ++slot) busy.worn[slot] = {"Armour " + std::to_string(slot)};
    busy.bank = Things("Bank thing", 320);
    busy.sharedBank = Things("Shared thing", 320);
    busy.bankOpen = busy.sharedBankOpen = true;
    return busy;
}

// A guild of 500 members, one in three online.
inline sim::FakeGuild BusyGuild() {
    sim::FakeGuild guild{.name = "Lantern Wardens", .tag = "LW", .motd = "Meet at the well", .number = 3, .level = 4,
                         .experience = 5500, .nextLevel = 8000, .levelStart = 3000,
                         .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}}, .ownRank = 2};
    guild.members.push_back({1001, "Wren", 2, true});
    for (uint32_t i = 1; i < 500; ++i)
        guild.members.push_back({2000 + i, "Member " + std::to_string(i), 1 + int32_t(i % 3), i % 3 == 0});
    return guild;
}

// Lays the busy world into the client before it plays: the character in the
// world with a full backpack, six open bags, worn things and both banks open,
// fifty skills, the guild, 300 passers-by and `creatures` creatures of ten of
// the `kinds` around her.
inline void LayBusyWorld(sim::FakeGame& client, int creatures, std::span<const lore::BuiltInRow> kinds = {}) {
    client.ShowConnectionMenu({"Wren", "", "Moss", ""});
    client.PlayCharacter(BusyCharacter());
    // Fifty skills, the first at level 50.
    std::vector<int32_t> levels;
    for (int32_t level = 0; level <= 103; ++level) levels.push_back(1000 * level);
    client.SetSkillTable(levels);
    for (int skill = 0; skill < 50; ++skill)
        client.SetSkill(skill, "Craft " + std::to_string(skill), 50 - skill % 40, 1000 * (50 - skill % 40) + 300);
    client.SetGuild(BusyGuild());
    for (uint32_t id = 0; id < 300; ++id)
        client.AddObject({.id = 7000 + id, .type = 1, .x = 90 + int32_t(id % 20), .y = 90 + int32_t(id / 20),
                          .map = 1, .health = 10, .maxHealth = 10, .flags = 1, .name = "Passer-by"});
    for (int32_t kind = 0; kind < 10 && creatures > 0; ++kind)
        client.AddType(60 + kind, "creature", game::kClassNpc);
    for (int32_t i = 0; i < creatures; ++i)
        client.AddObject({.id = 8000 + uint32_t(i), .type = 60 + i % 10, .x = 80 + i % 40, .y = 80 + i / 40,
                          .map = 1, .health = 40, .maxHealth = 40,
                          .flags = game::kFlagListed | game::kFlagMobile, .standing = 100 + i % 2,
                          .level = 5 + i % 30, .attackable = true,
                          .name = kinds.empty() ? "Creature" : kinds[size_t(i % 10) * 7 % kinds.size()].name});
}

// A full board of 64 effects of every kind, none about to end, and a full
// store of 400 learned lengths, a quarter of them lengths of those effects.
inline void FillBuffs(int64_t now) {
    effects::g_store.m_rows.clear();
    for (int i = 0; i < 400; ++i)
        buffbar::LearnLength((i % 4 == 0 ? "Buff " : "Other ") + std::to_string(i / 4), 60000 + i, now / 1000 * 1000);
    std::vector<effects::Active>& active = effects::TheBoard().active;
    active.clear();
    for (int i = 0; i < 64; ++i) {
        effects::Active a;
        a.kind = i % 8 < 4 ? effects::kSpell : i % 8 - 3;
        a.name = "Buff " + std::to_string(i);
        a.by = i % 3 ? "Spider" : "";
        a.detail = a.kind == effects::kSpell ? "Strength +5" : "";
        a.since = i % 5 ? now - 1000 * i : 0;
        a.noticed = now - 1000 * i;
        a.until = i % 2 ? now + 3600000 + i : 0;
        a.told = true;
        active.push_back(a);
    }
}

inline constexpr uint32_t kFirstCaster = 9000;
inline constexpr int kCasters = 20;

inline void LayCasters(sim::FakeGame& client) {
    client.AddType(45, "wolf", game::kClassNpc);
    client.SetView(3900, 2600, 21, 23);
    client.SetWorldWindow(0, 0, 803, 619);
    for (int i = 0; i < kCasters; ++i) {
        const uint32_t id = kFirstCaster + static_cast<uint32_t>(i);
        client.AddObject({.id = id, .type = 45, .x = 95 + i % 10, .y = 98 + i / 10, .map = 1, .health = 50,
                          .maxHealth = 50, .flags = game::kFlagListed | game::kFlagMobile, .standing = 100,
                          .attackable = true, .name = "Caster " + std::to_string(i)});
        client.AddSprite(id, 1, 40 + 36 * i, 200 + 60 * (i % 3), 72 + 36 * i, 250 + 60 * (i % 3));
        if (i % 2 == 0)
            casttimes::RecordTiming(casttimes::kCreatureSpell, "Caster " + std::to_string(i), 2000, "Frost Bolt",
                                    1773489600000);
    }
}

// The store filled to its capacity with rows of distinct keys, as if loaded.
template <class T>
void FillToCapacity(learned::Store<T>& store, T (*make)(int64_t)) {
    store.m_rows.clear();
    for (int64_t i = 0; i < store.m_options.capacity; ++i) store.m_rows.push_back(make(i));
    store.Changed(nullptr, true);
}

// `each(store, make)` for every learned store, with the maker of its rows.
template <class Each>
void ForEachStore(Each&& each) {
    each(fightrecord::g_store, test::MakeFight);
    each(deathlog::g_store, test::MakeDeath);
    each(effects::g_store, test::MakeLength);
    each(casttimes::g_store, test::MakeTiming);
    each(guildlog::g_eventStore, test::MakeEvent);
    each(guildlog::g_memberStore, test::MakeMember);
    each(holdings::g_dayStore, test::MakeDay);
    each(holdings::g_rowStore, test::MakeHolding);
    each(droprates::g_store, test::MakeMonster);
    each(worldgraph::g_store, test::MakeMapName);
    each(townsfolk::g_store, test::MakePerson);
    each(sightings::g_rareStore, test::MakeRare);
    each(sightings::g_checkStore, test::MakeCheck);
    each(sightings::g_placeStore, test::MakePlace);
    each(sessionhistory::g_store, test::MakeSession);
    each(vaults::g_store, test::MakeVault);
    each(players::g_store, test::MakePlayer);
    each(stations::g_store, test::MakeStation);
    each(pricebook::g_store, test::MakeEntry);
}

inline void FillEveryStore() {
    ForEachStore([](auto& store, auto make) { FillToCapacity(store, make); });
}

// Every store without rows, as a new load of the library finds it: a keyed
// store's load merges into the rows it holds, so that rows of an earlier
// session in the same process would stay.
inline void EmptyEveryStore() {
    ForEachStore([](auto& store, auto make) {
        store.m_rows.clear();
        store.m_gone.clear();
        store.m_origins.clear();
        // A lookup lets go of the index of the rows that went.
        store.HeldOfKey(make(0));
    });
}

// Once per process: the world file of every store at its capacity, as the
// busiest world's stores write it, made in `folder` + "/made/" at the first
// call; the stores are left empty again. Its path.
inline const std::string& BusiestWorldFile(const std::string& folder) {
    static const std::string* path = [&folder] {
        const std::string made = folder + "/made/";
        std::filesystem::create_directories(made);
        settings::SetMainFile(made + "Tarnwick.ini");
        settings::LoadAll();
        learned::LoadAllStores();
        FillEveryStore();
        learned::SaveAllStores(1, true);
        settings::SaveAll();
        files::Flush(600000);
        EmptyEveryStore();
        settings::g_worldSections.clear();
        return new std::string(made + "Tarnwick.world.ini");
    }();
    return *path;
}

// 1,000 places of every kind around the player, on her map.
inline std::vector<places::Place> ManyPlaces() {
    std::vector<places::Place> places;
    const int32_t map = nav::PlayerMap();
    for (int32_t i = 0; i < 1000; ++i) {
        places::Place place;
        place.map = map;
        place.x = 40 + i * 37 % 130;
        place.y = 40 + i * 53 % 130;
        place.name = "Place " + std::to_string(i);
        place.kind = i % places::kKindCount;
        places.push_back(place);
    }
    return places;
}

inline void Hold(const char* name) {
    if (Module* module = internal::ModuleNamed(name)) sdk::Hold(*module, sdk::UserOwner());
}

// What the busiest world adds once the system runs: the map's chunks, 20
// creatures winding up on screen, every learned store at its capacity (saved
// whole once, as after a load: later saves write what changed), 64 effects on
// the buff bar, 1,000 places around the player, the buff bar, cast bars, item
// search and map windows open, and the client's index of its objects. The
// places stay while the answer lives.
inline places::Registration LayBusiestWorld(sim::FakeGame& client) {
    static const char owner = 0;
    places::Registration registration;
    client.LaySmallMaps();
    LayCasters(client);
    {
        const auto hold = internal::LockHost();
        FillEveryStore();
        FillBuffs(platform::UnixMs());
        learned::SaveAllStores(sdk::MsSinceStart(), true);
        settings::SaveAll();
        registration = places::Register(
            &owner, "Busy places", places::kAllKinds,
            [places = ManyPlaces()](std::vector<places::Place>& out) { out = places; }, nullptr, 0);
        for (const char* name : {"Buff Bar", "Cast Overlay", "Bank Search"}) Hold(name);
        Config("Map").SetInt("window", 1);
        if (Module* map = internal::ModuleNamed("Map")) internal::LoadInto(*internal::EntryOf(map));
    }
    std::vector<sim::ServerMessage> windups;
    for (int i = 0; i < kCasters; ++i) windups.push_back(sim::WindupMessage(kFirstCaster + static_cast<uint32_t>(i), 3));
    client.Receive(windups);
    // The client finds an object by its id through an index of its own.
    client.IndexListedObjects();
    files::Flush(60000);
    return registration;
}

}  // namespace ashen::bench
