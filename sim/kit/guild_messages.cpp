/*
 * Builds the guild messages the fake client receives. Each function writes its payload field by
 * field into a net::Writer, and MessageOf wraps it under its opcode. The three member messages
 * share the GuildMember opcode and are told apart by their first byte: kAdded, kRemoved, or a set
 * of kHas* bits for a change.
 */
#include "sim/kit/guild_messages.h"

#include "core/net/decoders.h"
#include "core/net/message.h"
#include "sim/kit/server_messages.h"

namespace ashen::sim {

namespace {

constexpr uint8_t kAdded = 0x01;
constexpr uint8_t kRemoved = 0x02;
constexpr uint8_t kHasName = 0x04;
constexpr uint8_t kHasRank = 0x08;
constexpr uint8_t kHasOnline = 0x10;
constexpr uint8_t kGuildChannel = 1;

}  // namespace

ServerMessage GuildMemberAdded(uint32_t id, const std::string& name, uint8_t rank, bool online, bool fresh) {
    net::Writer writer;
    writer.PutByte(kAdded);
    writer.PutU24(id);
    writer.PutString(name);
    writer.PutByte(rank);
    writer.PutByte(online ? 1 : 0);
    writer.PutByte(fresh ? 1 : 0);
    return MessageOf(net::opcode::GuildMember, writer);
}

ServerMessage GuildMemberRemoved(uint32_t id) {
    net::Writer writer;
    writer.PutByte(kRemoved);
    writer.PutU24(id);
    return MessageOf(net::opcode::GuildMember, writer);
}

ServerMessage GuildMemberChanged(uint32_t id, std::optional<std::string> name, std::optional<uint8_t> rank,
                                 std::optional<bool> online) {
    net::Writer writer;
    // The flag byte marks only the fields given, and those fields then follow in the fixed order
    // name, rank, online. For example, a name and online state give 0x04 | 0x10 = 0x14, then the
    // id, the name and one online byte, with no rank byte.
    writer.PutByte(static_cast<uint8_t>((name ? kHasName : 0) | (rank ? kHasRank : 0) | (online ? kHasOnline : 0)));
    writer.PutU24(id);
    if (name) writer.PutString(*name);
    if (rank) writer.PutByte(*rank);
    if (online) writer.PutByte(*online ? 1 : 0);
    return MessageOf(net::opcode::GuildMember, writer);
}

ServerMessage GuildMotdMessage(const std::string& motd) {
    net::Writer writer;
    writer.PutString(motd);
    return MessageOf(net::opcode::GuildMotd, writer);
}

ServerMessage GuildChatMessage(const std::string& said) {
    net::Writer writer;
    writer.PutByte(kGuildChannel);
    writer.PutString(said);
    return MessageOf(net::opcode::Say2, writer);
}

}  // namespace ashen::sim
