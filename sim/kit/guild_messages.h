// The server's guild messages as the server sends them, for the fake client
// to receive (FakeGame::Receive): a member added, removed or changed (179),
// the message of the day (180), and a line of the guild's chat channel (147).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/kit/fake_game.h"

namespace ashen::sim {

// A member the guild's list gains; `fresh` is the flag of a member who has
// just joined.
ServerMessage GuildMemberAdded(uint32_t id, const std::string& name, uint8_t rank, bool online, bool fresh);
ServerMessage GuildMemberRemoved(uint32_t id);
// A change to a member: only the fields given are sent.
ServerMessage GuildMemberChanged(uint32_t id, std::optional<std::string> name, std::optional<uint8_t> rank,
                                 std::optional<bool> online);
ServerMessage GuildMotdMessage(const std::string& motd);
// A line on the guild channel (chat channel 1) as the game shows it.
ServerMessage GuildChatMessage(const std::string& said);

}  // namespace ashen::sim
