/*
 * Builds each kind of plain record from one row of a record table. Every constructor fetches its
 * row and returns early, keeping the defaults, when the row is absent or rejected; otherwise it
 * copies the game's fields, each with a fallback for when it is missing. EquipmentRecord reuses
 * ItemRecord for the shared fields, then reads further columns of the same row chosen by family.
 * Packed list fields are cut into whole groups by Groups, and resistance lists are taken only
 * whole through ReadResistances. The search helpers filter name matches in the object types table
 * by family.
 */
#include "core/data/records.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "core/data/tables.h"

namespace ashen::data {

namespace {

// The table's row when it has a name, else the empty handle.
Row NamedRow(int32_t table, int32_t index) {
    const Row row = RecordTable(table).Row(index);
    return row.Text("name").empty() ? Row() : row;
}

bool IsEquipmentFamily(int32_t family) {
    return family == 3 || family == 4 || family == 5 || family == 8 || family == 9 || family == 11;
}

// Asks Names for candidates up to the table's whole record count, so the `most` cap counts only
// rows that pass the family filter. The size check comes first, so a `most` of 0 returns an empty
// list without testing any row.
std::vector<int32_t> SearchFamilies(const std::string& text, size_t most, bool (*wanted)(int32_t family)) {
    const RecordFile& table = RecordTable(kObjectTypes);
    std::vector<int32_t> kept;
    for (int32_t index : Names(table, text, table.RecordCount())) {
        if (kept.size() >= most) break;
        // A row without "fam" reads as -1, which no filter here accepts.
        if (wanted(table.Row(index).Int("fam", -1))) kept.push_back(index);
    }
    return kept;
}

// Whole groups of `width` values in a list of `size`, at most `most` of them
// (a negative most counts as 0).
size_t Groups(size_t size, size_t width, int32_t most) {
    // For example, 7 values in pairs with most 5 give min(3, 5) = 3. The odd value is dropped, and
    // a most of -1 gives 0.
    return std::min(size / width, static_cast<size_t>(std::max(most, 0)));
}

}  // namespace

ItemRecord::ItemRecord(int32_t record) {
    // NamedRow already turns an unnamed row into the empty handle, so one Present check covers
    // both an out-of-range index and a blank entry.
    const Row row = NamedRow(kObjectTypes, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    // Prefers "desc" over "name", so displayName and name can differ for the same row.
    displayName = ObjectText(record);
    name = row.Text("name");
    tooltip = row.Text("ttdesc");
    family = row.Int("fam", 0);
    purpose = row.Int("o_purp", 0);
    material = row.Int("mtrl", 0);
    profession = row.Int("o_prof", 0);
    expansion = row.Int("expan_id", 0);
    flags = row.Int("flags", 0);
    weight = row.Int("wght", 0);
    cost = row.Int("cost", 0);
    mass = row.Int("mass", 0);
    slots = row.Int("slots", 0);
    icon = row.Int("icon", 0);
    palette = row.Int("pal", 0);
    animated = row.Flag("anim");
}

CreatureRecord::CreatureRecord(int32_t record) {
    const Row row = NamedRow(kObjectTypes, record);
    // A family of another size, or missing, reads as -1: not a creature.
    if (!row.Present() || row.Int("fam", -1) != 2) return;
    present = true;
    index = record;
    name = ObjectText(record);
    level = row.Int("n_level", 0);
    leastHealth = row.Int("n_min_h", 0);
    mostHealth = row.Int("n_max_h", 0);
    damageKind = row.Int("n_dtype", 0);
    damageOverTimeKind = row.Int("n_dtype_dot", 0);
    damageOverTimeLength = row.Int("n_duration_dot", 0);
    alng = row.Int("n_alng", 0);
    msped = row.Int("n_msped", 0);
    // Falls back to 1, matching the member's default, rather than to 0 like the other fields.
    toHitRadius = row.Int("n_tohit_radius", 1);
    creatureType = row.Int("n_ctype", 0);
    mtype = row.Int("n_mtype", 0);
    rwtid = row.Int("n_rwtid", 0);
    flags = row.Int("n_flags", 0);
    berserker = row.Flag("n_bezerker");
    // On a malformed list the resistances stay all zero, and only this flag tells them apart from
    // real zeros.
    resistancesKnown = ReadResistances(row, "n_resistances", resistances);
}

SkillRecord::SkillRecord(int32_t record) {
    const Row row = NamedRow(kSkills, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    name = row.Text("name");
    parent = row.Int("parent", 0);
    attribute = row.Int("attrib", 0);
    subSkills = row.Ints("kids");
    type = row.Int("type", 0);
    difficulty = row.Int("diff", 0);
    sortOrder = row.Int("sort", 0);
    maximum = row.Int("max", 0);
    classSkill = row.Flag("cls");
    learnable = row.Flag("learn");
    boolFlag = row.Flag("bool");
    hidden = row.Flag("hid");
    // "numc" can only shorten the "kids" list. With 5 kids and numc 3, 3 remain; a negative count,
    // or one of 5 or more, keeps all 5.
    const int32_t count = row.Int("numc", 0);
    if (count >= 0 && static_cast<size_t>(count) < subSkills.size()) subSkills.resize(static_cast<size_t>(count));
}

TileRecord::TileRecord(int32_t record) {
    // Tiles are not required to have a name, so the row is read directly instead of through
    // NamedRow.
    const Row row = RecordTable(kMapTiles).Row(record);
    const auto holdsByte = [&](const char* field) {
        const std::string bytes = row.Bytes(field);
        // An empty field yields npos here and counts as holding no byte.
        return bytes.find_first_not_of('\0') != std::string::npos;
    };
    // A row whose "index" and "name" bytes are all zero is treated as an unused slot.
    if (!row.Present() || !(holdsByte("index") || holdsByte("name"))) return;
    present = true;
    index = record;
    name = row.Text("name");
    flags = row.Int("flags", 0);
    pixel = row.Int("pixel", 0);
    walk = row.Int("walk", 0);
    shape = row.Int("shape", 0);
    stile = row.Int("stile", 0);
    shdo = row.Int("shdo", 0);
    tile = row.Int("tile", 0);
    dir = row.Int("dir", 0);
    layer = row.Int("layer", 0);
    hght = row.Int("hght", 0);
    shpx = row.Int("shpx", 0);
    shpy = row.Int("shpy", 0);
    prt = row.Int("prt", 0);
    efx = row.Int("efx", 0);
}

SpellRecord::SpellRecord(int32_t record) {
    const Row row = NamedRow(kSpells, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    name = row.Text("name");
    description = row.Text("desc");
    spellClass = row.Int("class", 0);
    use = row.Flag("use");
    sta = row.Int("sta", 0);
    numr = row.Int("numr", 0);
    castSpeed = row.Int("csped", 0);
    wtime = row.Int("wtime", 0);
    area = row.Int("area", 0);
    heal = row.Flag("heal");
    lineOfSight = row.Flag("los");
    crime = row.Flag("crime");
    range = row.Int("range", 0);
    dmgr = row.Int("dmgr", 0);
    duration = row.Int("dur", 0);
    tcast = row.Int("tcast", 0);
    icon = row.Int("icon", 0);
    ctrgf = row.Int("ctrgf", 0);
    bguard = row.Flag("bguard");
}

EquipmentRecord::EquipmentRecord(int32_t record) {
    // ItemRecord already rejects missing or unnamed rows, so only the family test is added here.
    ItemRecord found(record);
    if (!found.present || !IsEquipmentFamily(found.family)) return;
    // The row is fetched again because ItemRecord keeps only copied values, not the row handle.
    const Row row = RecordTable(kObjectTypes).Row(record);
    present = true;
    index = record;
    item = std::move(found);
    required = ReadStats(row, "r_");
    requiredLevel = row.Int("r_lvl", 0);
    bonus = ReadStats(row, "m_equip_");
    healthBonus = row.Int("m_equip_health", 0);
    armorBonus = row.Int("m_equip_armor", 0);
    speedBonus = row.Int("m_equip_speed", 0);
    const std::vector<uint32_t> skills = row.Ints("m_equip_skill");
    const std::vector<uint32_t> amounts = row.Ints("m_equip_skill_amt");
    // Pairs are formed up to the shorter of the two lists, so an extra skill or amount without a
    // partner is ignored.
    for (size_t k = 0; k < std::min(skills.size(), amounts.size()); ++k) {
        const auto skill = static_cast<int32_t>(skills[k]);
        // A stored value of 0xFFFFFFFF casts to -1 and is skipped, so only non-negative skill ids
        // become bonuses.
        if (skill >= 0) skillBonuses.emplace_back(skill, static_cast<int32_t>(amounts[k]));
    }

    const int32_t family = item.family;
    // Families 8, 9 and 11 stop here with only the common stats and bonuses filled.
    if (family != 3 && family != 4 && family != 5) return;
    // The three families keep their ocm, blm and ovm columns under separate prefixes: 3 reads
    // "a_ocm", 4 "w_ocm" and 5 "ar_ocm".
    const std::string prefix = family == 3 ? "a_" : family == 4 ? "w_" : "ar_";
    ocm = static_cast<uint16_t>(row.Int(prefix + "ocm", 0));
    blm = static_cast<uint16_t>(row.Int(prefix + "blm", 0));
    ovm = static_cast<uint16_t>(row.Int(prefix + "ovm", 0));
    if (family == 5) {
        protection = row.Int("a_prot", 0);
        armourKind = row.Int("a_type", 0);
        // The armour resistances come from a column spelled "ar_resitances"; that spelling must
        // match the table's field name.
        resistancesKnown = ReadResistances(row, "ar_resitances", resistances);
        // Armour returns before the damage fields, so those keep their defaults for family 5.
        return;
    }
    leastDamage = row.Int("w_min_d", 0);
    mostDamage = row.Int("w_max_d", 0);
    // Weapons take their damage kind from the creature-style "n_dtype" column, while ammunition
    // uses "w_dmgt".
    damageKind = row.Int(family == 4 ? "n_dtype" : "w_dmgt", 0);
    toHitModifier = row.Int("w_hit_mod", 0);
    if (family == 4) {
        ammunition = row.Int("w_ammo", 0);
        range = row.Int("w_rng", 0);
        // The result is ignored: on a malformed list, bonuses simply stay all zero.
        ReadResistances(row, "w_bonuses", bonuses);
        weaponClass = row.Int("w_cls", 0);
        weaponSkill = row.Int("w_skill", -1);
        speed = row.Real("w_speed", 0);
        const int32_t slotCount = row.Int("w_slots", 0);
        // The stored count is one more than the value kept: "w_slots" 3 gives 2, and 0 or a
        // negative value gives 0.
        weaponSlots = slotCount > 0 ? slotCount - 1 : 0;
    } else {
        // For ammunition, this member holds the kind read from "a_type" rather than an ammunition
        // id.
        ammunition = row.Int("a_type", 0);
        range = row.Int("am_rng", 0);
        ReadResistances(row, "am_bonuses", bonuses);
    }
}

ProfessionRecord::ProfessionRecord(int32_t record) {
    const Row row = NamedRow(kProfessions, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    name = row.Text("name");
    description = row.Text("desc");
    const std::vector<uint32_t> attr = row.Ints("attr");
    // All four attributes are filled, or none: a list shorter than four leaves every attribute at
    // 0.
    if (attr.size() >= attributes.size())
        for (size_t k = 0; k < attributes.size(); ++k) attributes[k] = static_cast<int32_t>(attr[k]);
    const std::vector<uint32_t> equipment = row.Ints("steq");
    // With 5 "steq" values and "nmeq" 4, Groups gives min(2, 4) = 2 pairs, and the fifth value is
    // dropped.
    const size_t pairs = Groups(equipment.size(), 2, row.Int("nmeq", 0));
    for (size_t k = 0; k < pairs; ++k) startingEquipment.emplace_back(equipment[2 * k], equipment[2 * k + 1]);
    // Starting skills are not limited by any count field.
    startingSkills = row.Ints("stsk");
}

BookRecord::BookRecord(int32_t record) {
    const Row row = NamedRow(kBooks, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    background = row.Int("bkgd", 0);
    font = row.Int("font", 0);
    name = row.Text("name");
    text = row.Text("text");
}

ParticleRecord::ParticleRecord(int32_t record) {
    const Row row = NamedRow(kParticles, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    image = row.Int("img", 0);
    life = row.Int("life", 0);
    duration = row.Int("dur", 0);
    rate = row.Int("rate", 0);
    mult = row.Int("mult", 0);
    name = row.Text("name");
}

EffectRecord::EffectRecord(int32_t record) {
    const Row row = NamedRow(kEffects, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    start = row.Int("start", 0);
    end = row.Int("end", 0);
    loop = row.Int("loop", 0);
    name = row.Text("name");
    rate = row.Real("rate", 0);
    rndly = row.Real("rndly", 0);
    uflag = row.Int("uflag", 0);
    const std::vector<uint32_t> values = row.Ints("evts");
    // With 12 "evts" values and "nevt" 3, this gives min(2, 3) = 2 events; the last two values are
    // ignored.
    const size_t count = Groups(values.size(), 5, row.Int("nevt", 0));
    for (size_t k = 0; k < count; ++k) {
        std::array<uint32_t, 5> event{};
        // Event k takes values 5k to 5k+4. Groups guarantees that whole five exists before the
        // copy.
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(5 * k), 5, event.begin());
        events.push_back(event);
    }
}

RaceRecord::RaceRecord(int32_t record) {
    const Row row = NamedRow(kRaces, record);
    if (!row.Present()) return;
    present = true;
    index = record;
    gender = row.Int("gend", 0);
    type = row.Int("type", 0);
    name = row.Text("name");
    ndesc = row.Text("ndesc");
    rdesc = row.Text("rdesc");
    hairCount = row.Int("hrnum", 0);
    hairDefault = row.Int("hrdft", 0);
    skinCount = row.Int("sknum", 0);
    skinDefault = row.Int("skdft", 0);
    hairColours = row.Ints("hrclr");
    skinColours = row.Ints("skclr");
}

std::string ObjectText(int32_t index) {
    const Row row = RecordTable(kObjectTypes).Row(index);
    std::string desc = row.Text("desc");
    // An object with an empty "desc" falls back to its "name"; both empty gives an empty string.
    return desc.empty() ? row.Text("name") : desc;
}

std::string ObjectName(int32_t index) { return RecordTable(kObjectTypes).Row(index).Text("name"); }

int32_t ObjectIndexByName(const std::string& text) { return RecordTable(kObjectTypes).IndexByName(text); }

bool ReadResistances(const Row& row, const char* name, Resistances& out) {
    const std::vector<double> values = row.Reals(name);
    // A list of any other length, 14 or 16 as well as an empty one, is rejected.
    if (values.size() != kResistanceCount) return false;
    for (double value : values)
        if (!std::isfinite(value)) return false;
    for (size_t k = 0; k < kResistanceCount; ++k) out[k] = values[k];
    return true;
}

Stats ReadStats(const Row& row, const std::string& prefix) {
    Stats stats;
    stats.strength = row.Int(prefix + "str", 0);
    stats.intelligence = row.Int(prefix + "int", 0);
    stats.dexterity = row.Int(prefix + "dex", 0);
    stats.constitution = row.Int(prefix + "con", 0);
    return stats;
}

// Works in single precision to match the stored values. For example, 1.5 scales to 150, floors to
// 150 and, being over 100, gives 100 - 150 = -50.
int32_t Percent(double x) {
    if (!std::isfinite(x)) return 0;
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    // Beyond single precision the product is an infinity either way, and
    // 100 - p of a positive one is the least value.
    if (std::fabs(x) > FLT_MAX) return kLeast;
    const float single = static_cast<float>(x);
    const float scaled = single * 100.0f;
    // Flooring rather than rounding means 0.295 gives 29, not 30.
    double p = std::floor(static_cast<double>(scaled));
    if (p > 100) p = 100 - p;
    // Guards the cast: an input of 3e7 scales to 3e9, which gives 100 - 3e9, below the int32
    // range, so the least value is returned. A large negative input below that range is clamped
    // the same way.
    if (!(p >= static_cast<double>(kLeast))) return kLeast;
    return static_cast<int32_t>(p);
}

std::string CreatureTypeName(int32_t number) {
    static const char* const kNames[] = {"Animal", "Demon",   "Dragon",    "Elemental",    "Fungoid", "Giant",
                                         "Goblin", "Humanoid", "Insect",   "Kobold",       "Minotaur",
                                         "Sea Creature", "Undead", "Vermin", "Werewolf", "Wyvern"};
    // The range check keeps the lookup inside the 16 names: 1 maps to the first name and 16 to the
    // last.
    if (number < 1 || number > 16) return {};
    return kNames[number - 1];
}

std::vector<int32_t> SearchEquipment(const std::string& text, size_t most) {
    return SearchFamilies(text, most, &IsEquipmentFamily);
}

std::vector<int32_t> SearchCreatures(const std::string& text, size_t most) {
    // Creatures are family 2 only, the same test CreatureRecord applies.
    return SearchFamilies(text, most, [](int32_t family) { return family == 2; });
}

}  // namespace ashen::data
