// What the bestiary page decides, apart from its drawing: which monsters
// the find box and the filters keep and in what order, the notes of a row,
// and the texts of a monster's details (summary, the game's own data, the
// player's weapon, traits, spawn places, drops and the tradeskills that use
// them).
//
// Game's thread only. The rows are the built-in tables' and stay valid for
// the library's life; the creatures come from lore::Find and are used within
// the frame that asked for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/monster_tables.h"
#include "core/lore/lore.h"
#include "data/spawn_points.h"

namespace droprates {
struct Monster;
struct Drop;
}  // namespace droprates

namespace ashen::bestiary {

// The user ids of the monster table's columns.
enum Column : int32_t { kMonster = 0, kLevel = 1, kHealth = 2, kKind = 3, kHitsWith = 4, kNotes = 5 };

// What narrows the list.
struct Filter {
    std::string find;  // lower-cased; empty keeps every row
    bool skinnable = false;
    bool tamable = false;
    bool noBosses = false;
    int32_t level = 0;  // the player's level while "Around my level" applies, else 0
};

// The rows the filter keeps, in table order: the flags, the level band
// (level - 5 to level + 3), and the find text in the lower-cased name, kind
// or name of a drop (never the "hits with" text).
std::vector<const lore::BuiltInRow*> FilterRows(const Filter& filter);
// A stable sort on the column, ties keeping the table's name order; the
// monster column reverses the name order for a descending sort.
void SortRows(std::vector<const lore::BuiltInRow*>& rows, int32_t column, bool descending);

// "(level 40: from 35 to 43)"; the lower end shown as 1 when below 1.
std::string BandText(int32_t level);
// A row's level is shown in red when it lies above the band.
bool AboveBand(int32_t rowLevel, int32_t playerLevel);
// The words of the flag bits, "Boss, Berserks, Social, Skinnable, Tamable"
// in that order; empty for none of them.
std::string FlagWords(uint32_t flags);
// The "Notes" cell: "leaves <kind>" (Poison and Disease alone) when the
// leave kind is above 0, then the flag words.
std::string NotesText(const lore::BuiltInRow& row, int32_t leaveKind);
// The line under the table: the rows kept and the rows of the bestiary.
std::string CountLine(size_t kept);

// ---- a monster's details

// "Level 39, 734 health, hits with Nature. Resists 50% Nature."
std::string SummaryText(const lore::BuiltInRow& row);
// What the game's own data adds ("it spawns with 30 to 40 health, and its
// hits leave Poison"); empty when nothing.
std::string GameDataText(const lore::Creature& creature);
// The damage kind of the player's weapon: 1 (Blunt) for bare hands, -1
// outside the world or for a weapon whose kind is not known.
int32_t WeaponKindNow();
// "your weapon (Cut): resisted 50%" when the creature resists that kind;
// empty otherwise.
std::string WeaponText(const lore::Creature& creature, int32_t weaponKind);
// The sentences of the row's flags in the order boss, social, berserks,
// skinnable, tamable; empty for none.
std::string TraitsText(uint32_t flags);

// The distance of a spot not on the player's map, or of any spot while the
// player's place is not known.
inline constexpr int64_t kOffMap = 1000000;
// The spawn lines shown; the rest are counted.
inline constexpr size_t kMostSpawns = 12;

struct Spawn {
    const places::SpawnPoint* row = nullptr;
    int64_t distance = kOffMap;
};
// The spawn points of the monster (names compared lower-cased), nearest
// first, ties in table order. `here` is null when the player's place is not
// known.
std::vector<Spawn> SpawnsOf(const char* name, int32_t playerMap, const int32_t* here);
// "   7 tiles  Zule Cave, Around Hammerfist  (many)", or the map's side in
// place of the distance.
std::string SpawnLine(const Spawn& spawn);
std::string MoreSpawnsLine(size_t count);

// The Drop Rates row of that name, ignoring case; null when none.
const droprates::Monster* FindKillRecord(const std::string& name);
// The monster's drop of that name, ignoring case; null when none.
const droprates::Drop* FindDropRecord(const droprates::Monster& monster, const std::string& name);
// "Your own kills: ...", for a row with corpses.
std::string OwnKillsText(const droprates::Monster& kills);
// "0%", "<1%" below a hundredth, else the rounded whole percent.
std::string PercentText(int32_t part, int32_t whole);

// One cell of the drops table: its text, greyed or not.
struct Cell {
    std::string text;
    bool grey = false;
};
Cell MerchantPaidCell(const lore::DropRow& drop);
std::string ConfirmedText(const lore::DropRow& drop);
Cell YourKillsCell(const droprates::Monster* kills, const lore::DropRow& drop);
// For each drop of the row, in drop order, the tradeskills whose recipes
// take it, each once, in the order of their first recipe, joined by ", ".
std::vector<std::string> ComputeUsedIn(const lore::BuiltInRow& row);

}  // namespace ashen::bestiary
