/*
 * Turns server messages into the records of decoders.h. Each public decoder checks the opcode and,
 * mostly, a least size, then reads the fields through a Reader in wire order, so the later fields
 * of a short message take the reader's FF padding. Combat texts go through a private helper that
 * needs the player's object id, which is read straight from game memory through the game-state
 * slot. Nothing is kept between calls.
 */
#include "core/net/decoders.h"

#include <cstring>

#include "core/game/addresses.h"

namespace ashen::net {

namespace {

// Reads four bytes at an address of the game's process; memcpy allows an address of any alignment.
uint32_t ReadWordAt(uintptr_t address) {
    uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

// The id of the player's own object in the game state, or 0 without one.
uint32_t PlayerObjectId() {
    // Takes two steps: the slot holds the game state's address, and the player id sits at offset
    // 672 inside it. A zero at either step gives 0.
    const uintptr_t slot = game::Addresses.pGame;
    if (!slot) return 0;
    const uint32_t state = ReadWordAt(slot);
    if (!state) return 0;
    return ReadWordAt(uintptr_t{state} + 672);
}

// Opcode, non-null data and the least size must all hold, so a null data pointer fails whatever
// the size says.
bool Has(const Message& message, uint8_t opcode, uint32_t leastCount) {
    return message.opcode == opcode && message.data && message.size >= leastCount;
}

// Combat text types that carry an amount after the id: 1, 2, 6 and 9.
bool CarriesAmount(int type) {
    // 0x246 has bits 1, 2, 6 and 9 set, so the type's own bit decides; type 3 gives (0x246>>3)&1 =
    // 0. It is called only after the caller has turned away types above 9.
    return ((0x246u >> type) & 1u) != 0;
}

// Maps the type to a player-side event. For hit and miss types the player is the source; for
// is-hit and is-missed types the named id is. Types above 9 and types 0, 5, 7 and 8 answer false,
// though subject is already set.
bool ReadCombatText(const Message& message, CombatEvent& event) {
    Reader reader(message);
    const int type = ReadField8(reader);
    const uint32_t id = reader.ReadU24();
    if (type > 9) {
        event.subject = id;
        return false;
    }
    // An amount type needs the type byte, the 3-byte id and the 4-byte amount, 8 bytes in all, so
    // a 7-byte message is one short.
    if (CarriesAmount(type) && message.size <= 7) return false;
    event.subject = id;
    // Read on each event, so it is 0 when the game state or its slot is zero at decode time.
    const uint32_t player = PlayerObjectId();
    switch (type) {
        case 1:
        case 9:
            event.kind = CombatEvent::PlayerHits;
            event.source = player;
            event.target = id;
            break;
        case 2:
            event.kind = CombatEvent::PlayerIsHit;
            event.source = id;
            event.target = player;
            break;
        case 3:
            event.kind = CombatEvent::PlayerMisses;
            event.source = player;
            event.target = id;
            event.missed = true;
            break;
        case 4:
            event.kind = CombatEvent::PlayerIsMissed;
            event.source = id;
            event.target = player;
            event.missed = true;
            break;
        case 6:
            event.kind = CombatEvent::PlayerTakes;
            event.source = 0;
            event.target = player;
            break;
        default:
            return false;
    }
    // Only types 1, 2, 6 and 9 carry the amount; the other kinds keep the default -1.
    if (CarriesAmount(type)) event.amount = ReadSigned32(reader);
    return true;
}

}  // namespace

// The least count is 1, so a message holding only a title still decodes: keeper reads as FFFFFF,
// currency as FFFFFFFF and both flags as true.
bool ReadStartShop(const Message& message, StartShop& shop) {
    if (!Has(message, opcode::StartShop, 1)) return false;
    Reader reader(message);
    shop.title = reader.ReadString();
    shop.kind = ReadField8(reader);
    shop.number = ReadSigned32(reader);
    shop.keeper = reader.ReadU24();
    shop.currency = reader.ReadU32();
    shop.firstFlag = ReadField8(reader) != 0;
    shop.secondFlag = ReadField8(reader) != 0;
    return true;
}

bool ReadSetItem(const Message& message, SetItem& item) {
    if (!Has(message, opcode::SetItem, 1)) return false;
    Reader reader(message);
    // The key field's top bit is a flag and its low 15 bits are the key; 0x8005 gives key 5 and
    // listed false.
    const uint16_t key = static_cast<uint16_t>(reader.ReadU16());
    item.item = reader.ReadU24();
    item.count = ReadSigned16(reader);
    item.price = reader.ReadU64();
    item.byType = ReadField8(reader) != 0;
    item.key = key & 0x7FFF;
    // Price is in hundredths, so 1250 gives 12.5 units.
    item.priceUnits = static_cast<double>(item.price) / 100.0;
    item.listed = item.byType && (key & 0x8000) == 0;
    return true;
}

bool ReadTransactionAck(const Message& message, uint32_t& result) {
    if (!Has(message, opcode::ShopTransactionAck, 1)) return false;
    const uint32_t first = message.data[0];
    // Byte 7 gives 3, while byte 2 stays 2.
    result = first > 3 ? 3 : first;
    return true;
}

bool ReadAttackMode(const Message& message, AttackMode& mode) {
    // Three bytes cover only the id; a missing on-byte reads as 255, so on comes out true.
    if (!Has(message, opcode::AttackMode, 3)) return false;
    Reader reader(message);
    mode.object = reader.ReadU24();
    mode.on = ReadField8(reader) != 0;
    return true;
}

bool ReadBars(const Message& message, game::Bars& bars) {
    // Ten bytes hold the five 16-bit fields; each is sign-extended, so 0xFFFF reads as -1.
    if (!Has(message, opcode::Bars, 10)) return false;
    Reader reader(message);
    bars.health = ReadSigned16(reader);
    bars.maxHealth = ReadSigned16(reader);
    bars.stamina = ReadSigned16(reader);
    bars.maxStamina = ReadSigned16(reader);
    bars.fifth = ReadSigned16(reader);
    return true;
}

bool ReadQuestion(const Message& message) {
    return Has(message, opcode::Question, 1) && message.data[0] == 0;
}

bool ReadCombatEvent(const Message& message, CombatEvent& event) {
    // Reset before any check, so a false answer leaves a default event and not the caller's old
    // one.
    event = CombatEvent{};
    if (!message.data) return false;
    Reader reader(message);
    switch (message.opcode) {
        case opcode::Attack: {
            if (message.size < 4) return false;
            event.kind = CombatEvent::Swing;
            event.subject = event.source = reader.ReadU24();
            const uint8_t attack = ReadField8(reader);
            // An attack byte of 255 is stored as 7; every other byte is kept as sent.
            event.attackByte = attack == 255 ? 7 : attack;
            return true;
        }
        case opcode::GotHit:
            if (message.size < 3) return false;
            event.kind = CombatEvent::GotHit;
            event.subject = event.target = reader.ReadU24();
            return true;
        case opcode::Missed:
            // Five bytes hold the id, the flag byte and the miss byte.
            if (message.size < 5) return false;
            event.kind = CombatEvent::Missed;
            event.subject = reader.ReadU24();
            // missFlag is set only by a flag byte of exactly 1.
            event.missFlag = ReadField8(reader) == 1;
            event.missed = true;
            event.missByte = ReadField8(reader);
            return true;
        case opcode::CombatText:
            // Four bytes hold the type and the id; ReadCombatText asks for more when an amount
            // follows.
            if (message.size < 4) return false;
            return ReadCombatText(message, event);
        default:
            return false;
    }
}

bool ReadSpellCommand(const Message& message, SpellCommand& command) {
    if (!Has(message, opcode::SpellCommand, 1)) return false;
    // The kind is held at 8 while decoding and set to the sub-command only on success, so an
    // unknown sub-command answers false with kind 8, the same kind that sub-command 8 gives.
    command = SpellCommand{};
    command.kind = 8;
    Reader reader(message);
    const uint8_t sub = ReadField8(reader);
    switch (sub) {
        case 1:
            command.firstByte = ReadField8(reader);
            command.number = ReadSigned32(reader);
            command.secondByte = ReadField8(reader);
            break;
        case 3:
            command.stage = ReadSigned32(reader);
            command.caster = static_cast<int32_t>(reader.ReadU24());
            break;
        case 4:
            command.spell = ReadSigned32(reader);
            command.caster = static_cast<int32_t>(reader.ReadU24());
            break;
        case 5:
            command.spell = ReadSigned32(reader);
            command.caster = static_cast<int32_t>(reader.ReadU24());
            command.target = static_cast<int32_t>(reader.ReadU24());
            command.lastByte = ReadField8(reader);
            break;
        case 6:
            command.spell = ReadSigned32(reader);
            command.caster = static_cast<int32_t>(reader.ReadU24());
            command.firstId = static_cast<int32_t>(reader.ReadU24());
            command.secondId = static_cast<int32_t>(reader.ReadU24());
            break;
        case 7:
        // These sub-commands read nothing after the sub-command byte.
        case 8:
            break;
        case 12:
            command.firstByte = ReadField8(reader);
            command.secondByte = ReadField8(reader);
            break;
        default:
            return false;
    }
    command.kind = sub;
    return true;
}

bool ReadStatusChange(const Message& message, StatusChange& change) {
    if (!Has(message, opcode::ChangeStatus, 4)) return false;
    change = StatusChange{};
    Reader reader(message);
    change.object = reader.ReadU24();
    const uint8_t raw = ReadField8(reader);
    change.rawStatus = raw;
    // Bytes outside 1..4 give status 0 while rawStatus keeps them; byte 9 gives status 0 and
    // rawStatus 9.
    change.status = raw >= 1 && raw <= 4 ? raw : 0;
    // Only status 4 reads a trailing text; for the other statuses text stays empty.
    if (change.status == 4) change.text = reader.ReadString();
    return true;
}

uint32_t ReadServerStringCode(const Message& message) {
    if (!Has(message, opcode::ServerString, 1)) return 0;
    const uint32_t first = message.data[0];
    // First byte 100 gives 100, while 93 or 105 give 0.
    return (first >= 94 && first <= 104) || first == 112 ? first : 0;
}

bool ReadPartyCommand(const Message& message, PartyCommand& command) {
    // There is no size check, so an empty message still answers true, with subCommand 255 from the
    // missing byte and kind 0.
    if (message.opcode != opcode::PartyCommand) return false;
    command = PartyCommand{};
    Reader reader(message);
    command.subCommand = ReadField8(reader);
    switch (command.subCommand) {
        case 0:
        case 1:
            // Sub-commands 0 and 1 become kinds 1 and 2.
            command.kind = command.subCommand + 1;
            command.id = reader.ReadU24();
            command.text = reader.ReadString();
            break;
        case 2: {
            command.kind = 3;
            const uint8_t bits = ReadField8(reader);
            // Only bits 2 and 3 are read; a byte of 0x0C sets both flags.
            command.flagB = (bits & 0x04) != 0;
            command.flagA = (bits & 0x08) != 0;
            break;
        }
        case 3: {
            command.kind = 4;
            command.id = reader.ReadU24();
            // The value packs three fields: 343 (0x157) gives high 343>>6 = 5, middle (343>>2)&15
            // = 5 and low 343&3 = 3.
            const uint16_t value = static_cast<uint16_t>(ReadSigned16(reader));
            command.packedHigh = value >> 6;
            command.packedMiddle = (value >> 2) & 15;
            command.packedLow = value & 3;
            break;
        }
        case 4:
            command.kind = 5;
            command.id = reader.ReadU24();
            break;
        case 5:
            command.kind = 6;
            command.id = reader.ReadU24();
            command.number = ReadField8(reader);
            break;
        case 6:
            command.id = reader.ReadU24();
            // Sub-command 6 is kind 7 only with a zero id; any other id leaves kind 0.
            command.kind = command.id == 0 ? 7 : 0;
            break;
        case 7:
            command.kind = 8;
            command.id = reader.ReadU24();
            break;
        case 9:
        case 12: {
            // Sub-command 9 maps to kind 9 and 12 to kind 10. The 32-bit value splits into halves,
            // so 0x00030002 gives high 3 and low 2.
            command.kind = command.subCommand == 9 ? 9 : 10;
            command.id = reader.ReadU24();
            const uint32_t value = reader.ReadU32();
            command.lowHalf = value & 0xFFFF;
            command.highHalf = value >> 16;
            command.lastByte = ReadField8(reader);
            break;
        }
        default:
            // Other sub-commands still answer true, with kind 0 and only subCommand set.
            break;
    }
    return true;
}

bool ReadGuildMember(const Message& message, GuildMemberUpdate& update) {
    if (message.opcode != opcode::GuildMember) return false;
    update = GuildMemberUpdate{};
    Reader reader(message);
    const uint8_t flags = ReadField8(reader);
    update.memberId = reader.ReadU24();
    // Bit 0x01 is checked before 0x02, so flags with both set give a full entry.
    if (flags & 0x01) {
        update.kind = GuildMemberUpdate::FullEntry;
        // A full entry carries a name, a rank and an online byte, then one more flag byte.
        update.hasName = update.hasRank = update.hasOnline = true;
        update.name = reader.ReadString();
        update.rank = ReadField8(reader);
        update.online = ReadField8(reader) != 0;
        update.secondFlag = ReadField8(reader) != 0;
    } else if (flags & 0x02) {
        update.kind = GuildMemberUpdate::Removed;
    } else {
        update.kind = GuildMemberUpdate::ChangedFields;
        // Bits 0x04, 0x08 and 0x10 say which fields follow, in that order; flags 0x14 read a name
        // and then an online byte.
        update.hasName = (flags & 0x04) != 0;
        update.hasRank = (flags & 0x08) != 0;
        update.hasOnline = (flags & 0x10) != 0;
        if (update.hasName) update.name = reader.ReadString();
        if (update.hasRank) update.rank = ReadField8(reader);
        if (update.hasOnline) update.online = ReadField8(reader) != 0;
    }
    return true;
}

bool ReadGuildMotd(const Message& message, std::string& motd) {
    // motd is replaced even when the message has no bytes, in which case it becomes empty.
    if (message.opcode != opcode::GuildMotd) return false;
    Reader reader(message);
    motd = reader.ReadString();
    return true;
}

}  // namespace ashen::net
