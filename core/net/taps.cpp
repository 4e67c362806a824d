/*
 * Turns the client's packet handling into one call per server message. A hook at each message's
 * header marks where that message starts, and the next header or the packet's end closes it and
 * delivers it to the registered handlers under the host lock. A hook before the outgoing checksum
 * hands the client's send buffer to the sent handlers. The time of the last delivery and a ring of
 * recent opcodes are also kept.
 */
#include "core/net/taps.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/patch/patch.h"
#include "core/sdk.h"

namespace ashen::net {

namespace {

// Tap state.
bool g_pending = false;
// The start offset in the receive buffer and the opcode of the message awaiting its end; these
// mean something only while g_pending is set.
int32_t g_pendingStart = 0;
uint8_t g_pendingOpcode = 0;
bool g_inPacket = false;

// The record of delivered messages.
uint8_t g_ring[kRecentOpcodes] = {};
// Counts every delivery; this count modulo kRecentOpcodes is the ring slot for the next opcode.
uint32_t g_delivered = 0;
uint64_t g_lastMessageTime = 0;

std::vector<MessageHandler>& MessageHandlers() {
    // Handlers run in the order they were added.
    static std::vector<MessageHandler> handlers;
    return handlers;
}

std::vector<SentHandler>& SentHandlers() {
    static std::vector<SentHandler> handlers;
    return handlers;
}

uintptr_t Client() { return game::ReadPointer(game::Addresses.pClient); }

// Runs a hook's body inside the system's code; nothing thrown leaves it.
template <typename Body>
void HookBody(Body body) {
    internal::SdkCodeScope inside;
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

bool InstallTaps() {
    const game::AddressSlots& a = game::Addresses;
    // Each patch is tried even after an earlier one fails, because the patch call comes before &&
    // all. The answer is false when any patch failed.
    bool all = patch::WrapCall(a.callHandlePacket, a.fnHandlePacket, &BeforeHandlePacket, &AfterHandlePacket);
    all = patch::InsertMid(a.midMessageBegin, kMessageBeginBytes, sizeof kMessageBeginBytes, &OnMessageBegin) && all;
    for (uintptr_t site : a.callsFlush)
        all = patch::WrapCall(site, a.fnComputeOutChecksum, &OnFlush, nullptr) && all;
    return all;
}

void BeforeHandlePacket() {
    HookBody([] {
        g_inPacket = true;
        // A message still pending from an earlier packet is dropped rather than delivered with
        // this packet's offsets.
        g_pending = false;
    });
}

void OnMessageBegin() {
    HookBody([] {
        const uintptr_t client = Client();
        if (!client) return;
        const int32_t p = game::Read<int32_t>(client + kClientReadPosition);
        const uint8_t op = game::Read<uint8_t>(client + kClientOpcode);
        // A long header takes 5 bytes and a short one 1; kShortHeaderOpcode never counts as long.
        const bool longHeader = game::Read<uint8_t>(client + kClientHeaderFlag) != 0 && op != kShortHeaderOpcode;
        // The message before ends where this one's header begins. A handler
        // that throws does not cost the next message its delivery.
        try {
            DeliverMessage(p - (longHeader ? 5 : 1));
        } catch (...) {
        }
        g_pending = true;
        g_pendingStart = p;
        g_pendingOpcode = op;
    });
}

void DeliverMessage(int32_t end) {
    // Cleared first, so each pending message is delivered at most once, even when a handler
    // throws.
    if (!g_pending) return;
    g_pending = false;
    const uintptr_t client = Client();
    Message message;
    message.opcode = g_pendingOpcode;
    if (client) {
        const int32_t count = game::Read<uint16_t>(client + kClientReceiveCount);
        // The span must start at 0 or later, must not end before it starts, and must end within
        // the received count; otherwise handlers get the opcode with null data. Start 10 and end
        // 25 give 15 bytes at buffer offset 10.
        if (g_pendingStart >= 0 && g_pendingStart <= end && end <= count) {
            message.data = reinterpret_cast<const unsigned char*>(client + kClientReceiveBuffer +
                                                                  static_cast<uint32_t>(g_pendingStart));
            message.size = static_cast<uint32_t>(end - g_pendingStart);
        }
    }
    g_lastMessageTime = sdk::MsSinceStart();
    // Time and opcode are recorded for every delivery, whether or not data was found.
    g_ring[g_delivered % kRecentOpcodes] = message.opcode;
    ++g_delivered;

    const auto hold = internal::LockHost();
    for (MessageHandler& handler : MessageHandlers()) handler(message);
}

void AfterHandlePacket() {
    HookBody([] {
        const uintptr_t client = Client();
        // The packet's last message ends at the final read position.
        if (client) DeliverMessage(game::Read<int32_t>(client + kClientReadPosition));
    });
    g_pending = false;
    g_inPacket = false;
}

void OnFlush() {
    HookBody([] {
        const uintptr_t client = Client();
        // Nothing is read when no sent handler is registered or the send count is 0.
        if (!client || SentHandlers().empty()) return;
        const unsigned int count = game::Read<uint16_t>(client + kClientSendCount);
        if (count == 0) return;
        const auto* data = reinterpret_cast<const unsigned char*>(client + kClientSendBuffer);
        const auto hold = internal::LockHost();
        for (SentHandler& handler : SentHandlers()) handler(data, count);
    });
}

void AddMessageHandler(MessageHandler handler) { MessageHandlers().push_back(std::move(handler)); }
void AddSentHandler(SentHandler handler) { SentHandlers().push_back(std::move(handler)); }
// Swapping with an empty vector releases the storage as well as the elements.
void FreeMessageHandlers() { std::vector<MessageHandler>().swap(MessageHandlers()); }
void FreeSentHandlers() { std::vector<SentHandler>().swap(SentHandlers()); }

bool OutsidePacketHandling() { return !g_inPacket; }
void BeforeTick() {}
void AfterClientUpdate() {}

uint64_t LastMessageTime() { return g_lastMessageTime; }

std::string RecentOpcodes() {
    const uint32_t n = g_delivered < kRecentOpcodes ? g_delivered : kRecentOpcodes;
    std::string text;
    // Lists the last n opcodes oldest first, as two hex digits each separated by spaces, such as
    // "1f 45 b9".
    for (uint32_t i = g_delivered - n; i != g_delivered; ++i) {
        char entry[4];
        std::snprintf(entry, sizeof entry, "%02x", g_ring[i % kRecentOpcodes]);
        if (!text.empty()) text += ' ';
        text += entry;
    }
    return text;
}

// The ring's bytes are left in place, but with g_delivered at 0, RecentOpcodes shows none of them.
void detail::ForgetTaps() {
    g_pending = false;
    g_pendingStart = 0;
    g_pendingOpcode = 0;
    g_inPacket = false;
    g_delivered = 0;
    g_lastMessageTime = 0;
    FreeMessageHandlers();
    FreeSentHandlers();
}

}  // namespace ashen::net
