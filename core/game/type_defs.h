// Type definitions and object details: the client's class and damage-type
// names, a copy of a type definition, the bonuses written in a description,
// the slots an item fits and what the player wears there, whether the player
// may use an item and meets its requirements, an object's summary, and the
// server's ObjectInfo message.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/net/message.h"

namespace ashen::game {

inline constexpr int kDamageTypeCount = 12;

// The system's copy of a type definition.
struct TypeDefinition {
    int32_t typeId = 0;
    std::string name;  // the display name, or the key name when that is empty
    std::string keyName;
    std::string description;
    int32_t typeClass = 0;
    uint32_t flags = 0;
    bool stackable = false;
    bool flag15 = false;
    uint32_t word232 = 0;
    uint32_t word236 = 0;
    uint32_t word272 = 0;
    uint32_t containerNumber = 0;  // containers only
    int32_t firstSlot = -1;
    uint16_t slotMask = 0;
    uint16_t secondMask = 0;
    bool weaponMaskFlag = false;
    int32_t requiredLevel = 0;
    std::array<int32_t, 4> attributeRequirements{};  // +244, +252, +248, +256
    uint32_t weaponKind = 0;
    int32_t requiredSkill = -1;
    uint32_t word368 = 0;
    double number376 = 0.0;
    uint32_t word384 = 0;
    uint32_t word388 = 0;
    int32_t damageType = 0;
    uint32_t word396 = 0;
    uint32_t word672 = 0;
    uint32_t word664 = 0;
    uint32_t word668 = 0;
    std::array<int32_t, kDamageTypeCount> damagePercentages{};
};

struct TypeBonus {
    int32_t value = 0;
    std::string name;
};

struct ObjectSummary {
    bool flag24 = false;
    bool flag23 = false;
    uint32_t word40 = 0;
    int32_t health = 0;
    int32_t maxHealth = 0;
    std::string secondText;
};

// The server's ObjectInfo message.
struct ObjectInfo {
    uint32_t objectId = 0;
    uint32_t kind = 0;
    uint32_t value = 0;
    bool statsPresent = false;
    std::array<int32_t, 6> stats{};
    int32_t number = 0;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    std::string text;
};

inline constexpr uint8_t kObjectInfoOpcode = 121;

// The client's name of a class (0..12) or a damage type (0..11); "" otherwise.
const char* ClassName(int32_t index);
const char* DamageTypeName(int32_t index);

// Copies the type definition; false when it is not found (or has no key
// name). The record is reset in any case.
bool ReadTypeDefinition(int32_t typeId, TypeDefinition& definition);
bool ReadObjectTypeDefinition(Object object, TypeDefinition& definition);
// The fraction of a damage type as a whole percentage; below 1 gives 0.
int32_t DamagePercentage(double fraction);

std::vector<TypeBonus> TypeBonuses(int32_t typeId);
std::vector<TypeBonus> ParseTypeBonuses(const std::string& text);

ObjectSummary ReadObjectSummary(uint32_t objectId);
bool DecodeObjectInfo(const net::Message& message, ObjectInfo& info);

// The equipment slots an item of the type fits, ascending; a ring fits the
// second ring slot (12) too.
std::vector<uint32_t> EquipSlotsOfType(int32_t typeId);
// The id of an item the player wears where the object would go; 0 for none.
uint32_t EquippedItemForObject(uint32_t objectId);
bool OwnsExpansion(uint32_t expansion);
bool ObjectUsable(uint32_t objectId);
// The player meets the level (or weapon-skill level) and the four attribute
// requirements.
bool MeetsRequirements(const TypeDefinition& definition);

}  // namespace ashen::game
