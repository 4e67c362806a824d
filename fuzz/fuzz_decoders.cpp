// Fuzzes every server-message decoder and the chat decoder: the first byte is
// the opcode, the rest the message. The message lies in a buffer of exactly its
// size, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/chat/chat.h"
#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/net/decoders.h"
#include "core/platform/platform.h"

namespace {

using namespace ashen;

// A game state whose player object id the combat texts read.
void PlayGameState() {
    // Static, so the block is built once per process and later inputs reuse it.
    static void* block = nullptr;
    if (block) return;
    block = platform::AllocLow(0x1000);
    if (!block) __builtin_trap();
    const auto base = reinterpret_cast<uintptr_t>(block);
    // The block's first word holds the address 0x100 bytes into itself, and the value is written
    // 672 bytes past that. Both are stored as 32-bit values, so the block's address must fit in 32
    // bits.
    game::Write<uint32_t>(base, static_cast<uint32_t>(base + 0x100));
    game::Write<uint32_t>(base + 0x100 + 672, 0x123456);
    // Clears every slot first, so only pGame points anywhere and the chat manager is null.
    game::Addresses = game::AddressSlots{};
    game::Addresses.pGame = base;
    game::Addresses.pChatManager = 0;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no opcode byte, so it is skipped.
    if (size == 0) return 0;
    PlayGameState();
    const size_t count = size - 1;
    // An empty message still gets a one-byte buffer, but the Message below is given nullptr and
    // size 0 in that case. Otherwise the buffer is exactly count bytes, so the sanitizer catches
    // any overread.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[count ? count : 1]);
    if (count) std::memcpy(bytes.get(), data + 1, count);
    net::Message message{data[0], count ? bytes.get() : nullptr, static_cast<uint32_t>(count)};

    net::StartShop shop;
    net::SetItem item;
    uint32_t ack = 0;
    net::AttackMode mode;
    game::Bars bars;
    net::CombatEvent event;
    net::SpellCommand spell;
    net::StatusChange status;
    net::Say2Line line;
    net::PartyCommand party;
    net::GuildMemberUpdate member;
    std::string motd;

    // Every decoder runs on the same message. Each check only bounds what a successful read may
    // produce, for example that a decoded string is never longer than the message.
    if (net::ReadStartShop(message, shop)) Check(shop.title.size() <= count);
    if (net::ReadSetItem(message, item)) Check(item.key <= 0x7FFF && (!item.listed || item.byType));
    if (net::ReadTransactionAck(message, ack)) Check(ack <= 3);
    net::ReadAttackMode(message, mode);
    net::ReadBars(message, bars);
    net::ReadQuestion(message);
    if (net::ReadCombatEvent(message, event)) Check(event.kind <= 7);
    if (net::ReadSpellCommand(message, spell)) Check(spell.kind > 0 && spell.kind <= 12);
    if (net::ReadStatusChange(message, status)) Check(status.status >= 0 && status.status <= 4);
    const uint32_t code = net::ReadServerStringCode(message);
    // The decoder must give 0 or a code in 94..104 or 112; any other value traps.
    Check(code == 0 || (code >= 94 && code <= 104) || code == 112);
    if (net::ReadPartyCommand(message, party)) Check(party.kind <= 10 && party.packedHigh <= 1023);
    if (net::ReadGuildMember(message, member)) {
        Check(member.kind <= 2 && member.memberId <= 0xFFFFFF && member.rank <= 255);
        Check(member.name.size() <= count && (member.kind != 1 || !member.hasName));
    }
    if (net::ReadGuildMotd(message, motd)) Check(motd.size() <= count);
    if (net::ReadSay2(message, line)) {
        Check(line.channel <= 0x7F);
        Check(line.text.size() <= count && line.speaker.size() <= count && line.sender.size() <= count);
    }

    // The reader itself, field by field until the end.
    net::Reader reader(message);
    // Walks every input byte, including the opcode byte, and its value mod 6 picks the next field
    // width. This runs size reads, which is at least as many as the message's count bytes, so
    // reads past the end are exercised.
    for (unsigned char width : std::string(reinterpret_cast<const char*>(data), size)) {
        switch (width % 6) {
            case 0: reader.ReadByte(); break;
            case 1: reader.ReadU16(); break;
            case 2: reader.ReadU24(); break;
            case 3: reader.ReadU32(); break;
            case 4: reader.ReadU64(); break;
            case 5: reader.ReadString(); break;
        }
        // After any run of reads, including ones past the end, the position must never pass the
        // size.
        Check(reader.position <= reader.size);
    }
    return 0;
}
