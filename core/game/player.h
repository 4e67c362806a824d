// The player's own state in the game state record: level and experience, the
// bars, the attribute blocks, weight against carrying capacity, ailments,
// death, the status marker and the gold carried; and small readers that
// compare an object with the player's own (death, ailments, status, facing,
// line of sight).
//
// Game's thread only. Nothing is kept: every answer is read at the call, and a
// missing record or a client outside the world gives the neutral answer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/game/bars.h"
#include "core/game/objects.h"

namespace ashen::game {

struct AttributeBlock {
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    bool flag = false;
};

// The four attribute blocks in game-state order, then the number after them.
struct Attributes {
    std::array<AttributeBlock, 4> blocks{};
    int32_t extra = 0;
};

// Numbers of the character sheet around the weight carried.
struct CarryNumbers {
    int32_t word760 = 0;
    int32_t weight = 0;
    int32_t capacity = 0;  // 300 x the first block's third number + 15100
    std::array<int32_t, 5> words1512{};  // +1512 .. +1528
    std::array<int32_t, 4> words740{};   // +740 .. +752
};

// Status markers, as the game state's and an object's marker hold them.
enum StatusMarker : int32_t { StatusAway = 1, StatusLookingForParty = 2, StatusLookingForGroup = 3, StatusOwnText = 4 };
// Bits of an ailments answer.
enum Ailment : uint32_t { Poisoned = 1, Diseased = 2 };

// ---- level and experience (0, or -1 for the distance, unless InWorld)
int32_t PlayerLevel();
int64_t PlayerExperience();
// The level table's entry for the player's level less the experience; may be
// negative. -1 for a level outside 0..109.
int64_t ExperienceToNextLevel();

// ---- bars, attributes and weight
// The record is zeroed first; it stays zero unless InWorld.
void PlayerBars(Bars& bars);
// Fills the attribute blocks; false (record untouched) unless InWorld.
bool PlayerAttributes(Attributes& attributes);
bool PlayerNumbers(CarryNumbers& numbers);
// The weight exceeds the carrying capacity; never while the capacity's number is 0.
bool PlayerOverburdened();

// ---- ailments, death and status
uint32_t PlayerAilments();
// The player's ailments for the player's own object; 0 for any other.
uint32_t ObjectAilments(Object object);
// "Poisoned" for 1, "Diseased" for 2, "" otherwise.
const char* AilmentName(uint32_t ailment);
bool PlayerIsDead();
// The player's own object by the game state's dead flag; a character or a
// creature by its health against a maximum above 0; anything else is not dead.
bool IsDead(Object object);
// For a caller's record whose first word is an object id, whose word at +28
// is a marker and whose byte at +56 is a flag: IsDead of the object; for an
// object no longer there, the flag when the marker is 0, else false.
bool IsDeadOrGone(const void* record);
bool IsPlayerObject(Object object);
// 1..4; 0 for any other marker.
int32_t PlayerStatus();
int32_t ObjectStatus(Object object);
// "AFK", "LFP", "LFG" or, for marker 4, the object's own text.
std::string ObjectStatusText(Object object);

// ---- gold and the sheet's further numbers
int64_t GoldCarried();
uint32_t PlayerWord716();
int64_t PlayerWord1236();
// Eleven pairs (+1396 + 4i, +1456 + 4i); the list is left empty unless InWorld.
void PlayerPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs);
uintptr_t GameStateWord1960();
uintptr_t GameStateWord1976();
bool GameStateFlag1964();
bool ObjectFlagBit5(Object object);
// -1 for an empty handle.
int32_t ObjectWord84(Object object);

// ---- facing and line of sight
// The tile step of a facing 0..7 (y grows southward); false, outputs
// untouched, for any other facing.
bool FacingOffset(uint32_t facing, int32_t& dx, int32_t& dy);
// 1 when the client sees a clear line from the player to the object, 2 when
// it is blocked, 0 when the question cannot be asked.
int32_t LineOfSightTo(uint32_t objectId);

}  // namespace ashen::game
