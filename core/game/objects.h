// The client's objects: the handle of an object record with one accessor per
// field, the lookup of an object by its id (through the client's own index
// once it has shown that it agrees with the client's list, else through a copy
// of the list made once a tick), the list of every object, the in-world test,
// the player's ids, distances, the combat and friend tests and the readable
// names of objects, the character and the server.
//
// Game's thread only: the once-a-tick copies have no locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/client_records.h"

namespace ashen::game {

// A handle on one client object record, or none. It never owns the record.
struct Object {
    uintptr_t record = 0;
    explicit operator bool() const { return record != 0; }
};

enum class IndexMode { Unchecked = 0, ClientIndex = 1, CopyIndex = 2 };

// ---- accessors: each takes a non-empty handle
uint32_t ObjectId(Object object);
int32_t ObjectTypeId(Object object);
int32_t ObjectX(Object object);
int32_t ObjectY(Object object);
int32_t ObjectMap(Object object);
int32_t ObjectHealth(Object object);
int32_t ObjectMaxHealth(Object object);
uint32_t ObjectFlags(Object object);
int32_t ObjectStanding(Object object);
int32_t ObjectLevel(Object object);
uint32_t ObjectWord220(Object object);
bool ObjectIsCharacter(Object object);
// The object's type definition (a ClientTypeDef record); 0 when the type
// table is missing, the type id is 0 or less, or the client knows no such type.
uintptr_t ObjectType(Object object);
// It has a type definition of class 2 ("Npc").
bool ObjectIsCreature(Object object);
// The type definition (0: none) is of class 2 ("Npc").
bool TypeIsCreature(uintptr_t typeDef);
// The type definition's key name; empty without one.
std::string ObjectTypeName(Object object);

// The client's type definition of a type id, by the same rules as ObjectType.
uintptr_t TypeDefById(int32_t typeId);
// A type definition's display name, or its key name when that is empty.
std::string TypeDisplayName(uintptr_t typeDef);
// The display name (or key name) of a type id; "" when the client knows no such type.
std::string TypeDefName(int32_t typeId);

// ---- lookups and the player's ids
// The client is in the world and every record the readers need exists.
bool InWorld();
// The client exists and its connection state is 2.
bool ClientInGame();
// The object with that id; empty when there is none.
Object ObjectById(uint32_t id);
// Every object of the client's list, valid until the next NewTick.
const std::vector<Object>& AllObjects();
// Starts a new tick of the object cache.
void NewTick();
// Ticks counted so far: 1 at load.
uint32_t TickCount();
IndexMode CurrentIndexMode();
// The player's own character object (the game state's +672); empty without a game state.
Object PlayerObject();
// The id that stands for the player in the world (+676); 0 without a game state.
uint32_t PlayerId();
// The player's own character object id while InWorld; 0 otherwise.
uint32_t PlayerObjectId();

// ---- distances and combat
// The larger of the two tile distances.
int32_t TileDistance(Object a, Object b);
// TileDistance less the distance word of b's type definition.
int32_t EdgeDistance(Object a, Object b);
// The same with b's type definition read already (ObjectType(b)).
int32_t EdgeDistance(Object a, Object b, uintptr_t typeOfB);
uint32_t CombatTargetId();
bool IsFighting();
bool IsTargeting();
bool GameStateFlag1660();
bool IsAttackable(Object object);
// The same with the object's type definition read already (ObjectType(object)).
bool IsAttackable(Object object, uintptr_t type);
bool MayAttack(Object object);
bool IsFriendly(Object object);
bool IsEnemy(Object object);

// ---- names
// The name as a person reads it: without colour codes, count prefix and
// maker suffix; the type's names when the object has none.
std::string ObjectName(Object object);
std::string CharacterName();
std::string ServerName();
// The text the application record points to at +6920; "" without one.
const char* AppTextAt6920();

// ---- small tests on the player's equipment and type
// 2 when the right hand's weapon kind is 4, else 1; `flag` says whether it is 5 or 6.
int RightHandWeaponKind(bool& flag);
bool PlayerTypeWord708NotOne();
bool PlayerCharacterWord52();

namespace detail {
// Forgets the index mode and the copies, as a new load of the library does.
void ForgetObjects();
}  // namespace detail

}  // namespace ashen::game
