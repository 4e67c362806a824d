/*
 * Builds creature records from the game's creature data, with gaps filled from a built-in bestiary
 * row, and caches them by lower-cased name and by type id. Every lookup goes through Current,
 * which empties all caches when the data generation or the table stamp changes. Find resolves a
 * name to a type id through a lazily built name index, then calls Make. Returned pointers stay
 * valid until a reset because std::map nodes do not move on insert. Summary turns a record into
 * one descriptive line.
 */
#include "core/lore/lore.h"

#include <map>

#include "core/data/records.h"
#include "core/data/tables.h"
#include "core/data/typed_tables.h"
#include "core/record/fields.h"
#include "core/text/text.h"

namespace ashen::lore {

namespace {

// The caches of one client data generation and one set of built-in tables
// (the creatures point into the bestiary).
struct Caches {
    uint64_t generation = data::kNeverRead;  // Generation() never takes it
    // Stamp of the built-in tables these caches were built from, compared with TablesStamp() on
    // each lookup.
    uint64_t tables = 0;
    std::map<std::string, Creature> byName;  // by lower-cased name
    std::map<int32_t, Creature> byType;
    std::map<std::string, int32_t> nameIndex;  // lower-cased name or desc to type id
    bool indexBuilt = false;
};

Caches& TheCaches() {
    static Caches caches;
    return caches;
}

// Empties every cache when the data generation or the built-in tables
// changed since they were made.
Caches& Current() {
    Caches& c = TheCaches();
    const uint64_t generation = data::Generation();
    if (generation == c.generation && TablesStamp() == c.tables) return c;
    c.generation = generation;
    c.tables = TablesStamp();
    c.byName.clear();
    c.byType.clear();
    c.nameIndex.clear();
    c.indexBuilt = false;
    return c;
}

void BuildNameIndex(Caches& c) {
    // Marked built before filling, so an index that ends up empty is not rebuilt on every call.
    c.indexBuilt = true;
    const data::RecordFile& types = data::RecordTable(data::kObjectTypes);
    const int32_t count = static_cast<int32_t>(types.RecordCount());
    for (int32_t i = 0; i < count; ++i) {
        const data::Row row = types.Row(i);
        // Only rows whose "fam" field is 2 are indexed; a row without the field reads as -1 and is
        // skipped.
        if (row.Int("fam", -1) != 2) continue;
        // emplace keeps an existing key, so when two records share a name or description, the
        // lower-numbered record wins.
        c.nameIndex.emplace(text::Lower(row.Text("name")), i);
        const std::string desc = row.Text("desc");
        if (!desc.empty()) c.nameIndex.emplace(text::Lower(desc), i);
    }
}

void AddPart(std::string& text, const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
}

}  // namespace

Creature Make(int32_t typeId, std::string_view name) {
    Creature c;
    const data::CreatureRecord record(typeId);
    if (record.present) {
        c.typeId = typeId;
        c.inData = true;
        c.known = true;
        c.creatureType = record.creatureType;
        c.berserker = record.berserker;
        c.resistKnown = record.resistancesKnown;
        // Resistances are copied only when the record states them; otherwise they stay zero until
        // the bestiary fills them.
        for (int32_t k = 0; k < kDamageKindCount && c.resistKnown; ++k) c.resist[k] = data::Percent(record.resistances[k]);
        c.level = record.level;
        c.minHealth = record.leastHealth;
        c.maxHealth = record.mostHealth;
        c.damageKind = record.damageKind;
        c.leaveKind = record.damageOverTimeKind;
        c.name = record.name;
    } else {
        c.name = std::string(name);
    }
    c.row = BuiltIn(c.name);
    // When the display name finds no bestiary row, the object's own name for that type id is tried
    // next.
    if (!c.row && typeId >= 0) c.row = BuiltIn(data::ObjectName(typeId));
    if (!c.row) return c;
    c.known = true;
    if (!c.resistKnown) {
        c.resistKnown = true;
        for (int32_t k = 0; k < kDamageKindCount; ++k) c.resist[k] = c.row->resist[k];
    }
    // The bestiary fills only what the record leaves unset: a level below 0, or a most-health
    // below 1. In the health case both bounds take the row's single health value.
    if (c.level < 0) c.level = c.row->level;
    if (c.maxHealth < 1) {
        c.minHealth = c.row->health;
        c.maxHealth = c.row->health;
    }
    return c;
}

int32_t RowOf(std::string_view name) {
    Caches& c = Current();
    if (!c.indexBuilt) BuildNameIndex(c);
    const auto found = c.nameIndex.find(text::Lower(std::string(name)));
    return found != c.nameIndex.end() ? found->second : -1;
}

const Creature* Find(std::string_view name) {
    Caches& c = Current();
    std::string key = text::Lower(std::string(name));
    const auto found = c.byName.find(key);
    if (found != c.byName.end()) return &found->second;
    // When RowOf finds no match, Make gets -1 and the spelling passed in becomes the creature's
    // name.
    Creature made = Make(RowOf(name), name);
    return &c.byName.emplace(std::move(key), std::move(made)).first->second;
}

const Creature* FindRow(int32_t typeId) {
    Caches& c = Current();
    const auto found = c.byType.find(typeId);
    if (found != c.byType.end()) return &found->second;
    // Built with an empty name, so the bestiary can be reached only through the record's name or
    // the object name.
    return &c.byType.emplace(typeId, Make(typeId, "")).first->second;
}

std::string Creature::Summary() const {
    std::string text;
    if (level >= 0) text = "level " + record::Decimal(level);
    if (maxHealth > 0) {
        std::string health;
        // With min 30 and max 40 this gives "30-40 health". When min equals max, or min is below
        // 1, it gives just "40 health".
        if (minHealth >= 1 && minHealth != maxHealth) health = record::Decimal(minHealth) + "-";
        AddPart(text, health + record::Decimal(maxHealth) + " health");
    }
    const char* hits = nullptr;
    if (damageKind >= 1) {
        // A stated damage kind takes precedence over the bestiary's hitsWith text.
        hits = damageKind < kDamageKindCount ? g_damageKindNames[damageKind] : "";
    } else if (row && *TextOf(row->hitsWith)) {
        hits = row->hitsWith;
    }
    if (hits) text += (text.empty() ? "hits with " : ", hits with ") + std::string(hits);
    if (leaveKind != 0) {
        // After a "hits with" part, the leave part joins it with " and leaves " instead of
        // starting a new comma-separated part.
        const char* prefix = hits ? " and leaves " : (text.empty() ? "leaves " : ", leaves ");
        text += prefix;
        if (leaveKind >= 1 && leaveKind < kDamageKindCount) text += g_damageKindNames[leaveKind];
    }
    return text;
}

}  // namespace ashen::lore
