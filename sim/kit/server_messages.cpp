#include "sim/kit/server_messages.h"

#include "core/net/decoders.h"
#include "core/net/message.h"

namespace ashen::sim {

namespace {

ServerMessage Made(uint8_t opcode, const net::Writer& writer) {
    return {opcode, std::string(writer.bytes.begin(), writer.bytes.end())};
}

}  // namespace

ServerMessage ChatMessage(uint8_t type, const std::string& text) {
    net::Writer writer;
    writer.PutByte(type);
    writer.PutString(text);
    return Made(net::opcode::Say2, writer);
}

ServerMessage DeathMessage() { return {net::opcode::Death, {}}; }

ServerMessage CombatTextMessage(uint8_t kind, uint32_t id, uint32_t amount,
                                const std::vector<std::pair<uint8_t, uint16_t>>& byKind) {
    net::Writer writer;
    writer.PutByte(kind);
    writer.PutU24(id);
    writer.PutU32(amount);
    if (!byKind.empty()) {
        writer.PutByte(static_cast<uint8_t>(byKind.size()));
        for (const auto& [damageKind, part] : byKind) {
            writer.PutByte(damageKind);
            writer.PutU16(part);
        }
    }
    return Made(net::opcode::CombatText, writer);
}

ServerMessage NamedObjectMessage(uint32_t id) {
    net::Writer writer;
    writer.PutByte(4);
    writer.PutU24(id);
    return Made(net::opcode::CombatText, writer);
}

ServerMessage SpellCastMessage(int32_t spell, uint32_t caster, uint32_t target) {
    net::Writer writer;
    writer.PutByte(5);
    writer.PutU32(static_cast<uint32_t>(spell));
    writer.PutU24(caster);
    writer.PutU24(target);
    writer.PutByte(0);
    return Made(net::opcode::SpellCommand, writer);
}

}  // namespace ashen::sim
