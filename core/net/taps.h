// The taps on the game's traffic: the client's handling of received data is
// wrapped and split into messages where the client begins each one; each
// message goes to the incoming handlers after the client has handled it. The
// eight places where the client flushes its send buffer go to the sent-data
// handlers. Everything here runs on the game's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/net/message.h"

namespace ashen::net {

// The client object's fields that the taps read (offsets from its start).
inline constexpr uintptr_t kClientConnectionState = 0x0C;  // 2 while in the game
inline constexpr uintptr_t kClientReadPosition = 0x14;     // signed 32 bits
inline constexpr uintptr_t kClientReceiveCount = 0x18;     // 16 bits
inline constexpr uintptr_t kClientReceiveBuffer = 0x1C;
inline constexpr uintptr_t kClientSendCount = 0x2001C;     // 16 bits
inline constexpr uintptr_t kClientSendBuffer = 0x20020;
inline constexpr uintptr_t kClientHeaderFlag = 0x400D6;    // 8 bits: messages carry a five-byte header
inline constexpr uintptr_t kClientOpcode = 0x400DC;        // 32 bits; its low byte is the opcode

// The client's store of the opcode at midMessageBegin: mov [edx+0x400DC], esi.
inline constexpr uint8_t kMessageBeginBytes[6] = {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00};
// Its messages have a one-byte header even when the header flag is set.
inline constexpr uint8_t kShortHeaderOpcode = 187;
inline constexpr int kRecentOpcodes = 30;

using MessageHandler = std::function<void(const Message&)>;
using SentHandler = std::function<void(const unsigned char* data, unsigned int size)>;

// Installs every tap (pending patches); true when every one held.
bool InstallTaps();

// The hooks, called from the thunks.
void BeforeHandlePacket();
void AfterHandlePacket();
void OnMessageBegin();
void OnFlush();

// Delivers the pending message, which ends at receive-buffer position `end`.
void DeliverMessage(int32_t end);

void AddMessageHandler(MessageHandler handler);
void AddSentHandler(SentHandler handler);
// Static clean-up at unload.
void FreeMessageHandlers();
void FreeSentHandlers();

// False while the game's thread is inside the client's handling of received data.
bool OutsidePacketHandling();
// The net part's shares of the tick and of the end of the client's update.
void BeforeTick();
void AfterClientUpdate();

// Milliseconds since start of the last delivered message.
uint64_t LastMessageTime();
// The last (up to 30) opcodes delivered, oldest first: "93 1f 5d".
std::string RecentOpcodes();

namespace detail {
// Forgets the tap state and the ring, as a new load of the library does. For tests.
void ForgetTaps();
}  // namespace detail

}  // namespace ashen::net
