// Server messages as the server sends them, for the fake client to receive
// (FakeGame::Receive): the bytes of each in the server's order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/kit/fake_game.h"

namespace ashen::net {
struct Writer;
}

namespace ashen::sim {

// A message of the opcode whose payload the writer holds.
ServerMessage MessageOf(uint8_t opcode, const net::Writer& writer);

// A chat line (Say2): its type byte, then the text.
ServerMessage ChatMessage(uint8_t type, const std::string& text);
// The character died (Death): no bytes.
ServerMessage DeathMessage();
// A combat text (CombatText) of kind 2 (an object hit the player for
// `amount`) or 6 (damage by kind: `byKind` holds kind and amount pairs,
// counted in a byte before them): the kind, the 24-bit id, the 32-bit amount.
ServerMessage CombatTextMessage(uint8_t kind, uint32_t id, uint32_t amount,
                                const std::vector<std::pair<uint8_t, uint16_t>>& byKind = {});
// A combat text of kind 4: the server names the object.
ServerMessage NamedObjectMessage(uint32_t id);
// A spell command (SpellCommand) of kind 3: the object's wind-up goes on
// (stage 1..3) or ends (below 0).
ServerMessage WindupMessage(uint32_t object, int32_t stage);
// A spell command of kind 5: the caster's spell went off at the target; a
// last byte of 100 tells no going-off.
ServerMessage SpellWentOffMessage(int32_t spell, uint32_t caster, uint32_t target = 0, uint8_t lastByte = 0);
// An attack swing (Attack) of the object.
ServerMessage SwingMessage(uint32_t object, uint8_t attack = 1);

}  // namespace ashen::sim
