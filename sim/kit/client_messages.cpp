/*
 * Builds client messages as byte strings. ClientMessage copies the opcode and its bytes as given,
 * while UseObjectMessage writes opcode 46 or 156 followed by a 24-bit id through net::Writer.
 */
#include "sim/kit/client_messages.h"

#include "core/net/message.h"

namespace ashen::sim {

std::string ClientMessage(uint8_t opcode, std::initializer_list<uint8_t> bytes) {
    std::string message(1, static_cast<char>(opcode));
    for (const uint8_t byte : bytes) message += static_cast<char>(byte);
    return message;
}

std::string UseObjectMessage(uint32_t objectId, bool second) {
    net::Writer writer;
    writer.PutByte(second ? 156 : 46);
    writer.PutU24(objectId);
    return std::string(writer.bytes.begin(), writer.bytes.end());
}

}  // namespace ashen::sim
