// Delivery of the server's messages and the client's flushes through the
// taps, with the fake client calling the hooks in the order the client does.
#include "core/net/taps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/patch/patch.h"
#include "core/platform/platform.h"
#include "sim/kit/fake_game.h"
#include "tests/support/test_support.h"

namespace ashen::net {
namespace {

// One call to the message handler as recorded: the data copied into a string, whether a data
// pointer came at all, and where it pointed.
struct Delivered {
    uint8_t opcode;
    std::string bytes;
    bool hasData;
    size_t offset;  // of the data in the receive buffer
    bool inside;    // delivered while the client was still inside its packet handling body
};

// Fixture that points the game addresses at a fake client, installs the taps, and records each
// delivered message and each sent flush; the fake clock starts each test at 5000 ms.
class Taps : public ::testing::Test {
protected:
    void SetUp() override {
        log::detail::Reset(m_logFolder.Path());
        m_clock.tickMs = 5000;
        platform::UseFakeClock(&m_clock);
        // The taps are forgotten before the fake game's addresses are set and the taps installed,
        // which is also the state TearDown leaves behind.
        detail::ForgetTaps();
        game::Addresses = m_game.Addresses();
        ASSERT_TRUE(InstallTaps());
        AddMessageHandler([this](const Message& m) {
            // Offsets are measured from the fake client's receive buffer, which lies at
            // kClientReceiveBuffer inside the client record.
            const auto buffer = reinterpret_cast<const unsigned char*>(m_game.Client() + kClientReceiveBuffer);
            m_delivered.push_back({m.opcode, m.data ? std::string(reinterpret_cast<const char*>(m.data), m.size) : "",
                                   m.data != nullptr, m.data ? static_cast<size_t>(m.data - buffer) : 0,
                                   m_inBody});
            // A message that arrives without a data pointer must also report size 0.
            if (!m.data) {
                EXPECT_EQ(m.size, 0u);
            }
        });
        AddSentHandler([this](const unsigned char* data, unsigned int size) {
            m_sent.emplace_back(reinterpret_cast<const char*>(data), size);
        });
    }
    void TearDown() override {
        patch::UndoAll();
        detail::ForgetTaps();
        platform::UseFakeClock(nullptr);
        log::detail::Reset("");
    }

    // The client handles a packet of `bytes` with `body`; m_inBody marks the body.
    void Packet(const std::string& bytes, const std::function<void()>& body) {
        // The bytes go into the receive buffer before HandlePacket runs, and m_inBody is true only
        // while body runs, so a delivery marked not inside came after the body returned.
        m_game.ReceiveBytes(bytes);
        m_game.HandlePacket([&] {
            m_inBody = true;
            body();
            m_inBody = false;
        });
    }

    ashen::test::TempFolder m_logFolder;
    platform::FakeClock m_clock;
    sim::FakeGame m_game;
    std::vector<Delivered> m_delivered;
    std::vector<std::string> m_sent;
    bool m_inBody = false;
};

TEST_F(Taps, ThreeMessagesInOneReceiveGiveThreeCallsTheLastFromTheEnd) {
    // One-byte headers: opcode, then the data.
    Packet(std::string("\x0a" "abc" "\x0b" "de" "\x0c" "f", 9), [&] {
        m_game.BeginMessage(1, 10);
        m_game.ReadTo(4);
        EXPECT_TRUE(m_delivered.empty()) << "a message goes out only once the client has handled it";
        m_game.BeginMessage(5, 11);
        m_game.ReadTo(7);
        m_game.BeginMessage(8, 12);
        m_game.ReadTo(9);
    });
    ASSERT_EQ(m_delivered.size(), 3u);
    // The first two messages are delivered while the body still runs, and the last only after it
    // returns, when packet handling ends.
    const Delivered want[] = {{10, "abc", true, 1, true}, {11, "de", true, 5, true}, {12, "f", true, 8, false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_delivered[i].opcode, want[i].opcode);
        EXPECT_EQ(m_delivered[i].bytes, want[i].bytes);
        EXPECT_EQ(m_delivered[i].offset, want[i].offset);
        EXPECT_EQ(m_delivered[i].inside, want[i].inside);
    }
    // RecentOpcodes lists the opcodes in hex, oldest first, separated by spaces.
    EXPECT_EQ(RecentOpcodes(), "0a 0b 0c");
}

TEST_F(Taps, FiveByteHeadersAndTheShortHeaderOfOpcode187) {
    m_game.SetHeaderFlag(true);
    // 5-byte headers, except 187's one byte; a 187 is followed by a 5-byte one.
    m_game.Receive({{20, "hello"}, {187, "xy"}, {21, "z"}, {187, ""}, {22, std::string("\0\1", 2)}});
    ASSERT_EQ(m_delivered.size(), 5u);
    const std::vector<std::string> bytes = {"hello", "xy", "z", "", std::string("\0\1", 2)};
    // 20 at 0 puts "hello" at 5 to 9; 187 at 10, with a one-byte header, puts "xy" at 11; 21 at 13
    // puts "z" at 18; 187 at 19 leaves an empty message at 20; 22 at 20 puts its two bytes at 25.
    const std::vector<size_t> offsets = {5, 11, 18, 20, 25};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_delivered[i].bytes, bytes[i]);
        EXPECT_EQ(m_delivered[i].offset, offsets[i]);
        // Even the empty message after the second 187 has a data pointer, since its extent lies
        // within the received bytes.
        EXPECT_TRUE(m_delivered[i].hasData);
    }
    EXPECT_EQ(RecentOpcodes(), "14 bb 15 bb 16");

    // Without the flag every header is one byte: the same layout would make
    // the message before a 187 four bytes longer.
    m_delivered.clear();
    m_game.SetHeaderFlag(false);
    m_game.Receive({{20, "ab"}, {187, "c"}});
    ASSERT_EQ(m_delivered.size(), 2u);
    EXPECT_EQ(m_delivered[0].bytes, "ab");
    EXPECT_EQ(m_delivered[1].bytes, "c");
}

TEST_F(Taps, AnExtentOutsideTheBufferGivesNoData) {
    struct Case {
        const char* what;
        int32_t start, end;  // message begin position, read position at the end
    };
    // Each case gives a begin and end that do not fit the seven bytes received; the message is
    // still delivered with its opcode, but without data.
    const Case cases[] = {
        {"ends beyond the buffer's count", 1, 9},
        {"ends before it starts", 5, 3},
        {"starts beyond the count", 12, 12},
        {"negative start", -4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_delivered.clear();
        Packet("\x01" "abcdef", [&] {
            m_game.BeginMessage(c.start, 1);
            m_game.ReadTo(c.end);
        });
        ASSERT_EQ(m_delivered.size(), 1u);
        EXPECT_FALSE(m_delivered[0].hasData);
        EXPECT_EQ(m_delivered[0].opcode, 1);
    }
    // The whole buffer and an empty message at its very end still fit.
    m_delivered.clear();
    // Begin 1 with a read position of 7 covers all six data bytes exactly.
    Packet("\x01" "abcdef", [&] {
        m_game.BeginMessage(1, 1);
        m_game.ReadTo(7);
        m_game.BeginMessage(8, 2);
        m_game.ReadTo(8);
    });
    ASSERT_EQ(m_delivered.size(), 2u);
    EXPECT_EQ(m_delivered[0].bytes, "abcdef");
    EXPECT_FALSE(m_delivered[1].hasData) << "position 8 lies beyond the 7 bytes received";
}

// OutsidePacketHandling is false only while the client is inside HandlePacket, even when no
// message begins there.
TEST_F(Taps, APacketWithoutMessagesDeliversNothingAndStopIsBusyOnlyInside) {
    EXPECT_TRUE(OutsidePacketHandling());
    bool outside = true;
    Packet("", [&] { outside = OutsidePacketHandling(); });
    EXPECT_FALSE(outside);
    EXPECT_TRUE(OutsidePacketHandling());
    EXPECT_TRUE(m_delivered.empty());
    EXPECT_FALSE(internal::InsideSdkCode());
}

TEST_F(Taps, FlushesReachTheSentHandlersFromEverySiteAndAnEmptyOneCallsNothing) {
    // Eight flush call sites, numbered 0 to 7, each pass their bytes to the sent handler.
    for (int site = 0; site < 8; ++site) m_game.Flush("site" + std::to_string(site), site);
    ASSERT_EQ(m_sent.size(), 8u);
    EXPECT_EQ(m_sent[7], "site7");
    // The client's checksum runs on every flush, including the empty one that reaches no handler.
    EXPECT_EQ(m_game.checksums, 8) << "the client still computes its checksum";
    m_game.Flush("");
    EXPECT_EQ(m_sent.size(), 8u);
    EXPECT_EQ(m_game.checksums, 9);
}

TEST_F(Taps, TheRingKeepsTheLastThirtyOpcodesAndTheTimeOfTheLast) {
    EXPECT_EQ(RecentOpcodes(), "");
    m_game.Receive({{147, "a"}, {31, "b"}, {93, "c"}});
    // 147, 31 and 93 print as 93, 1f and 5d.
    EXPECT_EQ(RecentOpcodes(), "93 1f 5d");
    const uint64_t before = LastMessageTime();
    m_clock.Advance(250);
    std::vector<sim::ServerMessage> many;
    // After 40 more messages only the last thirty remain, 11 through 40, so the first three and 1
    // to 10 have dropped out of the ring.
    for (int i = 1; i <= 40; ++i) many.push_back({static_cast<uint8_t>(i), ""});
    m_game.Receive(many);
    std::string want;
    for (int i = 11; i <= 40; ++i) {
        char entry[4];
        // A four-byte buffer holds two hex digits and the terminator.
        std::snprintf(entry, sizeof entry, "%02x", i);
        want += (want.empty() ? "" : " ") + std::string(entry);
    }
    EXPECT_EQ(RecentOpcodes(), want);
    // The time moved by exactly the 250 ms advanced between the batches, so it is the time of the
    // newest message.
    EXPECT_EQ(LastMessageTime(), before + 250);
}

// The first added handler records itself, checks from another thread whether the host mutex can be
// taken, then throws, so the second never runs; the fixture's own handler still records both
// messages.
TEST_F(Taps, HandlersRunInOrderUnderTheHostLockAndAThrowLeavesThroughItsRelease) {
    std::vector<int> order;
    bool lockedElsewhere = true;
    AddMessageHandler([&](const Message&) {
        order.push_back(2);
        std::thread other([&] {
            // The probe runs on a separate thread because a recursive mutex lets its holding
            // thread lock it again; only another thread can tell that it is held.
            std::unique_lock<std::recursive_mutex> probe(internal::HostMutex(), std::try_to_lock);
            lockedElsewhere = !probe.owns_lock();
        });
        other.join();
        throw std::runtime_error("broken handler");
    });
    AddMessageHandler([&](const Message&) { order.push_back(3); });
    m_game.Receive({{5, "a"}, {6, "b"}});
    EXPECT_TRUE(lockedElsewhere);
    EXPECT_EQ(order, (std::vector<int>{2, 2})) << "a throw ends that message's round";
    EXPECT_EQ(m_delivered.size(), 2u);
    EXPECT_TRUE(OutsidePacketHandling());
    EXPECT_FALSE(internal::InsideSdkCode());
    std::unique_lock<std::recursive_mutex> probe(internal::HostMutex(), std::try_to_lock);
    EXPECT_TRUE(probe.owns_lock());
}

TEST_F(Taps, WithoutAClientNothingIsDeliveredOrSent) {
    // With the client pointer zeroed, the fake still writes into its own record, but the taps find
    // no client, so nothing is delivered or sent and packet handling still ends.
    game::Write<uint32_t>(game::Addresses.pClient, 0);
    m_game.HandlePacket([&] {
        // The fake client writes into its own record; the taps find none.
        m_game.BeginMessage(1, 9);
        m_game.ReadTo(2);
    });
    m_game.Flush("abc");
    EXPECT_TRUE(m_delivered.empty());
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(OutsidePacketHandling());
}

TEST_F(Taps, InstallTapsTriesEverySiteAndAnswersFalseWhenOneFails) {
    patch::UndoAll();
    detail::ForgetTaps();
    sim::FakeGame other;
    game::Addresses = other.Addresses();
    // The sixth flush site calls something else.
    game::Addresses.callsFlush[5] = other.CallSite(other.Function([] {}));
    // InstallTaps answers false, yet it has patched the handle-packet call, the message-begin site
    // and the flush sites after the failed one, and left the failed site unpatched.
    EXPECT_FALSE(InstallTaps());
    EXPECT_FALSE(other.Unpatched(game::Addresses.callHandlePacket));
    EXPECT_FALSE(other.Unpatched(game::Addresses.midMessageBegin));
    EXPECT_FALSE(other.Unpatched(game::Addresses.callsFlush[7])) << "the sites after the failed one are tried";
    EXPECT_TRUE(other.Unpatched(game::Addresses.callsFlush[5]));
    // UndoAll restores the handle-packet call and the six original bytes at the message-begin
    // site.
    patch::UndoAll();
    EXPECT_TRUE(other.Unpatched(game::Addresses.callHandlePacket));
    const uint8_t* mid = reinterpret_cast<const uint8_t*>(game::Addresses.midMessageBegin);
    EXPECT_EQ(std::vector<uint8_t>(mid, mid + 6), std::vector<uint8_t>(kMessageBeginBytes, kMessageBeginBytes + 6));
}

}  // namespace
}  // namespace ashen::net
