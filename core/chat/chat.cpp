#include "core/chat/chat.h"

#include <algorithm>
#include <cstring>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/net/decoders.h"
#include "core/platform/platform.h"

namespace ashen::game {

namespace {

// Bounds of the walks over the client's lists.
constexpr int kMostChatLines = 1024;
constexpr uintptr_t kSlashEntrySize = 0x34;
constexpr uintptr_t kMostSlashBytes = 0xCB53;

// The client's 24-byte text: 16 bytes of characters (or a pointer to them
// when the capacity is above 15), the size and the capacity.
struct TextLayout {
    unsigned char buffer[16] = {};
    uint32_t size = 0;
    uint32_t capacity = 0;
};
static_assert(sizeof(TextLayout) == 24);

// A client text at `address` whose size and capacity lie at the given
// offsets from it: taken when 1 <= size <= 4096, the capacity holds the size
// and the characters are there; otherwise empty.
std::string ReadText(uintptr_t address, uintptr_t sizeOffset, uintptr_t capacityOffset) {
    const uint32_t size = Read<uint32_t>(address + sizeOffset);
    const uint32_t capacity = Read<uint32_t>(address + capacityOffset);
    if (size < 1 || size > 4096 || capacity < size) return {};
    const uintptr_t characters = capacity <= 15 ? address : ReadPointer(address);
    if (!characters) return {};
    return std::string(reinterpret_cast<const char*>(characters), size);
}

// The address of a text's characters as the client holds it: 32 bits.
struct LowCopy {
    uint32_t characters = 0;
    void* block = nullptr;
    size_t bytes = 0;

    explicit LowCopy(const std::string& text) {
        const auto address = reinterpret_cast<uintptr_t>(text.c_str());
        if (address <= UINT32_MAX) {
            characters = static_cast<uint32_t>(address);
            return;
        }
        bytes = text.size() + 1;
        block = platform::AllocLow(bytes);
        if (!block) return;
        std::memcpy(block, text.c_str(), bytes);
        characters = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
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
    TextLayout layout;
    layout.size = static_cast<uint32_t>(name.size());
    if (name.size() <= 15) {
        std::memcpy(layout.buffer, name.data(), name.size());
        layout.capacity = 15;
        return (function(manager, channel, &layout) & 0xFF) != 0;
    }
    // A longer text is not copied: the client only reads it, through a 32-bit
    // pointer to the caller's characters. Where those lie above 4 GB (64-bit
    // builds, which play the client), a low copy stands in for them.
    LowCopy low(name);
    if (!low.characters) return false;
    std::memcpy(layout.buffer, &low.characters, sizeof low.characters);
    layout.capacity = layout.size;
    return (function(manager, channel, &layout) & 0xFF) != 0;
}

std::string StripColourCodes(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@') {
            plain.push_back(text[i]);
            continue;
        }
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
    for (uintptr_t node = ReadPointer(head); node && node != head && static_cast<int>(lines.size()) < most;
         node = ReadPointer(node)) {
        ChatLine line;
        line.code = Read<uint8_t>(node + 0x20);
        line.text = ReadText(node + 0x24, 0x10, 0x14);
        line.secondText = ReadText(node + 0x08, 0x10, 0x14);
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
    if (!begin || begin >= end || end - begin > kMostSlashBytes || end - begin < kSlashEntrySize) return commands;
    for (uintptr_t entry = begin; entry + kSlashEntrySize <= end; entry += kSlashEntrySize) {
        commands.emplace_back(ReadText(entry + 0x18, 0x10, 0x14), ReadText(entry, 0x10, 0x14));
    }
    return commands;
}

}  // namespace ashen::game

namespace ashen::net {

bool ReadSay2(const Message& message, Say2Line& line) {
    if (message.opcode != opcode::Say2 || !message.data) return false;
    line.speaker.clear();
    line.sender.clear();
    line.text.clear();
    Reader reader(message);
    const auto first = static_cast<uint8_t>(reader.ReadByte());
    line.kind = first;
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
        line.speaker = game::StripColourCodes(said.substr(0, colon));
        line.text = std::move(said);
    } else {
        line.text = std::move(said);
    }
    return true;
}

}  // namespace ashen::net
