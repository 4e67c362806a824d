/*
 * Reads the client's game objects from the object manager's linked list. Ids are resolved either
 * through the client's own lookup function or through a hash-map copy of the list; CheckIndex
 * picks between them once, on the first lookup over a non-empty list. The copy and the AllObjects
 * list rebuild lazily after NewTick marks them stale, so NewTick must run each tick. ForgetObjects
 * returns every piece of state to its start. The accessors read fixed record fields, the combat
 * tests stack flag, health, type and follower checks, and names are cleaned before use.
 */
#include "core/game/objects.h"

#include <cstdlib>
#include <unordered_map>

#include "core/chat/chat.h"
#include "core/game/addresses.h"
#include "core/game/client_call.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/log/log.h"

namespace ashen::game {

namespace {

// The count word is masked to its low 16 bits, so reserve asks for at most 65535 entries.
constexpr uint32_t kCountMask = 0xFFFF;

uint32_t g_tick = 1;
IndexMode g_mode = IndexMode::Unchecked;
std::unordered_map<uint32_t, uintptr_t> g_index;
bool g_indexValid = false;
std::vector<Object> g_all;
bool g_allValid = false;

// Calls `visit(id, record)` for each entry of the client's object list, in
// list order; false when there is no list.
template <typename Visit>
bool WalkList(Visit visit) {
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    if (!manager) return false;
    const uintptr_t sentinel = ReadPointer(manager + kObjectMgrSentinel);
    if (!sentinel) return false;
    uintptr_t node = ReadPointer(sentinel + kNodeNext);
    // The walk ends at a null link, on return to the sentinel, or after kMostListEntries steps, so
    // a cycle that skips the sentinel still ends.
    for (int n = 0; node && node != sentinel && n < kMostListEntries; ++n) {
        // The record may be 0; each visitor decides what to do with it.
        visit(Read<uint32_t>(node + kNodeId), ReadPointer(node + kNodeRecord));
        node = ReadPointer(node + kNodeNext);
    }
    return true;
}

// The client's own index: its object is the address of a word holding the id.
uintptr_t ClientLookup(uint32_t id) {
    // The client expects the address of a word holding the id. This local lives until CallClient
    // returns.
    const uint32_t word = id;
    return CallClient(Addresses.fnObjMgrFindById, reinterpret_cast<uintptr_t>(&word));
}

// Checks the client's index against its list; stays Unchecked for an empty list.
void CheckIndex() {
    int n = 0, mismatches = 0;
    int32_t largest = 0;
    WalkList([&](uint32_t id, uintptr_t record) {
        ++n;
        if (static_cast<int32_t>(id) > largest) largest = static_cast<int32_t>(id);
        if (ClientLookup(id) != record) ++mismatches;
    });
    // With an empty list the mode stays Unchecked, so the check runs again on the next lookup.
    if (n == 0) return;
    // The probe id lies outside the list: with ids 5 and 9 it is 10, and the client must return 0
    // for it. Ids are compared signed, so ids at or above 0x80000000 never raise `largest`.
    const uint32_t probe = largest == INT32_MAX ? 0xFFFFFFFFu : static_cast<uint32_t>(largest) + 1;
    if (ClientLookup(probe) != 0) ++mismatches;
    if (mismatches > 0) {
        g_mode = IndexMode::CopyIndex;
        log::Info("objects: the client's own index disagreed with its list for %d of %d ids; ids are looked up in "
                  "a copy of the list, made once a tick",
                  mismatches, n + 1);
    } else {
        g_mode = IndexMode::ClientIndex;
        log::Info("objects: ids are looked up in the client's own index (it agreed with its list of %d objects)", n);
    }
}

uint32_t GameWord(uintptr_t offset) {
    const uintptr_t game = GameState();
    return game ? Read<uint32_t>(game + offset) : 0;
}

template <typename T>
T Field(Object object, uintptr_t offset) {
    return Read<T>(object.record + offset);
}

// Tests 1 to 5 of the attack tests; `typeOf()` gives the object's type
// definition, asked for last.
template <typename TypeOf>
bool AttackableBody(Object object, TypeOf typeOf) {
    if (!object) return false;
    const uint32_t flags = ObjectFlags(object);
    if ((flags & (kFlagListed | kFlagMobile)) != (kFlagListed | kFlagMobile)) return false;
    if (flags & (kFlagCharacter | kFlagNotAttackable)) return false;
    if (Field<uint8_t>(object, kObjectAttackable) == 0) return false;
    // This is the same word that PlayerId returns.
    if (ObjectId(object) == GameWord(kGameWorldId)) return false;
    // Only a positive maximum with health at or below 0 fails; an object with a zero maximum
    // passes.
    if (ObjectMaxHealth(object) > 0 && ObjectHealth(object) <= 0) return false;
    // The type, which costs a client call, is asked for only after every cheaper test has passed.
    return TypeIsCreature(typeOf());
}

bool AttackableBody(Object object) {
    return AttackableBody(object, [object] { return ObjectType(object); });
}

// Whether the client counts the object among the player's followers; false
// without a follower record.
bool IsFollower(Object object) {
    const uintptr_t followers = ReadPointer(Addresses.pFollowerPanel);
    return followers && CallClient(Addresses.fnIsFollower, followers, ObjectId(object)) != 0;
}

// '(1,250) Gold' -> 'Gold': a count in brackets and the blank after it.
void RemoveCountPrefix(std::string& name) {
    if (name.size() <= 3 || name[0] != '(' || name[1] < '0' || name[1] > '9') return;
    size_t i = 2;
    while (i < name.size() && ((name[i] >= '0' && name[i] <= '9') || name[i] == ',' || name[i] == '.')) ++i;
    // The count is removed only when ')' and a blank follow, so "(12)Gold" stays as it is.
    if (i + 1 < name.size() && name[i] == ')' && name[i + 1] == ' ') name.erase(0, i + 2);
}

// 'Sword (Made by Tom)' -> 'Sword'.
void RemoveMakerSuffix(std::string& name) {
    const size_t at = name.rfind(" (Made by ");
    // The last " (Made by " is used, and the name must end in ')'. `at > 0` keeps a name that
    // would be cut to nothing.
    if (at != std::string::npos && at > 0 && name.back() == ')') name.resize(at);
}

}  // namespace

// ---- accessors

uint32_t ObjectId(Object object) { return Field<uint32_t>(object, kObjectId); }
int32_t ObjectTypeId(Object object) { return Field<int32_t>(object, kObjectTypeId); }
int32_t ObjectX(Object object) { return Field<int32_t>(object, kObjectX); }
int32_t ObjectY(Object object) { return Field<int32_t>(object, kObjectY); }
int32_t ObjectMap(Object object) { return Field<int32_t>(object, kObjectMap); }
int32_t ObjectHealth(Object object) { return Field<int32_t>(object, kObjectHealth); }
int32_t ObjectMaxHealth(Object object) { return Field<int32_t>(object, kObjectMaxHealth); }
uint32_t ObjectFlags(Object object) { return Field<uint32_t>(object, kObjectFlags); }
int32_t ObjectStanding(Object object) { return Field<int32_t>(object, kObjectStanding); }
int32_t ObjectLevel(Object object) { return Field<int32_t>(object, kObjectLevel); }
uint32_t ObjectWord220(Object object) { return Field<uint32_t>(object, kObjectWord220); }
bool ObjectIsCharacter(Object object) { return (ObjectFlags(object) & kFlagCharacter) != 0; }

uintptr_t TypeDefById(int32_t typeId) {
    const uintptr_t table = ReadPointer(Addresses.pTypeTable);
    // Type ids at or below 0 give 0 without calling the client.
    if (!table || typeId <= 0) return 0;
    return CallClient(Addresses.fnTypeTableGetDef, table, static_cast<uint32_t>(typeId));
}

std::string TypeDisplayName(uintptr_t typeDef) {
    if (!typeDef) return std::string();
    std::string name = ReadText(typeDef + kTypeDisplayName, 64);
    // The display name is read up to 64 characters; when it is empty, the key name is used.
    return name.empty() ? ReadText(typeDef + kTypeKeyName, kTypeKeyNameMost) : name;
}

std::string TypeDefName(int32_t typeId) { return TypeDisplayName(TypeDefById(typeId)); }

uintptr_t ObjectType(Object object) { return object ? TypeDefById(ObjectTypeId(object)) : 0; }

bool ObjectIsCreature(Object object) { return TypeIsCreature(ObjectType(object)); }

bool TypeIsCreature(uintptr_t typeDef) { return typeDef && Read<int32_t>(typeDef + kTypeClass) == kClassNpc; }

std::string ObjectTypeName(Object object) {
    const uintptr_t def = ObjectType(object);
    // Unlike TypeDisplayName, this gives only the key name.
    return def ? ReadText(def + kTypeKeyName, kTypeKeyNameMost) : std::string();
}

// ---- lookups

bool ClientInGame() {
    const uintptr_t client = ReadPointer(Addresses.pClient);
    return client && Read<uint32_t>(client + kClientConnection) == kConnectedInGame;
}

bool InWorld() {
    const uintptr_t client = ReadPointer(Addresses.pClient);
    const uintptr_t game = GameState();
    if (!client || !game) return false;
    if (!ReadPointer(Addresses.pObjectMgr)) return false;
    if (!ReadPointer(Addresses.pView)) return false;
    if (!ReadPointer(Addresses.pTypeTable)) return false;
    if (Read<uint32_t>(client + kClientConnection) != kConnectedInGame) return false;
    if (Read<uint32_t>(game + kGameWorldId) == 0) return false;
    // The final test may be the first ObjectById call, and so can run CheckIndex.
    return static_cast<bool>(ObjectById(Read<uint32_t>(game + kGameCharacterId)));
}

Object ObjectById(uint32_t id) {
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    // Id 0 and a missing list return null before CheckIndex runs.
    if (!manager || id == 0 || !ReadPointer(manager + kObjectMgrSentinel)) return {};
    if (g_mode == IndexMode::Unchecked) CheckIndex();
    if (g_mode == IndexMode::ClientIndex) return Object{ClientLookup(id)};
    // Reached only while still Unchecked, which means the list was empty, so nothing is found.
    if (g_mode != IndexMode::CopyIndex) return {};
    if (!g_indexValid) {
        g_index.clear();
        // emplace keeps the first record of a duplicated id.
        WalkList([](uint32_t entryId, uintptr_t record) { g_index.emplace(entryId, record); });
        g_indexValid = true;
    }
    const auto it = g_index.find(id);
    return it == g_index.end() ? Object{} : Object{it->second};
}

const std::vector<Object>& AllObjects() {
    if (g_allValid) return g_all;
    g_all.clear();
    // Marked valid before reading, so a missing manager yields an empty list for the rest of the
    // tick.
    g_allValid = true;
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    if (!manager || !ReadPointer(manager + kObjectMgrSentinel)) return g_all;
    const size_t count = Read<uint32_t>(manager + kObjectMgrCount) & kCountMask;
    if (g_all.capacity() < count) g_all.reserve(count);
    WalkList([](uint32_t, uintptr_t record) {
        // Null records are skipped here, unlike in the index copy.
        if (record) g_all.push_back(Object{record});
    });
    return g_all;
}

void NewTick() {
    ++g_tick;
    g_indexValid = false;
    // The index mode is kept, so CheckIndex's verdict lasts until ForgetObjects.
    g_allValid = false;
}

uint32_t TickCount() { return g_tick; }

IndexMode CurrentIndexMode() { return g_mode; }

Object PlayerObject() {
    const uintptr_t game = GameState();
    return game ? ObjectById(Read<uint32_t>(game + kGameCharacterId)) : Object{};
}

uint32_t PlayerId() { return GameWord(kGameWorldId); }

uint32_t PlayerObjectId() { return InWorld() ? GameWord(kGameCharacterId) : 0; }

// ---- distances and combat

int32_t TileDistance(Object a, Object b) {
    const int64_t dy = std::llabs(int64_t{ObjectY(a)} - ObjectY(b));
    const int64_t dx = std::llabs(int64_t{ObjectX(a)} - ObjectX(b));
    // This is the larger axis difference, computed in 64 bits: from (0,0) to (3,-7) it gives 7.
    return static_cast<int32_t>(dy > dx ? dy : dx);
}

int32_t EdgeDistance(Object a, Object b) { return EdgeDistance(a, b, ObjectType(b)); }

int32_t EdgeDistance(Object a, Object b, uintptr_t typeOfB) {
    const int32_t plain = TileDistance(a, b);
    if (!typeOfB) return plain;
    // The type's distance field is subtracted from the tile distance, so plain 5 with field 2
    // gives 3; the result can be negative.
    return static_cast<int32_t>(int64_t{plain} - Read<int32_t>(typeOfB + kTypeDistance));
}

uint32_t CombatTargetId() {
    const uintptr_t view = ReadPointer(Addresses.pView);
    return view ? Read<uint32_t>(view + kViewCombatTarget) : 0;
}

bool IsFighting() { return GameWord(kGameFighting) != 0; }
bool IsTargeting() { return GameWord(kGameTargeting) != 0; }
bool GameStateFlag1660() { return GameWord(kGameFlag1660) != 0; }

bool IsAttackable(Object object) { return AttackableBody(object) && !IsFollower(object); }

bool IsAttackable(Object object, uintptr_t type) {
    return AttackableBody(object, [type] { return type; }) && !IsFollower(object);
}

bool MayAttack(Object object) {
    if (!AttackableBody(object) || IsFollower(object)) return false;
    const uintptr_t game = GameState();
    // Only the low byte of the client's answer counts.
    return game && (CallClient(Addresses.fnPassesTargetProtection, game, ObjectId(object)) & 0xFF) != 0;
}

bool IsFriendly(Object object) {
    if (!object) return false;
    const uint32_t flags = ObjectFlags(object);
    const int32_t standing = ObjectStanding(object);
    // Characters count as friendly below 50, mobiles at 10 or below or exactly 255, and anything
    // else never.
    if (flags & kFlagCharacter) return standing < 50;
    if (flags & kFlagMobile) return standing <= 10 || standing == 255;
    return false;
}

bool IsEnemy(Object object) { return IsAttackable(object) && !IsFriendly(object); }

// ---- names

std::string ObjectName(Object object) {
    if (!object) return std::string();
    std::string name;
    // A failed read, or a name that cleans down to nothing, falls back to the type's display name.
    if (ReadClientString(object.record + kObjectName, name)) {
        if (name.find('@') != std::string::npos) name = StripColourCodes(name);
        // Character names keep their brackets; only other objects lose the count prefix and the
        // maker suffix.
        if (!ObjectIsCharacter(object)) {
            RemoveCountPrefix(name);
            RemoveMakerSuffix(name);
        }
        if (!name.empty()) return name;
    }
    return TypeDisplayName(ObjectType(object));
}

std::string CharacterName() {
    const uintptr_t app = ReadPointer(Addresses.pApp);
    return app ? ReadText(app + kAppCharacterName, kCharacterNameMost) : std::string();
}

std::string ServerName() {
    const uintptr_t app = ReadPointer(Addresses.pApp);
    return app ? ReadText(app + kAppServerName, kServerNameMost) : std::string();
}

const char* AppTextAt6920() {
    const uintptr_t app = ReadPointer(Addresses.pApp);
    const uintptr_t text = app ? ReadPointer(app + kAppText6920) : 0;
    // This points into client memory, or to an empty literal when a link is missing.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// ---- small tests

int RightHandWeaponKind(bool& flag) {
    // Cleared first, so every early return leaves it false.
    flag = false;
    const uintptr_t game = GameState();
    if (!game) return 1;
    const Object item = ObjectById(Read<uint32_t>(game + kGameRightHand));
    if (!item) return 1;
    const uintptr_t def = ObjectType(item);
    if (!def) return 1;
    const uint32_t kind = Read<uint32_t>(def + kTypeWeaponKind);
    flag = kind == 5 || kind == 6;
    // Kind 4 gives 2 and any other kind gives 1; `flag` is set for kinds 5 and 6.
    return kind == 4 ? 2 : 1;
}

bool PlayerTypeWord708NotOne() {
    // This looks up the id at kGameWorldId, while PlayerCharacterWord52 uses kGameCharacterId.
    const uintptr_t def = ObjectType(ObjectById(PlayerId()));
    return def && Read<uint32_t>(def + kTypeWord708) != 1;
}

bool PlayerCharacterWord52() {
    const uintptr_t game = GameState();
    if (!game) return false;
    const Object player = ObjectById(Read<uint32_t>(game + kGameCharacterId));
    if (!player || !ObjectIsCharacter(player)) return false;
    return Field<int32_t>(player, kObjectWord52) > 0;
}

void detail::ForgetObjects() {
    g_tick = 1;
    g_mode = IndexMode::Unchecked;
    g_index.clear();
    g_indexValid = false;
    g_all.clear();
    g_allValid = false;
}

}  // namespace ashen::game
