/*
 * Tests the chat bridge against a FakeGame. The Chat fixture points game::Addresses at the fake's
 * records and puts PlayPrint and PlayIsListening where the client's chat functions go; they record
 * each call into g_prints and g_listens. Tests then call ChatPrint, ChatIsListening, ChatLines and
 * SlashCommands and check what was recorded. StripColourCodes and ReadSay2 are checked on their
 * own with tables of cases.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/chat/chat.h"
#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "sim/kit/fake_game.h"

namespace {

using namespace ashen;

// A client record laid out by the test: fields written at offsets.
class Record {
public:
    // The base comes from the fake game's Record, sized in bytes; offsets are relative to it.
    Record(sim::FakeGame& game, size_t bytes) : m_game(game), m_base(game.Record(bytes)) {}

    uintptr_t At(size_t offset = 0) const { return m_base + offset; }
    template <typename T>
    void Put(size_t offset, T value) {
        // Writes through game::Write at base plus offset, as the code under test reads it.
        game::Write<T>(At(offset), value);
    }
    // A 32-bit pointer.
    void PutPointer(size_t offset, uintptr_t target) { Put<uint32_t>(offset, static_cast<uint32_t>(target)); }
    // A client text: inline up to 15 characters, else through a pointer to
    // characters of a record of their own.
    void PutText(size_t offset, const std::string& text) { m_game.PutClientText(At(offset), text); }

private:
    sim::FakeGame& m_game;
    uintptr_t m_base;
};

struct PrintCall {
    void* manager;
    uint32_t channel;
    std::string format;
    std::string text;
    std::string shown;  // what a printf-style client would show
};
std::vector<PrintCall> g_prints;

// Records every call; shown is what the client would display when it formats the text as one
// argument.
void PlayPrint(void* manager, uint32_t channel, const char* format, const char* text) {
    char shown[256];
    // The client formats its arguments; here the format is always "%s".
    std::snprintf(shown, sizeof shown, "%s", text);
    g_prints.push_back({manager, channel, format, text, shown});
    // Any format other than "%s" is marked, so a test expecting the text would fail.
    if (std::string(format) != "%s") g_prints.back().shown = "<not formatted as text>";
}

struct ListenCall {
    void* manager;
    uint32_t channel;
    uint32_t size;
    uint32_t capacity;
    std::string name;
};
std::vector<ListenCall> g_listens;
uint32_t g_listenAnswer = 0;

// Reads the name as a client text: size at +16, capacity at +20, characters inline while capacity
// is at most 15, else through the pointer at +0. "Trade" arrives with size 5, capacity 15, inline.
uint32_t PlayIsListening(void* manager, uint32_t channel, const void* name) {
    const auto address = reinterpret_cast<uintptr_t>(name);
    const uint32_t size = game::Read<uint32_t>(address + 16);
    const uint32_t capacity = game::Read<uint32_t>(address + 20);
    const uintptr_t characters = capacity <= 15 ? address : game::ReadPointer(address);
    g_listens.push_back({manager, channel, size, capacity, std::string(reinterpret_cast<const char*>(characters), size)});
    return g_listenAnswer;
}

class Chat : public testing::Test {
protected:
    // Saves Addresses first for TearDown; the recorded calls are globals, so each test starts them
    // empty.
    void SetUp() override {
        m_saved = game::Addresses;
        g_prints.clear();
        g_listens.clear();
        g_listenAnswer = 0;
        game::Addresses = m_game.Addresses();
        // The manager is reached through a global slot, so a test can remove it by zeroing either
        // the slot or pChatManager.
        m_managerSlot = m_game.Global(m_manager.At());
        game::Addresses.pChatManager = m_managerSlot;
        game::Addresses.fnChatPrintWindow = reinterpret_cast<uintptr_t>(&PlayPrint);
        game::Addresses.fnChatPrintChannel = reinterpret_cast<uintptr_t>(&PlayPrint);
        game::Addresses.fnChatIsListening = reinterpret_cast<uintptr_t>(&PlayIsListening);
    }
    void TearDown() override { game::Addresses = m_saved; }

    void* Manager() { return reinterpret_cast<void*>(m_manager.At()); }

    sim::FakeGame m_game;
    Record m_manager{m_game, 0x100};
    uintptr_t m_managerSlot = 0;
    game::AddressSlots m_saved;
};

// Percent signs in the text would change the output as a format; passing them as an argument of
// "%s" shows them unchanged.
TEST_F(Chat, PrintPassesTheTextAsAnArgumentOfPercentS) {
    const std::string text = "50%d done, %s left, 100%";
    game::ChatPrint(text);
    ASSERT_EQ(g_prints.size(), 1u);
    EXPECT_EQ(g_prints[0].manager, Manager());
    EXPECT_EQ(g_prints[0].channel, 0u);
    EXPECT_EQ(g_prints[0].format, "%s");
    EXPECT_EQ(g_prints[0].text, text);
    EXPECT_EQ(g_prints[0].shown, text);
}

TEST_F(Chat, PrintChannelPassesTheChannel) {
    game::ChatPrintChannel(9, "guild %n news");
    ASSERT_EQ(g_prints.size(), 1u);
    EXPECT_EQ(g_prints[0].channel, 9u);
    EXPECT_EQ(g_prints[0].format, "%s");
    EXPECT_EQ(g_prints[0].text, "guild %n news");
}

// Empty text, a zero slot and a zero pChatManager each mean no call reaches the client.
TEST_F(Chat, NothingIsPrintedWithoutAManagerOrText) {
    game::ChatPrint("");
    game::ChatPrintChannel(3, "");
    game::Write<uint32_t>(m_managerSlot, 0);
    game::ChatPrint("hello");
    game::ChatPrintChannel(3, "hello");
    EXPECT_FALSE(game::ChatIsListening(1, "Trade"));
    game::Addresses.pChatManager = 0;
    game::ChatPrint("hello");
    EXPECT_FALSE(game::ChatIsListening(1, "Trade"));
    EXPECT_TRUE(g_prints.empty());
    EXPECT_TRUE(g_listens.empty());
}

// Fifteen characters still fit inline with capacity 15.
TEST_F(Chat, IsListeningHandsAShortNameInline) {
    g_listenAnswer = 1;
    EXPECT_TRUE(game::ChatIsListening(4, "Trade"));
    ASSERT_EQ(g_listens.size(), 1u);
    EXPECT_EQ(g_listens[0].manager, Manager());
    EXPECT_EQ(g_listens[0].channel, 4u);
    EXPECT_EQ(g_listens[0].size, 5u);
    EXPECT_EQ(g_listens[0].capacity, 15u);
    EXPECT_EQ(g_listens[0].name, "Trade");

    EXPECT_TRUE(game::ChatIsListening(4, "fifteen letters"));
    EXPECT_EQ(g_listens[1].capacity, 15u);
    EXPECT_EQ(g_listens[1].name, "fifteen letters");
}

// A 29-character name goes by pointer, with capacity equal to its size.
TEST_F(Chat, IsListeningHandsALongNameByPointer) {
    g_listenAnswer = 1;
    const std::string name = "a channel name of 29 letters.";
    EXPECT_TRUE(game::ChatIsListening(2, name));
    ASSERT_EQ(g_listens.size(), 1u);
    EXPECT_EQ(g_listens[0].size, name.size());
    EXPECT_EQ(g_listens[0].capacity, name.size());
    EXPECT_EQ(g_listens[0].name, name);
}

// 0x100 has a zero low byte and reads false; 0xFFFFFF01 has low byte 1 and reads true.
TEST_F(Chat, IsListeningReadsOnlyTheLowByte) {
    g_listenAnswer = 0x100;
    EXPECT_FALSE(game::ChatIsListening(1, "Help"));
    g_listenAnswer = 0xFFFFFF01;
    EXPECT_TRUE(game::ChatIsListening(1, "Help"));
    g_listenAnswer = 0;
    EXPECT_FALSE(game::ChatIsListening(1, "Help"));
}

// Each '@' removes itself and the next two characters, fewer at the end: in "a@@@b" the first '@'
// takes the other two.
TEST(StripColourCodes, Cases) {
    struct Case {
        const char* text;
        const char* plain;
    } cases[] = {
        {"@r1Hello", "Hello"},
        {"Hello", "Hello"},
        {"", ""},
        {"Bye@", "Bye"},
        {"Bye@r", "Bye"},
        {"Bye@r1", "Bye"},
        {"@r1Sir @g2Bob@w1!", "Sir Bob!"},
        {"a@@@b", "ab"},
        {"@", ""},
        {"50% off", "50% off"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::StripColourCodes(c.text), c.plain) << c.text;
}

// The message points into `bytes`, which must outlive it.
net::Message Say2(const std::vector<unsigned char>& bytes, uint8_t opcode = 147) {
    return net::Message{opcode, bytes.data(), static_cast<uint32_t>(bytes.size())};
}

// Kind byte, then the text, then a terminating zero.
std::vector<unsigned char> Bytes(uint8_t first, const std::string& text) {
    std::vector<unsigned char> bytes = {first};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// From the table: kinds 16 to 23 are grouped with channel kind minus 16; the high bit sets `high`
// and leaves channel as the low seven bits (0x86 gives 6). Channel 6 splits a sender at the first
// colon; channel 7 takes the colour-stripped speaker before it and keeps the whole text.
TEST(ReadSay2, ChannelsAndTexts) {
    struct Case {
        uint8_t first;
        std::string said;
        int channel;
        bool grouped;
        bool high;
        std::string speaker;
        std::string sender;
        std::string text;
    } cases[] = {
        {18, "hi all", 2, true, false, "", "", "hi all"},
        {16, "x", 0, true, false, "", "", "x"},
        {23, "x", 7, true, false, "", "", "x"},
        {24, "x", 24, false, false, "", "", "x"},
        {8, "You feel better", 8, false, false, "", "", "You feel better"},
        {1, "Guild: hello", 1, false, false, "", "", "Guild: hello"},
        {6, "Bob: see you: soon", 6, false, false, "", "Bob", " see you: soon"},
        {6, "no colon here", 6, false, false, "", "", "no colon here"},
        {22, "Ann:hey", 6, true, false, "", "Ann", "hey"},
        {7, "@r1Guard@w1: Halt", 7, false, false, "Guard", "", "@r1Guard@w1: Halt"},
        {7, "just a line", 7, false, false, "", "", "just a line"},
        {0x86, "Bob:x", 6, false, true, "", "Bob", "x"},
        {0x87, "Bob:x", 7, false, true, "Bob", "", "Bob:x"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = Bytes(c.first, c.said);
        net::Say2Line line;
        // Preset so each case shows an absent speaker or sender is cleared to empty.
        line.speaker = "old";
        line.sender = "old";
        ASSERT_TRUE(net::ReadSay2(Say2(bytes), line)) << int(c.first);
        EXPECT_EQ(line.kind, c.first);
        EXPECT_EQ(line.channel, c.channel) << int(c.first);
        EXPECT_EQ(line.grouped, c.grouped) << int(c.first);
        EXPECT_EQ(line.high, c.high) << int(c.first);
        EXPECT_EQ(line.speaker, c.speaker) << int(c.first);
        EXPECT_EQ(line.sender, c.sender) << int(c.first);
        EXPECT_EQ(line.text, c.text) << int(c.first);
    }
}

// A wrong opcode or no data returns false and leaves every field as it was.
TEST(ReadSay2, OtherOpcodesAndMissingDataLeaveTheLineAlone) {
    std::vector<unsigned char> bytes = Bytes(1, "hello");
    net::Say2Line line;
    line.text = "kept";
    line.channel = 3;
    EXPECT_FALSE(net::ReadSay2(Say2(bytes, 114), line));
    EXPECT_FALSE(net::ReadSay2(net::Message{147, nullptr, 0}, line));
    EXPECT_EQ(line.text, "kept");
    EXPECT_EQ(line.channel, 3);
}

// Without a terminating zero the text runs to the end of the data.
TEST(ReadSay2, CutShortMessagesDecodeWithEndValues) {
    std::vector<unsigned char> bytes = {6, 'B', 'o', 'b', ':', 'h'};  // no zero at the end
    net::Say2Line line;
    ASSERT_TRUE(net::ReadSay2(Say2(bytes), line));
    EXPECT_EQ(line.sender, "Bob");
    EXPECT_EQ(line.text, "h");

    // No byte at all: the channel byte reads as FF.
    line = {};
    line.text = "old";
    ASSERT_TRUE(net::ReadSay2(net::Message{147, bytes.data(), 0}, line));
    // A missing byte reads as 0xFF: channel 0x7F (low seven bits), high set.
    EXPECT_EQ(line.kind, 0xFF);
    EXPECT_EQ(line.channel, 0x7F);
    EXPECT_TRUE(line.high);
    EXPECT_FALSE(line.grouped);
    EXPECT_EQ(line.text, "");
}

// Chat window nodes: next pointer at +0, texts at +0x08 and +0x24, a byte at
// +0x20 and a word at +0x40.
class ChatList : public Chat {
protected:
    // The manager's +0x30 holds the list head.
    void SetUp() override {
        Chat::SetUp();
        m_manager.PutPointer(0x30, m_head.At());
    }
    void PutNode(int i, uint8_t code, const std::string& text, const std::string& second, uint32_t value) {
        Record& node = m_nodes[i];
        node.Put<uint8_t>(0x20, code);
        node.PutText(0x24, text);
        node.PutText(0x08, second);
        node.Put<uint32_t>(0x40, value);
    }
    static void Link(Record& from, const Record& to) { from.PutPointer(0, to.At()); }

    // The head is a node but is never returned as a line.
    Record m_head{m_game, 0x44};
    Record m_nodes[3] = {{m_game, 0x44}, {m_game, 0x44}, {m_game, 0x44}};
};

// The walk starts at the head's next and stops on reaching the head again, returning at most the
// count asked; 0 or a negative count gives nothing.
TEST_F(ChatList, WalksFromTheHeadsNextUntilTheHead) {
    PutNode(0, 1, "first line", "Bob", 10);
    PutNode(1, 2, "a second line that is long", "a sender named at length", 20);
    PutNode(2, 3, "third", "", 30);
    Link(m_head, m_nodes[0]);
    Link(m_nodes[0], m_nodes[1]);
    Link(m_nodes[1], m_nodes[2]);
    Link(m_nodes[2], m_head);

    std::vector<game::ChatLine> lines = game::ChatLines(10);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].code, 1);
    EXPECT_EQ(lines[0].text, "first line");
    EXPECT_EQ(lines[0].secondText, "Bob");
    EXPECT_EQ(lines[0].value, 10u);
    EXPECT_EQ(lines[1].text, "a second line that is long");
    EXPECT_EQ(lines[1].secondText, "a sender named at length");
    EXPECT_EQ(lines[2].secondText, "");  // size 0 is no text
    EXPECT_EQ(lines[2].value, 30u);

    EXPECT_EQ(game::ChatLines(2).size(), 2u);
    EXPECT_TRUE(game::ChatLines(0).empty());
    EXPECT_TRUE(game::ChatLines(-5).empty());
}

// A null next ends the walk with the lines read so far.
TEST_F(ChatList, BrokenListsEndTheWalk) {
    PutNode(0, 1, "one", "", 1);
    PutNode(1, 2, "two", "", 2);
    Link(m_head, m_nodes[0]);
    Link(m_nodes[0], m_nodes[1]);
    // Node 1's next is null.
    EXPECT_EQ(game::ChatLines(10).size(), 2u);

    // A loop that never returns to the head stops at the bound.
    Link(m_nodes[1], m_nodes[0]);
    // A loop never back to the head stops at the count asked, and never past 1024 however large.
    EXPECT_EQ(game::ChatLines(7).size(), 7u);
    EXPECT_EQ(game::ChatLines(1 << 30).size(), 1024u);

    // With no head pointer the list is empty.
    m_manager.PutPointer(0x30, 0);
    EXPECT_TRUE(game::ChatLines(10).empty());
}

TEST_F(ChatList, InvalidTextsAreEmpty) {
    PutNode(0, 1, "fine", "fine too", 1);
    Link(m_head, m_nodes[0]);
    Link(m_nodes[0], m_head);
    // The text's size field at +16 exceeds 4096, so it reads as empty.
    m_nodes[0].Put<uint32_t>(0x24 + 16, 5000);  // size above 4096
    // Capacity 3 is below the 8 characters of "fine too", so that text is empty as well.
    m_nodes[0].Put<uint32_t>(0x08 + 20, 3);     // capacity below the size
    std::vector<game::ChatLine> lines = game::ChatLines(5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "");
    EXPECT_EQ(lines[0].secondText, "");
}

// The slash-command handler: entries of 0x34 bytes from the address at +4 up
// to the address at +8, each with texts at +0x18 and +0x00.
class Slash : public Chat {
protected:
    // The handler, like the manager, is reached through a global slot.
    void SetUp() override {
        Chat::SetUp();
        m_handlerSlot = m_game.Global(m_handler.At());
        game::Addresses.pSlashHandler = m_handlerSlot;
    }
    // Begin at +4, end at +8: `entries` whole entries of 0x34 bytes plus `extra` bytes.
    void Span(size_t entries, size_t extra = 0) {
        m_handler.PutPointer(4, m_entries.At());
        m_handler.PutPointer(8, m_entries.At(entries * 0x34 + extra));
    }

    Record m_handler{m_game, 0x10};
    // One entry beyond the 1000 that are read, so Span(1001) still points inside the record.
    Record m_entries{m_game, 1001 * 0x34};
    uintptr_t m_handlerSlot = 0;
};

// Entry i has its command at i * 0x34 + 0x18 and its description at i * 0x34; an unwritten text
// reads empty.
TEST_F(Slash, ReadsPairsOfTexts) {
    m_entries.PutText(0x18, "/who");
    m_entries.PutText(0x00, "lists who is online now");
    m_entries.PutText(0x34 + 0x18, "/bye");
    Span(2);
    auto commands = game::SlashCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].first, "/who");
    EXPECT_EQ(commands[0].second, "lists who is online now");
    EXPECT_EQ(commands[1].first, "/bye");
    EXPECT_EQ(commands[1].second, "");

    // 2 * 0x34 + 0x20 bytes hold two whole entries; the remainder is skipped.
    Span(2, 0x20);  // a part entry at the end is not read
    EXPECT_EQ(game::SlashCommands().size(), 2u);
}

// Less than one entry reads nothing; 1000 entries (0xCB20 bytes) is the most read, and 1001 reads
// none rather than a truncated list. An end before the begin, or a zero slot, also reads nothing.
TEST_F(Slash, OddSpansReadNothing) {
    Span(0);
    EXPECT_TRUE(game::SlashCommands().empty());
    Span(0, 0x33);
    EXPECT_TRUE(game::SlashCommands().empty());
    Span(1000);  // 0xCB20 bytes: the most that is read
    EXPECT_EQ(game::SlashCommands().size(), 1000u);
    Span(1001);
    EXPECT_TRUE(game::SlashCommands().empty());
    m_handler.PutPointer(4, m_entries.At(0x34));
    m_handler.PutPointer(8, m_entries.At());
    EXPECT_TRUE(game::SlashCommands().empty());
    game::Write<uint32_t>(m_handlerSlot, 0);
    EXPECT_TRUE(game::SlashCommands().empty());
}

}  // namespace
