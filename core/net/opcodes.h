// Names of the opcodes of the game's server and client messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ashen::net {

struct MessageName {
    uint8_t opcode;
    const char* name;
};

extern const std::array<MessageName, 117> ServerMessageNames;
extern const std::array<MessageName, 60> ClientMessageNames;

// The name of the first row with the opcode, or null.
const char* ServerMessageName(uint8_t opcode);
const char* ClientMessageName(uint8_t opcode);

}  // namespace ashen::net
