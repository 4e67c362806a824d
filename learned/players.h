// Learned players: the other players the game showed, with where and when
// they were seen, and the user's own label, "tell" wish and note on each.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "core/record/fields.h"
#include "learned/store.h"

namespace players {

inline constexpr size_t kMostNote = 80;

struct Player {
    std::string name;  // the key, compared ignoring case
    int32_t level = 0;
    int32_t map = -1;
    int32_t x = 0;
    int32_t y = 0;
    int64_t first = 0;
    int64_t seen = 0;
    int32_t times = 0;  // how often the player came into view
    int32_t label = 0;  // 0 none, 1 "friend", 2 "leave alone", 3 "watch for"
    bool tell = false;  // a notice when the player comes into view
    std::string note;
};

// The user marked the row: a label, the tell wish or a note.
bool Marked(const Player& row);

void PlayerFields(ashen::record::Fields& fields, Player& row);
bool SamePlayer(const Player& a, const Player& b);
// Folds `from` into `into`, keeping into's marks when it has any.
void MergePlayer(Player& into, const Player& from);
bool PlayerLessUsed(const Player& a, const Player& b);
// Refuses a row without a name; folds the row into the held row of the same
// player.
bool KeepPlayer(Player& row);
ashen::learned::Options<Player> StoreOptions();

}  // namespace players

extern template class ashen::learned::Store<players::Player>;

namespace players {

inline ashen::learned::Store<Player> g_store{StoreOptions()};
inline std::vector<Player>& g_players = ashen::learned::ReservedRows(g_store, 400);
// The lower-cased name of the player selected on the players pages, whose
// label and note the players recorder's page edits.
inline std::string g_editedName;
// The row of that player, by name ignoring case; null when none. Good until
// the store's rows are next added, removed or reordered.
Player* Find(const std::string& name);

// A player in view at the last pass of the players recorder; kept in memory
// only.
struct InView {
    int32_t x = 0;
    int32_t y = 0;
    bool inParty = false;
    int64_t lastSeen = 0;  // ms since start
};
inline constexpr int64_t kInViewMs = 4000;
// By the name lower-cased byte by byte.
inline std::map<std::string, InView> g_inView;
// The label words by label number.
inline constexpr std::array<const char*, 4> kLabelText = {"", "friend", "leave alone", "watch for"};
// Seen within the last four seconds, and not in the future.
inline bool InViewAt(const InView& entry, int64_t now) {
    return entry.lastSeen <= now && now - entry.lastSeen <= kInViewMs;
}

}  // namespace players
