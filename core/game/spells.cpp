/*
 * Reads spell records and rune-bar state from the client's spell book block, found afresh through
 * Addresses.pSpells on every call. Records sit at a fixed stride indexed by spell number, and a
 * record counts only when the first byte of its name is nonzero. The rune bar and cast state are
 * read only while InWorld, through WorldSpellBook. SpellCanCast and SpellWindupShown call client
 * functions, and first require InWorld and a non-null pointer in every global that
 * CastingPartsPresent checks.
 */
#include "core/game/spells.h"

#include <utility>

#include "core/game/addresses.h"
#include "core/game/client_call.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::game {

namespace {

uintptr_t SpellBook() { return ReadPointer(Addresses.pSpells); }

bool IsSpellNumber(int32_t number) { return number >= 1 && number <= kMostSpellNumber; }

uintptr_t SpellRecord(uintptr_t book, int32_t number) {
    // Number 5 is at kSpellRecords + 5 * kSpellStride. Spell numbers start at 1, so the public
    // functions never read slot 0.
    return book + kSpellRecords + kSpellStride * static_cast<uintptr_t>(number);
}

// The spell book while InWorld; 0 otherwise.
uintptr_t WorldSpellBook() {
    const uintptr_t book = SpellBook();
    return book && InWorld() ? book : 0;
}

// The parts of the client that its own casting test uses are all there.
bool CastingPartsPresent() {
    // Every listed global must hold a non-null pointer; a single null one makes both client calls
    // answer false.
    for (uintptr_t place : {Addresses.pSpells, Addresses.pParticles, Addresses.pSound, Addresses.pMouse,
                            Addresses.pSkillTable, Addresses.pUnknown7A88C8})
        if (!ReadPointer(place)) return false;
    return true;
}

void ReadSpell(uintptr_t record, Spell& spell) {
    // Every numeric field is a 32-bit word at the byte offset its Spell field name carries.
    const auto word = [record](uintptr_t offset) { return Read<int32_t>(record + offset); };
    spell.number = word(kSpellNumber);
    spell.name = ReadText(record + kSpellName, kSpellNameMost);
    spell.description = ReadText(record + kSpellDescription, kSpellDescriptionMost);
    spell.word548 = word(548);
    spell.word564 = word(564);
    spell.word568 = word(568);
    spell.word576 = word(576);
    spell.word588 = word(588);
    spell.flag = word(kSpellFlag) != 0;
    spell.word580 = word(580);
    spell.word584 = word(584);
    spell.word640 = word(640);
    spell.word632 = word(632);
    spell.word556 = word(556);
    spell.word560 = word(560);
    spell.word572 = word(572);
    spell.word636 = word(636);
    spell.word552 = word(552);
}

bool Named(uintptr_t record) { return Read<uint8_t>(record + kSpellName) != 0; }

}  // namespace

bool SpellInfo(int32_t number, Spell& spell) {
    const uintptr_t book = SpellBook();
    if (!IsSpellNumber(number) || !book) return false;
    const uintptr_t record = SpellRecord(book, number);
    if (!Named(record)) return false;
    ReadSpell(record, spell);
    return true;
}

std::vector<Spell> KnownSpells() {
    std::vector<Spell> spells;
    for (int32_t n = 1; n <= kMostSpellNumber; ++n) {
        // The book is read again on each turn. If it becomes null partway through, the list ends
        // with the spells already read.
        const uintptr_t book = SpellBook();
        if (!book) break;
        const uintptr_t record = SpellRecord(book, n);
        if (!Named(record)) continue;
        Spell spell;
        ReadSpell(record, spell);
        spells.push_back(std::move(spell));
    }
    return spells;
}

std::vector<RuneSlot> RuneBar() {
    std::vector<RuneSlot> slots;
    const uintptr_t book = WorldSpellBook();
    if (!book) return slots;
    for (int32_t s = 1; s <= kRuneSlotCount; ++s) {
        // The type and count arrays hold 4-byte words, with slot 1 at offset 0. Slots whose type
        // is 0 are skipped, so the slot numbers in the result can have gaps.
        const int32_t type = Read<int32_t>(book + kRuneTypes + 4 * (s - 1));
        if (type != 0) slots.push_back({s, type, Read<int32_t>(book + kRuneCounts + 4 * (s - 1))});
    }
    return slots;
}

int32_t RuneBarSlots() {
    const uintptr_t book = WorldSpellBook();
    return book ? Read<int32_t>(book + kRuneBarSlots) : 0;
}

int32_t CastingSpell() {
    const uintptr_t book = WorldSpellBook();
    const uintptr_t game = GameState();
    if (!book || !game) return -1;
    // Both the targeting word and the chosen-spell word of the game state must be set; otherwise
    // no cast is waiting for a target.
    if (Read<uint32_t>(game + kGameTargeting) == 0 || Read<uint32_t>(game + kGameChosenSpell) == 0) return -1;
    const int32_t number = Read<int32_t>(book + kSpellCasting);
    return IsSpellNumber(number) ? number : -1;
}

bool SpellInProgress() {
    const uintptr_t book = WorldSpellBook();
    return book && Read<uint32_t>(book + kSpellInProgress) != 0;
}

bool SpellCanCast(int32_t number) {
    if (!InWorld() || !CastingPartsPresent() || !IsSpellNumber(number)) return false;
    // SpellBook is non-null here because CastingPartsPresent has already checked pSpells.
    if (!Named(SpellRecord(SpellBook(), number))) return false;
    const uintptr_t skills = ReadPointer(Addresses.pSkillTable);
    return CallClient(Addresses.fnSpellCanCast, skills, static_cast<uint32_t>(number), 0) != 0;
}

bool SpellWindupShown() {
    if (!InWorld() || !CastingPartsPresent()) return false;
    // Only the low byte of the client's return value carries the answer.
    return (CallClient(Addresses.fnSpellWindupShown, ReadPointer(Addresses.pMouse)) & 0xFF) != 0;
}

}  // namespace ashen::game
