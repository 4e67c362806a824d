// Client messages as the client sends them, for FakeGame::Flush and the
// flush handlers: the opcode, then its bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ashen::sim {

// The opcode followed by the bytes.
std::string ClientMessage(uint8_t opcode, std::initializer_list<uint8_t> bytes = {});
// The player uses an object: UseObject (46), or UseObject2 (156) when
// `second`, with the object's 24-bit id.
std::string UseObjectMessage(uint32_t objectId, bool second = false);

}  // namespace ashen::sim
