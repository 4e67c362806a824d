// Fuzzes the delivery of received messages and flushed data: arbitrary bytes
// in the client's buffers and an arbitrary order of the client's message
// begins, read positions, packet ends and flushes. Every message handed out
// must lie inside the received bytes (or have no data), every flush inside
// the sent bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/net/message.h"
#include "core/net/taps.h"
#include "core/platform/platform.h"

namespace {

using namespace ashen;

constexpr size_t kClientBytes = 0x41000;
uintptr_t g_client = 0;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void PlayClient() {
    if (g_client) return;
    void* block = platform::AllocLow(kClientBytes + 16);
    if (!block) __builtin_trap();
    const auto base = reinterpret_cast<uintptr_t>(block);
    g_client = base + 16;
    game::Write<uint32_t>(base, static_cast<uint32_t>(g_client));
    game::Addresses = game::AddressSlots{};
    game::Addresses.pClient = base;
    net::AddMessageHandler([](const net::Message& m) {
        const uintptr_t buffer = g_client + net::kClientReceiveBuffer;
        const uint32_t count = game::Read<uint16_t>(g_client + net::kClientReceiveCount);
        if (!m.data) {
            Check(m.size == 0);
            return;
        }
        const auto at = reinterpret_cast<uintptr_t>(m.data);
        Check(at >= buffer && at + m.size <= buffer + count);
        net::Reader reader(m);
        while (reader.ReadByte() >= 0) {
        }
    });
    net::AddSentHandler([](const unsigned char* data, unsigned int size) {
        Check(reinterpret_cast<uintptr_t>(data) == g_client + net::kClientSendBuffer);
        Check(size > 0 && size == game::Read<uint16_t>(g_client + net::kClientSendCount));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlayClient();
    if (size < 2) return 0;
    // First byte: the header flag; second: how many 4-byte steps follow.
    game::Write<uint8_t>(g_client + net::kClientHeaderFlag, data[0] & 1);
    size_t steps = data[1];
    size_t at = 2;
    if (steps * 4 > size - at) steps = (size - at) / 4;
    const uint8_t* program = data + at;
    at += steps * 4;
    // The rest is what the client received, and also what it sends.
    const size_t received = size - at < 0xFFFF ? size - at : 0xFFFF;
    std::memcpy(reinterpret_cast<void*>(g_client + net::kClientReceiveBuffer), data + at, received);
    game::Write<uint16_t>(g_client + net::kClientReceiveCount, static_cast<uint16_t>(received));
    std::memcpy(reinterpret_cast<void*>(g_client + net::kClientSendBuffer), data + at, received);

    for (size_t i = 0; i < steps; ++i) {
        const uint8_t* step = program + 4 * i;
        const int32_t value = static_cast<int16_t>(step[1] | (step[2] << 8));
        switch (step[0] % 6) {
            case 0: net::BeforeHandlePacket(); break;
            case 1:
                game::Write<int32_t>(g_client + net::kClientReadPosition, value);
                game::Write<uint32_t>(g_client + net::kClientOpcode, step[3]);
                net::OnMessageBegin();
                break;
            case 2: game::Write<int32_t>(g_client + net::kClientReadPosition, value); break;
            case 3: net::AfterHandlePacket(); break;
            case 4:
                game::Write<uint16_t>(g_client + net::kClientSendCount,
                                      static_cast<uint16_t>(static_cast<uint16_t>(value) % (received + 1)));
                net::OnFlush();
                break;
            case 5: net::DeliverMessage(value); break;
        }
    }
    net::AfterHandlePacket();
    Check(net::OutsidePacketHandling());
    return 0;
}
