#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/chat/chat.h"
#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/platform/platform.h"

namespace {

using namespace ashen;

// A zeroed block of memory below 4 GB standing in for the client's records.
class LowBlock {
public:
    explicit LowBlock(size_t bytes) : m_bytes(bytes), m_block(platform::AllocLow(bytes)) {}
    ~LowBlock() { platform::FreeLow(m_block, m_bytes); }
    LowBlock(const LowBlock&) = delete;
    LowBlock& operator=(const LowBlock&) = delete;

    uintptr_t At(size_t offset) const { return reinterpret_cast<uintptr_t>(m_block) + offset; }
    template <typename T>
    void Put(size_t offset, T value) {
        game::Write<T>(At(offset), value);
    }
    // A 32-bit pointer to another place of the block.
    void PutPointer(size_t offset, uintptr_t target) { Put<uint32_t>(offset, static_cast<uint32_t>(target)); }
    // A client text at `offset`: inline up to 15 characters, else through a
    // pointer to `characters` (an offset into the block).
    void PutText(size_t offset, const std::string& text, size_t characters = 0) {
        if (text.size() <= 15) {
            std::memcpy(reinterpret_cast<void*>(At(offset)), text.c_str(), text.size() + 1);
            Put<uint32_t>(offset + 20, 15);
        } else {
            std::memcpy(reinterpret_cast<void*>(At(characters)), text.c_str(), text.size() + 1);
            PutPointer(offset, At(characters));
            Put<uint32_t>(offset + 20, static_cast<uint32_t>(text.size()));
        }
        Put<uint32_t>(offset + 16, static_cast<uint32_t>(text.size()));
    }

private:
    size_t m_bytes;
    void* m_block;
};

struct PrintCall {
    void* manager;
    uint32_t channel;
    std::string format;
    std::string text;
    std::string shown;  // what a printf-style client would show
};
std::vector<PrintCall> g_prints;

void PlayPrint(void* manager, uint32_t channel, const char* format, const char* text) {
    char shown[256];
    // The client formats its arguments; here the format is always "%s".
    std::snprintf(shown, sizeof shown, "%s", text);
    g_prints.push_back({manager, channel, format, text, shown});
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
    void SetUp() override {
        m_saved = game::Addresses;
        g_prints.clear();
        g_listens.clear();
        g_listenAnswer = 0;
        ASSERT_NE(m_memory.At(0), 0u);
        // The pointer slots lie at the block's start; records follow.
        m_memory.PutPointer(0, m_memory.At(kManager));
        game::Addresses.pChatManager = m_memory.At(0);
        game::Addresses.pSlashHandler = m_memory.At(4);
        game::Addresses.fnChatPrintWindow = reinterpret_cast<uintptr_t>(&PlayPrint);
        game::Addresses.fnChatPrintChannel = reinterpret_cast<uintptr_t>(&PlayPrint);
        game::Addresses.fnChatIsListening = reinterpret_cast<uintptr_t>(&PlayIsListening);
    }
    void TearDown() override { game::Addresses = m_saved; }

    void * Manager() { return reinterpret_cast<void*>(m_memory.At(kManager)); }

    static constexpr size_t kManager = 0x100;
    LowBlock m_memory{0x10000};
    game::AddressSlots m_saved;
};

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

TEST_F(Chat, NothingIsPrintedWithoutAManagerOrText) {
    game::ChatPrint("");
    game::ChatPrintChannel(3, "");
    m_memory.PutPointer(0, 0);
    game::ChatPrint("hello");
    game::ChatPrintChannel(3, "hello");
    EXPECT_FALSE(game::ChatIsListening(1, "Trade"));
    game::Addresses.pChatManager = 0;
    game::ChatPrint("hello");
    EXPECT_FALSE(game::ChatIsListening(1, "Trade"));
    EXPECT_TRUE(g_prints.empty());
    EXPECT_TRUE(g_listens.empty());
}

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

TEST_F(Chat, IsListeningHandsALongNameByPointer) {
    g_listenAnswer = 1;
    const std::string name = "a channel name of 29 letters.";
    EXPECT_TRUE(game::ChatIsListening(2, name));
    ASSERT_EQ(g_listens.size(), 1u);
    EXPECT_EQ(g_listens[0].size, name.size());
    EXPECT_EQ(g_listens[0].capacity, name.size());
    EXPECT_EQ(g_listens[0].name, name);
}

TEST_F(Chat, IsListeningReadsOnlyTheLowByte) {
    g_listenAnswer = 0x100;
    EXPECT_FALSE(game::ChatIsListening(1, "Help"));
    g_listenAnswer = 0xFFFFFF01;
    EXPECT_TRUE(game::ChatIsListening(1, "Help"));
    g_listenAnswer = 0;
    EXPECT_FALSE(game::ChatIsListening(1, "Help"));
}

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

net::Message Say2(const std::vector<unsigned char>& bytes, uint8_t opcode = 147) {
    return net::Message{opcode, bytes.data(), static_cast<uint32_t>(bytes.size())};
}

std::vector<unsigned char> Bytes(uint8_t first, const std::string& text) {
    std::vector<unsigned char> bytes = {first};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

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
    static constexpr size_t kHead = 0x200;
    static size_t Node(int i) { return 0x400 + 0x100 * static_cast<size_t>(i); }

    void SetUp() override {
        Chat::SetUp();
        m_memory.PutPointer(kManager + 0x30, m_memory.At(kHead));
    }
    void PutNode(int i, uint8_t code, const std::string& text, const std::string& second, uint32_t value) {
        const size_t node = Node(i);
        m_memory.Put<uint8_t>(node + 0x20, code);
        m_memory.PutText(node + 0x24, text, node + 0x80);
        m_memory.PutText(node + 0x08, second, node + 0xC0);
        m_memory.Put<uint32_t>(node + 0x40, value);
    }
    void Link(size_t from, size_t to) { m_memory.PutPointer(from, m_memory.At(to)); }
};

TEST_F(ChatList, WalksFromTheHeadsNextUntilTheHead) {
    PutNode(0, 1, "first line", "Bob", 10);
    PutNode(1, 2, "a second line that is long", "a sender named at length", 20);
    PutNode(2, 3, "third", "", 30);
    Link(kHead, Node(0));
    Link(Node(0), Node(1));
    Link(Node(1), Node(2));
    Link(Node(2), kHead);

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

TEST_F(ChatList, BrokenListsEndTheWalk) {
    PutNode(0, 1, "one", "", 1);
    PutNode(1, 2, "two", "", 2);
    Link(kHead, Node(0));
    Link(Node(0), Node(1));
    // Node 1's next is null.
    EXPECT_EQ(game::ChatLines(10).size(), 2u);

    // A loop that never returns to the head stops at the bound.
    Link(Node(1), Node(0));
    EXPECT_EQ(game::ChatLines(7).size(), 7u);
    EXPECT_EQ(game::ChatLines(1 << 30).size(), 1024u);

    m_memory.PutPointer(kManager + 0x30, 0);
    EXPECT_TRUE(game::ChatLines(10).empty());
}

TEST_F(ChatList, InvalidTextsAreEmpty) {
    PutNode(0, 1, "fine", "fine too", 1);
    Link(kHead, Node(0));
    Link(Node(0), kHead);
    m_memory.Put<uint32_t>(Node(0) + 0x24 + 16, 5000);  // size above 4096
    m_memory.Put<uint32_t>(Node(0) + 0x08 + 20, 3);     // capacity below the size
    std::vector<game::ChatLine> lines = game::ChatLines(5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "");
    EXPECT_EQ(lines[0].secondText, "");
}

// The slash-command handler: entries of 0x34 bytes from the address at +4 up
// to the address at +8, each with texts at +0x18 and +0x00.
class Slash : public Chat {
protected:
    static constexpr size_t kHandler = 0x1000;
    static constexpr size_t kEntries = 0x2000;

    void SetUp() override {
        Chat::SetUp();
        m_memory.PutPointer(4, m_memory.At(kHandler));
    }
    void Span(size_t entries, size_t extra = 0) {
        m_memory.PutPointer(kHandler + 4, m_memory.At(kEntries));
        m_memory.PutPointer(kHandler + 8, m_memory.At(kEntries + entries * 0x34 + extra));
    }
};

TEST_F(Slash, ReadsPairsOfTexts) {
    m_memory.PutText(kEntries + 0x18, "/who");
    m_memory.PutText(kEntries + 0x00, "lists who is online now", 0x3000);
    m_memory.PutText(kEntries + 0x34 + 0x18, "/bye");
    Span(2);
    auto commands = game::SlashCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].first, "/who");
    EXPECT_EQ(commands[0].second, "lists who is online now");
    EXPECT_EQ(commands[1].first, "/bye");
    EXPECT_EQ(commands[1].second, "");

    Span(2, 0x20);  // a part entry at the end is not read
    EXPECT_EQ(game::SlashCommands().size(), 2u);
}

TEST_F(Slash, OddSpansReadNothing) {
    Span(0);
    EXPECT_TRUE(game::SlashCommands().empty());
    Span(0, 0x33);
    EXPECT_TRUE(game::SlashCommands().empty());
    Span(1000);  // 0xCB20 bytes: the most that is read
    EXPECT_EQ(game::SlashCommands().size(), 1000u);
    Span(1001);
    EXPECT_TRUE(game::SlashCommands().empty());
    m_memory.PutPointer(kHandler + 4, m_memory.At(kEntries + 0x34));
    m_memory.PutPointer(kHandler + 8, m_memory.At(kEntries));
    EXPECT_TRUE(game::SlashCommands().empty());
    m_memory.PutPointer(4, 0);
    EXPECT_TRUE(game::SlashCommands().empty());
}

}  // namespace
