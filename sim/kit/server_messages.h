// Server messages as the server sends them, for the fake client to receive
// (FakeGame::Receive): the bytes of each in the server's order.
#pragma once

#include <cstdint>
#include <string>

#include "sim/kit/fake_game.h"

namespace ashen::sim {

// A chat line (Say2): its type byte, then the text.
ServerMessage ChatMessage(uint8_t type, const std::string& text);
// A spell cast on a target (SpellCommand of form 5): the spell's number, the
// caster's and the target's object ids, and a last byte.
ServerMessage SpellCastMessage(int32_t spell, uint32_t caster, uint32_t target);

}  // namespace ashen::sim
