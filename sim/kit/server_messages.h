// Server messages as the server sends them, for the fake client to receive
// (FakeGame::Receive): the bytes of each in the server's order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/kit/fake_game.h"

namespace ashen::sim {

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
// A spell cast on a target (SpellCommand of form 5): the spell's number, the
// caster's and the target's object ids, and a last byte.
ServerMessage SpellCastMessage(int32_t spell, uint32_t caster, uint32_t target);

}  // namespace ashen::sim
