// Every text cell of every list that a learned row keeps inside one of its
// cells, sent through the world file and a new start with control
// characters, the escape character and the separators of the older forms in
// it: what comes back is what was stored. The holdings' things and the
// session lists clean their names when they take them; what they stored
// comes back all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/learned_rows/combat_fixture.h"

namespace ashen::test {
namespace {

using TripTexts = std::vector<std::string>;

const TripTexts& AwkwardTexts() {
    static const TripTexts texts = {
        "Two\nLines",
        "Bag\tOne",
        "\tTabs at both ends\t",
        "Carriage\rreturn\r\n",
        std::string("Nul\0byte", 8),
        "Back\\slash\\n\\",
        "Bar|and\\|escaped",
        " blanks at both ends ",
        "record:1|looks marked",
        "1\t2\t3\t4\t5\t6\t7\t8",
        "Semi;colon=5, comma 3>4",
    };
    return texts;
}

// A row of one kind holding one nested entry per text, its cell under test
// carrying the text; sent through the world file, the cell of each entry read
// back in order.
using Trip = std::function<TripTexts(WorldFiles&, const TripTexts&)>;

template <class T>
const T* RowWhere(const std::vector<T>& rows, const std::function<bool(const T&)>& wanted) {
    const auto it = std::find_if(rows.begin(), rows.end(), wanted);
    return it == rows.end() ? nullptr : &*it;
}

Trip VaultThings(std::string vaults::Thing::*cell) {
    return [cell](WorldFiles& files, const TripTexts& texts) {
        vaults::Vault vault;
        vault.server = "Alpha";
        vault.key = vaults::KeyOf("Alpha", 1, static_cast<int32_t>(vaults::g_store.m_rows.size()), 0);
        vault.seen = T;
        for (size_t i = 0; i < texts.size(); ++i) {
            vaults::Thing thing{0, static_cast<int32_t>(i), "Ruby", 2, static_cast<int32_t>(i), "Pouch", 30, "Gems", i % 2 == 0};
            thing.*cell = texts[i];
            vault.items.push_back(thing);
        }
        const std::vector<vaults::Vault> back = ThroughWorldFile(vaults::g_store, files, {vault});
        TripTexts cells;
        const vaults::Vault* row = RowWhere<vaults::Vault>(back, [&](const vaults::Vault& v) { return v.key == vault.key; });
        if (!row) return cells;
        for (size_t i = 0; i < row->items.size(); ++i) {
            const vaults::Thing& thing = row->items[i];
            const vaults::Thing& sent = vault.items[std::min(i, vault.items.size() - 1)];
            EXPECT_TRUE(thing.type == sent.type && thing.count == sent.count && thing.slot == sent.slot &&
                        thing.value == sent.value && thing.container == sent.container)
                << "thing " << i;
            cells.push_back(thing.*cell);
        }
        return cells;
    };
}

TripTexts DropNames(WorldFiles& files, const TripTexts& texts) {
    droprates::Monster monster;
    monster.name = "Rat " + std::to_string(droprates::g_store.m_rows.size());
    monster.kills = 9;
    monster.corpses = 5;
    monster.seen = T;
    for (size_t i = 0; i < texts.size(); ++i) monster.drops.push_back({texts[i], 1, static_cast<int64_t>(i) + 1});
    const std::vector<droprates::Monster> back = ThroughWorldFile(droprates::g_store, files, {monster});
    TripTexts names;
    const auto* row = RowWhere<droprates::Monster>(back, [&](const droprates::Monster& m) { return m.name == monster.name; });
    if (row)
        for (const droprates::Drop& drop : row->drops) names.push_back(drop.name);
    return names;
}

Trip WareNames(bool takes) {
    return [takes](WorldFiles& files, const TripTexts& texts) {
        townsfolk::Person person;
        person.name = "Ann " + std::to_string(townsfolk::g_store.m_rows.size());
        person.type = "shopkeeper";
        person.map = 2;
        person.isMerchant = true;
        person.seen = T;
        std::vector<townsfolk::Ware>& list = takes ? person.takes : person.wares;
        for (size_t i = 0; i < texts.size(); ++i) list.push_back({texts[i], static_cast<int64_t>(i) * 100});
        const std::vector<townsfolk::Person> back = ThroughWorldFile(townsfolk::g_store, files, {person});
        TripTexts names;
        const auto* row = RowWhere<townsfolk::Person>(back, [&](const townsfolk::Person& p) { return p.name == person.name; });
        if (row)
            for (const townsfolk::Ware& ware : takes ? row->takes : row->wares) names.push_back(ware.name);
        return names;
    };
}

// The names as the item search takes them from the game, in its things text.
TripTexts HoldingsIntake(const TripTexts& texts) {
    std::vector<holdings::Thing> things;
    for (const std::string& text : texts) things.push_back({text, 3});
    TripTexts names;
    for (const holdings::Thing& thing : holdings::GroupThings(things)) names.push_back(thing.name);
    return names;
}

TripTexts HoldingsThings(WorldFiles& files, const TripTexts& texts) {
    holdings::Row row;
    row.server = "Alpha";
    row.owner = "Ann " + std::to_string(holdings::g_rowStore.m_rows.size());
    row.seen = T;
    for (const std::string& name : HoldingsIntake(texts)) row.things += (row.things.empty() ? "" : ";") + name + "=3";
    const std::vector<holdings::Row> back = ThroughWorldFile(holdings::g_rowStore, files, {row});
    TripTexts names;
    const auto* kept = RowWhere<holdings::Row>(back, [&](const holdings::Row& r) { return r.owner == row.owner; });
    if (kept)
        for (const holdings::Thing& thing : holdings::ParseThings(kept->things)) names.push_back(thing.name);
    return names;
}

// The names as the session history takes them, in the order its lists read.
TripTexts SessionIntake(const TripTexts& texts) {
    TripTexts names;
    for (const std::string& text : texts) names.push_back(sessionhistory::CleanName(text));
    std::sort(names.begin(), names.end());
    return names;
}

// One of the three lists of a session: "killed", "skills" or "maps".
Trip SessionList(std::string sessionhistory::Session::*list) {
    return [list](WorldFiles& files, const TripTexts& texts) {
        sessionhistory::Session session;
        session.character = "Hero";
        session.server = "Alpha";
        session.started = T + static_cast<int64_t>(sessionhistory::g_store.m_rows.size());
        const bool skills = list == &sessionhistory::Session::skills;
        std::string& text = session.*list;
        for (const std::string& name : SessionIntake(texts))
            text += (text.empty() ? "" : ", ") + name + (skills ? " 3>4" : " 7");
        const std::vector<sessionhistory::Session> back = ThroughWorldFile(sessionhistory::g_store, files, {session});
        TripTexts names;
        const auto* row = RowWhere<sessionhistory::Session>(
            back, [&](const sessionhistory::Session& s) { return s.started == session.started; });
        if (!row) return names;
        if (skills) {
            for (const auto& [name, levels] : sessionhistory::ParseSkills(row->*list)) names.push_back(name);
        } else {
            for (const auto& [name, count] : sessionhistory::ParseCounts(row->*list)) names.push_back(name);
        }
        return names;
    };
}

using NestedRoundTrip = CombatRows;

TEST_F(NestedRoundTrip, EveryTextCellOfEveryNestedListComesBackAsStored) {
    LoadAll();
    LoadCombat();
    const auto same = [](const TripTexts& texts) { return texts; };
    const struct {
        const char* cell;
        Trip trip;
        std::function<TripTexts(const TripTexts&)> stored;  // what the list stores of the texts
    } cases[] = {
        {"vault thing: inside", VaultThings(&vaults::Thing::inside), same},
        {"vault thing: kind", VaultThings(&vaults::Thing::kind), same},
        {"vault thing: name", VaultThings(&vaults::Thing::name), same},
        {"monster's drop: name", DropNames, same},
        {"merchant's ware: name", WareNames(false), same},
        {"merchant's take: name", WareNames(true), same},
        {"holding's thing: name", HoldingsThings, HoldingsIntake},
        {"session killed: name", SessionList(&sessionhistory::Session::killed), SessionIntake},
        {"session skills: name", SessionList(&sessionhistory::Session::skills), SessionIntake},
        {"session maps: name", SessionList(&sessionhistory::Session::maps), SessionIntake},
    };
    for (const auto& c : cases) {
        const TripTexts stored = c.stored(AwkwardTexts());
        EXPECT_EQ(c.trip(m_files, AwkwardTexts()), stored) << c.cell;
    }
}

}  // namespace
}  // namespace ashen::test
