// Record readers: plain records of the system filled from one record of a
// record table by the game's field names, with lookups over the object types
// table. A record whose index lies outside its table, or that has no name, is
// absent: present false, index -1 and every member at its default.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/data/record_file.h"

namespace ashen::data {

// Object types table, index = the item's type id.
struct ItemRecord {
    bool present = false;
    int32_t index = -1;
    std::string displayName;  // ObjectText of the index
    std::string name;         // "name"
    std::string tooltip;      // "ttdesc"
    int32_t family = 0;       // "fam"
    int32_t purpose = 0;      // "o_purp"
    int32_t material = 0;     // "mtrl"
    int32_t profession = 0;   // "o_prof"
    int32_t expansion = 0;    // "expan_id"
    int32_t flags = 0;        // "flags"
    int32_t weight = 0;       // "wght"
    int32_t cost = 0;         // "cost"
    int32_t mass = 0;         // "mass"
    int32_t slots = 0;        // "slots"
    int32_t icon = 0;         // "icon"
    int32_t palette = 0;      // "pal"
    bool animated = false;    // "anim"

    ItemRecord() = default;
    explicit ItemRecord(int32_t index);
};

inline constexpr size_t kResistanceCount = 15;
using Resistances = std::array<double, kResistanceCount>;

// Object types table; present only for family ("fam") 2.
struct CreatureRecord {
    bool present = false;
    int32_t index = -1;
    std::string name;                 // ObjectText of the index
    int32_t level = 0;                // "n_level"
    int32_t leastHealth = 0;          // "n_min_h"
    int32_t mostHealth = 0;           // "n_max_h"
    int32_t damageKind = 0;           // "n_dtype"
    int32_t damageOverTimeKind = 0;   // "n_dtype_dot"
    int32_t damageOverTimeLength = 0; // "n_duration_dot"
    int32_t alng = 0;                 // "n_alng"
    int32_t msped = 0;                // "n_msped"
    int32_t toHitRadius = 1;          // "n_tohit_radius"
    int32_t creatureType = 0;         // "n_ctype"
    int32_t mtype = 0;                // "n_mtype"
    int32_t rwtid = 0;                // "n_rwtid"
    int32_t flags = 0;                // "n_flags"
    bool berserker = false;           // "n_bezerker"
    bool resistancesKnown = false;
    Resistances resistances{};        // "n_resistances"

    CreatureRecord() = default;
    explicit CreatureRecord(int32_t index);
};

// Skills table.
struct SkillRecord {
    bool present = false;
    int32_t index = -1;
    std::string name;                 // "name"
    int32_t parent = 0;               // "parent"
    int32_t attribute = 0;            // "attrib"
    std::vector<uint32_t> subSkills;  // "kids", cut to "numc" entries
    int32_t type = 0;                 // "type"
    int32_t difficulty = 0;           // "diff"
    int32_t sortOrder = 0;            // "sort"
    int32_t maximum = 0;              // "max"
    bool classSkill = false;          // "cls"
    bool learnable = false;           // "learn"
    bool boolFlag = false;            // "bool"
    bool hidden = false;              // "hid"

    SkillRecord() = default;
    explicit SkillRecord(int32_t index);
};

// Map tiles table. Present when its "index" or "name" value holds a byte that
// is not zero.
struct TileRecord {
    bool present = false;
    int32_t index = -1;
    std::string name;    // "name"
    int32_t flags = 0;   // "flags"
    int32_t pixel = 0;   // "pixel"
    int32_t walk = 0;    // "walk"
    int32_t shape = 0;   // "shape"
    int32_t stile = 0;   // "stile"
    int32_t shdo = 0;    // "shdo"
    int32_t tile = 0;    // "tile"
    int32_t dir = 0;     // "dir"
    int32_t layer = 0;   // "layer"
    int32_t hght = 0;    // "hght"
    int32_t shpx = 0;    // "shpx"
    int32_t shpy = 0;    // "shpy"
    int32_t prt = 0;     // "prt"
    int32_t efx = 0;     // "efx"

    TileRecord() = default;
    explicit TileRecord(int32_t index);
};

// The four attributes read by ReadStats, each 0 when missing.
struct Stats {
    int32_t strength = 0;      // prefix + "str"
    int32_t intelligence = 0;  // prefix + "int"
    int32_t dexterity = 0;     // prefix + "dex"
    int32_t constitution = 0;  // prefix + "con"
};

// Spells table.
struct SpellRecord {
    bool present = false;
    int32_t index = -1;
    std::string name;         // "name"
    std::string description;  // "desc"
    int32_t spellClass = 0;   // "class"
    bool use = false;         // "use"
    int32_t sta = 0;          // "sta"
    int32_t numr = 0;         // "numr"
    int32_t castSpeed = 0;    // "csped"
    int32_t wtime = 0;        // "wtime"
    int32_t area = 0;         // "area"
    bool heal = false;        // "heal"
    bool lineOfSight = false; // "los"
    bool crime = false;       // "crime"
    int32_t range = 0;        // "range"
    int32_t dmgr = 0;         // "dmgr"
    int32_t duration = 0;     // "dur"
    int32_t tcast = 0;        // "tcast"
    int32_t icon = 0;         // "icon"
    int32_t ctrgf = 0;        // "ctrgf"
    bool bguard = false;      // "bguard"

    SpellRecord() = default;
    explicit SpellRecord(int32_t index);
};

// Object types table; present for an item of family 3 (ammunition),
// 4 (weapons), 5 (armour), 8, 9 or 11. The members after the skill bonuses
// are read for families 3, 4 and 5 only, each family its own.
struct EquipmentRecord {
    bool present = false;
    int32_t index = -1;
    ItemRecord item;                                        // the item record of the index
    Stats required;                                         // "r_" + stat
    int32_t requiredLevel = 0;                              // "r_lvl"
    Stats bonus;                                            // "m_equip_" + stat
    int32_t healthBonus = 0;                                // "m_equip_health"
    int32_t armorBonus = 0;                                 // "m_equip_armor"
    int32_t speedBonus = 0;                                 // "m_equip_speed"
    std::vector<std::pair<int32_t, int32_t>> skillBonuses;  // ("m_equip_skill", "m_equip_skill_amt")
    uint16_t ocm = 0;                                       // prefix "a_", "w_" or "ar_" + "ocm"
    uint16_t blm = 0;                                       // ... + "blm"
    uint16_t ovm = 0;                                       // ... + "ovm"
    int32_t weaponClass = 0;                                // "w_cls"
    int32_t weaponSkill = -1;                               // "w_skill"
    int32_t leastDamage = 0;                                // "w_min_d"
    int32_t mostDamage = 0;                                 // "w_max_d"
    int32_t damageKind = 0;                                 // "n_dtype" (weapons), "w_dmgt" (ammunition)
    int32_t toHitModifier = 0;                              // "w_hit_mod"
    int32_t range = 0;                                      // "w_rng", "am_rng"
    int32_t ammunition = 0;                                 // "w_ammo"; the kind "a_type" of ammunition
    int32_t weaponSlots = 0;                                // "w_slots" - 1, at least 0
    int32_t protection = 0;                                 // "a_prot"
    int32_t armourKind = 0;                                 // "a_type"
    double speed = 0;                                       // "w_speed"
    Resistances bonuses{};                                  // "w_bonuses", "am_bonuses"
    Resistances resistances{};                              // "ar_resitances"
    bool resistancesKnown = false;

    EquipmentRecord() = default;
    explicit EquipmentRecord(int32_t index);
};

// Professions table.
struct ProfessionRecord {
    bool present = false;
    int32_t index = -1;
    std::string name;                                              // "name"
    std::string description;                                       // "desc"
    std::array<int32_t, 4> attributes{};                           // the first four of "attr"
    std::vector<std::pair<uint32_t, uint32_t>> startingEquipment;  // "steq" in pairs, at most "nmeq"
    std::vector<uint32_t> startingSkills;                          // "stsk"

    ProfessionRecord() = default;
    explicit ProfessionRecord(int32_t index);
};

// Books table.
struct BookRecord {
    bool present = false;
    int32_t index = -1;
    int32_t background = 0;  // "bkgd"
    int32_t font = 0;        // "font"
    std::string name;        // "name"
    std::string text;        // "text"

    BookRecord() = default;
    explicit BookRecord(int32_t index);
};

// Particles table.
struct ParticleRecord {
    bool present = false;
    int32_t index = -1;
    int32_t image = 0;     // "img"
    int32_t life = 0;      // "life"
    int32_t duration = 0;  // "dur"
    int32_t rate = 0;      // "rate"
    int32_t mult = 0;      // "mult"
    std::string name;      // "name"

    ParticleRecord() = default;
    explicit ParticleRecord(int32_t index);
};

// Effects table.
struct EffectRecord {
    bool present = false;
    int32_t index = -1;
    int32_t start = 0;                             // "start"
    int32_t end = 0;                               // "end"
    int32_t loop = 0;                              // "loop"
    std::string name;                              // "name"
    double rate = 0;                               // "rate"
    double rndly = 0;                              // "rndly"
    int32_t uflag = 0;                             // "uflag"
    std::vector<std::array<uint32_t, 5>> events;   // "evts" in fives, at most "nevt"

    EffectRecord() = default;
    explicit EffectRecord(int32_t index);
};

// Races table.
struct RaceRecord {
    bool present = false;
    int32_t index = -1;
    int32_t gender = 0;                // "gend"
    int32_t type = 0;                  // "type"
    std::string name;                  // "name"
    std::string ndesc;                 // "ndesc"
    std::string rdesc;                 // "rdesc"
    int32_t hairCount = 0;             // "hrnum"
    int32_t hairDefault = 0;           // "hrdft"
    int32_t skinCount = 0;             // "sknum"
    int32_t skinDefault = 0;           // "skdft"
    std::vector<uint32_t> hairColours; // "hrclr"
    std::vector<uint32_t> skinColours; // "skclr"

    RaceRecord() = default;
    explicit RaceRecord(int32_t index);
};

// The object type's "desc" when not empty, else its "name"; empty outside
// the table.
std::string ObjectText(int32_t index);
// The object type's "name"; empty outside the table.
std::string ObjectName(int32_t index);
// The object type whose name, or else whose desc, is the text; -1 when none.
int32_t ObjectIndexByName(const std::string& text);

// Copies exactly 15 finite doubles of the field into `out`; false, and `out`
// untouched, for any other field.
bool ReadResistances(const Row& row, const char* name, Resistances& out);
Stats ReadStats(const Row& row, const std::string& prefix);
// A resistance as a whole percentage, in single precision (0.29 gives 29);
// above 100 it becomes 100 - p; 0 for a value that is not finite.
int32_t Percent(double x);
// "Animal" ... "Wyvern" for 1..16; empty otherwise.
std::string CreatureTypeName(int32_t number);

// Object types whose name or desc contains the text, in table order, at most
// `most` of them: equipment (families 3, 4, 5, 8, 9, 11) or creatures (2).
std::vector<int32_t> SearchEquipment(const std::string& text, size_t most);
std::vector<int32_t> SearchCreatures(const std::string& text, size_t most);

}  // namespace ashen::data
