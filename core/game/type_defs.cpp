/*
 * Reads item type definitions from client memory into TypeDefinition, parses stat bonuses out of a
 * type's description text, decodes object-info messages, and answers equipment and usability
 * questions about objects in the world. NamedTypeDef is the common gate: a definition whose key
 * name is empty counts as missing. ReadTypeDefinition fills the general fields for every class and
 * the equipment fields only for ammo, weapons and armor, each class reading its own subset. The
 * in-world queries first require InWorld and a game state, and expansion ownership is asked of the
 * client through OwnsExpansionOf.
 */
#include "core/game/type_defs.h"

#include <algorithm>
#include <cmath>

#include "core/game/addresses.h"
#include "core/game/client_call.h"
#include "core/game/client_string.h"
#include "core/game/containers.h"
#include "core/game/memory.h"
#include "core/game/player.h"
#include "core/game/skills.h"

namespace ashen::game {

namespace {

constexpr uint32_t kClassNameCount = 13;
constexpr uint16_t kSlotBits = 0x3FFF;  // slots 0..13; bits 14 and 15 are ignored
constexpr uint16_t kWeaponMaskBits = 0xC0;
constexpr uint32_t kRingSlot = 8;
constexpr uint32_t kSecondRingSlot = 12;
constexpr int kMostBonusDigits = 9;

// Entry `index` of a client table of pointers to names; "" for an index at or
// beyond `count`, a missing table or a null entry.
const char* TableName(uintptr_t table, int32_t index, uint32_t count) {
    // The index is compared as unsigned, so a negative index also fails the check. Entries are
    // 4-byte pointers.
    if (!table || static_cast<uint32_t>(index) >= count) return "";
    const uintptr_t name = ReadPointer(table + 4 * static_cast<uint32_t>(index));
    return name ? reinterpret_cast<const char*>(name) : "";
}

// A type definition with a key name; 0 otherwise.
uintptr_t NamedTypeDef(int32_t typeId) {
    const uintptr_t def = TypeDefById(typeId);
    return def && Read<char>(def + kTypeKeyName) != 0 ? def : 0;
}

bool IsEquipClass(int32_t typeClass) {
    return typeClass == kClassAmmo || typeClass == kClassWeapon || typeClass == kClassArmor;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number word: '+' or '-', then 1 to 9 digits. `rest` gets what follows the digits.
bool NumberWord(const std::string& word, int32_t& value, std::string& rest) {
    // "+12str" gives 12 with rest "str", and "-7" gives -7 with an empty rest. "+" and "+x" both
    // fail.
    if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) return false;
    size_t end = 1;
    while (end < word.size() && IsDigit(word[end])) ++end;
    const size_t digits = end - 1;
    // At most 9 digits keeps the number below 1,000,000,000, so the running sum cannot overflow
    // int32.
    if (digits < 1 || digits > kMostBonusDigits) return false;
    int32_t number = 0;
    for (size_t i = 1; i < end; ++i) number = number * 10 + (word[i] - '0');
    value = word[0] == '-' ? -number : number;
    rest = word.substr(end);
    return true;
}

void ReadFractions(uintptr_t at, std::array<int32_t, kDamageTypeCount>& percentages) {
    // Each damage type has an 8-byte double, stored one after another, and each is turned into a
    // whole percentage.
    for (int i = 0; i < kDamageTypeCount; ++i) percentages[i] = DamagePercentage(Read<double>(at + 8 * i));
}

bool OwnsExpansionOf(uintptr_t client, uint32_t expansion) {
    return client && (CallClient(Addresses.fnOwnsExpansion, client, expansion) & 0xFF) != 0;
}

}  // namespace

const char* ClassName(int32_t index) { return TableName(Addresses.kClassNames, index, kClassNameCount); }

const char* DamageTypeName(int32_t index) {
    return TableName(Addresses.kDamageTypeNames, index, kDamageTypeCount);
}

int32_t DamagePercentage(double fraction) {
    // Far outside any real fraction: kept where single precision and a
    // 32-bit result can hold it.
    if (std::isnan(fraction)) return 0;
    if (fraction > 1.0e9) fraction = 1.0e9;
    // 0.255 becomes about 25.5 in float and floors to 25; 0.004 floors to 0 and then returns 0.
    const float percent = std::floor(static_cast<float>(fraction) * 100.0f);
    // The negated test sends NaN, negative results and anything below one percent to 0.
    if (!(percent >= 1.0f)) return 0;
    // After the clamp to 1e9 the percent can reach 1e11, so any value at 2^31 or above saturates.
    if (percent >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(percent);
}

bool ReadTypeDefinition(int32_t typeId, TypeDefinition& d) {
    // The record is cleared first, so a false return leaves an empty definition rather than stale
    // fields.
    d = TypeDefinition{};
    const uintptr_t def = NamedTypeDef(typeId);
    if (!def) return false;
    d.typeId = typeId;
    d.keyName = ReadText(def + kTypeKeyName, kTypeKeyNameMost);
    d.name = ReadText(def + kTypeDisplayName, 32);
    // A type with no display text is shown by its key name.
    if (d.name.empty()) d.name = d.keyName;
    d.description = ReadText(def + kTypeDescription, kTypeDescriptionMost);
    d.typeClass = Read<int32_t>(def + kTypeClass);
    d.flags = Read<uint32_t>(def + kTypeFlags);
    d.stackable = (d.flags & kTypeFlagStackable) != 0;
    d.flag15 = (d.flags & kTypeFlag15) != 0;
    d.word232 = Read<uint32_t>(def + kTypeWord232);
    d.word236 = Read<uint32_t>(def + kTypeWord236);
    d.word272 = Read<uint32_t>(def + kTypeWord272);
    // containerNumber stays 0 unless the container flag is set.
    if (d.flags & kTypeFlagContainer) d.containerNumber = Read<uint32_t>(def + kTypeContainerNumber);
    if (!IsEquipClass(d.typeClass)) return true;

    d.slotMask = Read<uint16_t>(def + kTypeSlotMask) & kSlotBits;
    // firstSlot is the lowest set bit below kEquipSlotCount, so mask 0x0110 gives 4. With no bit
    // set, firstSlot keeps its default.
    for (int slot = 0; slot < kEquipSlotCount; ++slot) {
        if (d.slotMask & (1u << slot)) {
            d.firstSlot = slot;
            break;
        }
    }
    d.secondMask = Read<uint16_t>(def + kTypeSecondMask);
    d.weaponMaskFlag = d.typeClass == kClassWeapon && (d.secondMask & kWeaponMaskBits) != 0;
    if (d.typeClass == kClassWeapon || d.typeClass == kClassArmor) {
        d.requiredLevel = Read<int32_t>(def + kTypeRequiredLevel);
        d.attributeRequirements = {Read<int32_t>(def + kTypeAttribute1), Read<int32_t>(def + kTypeAttribute2),
                                   Read<int32_t>(def + kTypeAttribute3), Read<int32_t>(def + kTypeAttribute4)};
    }
    if (d.typeClass == kClassWeapon) {
        d.weaponKind = Read<uint32_t>(def + kTypeWeaponKind);
        d.requiredSkill = Read<int32_t>(def + kTypeRequiredSkill);
        d.number376 = Read<double>(def + kTypeNumber376);
        d.word388 = Read<uint32_t>(def + kTypeWord388);
        const uint32_t word396 = Read<uint32_t>(def + kTypeWord396);
        // Stored one lower, but 0 stays 0 instead of wrapping to the largest unsigned value.
        d.word396 = word396 ? word396 - 1 : 0;
    }
    // Ammo and weapons read fractions at the weapon offset and armor reads its own offset. The
    // classes are distinct, so at most one of the two reads runs.
    if (d.typeClass == kClassAmmo || d.typeClass == kClassWeapon) {
        d.word368 = Read<uint32_t>(def + kTypeWord368);
        d.word384 = Read<uint32_t>(def + kTypeWord384);
        d.damageType = Read<int32_t>(def + kTypeDamageType);
        d.word672 = Read<uint32_t>(def + kTypeWord672);
        ReadFractions(def + kTypeWeaponFractions, d.damagePercentages);
    }
    if (d.typeClass == kClassArmor) {
        d.word664 = Read<uint32_t>(def + kTypeWord664);
        d.word668 = Read<uint32_t>(def + kTypeWord668);
        ReadFractions(def + kTypeArmorFractions, d.damagePercentages);
    }
    return true;
}

bool ReadObjectTypeDefinition(Object object, TypeDefinition& definition) {
    if (!object) {
        definition = TypeDefinition{};
        return false;
    }
    // A null object clears the output, the same as when ReadTypeDefinition fails.
    return ReadTypeDefinition(ObjectTypeId(object), definition);
}

std::vector<TypeBonus> TypeBonuses(int32_t typeId) {
    const uintptr_t def = NamedTypeDef(typeId);
    if (!def) return {};
    return ParseTypeBonuses(ReadText(def + kTypeDescription, kTypeDescriptionMost));
}

std::vector<TypeBonus> ParseTypeBonuses(const std::string& text) {
    std::vector<std::string> words;
    // Splits on single spaces; a run of spaces gives empty pieces, and those are dropped.
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<TypeBonus> bonuses;
    // Words are taken in pairs: "+5 Strength" and "Strength +5" both give Strength 5, and "+3str
    // x" gives str 3 while still using up "x". A pair that fits neither form is skipped whole, so
    // pairing stays at even positions.
    for (size_t i = 0; i < words.size(); i += 2) {
        const std::string& first = words[i];
        const std::string second = i + 1 < words.size() ? words[i + 1] : std::string();
        TypeBonus bonus;
        std::string rest;
        if (NumberWord(first, bonus.value, rest)) {
            bonus.name = rest.empty() ? second : rest;
        } else if (NumberWord(second, bonus.value, rest) && rest.empty()) {
            bonus.name = first;
        } else {
            continue;
        }
        // Underscores become spaces, so "Fire_Resist +10" yields the name "Fire Resist".
        for (char& c : bonus.name)
            if (c == '_') c = ' ';
        const size_t start = bonus.name.find_first_not_of(' ');
        bonus.name.erase(0, start == std::string::npos ? bonus.name.size() : start);
        // Drops pairs whose name is blank or is itself a number word, as in "+5 +3".
        if (bonus.name.empty() || bonus.name[0] == '+' || bonus.name[0] == '-') continue;
        bonuses.push_back(std::move(bonus));
    }
    return bonuses;
}

ObjectSummary ReadObjectSummary(uint32_t objectId) {
    ObjectSummary summary;
    if (!InWorld() || !GameState()) return summary;
    const Object object = ObjectById(objectId);
    if (!object) return summary;
    const uint32_t flags = ObjectFlags(object);
    summary.flag24 = (flags & kFlagBit24) != 0;
    summary.flag23 = (flags & kFlagBit23) != 0;
    summary.word40 = Read<uint32_t>(object.record + kObjectWord40);
    summary.health = ObjectHealth(object);
    summary.maxHealth = ObjectMaxHealth(object);
    ReadClientString(object.record + kObjectSecondText, summary.secondText);
    return summary;
}

bool DecodeObjectInfo(const net::Message& message, ObjectInfo& info) {
    // Other opcodes and bodies shorter than 4 bytes are rejected before info is cleared, so info
    // keeps its old contents on that path.
    if (message.opcode != kObjectInfoOpcode || !message.data || message.size < 4) return false;
    info = ObjectInfo{};
    net::Reader reader(message);
    info.objectId = reader.ReadU24();
    info.kind = net::ReadField8(reader);
    // Masking out bit 3 lets kinds 2 and 10 share this layout: an object id, a 32-bit value and
    // optional 16-bit stats.
    if ((info.kind & ~8u) == 2) {
        info.value = reader.ReadU32();
        info.statsPresent = net::ReadField8(reader) != 0;
        if (info.statsPresent)
            for (int32_t& stat : info.stats) stat = net::ReadSigned16(reader);
        return true;
    }
    info.number = net::ReadSigned16(reader);
    // Kind 9 ends after the signed number; the other kinds go on to two 32-bit values and a
    // string.
    if (info.kind == 9) return true;
    info.valueA = reader.ReadU32();
    info.valueB = reader.ReadU32();
    info.text = reader.ReadString();
    return true;
}

std::vector<uint32_t> EquipSlotsOfType(int32_t typeId) {
    const uintptr_t def = NamedTypeDef(typeId);
    if (!def || !IsEquipClass(Read<int32_t>(def + kTypeClass))) return {};
    const uint16_t mask = Read<uint16_t>(def + kTypeSlotMask) & kSlotBits;
    std::vector<uint32_t> slots;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(kEquipSlotCount); ++slot)
        if (mask & (1u << slot)) slots.push_back(slot);
    // A type that fits slot 8 but not slot 12 is also offered slot 12, added last, so mask bit 8
    // alone gives {8, 12}.
    if ((mask & (1u << kRingSlot)) && !(mask & (1u << kSecondRingSlot))) slots.push_back(kSecondRingSlot);
    return slots;
}

uint32_t EquippedItemForObject(uint32_t objectId) {
    if (!InWorld() || !GameState()) return 0;
    const Object object = ObjectById(objectId);
    if (!object) return 0;
    // Returns the id in the first of those slots, in slot order, that holds anything.
    for (uint32_t slot : EquipSlotsOfType(ObjectTypeId(object))) {
        const uint32_t worn = EquippedItemId(slot);
        if (worn) return worn;
    }
    return 0;
}

bool OwnsExpansion(uint32_t expansion) {
    // Expansion 0 needs no ownership and is answered without asking the client.
    if (expansion == 0) return true;
    return OwnsExpansionOf(ReadPointer(Addresses.pClient), expansion);
}

bool ObjectUsable(uint32_t objectId) {
    if (!InWorld() || !GameState()) return false;
    const Object object = ObjectById(objectId);
    const uintptr_t def = ObjectType(object);
    if (!def || (ObjectFlags(object) & kFlagNotUsable)) return false;
    const int32_t typeClass = Read<int32_t>(def + kTypeClass);
    // Only ammo, weapons, armor and kClass11 can be usable.
    if (!IsEquipClass(typeClass) && typeClass != kClass11) return false;
    const uintptr_t playerDef = ObjectType(ObjectById(PlayerId()));
    // A nonzero word at kTypeWord708 in the player's own type definition makes every object
    // unusable.
    if (playerDef && Read<uint32_t>(playerDef + kTypeWord708) != 0) return false;
    const uint32_t expansion = Read<uint32_t>(def + kTypeExpansion);
    return expansion == 0 || OwnsExpansionOf(ReadPointer(Addresses.pClient), expansion);
}

bool MeetsRequirements(const TypeDefinition& definition) {
    Attributes attributes;
    if (!InWorld() || !GameState() || !PlayerAttributes(attributes)) return false;
    int32_t level = PlayerLevel();
    // For a weapon that names a skill, that skill's level replaces the player level if the skill
    // record reads; otherwise the player level stays.
    if (definition.typeClass == kClassWeapon && definition.requiredSkill >= 0) {
        Skill skill;
        if (SkillByIndex(static_cast<uint32_t>(definition.requiredSkill), skill)) level = skill.level;
    }
    if (level < definition.requiredLevel) return false;
    // The first value of each attribute block must reach the matching requirement; one block short
    // fails the check.
    for (size_t i = 0; i < attributes.blocks.size(); ++i)
        if (attributes.blocks[i].first < definition.attributeRequirements[i]) return false;
    return true;
}

}  // namespace ashen::game
