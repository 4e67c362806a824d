/*
 * Drives the client's chat through its memory and functions at the addresses in Addresses: it
 * prints into the window or a channel, asks whether a channel listens to a name, and walks the
 * chat lines and the slash-command table. Each walk is bounded by a count or byte limit. It also
 * decodes Say2 messages into lines, splitting a sender or speaker prefix off at the first colon.
 */
#include "core/chat/chat.h"

#include <algorithm>
#include <cstring>

#include "core/game/addresses.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/net/decoders.h"
#include "core/platform/platform.h"

namespace ashen::game {

namespace {

// Bounds of the walks over the client's lists.
constexpr int kMostChatLines = 1024;
// Each slash entry is 0x34 bytes long. A table larger than kMostSlashBytes is taken as not valid,
// and SlashCommands returns no commands for it.
constexpr uintptr_t kSlashEntrySize = 0x34;
constexpr uintptr_t kMostSlashBytes = 0xCB53;

// A client text of a chat node or a slash entry; empty when not valid.
std::string ReadChatText(uintptr_t address) {
    std::string text;
    ReadClientString(address, text);
    return text;
}

// A name's characters where the client's text can point at them: the name's
// own, or a copy below 4 GB when a long name lies above.
struct LowCopy {
    // Stays null when the low allocation fails, and ChatIsListening then returns false.
    const char* characters = nullptr;
    void* block = nullptr;
    size_t bytes = 0;

    explicit LowCopy(const std::string& text) {
        if (text.size() <= kClientStringInline || reinterpret_cast<uintptr_t>(text.c_str()) <= UINT32_MAX) {
            characters = text.c_str();
            return;
        }
        // The copy includes the terminator, so the block is a C string. The destructor frees it
        // with the same byte count.
        bytes = text.size() + 1;
        block = platform::AllocLow(bytes);
        if (!block) return;
        std::memcpy(block, text.c_str(), bytes);
        characters = static_cast<const char*>(block);
    }
    ~LowCopy() {
        if (block) platform::FreeLow(block, bytes);
    }
    LowCopy(const LowCopy&) = delete;
    LowCopy& operator=(const LowCopy&) = delete;
};

void* ChatManager() {
    return reinterpret_cast<void*>(ReadPointer(Addresses.pChatManager));
}

void Print(uintptr_t function, uint32_t channel, const std::string& text) {
    void* manager = ChatManager();
    if (!manager || text.empty() || !function) return;
    // The text is passed as the argument of "%s", so any '%' in it is printed as it stands rather
    // than read as a format directive.
    reinterpret_cast<ChatPrintFunction>(function)(manager, channel, "%s", text.c_str());
}

}  // namespace

void ChatPrint(const std::string& text) {
    Print(Addresses.fnChatPrintWindow, 0, text);
}

void ChatPrintChannel(uint8_t channel, const std::string& text) {
    Print(Addresses.fnChatPrintChannel, channel, text);
}

bool ChatIsListening(uint8_t channel, const std::string& name) {
    void* manager = ChatManager();
    if (!manager || !Addresses.fnChatIsListening) return false;
    const auto function = reinterpret_cast<ChatIsListeningFunction>(Addresses.fnChatIsListening);
    // A name longer than 15 characters is not copied into the text: the
    // client reads it through a 32-bit pointer. Where the caller's characters
    // lie above 4 GB (64-bit builds, which only play the client), a low copy
    // stands in for them.
    LowCopy low(name);
    ClientString text;
    if (!low.characters || !MakeClientString(low.characters, name.size(), text)) return false;
    // Only the low byte of the function's result is tested.
    return (function(manager, channel, &text) & 0xFF) != 0;
}

std::string StripColourCodes(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@') {
            plain.push_back(text[i]);
            continue;
        }
        // An '@' and the two characters after it are dropped, so "@12Bob" gives "Bob". An '@'
        // among the last two characters ends the text there, so "ab@1" gives "ab".
        if (i + 2 >= text.size()) break;
        i += 2;
    }
    return plain;
}

std::vector<ChatLine> ChatLines(int maximum) {
    std::vector<ChatLine> lines;
    const uintptr_t manager = ReadPointer(Addresses.pChatManager);
    if (!manager) return lines;
    const uintptr_t head = ReadPointer(manager + 0x30);
    if (!head) return lines;
    const int most = std::min(maximum, kMostChatLines);
    // The list is circular from the head node. The walk stops at a null link, on reaching the head
    // again, or at min(maximum, 1024) lines; a maximum of zero or less reads none.
    for (uintptr_t node = ReadPointer(head); node && node != head && static_cast<int>(lines.size()) < most;
         node = ReadPointer(node)) {
        ChatLine line;
        line.code = Read<uint8_t>(node + 0x20);
        line.text = ReadChatText(node + 0x24);
        line.secondText = ReadChatText(node + 0x08);
        line.value = Read<uint32_t>(node + 0x40);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> SlashCommands() {
    std::vector<std::pair<std::string, std::string>> commands;
    const uintptr_t handler = ReadPointer(Addresses.pSlashHandler);
    if (!handler) return commands;
    const uintptr_t begin = ReadPointer(handler + 0x04);
    const uintptr_t end = ReadPointer(handler + 0x08);
    // Rejects a missing, inverted or oversized table, or one shorter than a single entry. A
    // trailing partial entry is skipped by the loop's bound.
    if (!begin || begin >= end || end - begin > kMostSlashBytes || end - begin < kSlashEntrySize) return commands;
    for (uintptr_t entry = begin; entry + kSlashEntrySize <= end; entry += kSlashEntrySize) {
        // Each pair holds the text at +0x18 first, then the text at the entry's start.
        commands.emplace_back(ReadChatText(entry + 0x18), ReadChatText(entry));
    }
    return commands;
}

}  // namespace ashen::game

namespace ashen::net {

bool ReadSay2(const Message& message, Say2Line& line) {
    if (message.opcode != opcode::Say2 || !message.data) return false;
    // The strings are cleared first so that a reused line keeps no text from an earlier message.
    line.speaker.clear();
    line.sender.clear();
    line.text.clear();
    Reader reader(message);
    const auto first = static_cast<uint8_t>(reader.ReadByte());
    line.kind = first;
    // A first byte from 16 to 23 is grouped and shifted down by 16; the unsigned wrap makes bytes
    // below 16 fail the test. For example, 18 gives channel 2, and 0x85 is not grouped and gives
    // channel 5 with high set.
    line.grouped = static_cast<uint8_t>(first - 16) <= 7;
    const uint8_t value = line.grouped ? static_cast<uint8_t>(first - 16) : first;
    line.channel = value & 0x7F;
    line.high = (value & 0x80) != 0;

    std::string said = reader.ReadString();
    const size_t colon = said.find(':');
    if (line.channel == 6 && colon != std::string::npos) {
        line.sender = said.substr(0, colon);
        line.text = said.substr(colon + 1);
    } else if (line.channel == 7 && colon != std::string::npos) {
        // For channel 7, text keeps the whole said string, prefix included; only the speaker has
        // its colour codes stripped.
        line.speaker = game::StripColourCodes(said.substr(0, colon));
        line.text = std::move(said);
    } else {
        line.text = std::move(said);
    }
    return true;
}

}  // namespace ashen::net
