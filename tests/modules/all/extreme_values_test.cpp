// Every page and window of every module drawn over the largest values each
// intake accepts: the fake client's stacks, prices, health, levels,
// experience and counts at their limits, every learned store holding rows
// at the limits its reader keeps, every module's settings at theirs, and
// names longer than any line. Whatever the game or another player gives, no
// drawn figure is negative or wrapped, no long name loses the figures after
// it, and the sanitizers of the host build report nothing.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/data/tables.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/row_text.h"
#include "modules/bestiary/knowledge.h"
#include "modules/guild/guild_hall.h"
#include "modules/guild/guild_vaults.h"
#include "modules/items/accounts.h"
#include "modules/items/price_book_module.h"
#include "modules/items/wealth.h"
#include "modules/session/session_stats_goals.h"
#include "places/place_list.h"
#include "sim/kit/client_data.h"
#include "sim/kit/fake_guild_site.h"
#include "sim/kit/server_messages.h"
#include "tests/modules/map/map_window_point.h"
#include "tests/modules/map/memory_texture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/learned_stores.h"
#include "tests/support/list_lines.h"
#include "tests/support/module_session.h"
#include "tests/support/monster_tables.h"
#include "tests/support/row_makers.h"
#include "tests/support/test_support.h"

namespace {

namespace game = ashen::game;
namespace record = ashen::record;
using ashen::test::LongName;

// A number past every limit: a reader keeps the largest value it accepts.
const std::string kPastEveryLimit = "99999999999999999999";

// The longest text the game's readers take; the names of the stores' rows.
const size_t kGameNameBytes = game::kClientStringLongest;
const size_t kStoredNameBytes = 10000;

// A name as long as a game's text field of `most` bytes (its end included)
// holds.
std::string FieldName(size_t most) { return LongName(most - 1); }

bool IsNumber(const std::string& cell) {
    const size_t first = !cell.empty() && cell[0] == '-' ? 1 : 0;
    if (cell.size() <= first) return false;
    return cell.find_first_not_of("0123456789", first) == std::string::npos;
}

// "1200,1250,...": a list of numbers.
bool IsNumberList(const std::string& cell) {
    return cell.find(',') != std::string::npos && cell.find_first_not_of("0123456789,") == std::string::npos;
}

std::string CellAtLimits(const std::string& cell, const std::string& name);

// A nested list's rows, each cell at its limit.
std::string NestedAtLimits(const std::string& text, const std::string& name) {
    const std::string_view listed = std::string_view(text).substr(std::strlen(record::kNestedListMarker));
    std::vector<std::string> rows = record::Split(listed);
    for (std::string& row : rows) {
        std::vector<std::string> cells = record::Split(row);
        for (std::string& cell : cells) cell = CellAtLimits(cell, name);
        row = record::Join(cells);
    }
    return record::kNestedListMarker + record::Join(rows);
}

// A number past every limit for a number, each of a list of numbers the
// same, a nested list's rows at theirs, and any other text the name.
std::string CellAtLimits(const std::string& cell, const std::string& name) {
    if (record::HasNestedListMarker(cell)) return NestedAtLimits(cell, name);
    if (IsNumber(cell)) return kPastEveryLimit;
    if (IsNumberList(cell)) {
        std::string list;
        for (size_t i = 0; i < record::SplitPlain(cell, ',').size(); ++i) list += (i ? "," : "") + kPastEveryLimit;
        return list;
    }
    return name;
}

// The row as its field function reads it back when every number of its text
// is past every limit and every other text is `name`: each number at the
// largest value the reader keeps.
template <class T, class FieldFunction>
T AtLimits(const FieldFunction& fields, T row, const std::string& name) {
    record::Fields written(record::kWrite);
    fields(written, row);
    for (std::string& cell : written.m_cells) cell = CellAtLimits(cell, name);
    for (auto& [key, text] : written.m_extras) text = CellAtLimits(text, name);
    record::Fields read(record::kRead, written.m_cells);
    read.m_id = written.m_id;
    read.m_extraUser = &written.m_extras;
    read.m_extraLookup = [](void* user, const char* key) {
        for (const auto& [name, text] : *static_cast<std::vector<std::pair<std::string, std::string>>*>(user))
            if (name == key) return text;
        return std::string();
    };
    T out{};
    fields(read, out);
    return out;
}

// The row text a settings list keeps of the row.
template <class T, class FieldFunction>
std::string ListRow(const FieldFunction& fields, T row) {
    record::Fields written(record::kWrite);
    fields(written, row);
    return record::Join(written.m_cells);
}

// Every store rebuilt as the library built it.
void RebuildStores() {
    using ashen::test::Rebuild;
    Rebuild(casttimes::g_store);
    Rebuild(deathlog::g_store);
    Rebuild(droprates::g_store);
    Rebuild(effects::g_store);
    Rebuild(fightrecord::g_store);
    Rebuild(guildlog::g_eventStore);
    Rebuild(guildlog::g_memberStore);
    Rebuild(holdings::g_dayStore);
    Rebuild(holdings::g_rowStore);
    Rebuild(players::g_store);
    Rebuild(pricebook::g_store);
    Rebuild(sessionhistory::g_store);
    Rebuild(sightings::g_rareStore);
    Rebuild(sightings::g_checkStore);
    Rebuild(sightings::g_placeStore);
    Rebuild(stations::g_store);
    Rebuild(townsfolk::g_store);
    Rebuild(vaults::g_store);
    Rebuild(worldgraph::g_store);
    Rebuild(guildhall::g_accounts);
}

// The store's row at its limits, and where the row has a place, the same on
// the character's map.
template <class T>
void AddAtLimits(ashen::learned::Store<T>& store, const T& row, const std::string& name) {
    T limits = AtLimits(store.m_options.fields, row, name);
    store.AddOrMerge(limits);
    if constexpr (requires { limits.map; }) {
        limits.map = 1;
        store.AddOrMerge(limits);
    }
}

// Snippets of `text` around each figure that is negative or past the 64-bit
// range: a minus sign before a digit that stands at the start of a number,
// or the first digits of 2^64 - 1.
std::vector<std::string> WrappedFigures(const std::string& text) {
    std::vector<std::string> found;
    const auto snippet = [&](size_t at) { return text.substr(at < 40 ? 0 : at - 40, 100); };
    for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] < '0' || text[at + 1] > '9') continue;
        const char before = at > 0 ? text[at - 1] : ' ';
        if ((before >= '0' && before <= '9') || ashen::text::IsLetter(before)) continue;  // a range, a date, a name
        found.push_back(snippet(at));
    }
    for (const char* wrapped : {"18,446,744,07", "1844674407"})
        for (size_t at = text.find(wrapped); at != std::string::npos; at = text.find(wrapped, at + 1))
            found.push_back(snippet(at));
    return found;
}

// Snippets around each run of the long names' character that is cut short
// of the name without "...": a name drawn neither whole (as a reader gives
// it) nor cut before its figures on a character boundary.
std::vector<std::string> CutNames(const std::string& text, const std::set<size_t>& whole) {
    std::vector<std::string> found;
    const std::string letter = LongName(2);
    size_t at = text.find(letter);
    while (at != std::string::npos) {
        size_t end = at;
        while (text.compare(end, letter.size(), letter) == 0) end += letter.size();
        const size_t bytes = end - at;
        // A lone byte of the character ends a run cut inside it.
        const bool halved = end < text.size() && static_cast<unsigned char>(text[end]) == 0xC3;
        if (halved || (bytes >= 150 && !whole.count(bytes) && text.compare(end, 3, "...") != 0)) {
            const size_t before = std::min<size_t>(at, 40);
            found.push_back(std::to_string(bytes) + " bytes after \"" + text.substr(at - before, before) +
                            "\", before \"" + text.substr(end, 40) + "\"");
        }
        at = text.find(letter, end);
    }
    return found;
}

class ExtremeValues : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        RebuildStores();
        const std::string data = m_folder / "Data/";
        ashen::platform::MakeFolder(data);
        ASSERT_TRUE(ashen::sim::WriteClientData(data));
        ashen::data::SetFolder(data);
        guildhall::g_site = m_site.base;
        guildhall::g_send = [this](const ashen::http::Request& request) { return m_site.Send(request); };
        m_tablesInPlace = std::make_unique<ashen::test::ScopedMonsterTables>(m_tables);
    }
    void TearDown() override {
        ModuleSession::TearDown();
        ashen::overlay::g_device = nullptr;
        ashen::overlay::detail::UseTextureCalls(nullptr);
        m_tablesInPlace.reset();
        Knowledge::g_selectedMonster.clear();
        Knowledge::g_selectedPerson = 0;
        guildhall::g_send = nullptr;
        guildhall::g_site = guildhall::settings::kGuildSite;
        ashen::data::SetFolder("");
        effects::TheBoard() = {};
        accounts::g_slotNames = {};
        RebuildStores();
        // The price index is kept by the stores' change counts, which the
        // next test reaches again: made again of the emptied stores.
        pricebook::PriceIndex();
    }

    // The settings file at the start: every window on, and every list of
    // the settings with a row at the limits its reader keeps.
    void WriteSettings() {
        const std::string name = LongName(kStoredNameBytes);
        effects::Active active;
        active.name = "Bless";
        active.since = 1;
        active.until = 2;
        casttimes::Cooldown cooldown{"Next potion", 1, 2};
        ashen::places::Place place;
        place.name = "Camp";
        skillgoals::Goal goal;
        goal.skill = 0;
        goal.target = 50;
        skillgoals::LevelExperience level;
        level.level = 10;
        level.experience = 100;
        const auto atLimits = [&name](const auto& fields, auto row) {
            return ListRow(fields, AtLimits(fields, row, name));
        };
        std::string ini = "[Buff Bar]\nvisible = 1\non.rows = 1\non0 = " + atLimits(effects::ActiveFields, active);
        ini += "\n";
        ini += "[Cast Overlay]\nvisible = 1\ncooldowns = 1\ncooldown.rows = 1\ncooldown0 = " +
               atLimits(casttimes::CooldownFields, cooldown) + "\n";
        // A saved place at the limits, and one on the character's map.
        ini += "[Map]\nwindow = 1\nzoom = 4\nplaces.rows = 2\nplaces0 = " +
               atLimits(ashen::places::SavedPlaceFields, place) + "\n";
        place = AtLimits(ashen::places::SavedPlaceFields, place, name);
        place.map = 1;
        place.x = 99;
        place.y = 101;
        ini += "places1 = " + ListRow(ashen::places::SavedPlaceFields, place) + "\n";
        // A goal at the limits, and one of a skill the character has.
        goal = AtLimits(skillgoals::GoalFields, goal, name);
        ini += "[Session]\nwindow = 1\ngoals.rows = 2\ngoals0 = " + ListRow(skillgoals::GoalFields, goal);
        goal.skill = 0;
        ini += "\ngoals1 = " + ListRow(skillgoals::GoalFields, goal) + "\ntable.rows = 1\ntable0 = " +
               atLimits(skillgoals::LevelExperienceFields, level) + "\n";
        ini += "[Bank Search]\nwindow = 1\n[Guild Vaults]\nwindow = 1\n[Frames]\nvisible = 1\n";
        ini += "[Markers]\nenabled = 1\n[Notices]\nenabled = 1\n[Container Peek]\nenabled = 1\n";
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.ini", ini, false), ashen::platform::kOk);
    }

    // The fake client with every figure the game's readers take at its
    // largest and every name as long as they take it.
    void LayTheWorld() {
        using ashen::sim::FakeThing;
        const std::string name = LongName(kGameNameBytes);
        const FakeThing stack{.name = name, .count = INT32_MAX};
        const FakeThing gold{.name = "Gold", .count = INT32_MAX, .type = 119};
        const FakeThing bag{.name = name, .count = 1, .inside = {stack, gold}};
        // Stacks of things a merchant pays the most for: together worth more
        // than 64 bits hold.
        std::vector<FakeThing> priced = {gold, bag, stack, stack, stack, stack, stack};
        pricebook::NoteOffer(name, false, pricebook::kMostPrice, name, 1);
        const std::string slot = FieldName(game::kMenuCharacterNameMost);
        m_game.ShowConnectionMenu({slot, slot, slot, slot});
        Play(1000);
        m_game.HideConnectionMenu();
        m_game.LaySmallWorld();
        m_game.PlayCharacter({.name = FieldName(game::kCharacterNameMost),
                              .server = FieldName(game::kServerNameMost),
                              .carried = priced,
                              .worn = {{0, priced[2]}, {6, priced[3]}},
                              .bank = priced,
                              .sharedBank = priced,
                              .bankOpen = true,
                              .sharedBankOpen = true});
        m_game.SetLevelTable(std::vector<int32_t>(110, INT32_MAX));
        m_game.SetLevel(INT32_MAX, UINT32_MAX);
        m_game.SetBars(INT32_MAX, 1, INT32_MAX, 1, INT32_MAX);
        m_game.SetSkillTable(std::vector<int32_t>(104, INT32_MAX));
        for (int skill = 0; skill < 3; ++skill)
            m_game.SetSkill(skill, FieldName(game::kSkillNameMost), INT32_MAX, UINT32_MAX, INT32_MAX);
        const std::string typeName = FieldName(game::kTypeKeyNameMost);
        m_game.AddType(40, typeName, game::kClassNpc);
        m_game.AddType(30, typeName, game::kClassWeapon);
        m_game.AddObject({.id = kCreature, .type = 40, .x = 101, .y = 100, .map = 1, .health = INT32_MAX,
                          .maxHealth = 1, .flags = game::kFlagListed | game::kFlagMobile, .standing = 100,
                          .level = INT32_MAX, .attackable = true, .name = name});
        m_game.AddObject({.id = kOtherPlayer, .type = 1, .x = 102, .y = 101, .map = 1, .health = INT32_MAX,
                          .maxHealth = 1, .flags = game::kFlagCharacter | game::kFlagListed, .standing = 20,
                          .level = INT32_MAX, .name = name});
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_game.AddSprite(kCreature, 1, 380, 280, 420, 330);
        m_game.SetGuild({.name = name,
                         .tag = name,
                         .motd = name,
                         .number = INT32_MAX,
                         .level = INT32_MAX,
                         .experience = INT64_MAX,
                         .nextLevel = INT64_MAX,
                         .levelStart = INT64_MAX,
                         .ranks = {{1, name}, {2, name}},
                         .members = {{kPlayer, name, 2, true}, {kOtherPlayer, name, 1, true}},
                         .ownRank = 2});
        m_game.OpenShop(false, FieldName(game::kShopTitleMost), 119,
                        {{.typeId = 30, .price = 1e9f, .entryId = 1, .number = INT32_MAX},
                         {.typeId = 40, .price = 3.4e38f, .entryId = 2, .number = INT32_MAX}});
        m_game.OpenPartyPanel(true, {{.id = 5001, .name = FieldName(game::kPartyNameMost), .bar = UINT16_MAX,
                                      .secondBar = UINT16_MAX, .x = 101, .y = 99, .map = 1}});
        m_game.PlaceVault({.id = 7001, .name = name, .map = 1, .x = 99, .y = 100, .inside = {stack, bag},
                           .cells = INT32_MAX});
        m_game.ReadyCasting();
        // A buff whose text names figures past every limit.
        m_game.SetSpell({1, FieldName(game::kSpellNameMost),
                         "Raises your strength by " + kPastEveryLimit + " for " + kPastEveryLimit + " hours.", 2,
                         INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, false, INT32_MAX, INT32_MAX, INT32_MAX});
        m_game.SetRune(1, 40, INT32_MAX);
        m_game.OpenQuestLog({{.id = 1, .name = FieldName(game::kQuestNameMost), .stage = INT32_MAX,
                              .stages = {{.number = INT32_MAX, .type = 1, .word8 = INT32_MAX, .word12 = INT32_MAX,
                                          .text = name}}}});
        m_game.SetFighting(true, kCreature);
        game::Write<uint32_t>(m_game.View() + game::kViewCombatTarget, kCreature);
    }

    // Server messages whose numbers are at the largest the readers take:
    // a shop's prices, hits, wind-ups and the waits the chat names; then
    // the character dies under the hits.
    void TellTheLimits() {
        using namespace ashen::sim;
        const std::string most = kPastEveryLimit;
        const std::string potion = "You can't drink that for another " + most + " minutes and " + most + " seconds.";
        m_game.Receive({ShopOpening(LongName(kGameNameBytes), 0, kOtherPlayer, 119, true, true),
                        ShopListing(30, 60001, INT16_MAX, pricebook::kMostPrice, 1),
                        ShopListing(40, 60002, INT16_MAX, pricebook::kMostPrice, 0)});
        Play(500);
        m_game.Receive({CombatTextMessage(2, kCreature, UINT32_MAX),
                        CombatTextMessage(6, kCreature, UINT32_MAX, {{1, UINT16_MAX}, {10, UINT16_MAX}}),
                        WindupMessage(kCreature, 3), SwingMessage(kCreature), SpellWentOffMessage(1, kPlayer),
                        ChatMessage(0, potion),
                        ChatMessage(0, "You cannot loot the corpse for another " + most + " minutes.")});
        Play(500);
        m_game.Receive({DeathMessage()});
    }

    // Each store with rows at the limits its reader keeps, named `name`.
    void FillTheStores() {
        using namespace ashen::test;
        const std::string name = LongName(kStoredNameBytes);
        AddAtLimits(casttimes::g_store, MakeTiming(1), name);
        AddAtLimits(deathlog::g_store, MakeDeath(1), name);
        AddAtLimits(effects::g_store, MakeLength(1), name);
        AddAtLimits(fightrecord::g_store, MakeFight(1), name);
        AddAtLimits(guildlog::g_eventStore, MakeEvent(1), name);
        AddAtLimits(guildlog::g_memberStore, MakeMember(1), name);
        AddAtLimits(holdings::g_dayStore, MakeDay(1), name);
        AddAtLimits(players::g_store, MakePlayer(1), name);
        AddAtLimits(pricebook::g_store, MakeEntry(1), name);
        AddAtLimits(sightings::g_rareStore, MakeRare(1), name);
        AddAtLimits(sightings::g_checkStore, MakeCheck(1), name);
        AddAtLimits(sightings::g_placeStore, MakePlace(1), name);
        AddAtLimits(stations::g_store, MakeStation(1), name);
        AddAtLimits(townsfolk::g_store, MakePerson(1), name);
        AddAtLimits(worldgraph::g_store, MakeMapName(1), name);
        // A holder's wealth from nothing forty days ago to the most
        // yesterday: a change over every span.
        holdings::Day day = AtLimits(holdings::g_dayStore.m_options.fields, MakeDay(1), name);
        day.day = wealth::DayNumber() - 1;
        day.at = ashen::platform::UnixSeconds() - 86400;
        holdings::g_dayStore.AddOrMerge(day);
        day.day -= 39;
        day.at -= 39 * 86400;
        day.gold = day.things = day.worn = day.things_paid = day.worn_paid = 0;
        holdings::g_dayStore.AddOrMerge(day);
        // Figures over the least divisor: a corpse's worth.
        droprates::Monster monster = AtLimits(droprates::g_store.m_options.fields, MakeMonster(1), name);
        monster.kills = monster.corpses = 1;
        droprates::g_store.AddOrMerge(monster);
        // The player's kills of the built-in bestiary's first monster with
        // drops, each of them at the most and dearest.
        droprates::Monster kills = monster;
        const ashen::lore::BuiltInRow& picked = m_tables.Bestiary()[PickedMonster()];
        kills.name = picked.name;
        const std::span<const ashen::lore::DropRow> drops = ashen::lore::DropsOf(picked);
        for (size_t i = 0; i < kills.drops.size() && i < drops.size(); ++i) {
            kills.drops[i].name = ashen::lore::TextOf(drops[i].name);
            pricebook::NoteOffer(kills.drops[i].name, false, pricebook::kMostPrice, name, 1);
        }
        droprates::g_store.AddOrMerge(kills);
        // Texts that hold figures: the things of a holding, a session's
        // kills, skills and maps, a vault's things.
        const std::string most = kPastEveryLimit;
        for (int32_t place = holdings::kCarried; place <= holdings::kSharedBank; ++place) {
            holdings::Row row = AtLimits(holdings::g_rowStore.m_options.fields, MakeHolding(1), name);
            row.place = place;
            row.things = "Gold=" + most + ";" + name + "=" + most + ";" + MakeEntry(1).name + "=" + most;
            holdings::g_rowStore.AddOrMerge(row);
        }
        sessionhistory::Session session = AtLimits(sessionhistory::g_store.m_options.fields, MakeSession(1), name);
        session.killed = name + " " + most + ", " + name + "x " + most;
        session.skills = name + " " + most + ">" + most;
        session.maps = name + " " + most + ", " + name + "x " + most;
        sessionhistory::g_store.AddOrMerge(session);
        // The same a second long, from no gold: rates an hour at their most.
        session.started -= 1;
        session.seconds = 1;
        session.gold_from = 0;
        sessionhistory::g_store.AddOrMerge(session);
        vaults::Vault vault = MakeVault(1);
        vault.items = {{.type = 1, .name = name, .count = 1, .slot = 1, .inside = name, .value = 1, .kind = name}};
        vault = AtLimits(vaults::g_store.m_options.fields, vault, name);
        vault.type = guildvaults::kGuildVaultTypes[0];
        vault.server = name.substr(0, game::kServerNameMost);
        vault.key = vaults::KeyOf(vault.server, 1, 99, 100);
        vault.map = 1;
        vault.x = 99;
        vault.y = 100;
        vaults::g_store.AddOrMerge(vault);
        // The character in play signed up with the site, in a role of its
        // own naming.
        guildhall::Account account{.server = "Dawnmere", .character = "Wren", .role = "member", .checked = 1};
        account = AtLimits(guildhall::g_accounts.m_options.fields, account, name);
        account.server = FieldName(game::kServerNameMost);
        account.character = FieldName(game::kCharacterNameMost);
        account.key = std::string(64, 'a');
        guildhall::g_accounts.AddOrMerge(account);
    }

    // The modules started over the world laid out, the map window's
    // picture in textures in memory.
    void Start() {
        StartModules();
        ashen::overlay::detail::UseTextureCalls(&ashen::map::test::kMemoryCalls);
        ashen::overlay::g_device = reinterpret_cast<void*>(0x1);
    }

    // The line of the Bestiary's list of its first monster with drops.
    size_t PickedMonster() const {
        size_t line = 0;
        while (line + 1 < m_tables.Bestiary().size() && ashen::lore::DropsOf(m_tables.Bestiary()[line]).empty()) ++line;
        return line;
    }

    // Every hosted module switched on by the user.
    void SwitchEverythingOn() {
        const auto hold = ashen::internal::LockHost();
        for (ashen::Module* module : ashen::internal::AllModules()) ashen::internal::SwitchByUser(*module, true);
    }

    // Every setting of every module at its limit: numbers past every limit
    // (a bounded one is held at its highest), switches on, texts as long as
    // a name; choices and hotkeys as they are.
    void EverySettingAtItsLimit() {
        const std::string name = LongName(kStoredNameBytes);
        const auto hold = ashen::internal::LockHost();
        for (ashen::Module* module : ashen::internal::AllModules()) {
            ashen::internal::Entry* entry = ashen::internal::EntryOf(module);
            if (!entry) continue;
            ashen::Config section(entry->name);
            for (const ashen::settings::Entry& setting : entry->schema.m_entries) {
                const char* key = setting.m_key.c_str();
                switch (setting.m_kind) {
                case ashen::settings::Kind::Number: section.SetText(key, kPastEveryLimit); break;
                case ashen::settings::Kind::OnOff: section.SetInt(key, 1); break;
                case ashen::settings::Kind::String: section.SetText(key, name); break;
                case ashen::settings::Kind::Text:
                    section.SetText(key, name);
                    m_whole.insert(ashen::text::CutAt(name, static_cast<size_t>(setting.m_size) - 1));
                    break;
                default: break;
                }
            }
            ashen::internal::LoadInto(*entry);
        }
    }

    // The texts of every page (each tab of it chosen in turn) and of the
    // modules' own windows, each with where it was drawn.
    std::vector<std::pair<std::string, std::string>> DrawEverything() {
        std::vector<std::pair<std::string, std::string>> drawn;
        // Picks that show more figures: the Drops page's monster and the
        // Shops and Banks page's person.
        Knowledge::g_selectedMonster = LongName(kStoredNameBytes);
        if (!townsfolk::g_people.empty()) Knowledge::g_selectedPerson = townsfolk::g_people.front().serial;
        std::vector<std::string> titles;
        {
            const auto hold = ashen::internal::LockHost();
            for (const ashen::overlay::MenuModule& m : ashen::overlay::MenuModules()) titles.push_back(m.title);
        }
        for (const std::string& title : titles) {
            ashen::overlay::ShowMenuPage(title.c_str());
            ashen::test::HeadlessFrame();
            // The buff bar's spell chooser, over the spell book.
            if (title == "Buff bar") {
                ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
                for (int frame = 0; frame < 3; ++frame) ashen::test::HeadlessFrame();
            }
            // The Bestiary's monster of which the player has kills.
            if (title == "Bestiary") {
                // The menu in front of the modules' windows, which may lie over the line.
                ImGui::FocusWindow(ImGui::FindWindowByName("Tarnwick###Tarnwick"));
                const int line = static_cast<int>(PickedMonster());
                EXPECT_TRUE(ashen::test::ClickListLine("mobs", line, true, [] { ashen::test::HeadlessFrame(); }));
                ashen::test::HeadlessFrame();
            }
            drawn.emplace_back(title, ashen::test::FrameText());
            std::set<std::string> chosen;
            for (bool more = true; more;) {
                more = false;
                for (const std::string& tab : TabLabels()) {
                    if (!chosen.insert(tab).second) continue;
                    more = true;
                    ashen::test::SelectTab(tab.c_str());
                    ashen::test::HeadlessFrame();
                    ashen::test::HeadlessFrame();
                    drawn.emplace_back(title + ", tab " + tab, ashen::test::FrameText());
                }
            }
        }
        drawn.emplace_back("the windows", DrawWindows());
        // The pointer on the creature in the map window (4 pixels a tile,
        // centred on the character), then off the overlay.
        ImGui::FocusWindow(ImGui::FindWindowByName("Map##lite"));
        const ImVec2 creature = ashen::test::MapTileOnScreen(101, 100, 100, 100, 4);
        ImGui::GetIO().AddMousePosEvent(creature.x, creature.y);
        DrawWindows();
        drawn.emplace_back("the windows, pointing at the creature on the map", DrawWindows());
        ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
        // A bag of the backpack under the game's pointer: Container Peek's tooltip.
        m_game.HoverCell(kPlayer, 1);
        Play(3000);
        drawn.emplace_back("the windows, pointing at a bag", DrawWindows());
        return drawn;
    }

    // The labels of the tabs of every tab bar the last frame drew.
    static std::vector<std::string> TabLabels() {
        std::vector<std::string> labels;
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
            ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
            if (!bar || bar->CurrFrameVisible != g.FrameCount) continue;
            for (ImGuiTabItem& tab : bar->Tabs) labels.push_back(ImGui::TabBarGetTabName(bar, &tab));
        }
        return labels;
    }

    // Everything drawn holds no wrapped figure and no name cut short; the
    // windows were drawn and no module faulted.
    void ExpectSoundFigures(const std::vector<std::pair<std::string, std::string>>& drawn) {
        for (const auto& [where, text] : drawn) {
            for (const std::string& figure : WrappedFigures(text)) ADD_FAILURE() << where << ": " << figure;
            for (const std::string& name : CutNames(text, m_whole)) ADD_FAILURE() << where << ": a name cut, " << name;
        }
        for (const char* window : {"Item Search##lite", "Map##lite", "Guild Vaults##lite", "Frames", "Buff Bar##bar"})
            EXPECT_NE(ashen::test::WindowId(window), 0u) << window << " was not drawn";
        EXPECT_TRUE(ErrorMessages().empty()) << ErrorMessages().front();
    }

    // The world at the intakes' limits, every module on (with every setting
    // at its limit when asked), played, then every page and window drawn.
    void PlayAndDrawEverything(bool settingsAtTheirLimits) {
        WriteSettings();
        LayTheWorld();
        Start();
        FillTheStores();
        SwitchEverythingOn();
        if (settingsAtTheirLimits) EverySettingAtItsLimit();
        TellTheLimits();
        Play(200000, 250);
        ExpectSoundFigures(DrawEverything());
    }

    static constexpr uint32_t kPlayer = 1001, kCreature = 3101, kOtherPlayer = 3102;
    // The sizes of a name drawn whole: as given, or as a reader cuts it on
    // purpose (a site's text, a guild event's, a text setting's room).
    std::set<size_t> m_whole = {kGameNameBytes, kStoredNameBytes, guildhall::kMostAnswerText, guildlog::kLongestWas};
    ashen::sim::FakeGuildSite m_site{"https://guild.example"};
    ashen::test::MadeUpMonsterTables m_tables;
    std::unique_ptr<ashen::test::ScopedMonsterTables> m_tablesInPlace;
};

TEST_F(ExtremeValues, EveryPageAndWindowOverTheIntakesLimits) { PlayAndDrawEverything(false); }

TEST_F(ExtremeValues, EveryPageAndWindowWithEverySettingAtItsLimit) { PlayAndDrawEverything(true); }

}  // namespace
