/*
 * Builds server messages for the fake client. Each function writes its payload into a net::Writer
 * in the server's field order, and MessageOf copies those bytes into a ServerMessage with its
 * opcode. Messages that share an opcode are told apart by a leading kind byte, as with CombatText
 * and SpellCommand.
 */
#include "sim/kit/server_messages.h"

#include "core/net/decoders.h"
#include "core/net/message.h"

namespace ashen::sim {

ServerMessage MessageOf(uint8_t opcode, const net::Writer& writer) {
    return {opcode, std::string(writer.bytes.begin(), writer.bytes.end())};
}

ServerMessage ChatMessage(uint8_t type, const std::string& text) {
    net::Writer writer;
    writer.PutByte(type);
    writer.PutString(text);
    return MessageOf(net::opcode::Say2, writer);
}

ServerMessage DeathMessage() { return {net::opcode::Death, {}}; }

ServerMessage CombatTextMessage(uint8_t kind, uint32_t id, uint32_t amount,
                                const std::vector<std::pair<uint8_t, uint16_t>>& byKind) {
    net::Writer writer;
    writer.PutByte(kind);
    writer.PutU24(id);
    writer.PutU32(amount);
    // The count byte and the pairs are written only when byKind is non-empty, so a plain kind 2
    // text ends right after the amount.
    if (!byKind.empty()) {
        writer.PutByte(static_cast<uint8_t>(byKind.size()));
        for (const auto& [damageKind, part] : byKind) {
            writer.PutByte(damageKind);
            writer.PutU16(part);
        }
    }
    return MessageOf(net::opcode::CombatText, writer);
}

ServerMessage NamedObjectMessage(uint32_t id) {
    net::Writer writer;
    writer.PutByte(4);
    writer.PutU24(id);
    return MessageOf(net::opcode::CombatText, writer);
}

ServerMessage WindupMessage(uint32_t object, int32_t stage) {
    net::Writer writer;
    writer.PutByte(3);
    // The signed stage goes out as its 32-bit pattern, so a stage of -1 is written as 0xFFFFFFFF.
    // Here the stage comes before the object id.
    writer.PutU32(static_cast<uint32_t>(stage));
    writer.PutU24(object);
    return MessageOf(net::opcode::SpellCommand, writer);
}

ServerMessage SpellWentOffMessage(int32_t spell, uint32_t caster, uint32_t target, uint8_t lastByte) {
    net::Writer writer;
    writer.PutByte(5);
    writer.PutU32(static_cast<uint32_t>(spell));
    writer.PutU24(caster);
    writer.PutU24(target);
    writer.PutByte(lastByte);
    return MessageOf(net::opcode::SpellCommand, writer);
}

ServerMessage SwingMessage(uint32_t object, uint8_t attack) {
    net::Writer writer;
    writer.PutU24(object);
    writer.PutByte(attack);
    return MessageOf(net::opcode::Attack, writer);
}

}  // namespace ashen::sim
