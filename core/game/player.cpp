/*
 * Reads the player's own numbers from the client's game state record at fixed offsets, afresh on
 * every call. WorldGameState gates most readers, so a client outside the world gives 0, false, -1
 * or an empty list. The object readers compare an object's id with the game state's character id:
 * the player's own object is answered from the game state, and any other from its object record.
 * LineOfSightTo checks the client's globals, the map and the distance before calling the client's
 * own line-of-sight function.
 */
#include "core/game/player.h"

#include <cstdlib>
#include <cstring>

#include "core/game/addresses.h"
#include "core/game/client_call.h"
#include "core/game/client_string.h"
#include "core/game/containers.h"
#include "core/game/memory.h"

namespace ashen::game {

namespace {

// Highest level whose 4-byte entry ExperienceToNextLevel reads; any higher level, including a
// negative one read as unsigned, gives -1.
constexpr uint32_t kMostTabledLevel = 109;
constexpr int32_t kGoldType = 119;
// Largest distance, on either axis alone, at which LineOfSightTo still asks the client.
constexpr int64_t kMostSightTiles = 30;
// Only maps 0 and 1 are asked about; a negative map, cast to unsigned, is refused as well.
constexpr uint32_t kMostSightMap = 1;

// The game state while InWorld; 0 otherwise.
uintptr_t WorldGameState() { return InWorld() ? GameState() : 0; }

// For a carry number of 10 the answer is 300 * 10 + 15100 = 18100.
int32_t Carrying(uintptr_t game) {
    // 32-bit arithmetic, wrapping as the client's does.
    return static_cast<int32_t>(300u * Read<uint32_t>(game + kGameCarryNumber) + 15100u);
}

// The object is the player's own: its id is non-zero and the game state's +672.
bool IsOwnObject(Object object) {
    // An id of 0 never matches, so an object without an id is never the player's own.
    if (!object) return false;
    const uint32_t id = ObjectId(object);
    const uintptr_t game = GameState();
    return id != 0 && game && Read<uint32_t>(game + kGameCharacterId) == id;
}

// Each non-zero flag byte sets its bit, so a player both poisoned and diseased answers 3.
uint32_t AilmentsOf(uintptr_t game) {
    uint32_t ailments = 0;
    if (Read<uint8_t>(game + kGamePoisoned)) ailments |= Poisoned;
    if (Read<uint8_t>(game + kGameDiseased)) ailments |= Diseased;
    return ailments;
}

// Folds every marker outside StatusAway..StatusOwnText to 0, so callers only ever see the enum's
// values or 0.
int32_t StatusOf(int32_t marker) { return marker >= StatusAway && marker <= StatusOwnText ? marker : 0; }

}  // namespace

// ---- level and experience

int32_t PlayerLevel() {
    const uintptr_t game = WorldGameState();
    return game ? Read<int32_t>(game + kGameLevel) : 0;
}

int64_t PlayerExperience() {
    const uintptr_t game = WorldGameState();
    // The stored word is unsigned; widening it to 64 bits keeps values above 2^31 positive.
    return game ? int64_t{Read<uint32_t>(game + kGameExperience)} : 0;
}

int64_t ExperienceToNextLevel() {
    const uintptr_t game = WorldGameState();
    if (!game || !Addresses.kLevelExpTable) return -1;
    const uint32_t level = Read<uint32_t>(game + kGameLevel);
    if (level > kMostTabledLevel) return -1;
    // Entry `level` of a table of 4-byte words: level 5 reads the word at table + 20.
    const int64_t next = Read<int32_t>(Addresses.kLevelExpTable + 4 * uintptr_t{level});
    return next - PlayerExperience();
}

// ---- bars, attributes and weight

void PlayerBars(Bars& bars) {
    bars = Bars{};
    const uintptr_t game = WorldGameState();
    if (!game) return;
    bars.health = Read<int32_t>(game + kGameHealth);
    bars.maxHealth = Read<int32_t>(game + kGameMaxHealth);
    bars.stamina = Read<int32_t>(game + kGameStamina);
    bars.maxStamina = Read<int32_t>(game + kGameMaxStamina);
    bars.fifth = Read<int32_t>(game + kGameFifthBar);
}

bool PlayerAttributes(Attributes& attributes) {
    const uintptr_t game = WorldGameState();
    if (!game) return false;
    for (size_t i = 0; i < attributes.blocks.size(); ++i) {
        // Blocks lie kGameAttributeBytes apart, each holding three words at +0, +4 and +8 and a
        // flag byte at +12.
        const uintptr_t block = game + kGameAttributes + kGameAttributeBytes * i;
        attributes.blocks[i].first = Read<int32_t>(block);
        attributes.blocks[i].second = Read<int32_t>(block + 4);
        attributes.blocks[i].third = Read<int32_t>(block + 8);
        attributes.blocks[i].flag = Read<uint8_t>(block + 12) != 0;
    }
    attributes.extra = Read<int32_t>(game + kGameAttributeExtra);
    return true;
}

bool PlayerNumbers(CarryNumbers& numbers) {
    const uintptr_t game = WorldGameState();
    if (!game) return false;
    numbers.word760 = Read<int32_t>(game + kGameWord760);
    numbers.weight = Read<int32_t>(game + kGameWeight);
    // Computed from the carry number rather than read, with the same formula PlayerOverburdened
    // uses.
    numbers.capacity = Carrying(game);
    for (size_t i = 0; i < numbers.words1512.size(); ++i)
        numbers.words1512[i] = Read<int32_t>(game + kGameWords1512 + 4 * i);
    for (size_t i = 0; i < numbers.words740.size(); ++i)
        numbers.words740[i] = Read<int32_t>(game + kGameWords740 + 4 * i);
    return true;
}

bool PlayerOverburdened() {
    const uintptr_t game = WorldGameState();
    if (!game || Read<int32_t>(game + kGameCarryNumber) == 0) return false;
    // Compared as signed words; a weight equal to the capacity is not overburdened.
    return Carrying(game) < Read<int32_t>(game + kGameWeight);
}

// ---- ailments, death and status

uint32_t PlayerAilments() {
    const uintptr_t game = WorldGameState();
    return game ? AilmentsOf(game) : 0;
}

uint32_t ObjectAilments(Object object) { return IsOwnObject(object) ? PlayerAilments() : 0; }

const char* AilmentName(uint32_t ailment) {
    if (ailment == Poisoned) return "Poisoned";
    if (ailment == Diseased) return "Diseased";
    return "";
}

bool PlayerIsDead() {
    const uintptr_t game = WorldGameState();
    return game && Read<uint32_t>(game + kGameDead) != 0;
}

bool IsDead(Object object) {
    if (!object) return false;
    // The player's own object goes by the game state's dead flag, not by the object's health.
    if (IsOwnObject(object)) return PlayerIsDead();
    if (!ObjectIsCharacter(object) && !ObjectIsCreature(object)) return false;
    // A maximum health of 0 or less keeps the object counted alive, whatever its health.
    return ObjectMaxHealth(object) > 0 && ObjectHealth(object) <= 0;
}

bool IsDeadOrGone(const void* record) {
    if (!record) return false;
    uint32_t id = 0, marker = 0;
    uint8_t flag = 0;
    const auto* bytes = static_cast<const unsigned char*>(record);
    // The caller's record is untyped, so each field is copied out bytewise rather than read
    // through a cast pointer.
    std::memcpy(&id, bytes, sizeof id);
    std::memcpy(&marker, bytes + 28, sizeof marker);
    std::memcpy(&flag, bytes + 56, sizeof flag);
    if (id == 0) return false;
    const Object object = ObjectById(id);
    // For an id that finds no object, only a marker of 0 together with a set flag counts as dead
    // or gone.
    if (!object) return marker == 0 && flag != 0;
    return IsDead(object);
}

// IsOwnObject itself does not check InWorld; this reader adds that test.
bool IsPlayerObject(Object object) { return IsOwnObject(object) && InWorld(); }

int32_t PlayerStatus() {
    const uintptr_t game = WorldGameState();
    return game ? StatusOf(Read<int32_t>(game + kGameStatus)) : 0;
}

// Reads the object record's own marker, with no InWorld test.
int32_t ObjectStatus(Object object) { return object ? StatusOf(Read<int32_t>(object.record + kObjectStatus)) : 0; }

std::string ObjectStatusText(Object object) {
    switch (ObjectStatus(object)) {
        case StatusAway: return "AFK";
        case StatusLookingForParty: return "LFP";
        case StatusLookingForGroup: return "LFG";
        case StatusOwnText: {
            std::string text;
            ReadClientString(object.record + kObjectStatusText, text);
            return text;
        }
        default: return std::string();
    }
}

// ---- gold and the sheet's further numbers

int64_t GoldCarried() { return CountItemsOfType(kGoldType); }

uint32_t PlayerWord716() {
    const uintptr_t game = WorldGameState();
    return game ? Read<uint32_t>(game + kGameWord716) : 0;
}

int64_t PlayerWord1236() {
    const uintptr_t game = WorldGameState();
    return game ? int64_t{Read<uint32_t>(game + kGameWord1236)} : 0;
}

void PlayerPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    pairs.clear();
    const uintptr_t game = WorldGameState();
    if (!game) return;
    // The firsts and the seconds lie in two separate arrays of 4-byte words and are paired by
    // index.
    for (int i = 0; i < kPairCount; ++i)
        pairs.emplace_back(Read<uint32_t>(game + kGamePairFirsts + 4 * i), Read<uint32_t>(game + kGamePairSeconds + 4 * i));
}

// These readers use GameState directly rather than WorldGameState, so they answer outside the
// world too.
uintptr_t GameStateWord1960() {
    const uintptr_t game = GameState();
    return game ? Read<uint32_t>(game + kGameWord1960) : 0;
}

uintptr_t GameStateWord1976() {
    const uintptr_t game = GameState();
    return game ? Read<uint32_t>(game + kGameWord1976) : 0;
}

bool GameStateFlag1964() {
    const uintptr_t game = GameState();
    return game && Read<uint8_t>(game + kGameFlag1964) != 0;
}

bool ObjectFlagBit5(Object object) { return object && (ObjectFlags(object) & kFlagBit5) != 0; }

int32_t ObjectWord84(Object object) { return object ? Read<int32_t>(object.record + kObjectWord84) : -1; }

// ---- facing and line of sight

bool FacingOffset(uint32_t facing, int32_t& dx, int32_t& dy) {
    // Facing 0 steps north (dy -1), and the steps go clockwise: 2 is east, 4 south, 6 west, and
    // the odd facings are diagonals.
    static constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    if (facing > 7) return false;
    dx = kDx[facing];
    dy = kDy[facing];
    return true;
}

int32_t LineOfSightTo(uint32_t objectId) {
    if (!Addresses.fnWorldLineOfSight || !InWorld()) return 0;
    // Each of these client globals must hold a non-null pointer before the client function is
    // called.
    for (uintptr_t place : {Addresses.pMapMgr, Addresses.pChunkCache, Addresses.pTileTable, Addresses.pObjectMgr,
                            Addresses.pTypeTable})
        if (!ReadPointer(place)) return 0;
    const Object player = ObjectById(PlayerId());
    const Object object = ObjectById(objectId);
    if (!player || !object || (ObjectFlags(object) & kFlagInContainer)) return 0;
    const int32_t map = ObjectMap(player);
    if (ObjectMap(object) != map) return 0;
    // The differences are taken in 64 bits so that two int32 coordinates cannot overflow; a player
    // at x 100 and an object at x 131 are 31 apart and refused.
    if (std::llabs(int64_t{ObjectX(object)} - ObjectX(player)) > kMostSightTiles ||
        std::llabs(int64_t{ObjectY(object)} - ObjectY(player)) > kMostSightTiles ||
        static_cast<uint32_t>(map) > kMostSightMap)
        return 0;
    const uint32_t clear = CallClientFunction(
        Addresses.fnWorldLineOfSight, static_cast<uint32_t>(map), static_cast<uint32_t>(ObjectX(player)),
        static_cast<uint32_t>(ObjectY(player)), static_cast<uint32_t>(ObjectX(object)),
        static_cast<uint32_t>(ObjectY(object)));
    // Any non-zero answer from the client counts as a clear line.
    return clear ? 1 : 2;
}

}  // namespace ashen::game
