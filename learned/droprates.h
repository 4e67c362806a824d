// Learned drop rates: per monster kind, the kills seen, the corpses looted
// and what those corpses held (the drops: on how many corpses and how many
// in all), within caps on the drops of a monster and of all monsters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/nested_lists.h"
#include "learned/store.h"

namespace droprates {

inline constexpr size_t kCapacity = 600;
inline constexpr size_t kMostDrops = 160;       // of one monster
inline constexpr size_t kMostAllDrops = 24000;  // of all monsters together
inline constexpr int64_t kMostCount = 100000000;
inline constexpr int64_t kMostQuantity = 1000000000000;

struct Monster {
    std::string name;  // as first recorded; the key, ignoring case
    int32_t kills = 0;  // never below `corpses` once read or recorded
    int32_t corpses = 0;
    int64_t seen = 0;  // Unix seconds; the row's newest time
    std::vector<Drop> drops;
};

// One thing found in a looted corpse.
struct Looted {
    std::string name;
    int32_t count = 0;  // 0 or less counts as 1
};

void MonsterFields(ashen::record::Fields& fields, Monster& row);
bool SameMonster(const Monster& a, const Monster& b);
// The row with more corpses brings its whole content; kills and seen take the larger.
void MergeMonster(Monster& kept, const Monster& other);
// Fewer corpses first, then the older `seen`.
bool MonsterLessUsed(const Monster& a, const Monster& b);
// Refuses a row without a name; caps the drops (with a log line) and folds
// the row into the held row of the same monster.
bool KeepMonster(Monster& row);
ashen::learned::Options<Monster> StoreOptions();

}  // namespace droprates

extern template class ashen::learned::Store<droprates::Monster>;

namespace droprates {

inline ashen::learned::Store<Monster> g_store{StoreOptions()};
inline std::vector<Monster>& g_monsters = ashen::learned::ReservedRows(g_store, kCapacity);

// The monster's row, added while the store holds fewer than 600; null for
// an empty name or a full store.
Monster* FindOrAddMonster(const std::string& name);
// Counts one looted corpse of the monster and what it held.
void RecordCorpse(const std::string& name, const std::vector<Looted>& things, int64_t now);

}  // namespace droprates
