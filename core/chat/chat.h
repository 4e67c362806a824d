// The game's chat: lines printed through the client's own chat functions, the
// client's colour codes, the server's chat message and the client's lists of
// chat lines and slash commands.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/net/message.h"

namespace ashen::game {

// The client's chat functions as the system calls them. The print functions
// take their arguments on the stack and the caller removes them; the
// listening test is a member function of the chat manager.
using ChatPrintFunction = void (*)(void* manager, uint32_t channel, const char* format, const char* text);
#if defined(__i386__)
using ChatIsListeningFunction = uint32_t(__attribute__((thiscall)) *)(void* manager, uint32_t channel,
                                                                      const void* name);
#else
using ChatIsListeningFunction = uint32_t (*)(void* manager, uint32_t channel, const void* name);
#endif

// One line of the client's chat window.
struct ChatLine {
    uint8_t code = 0;
    std::string text;
    std::string secondText;
    uint32_t value = 0;
};

// Prints one line into the game's chat window, as text: no character of it
// is read as a format. Nothing happens without a chat manager or with an
// empty text.
void ChatPrint(const std::string& text);
// The same into a chat channel.
void ChatPrintChannel(uint8_t channel, const std::string& text);
// Whether the chat listens to a channel under a name; false without a chat
// manager.
bool ChatIsListening(uint8_t channel, const std::string& name);
// The text without its colour codes: each "@" and the two characters after it.
std::string StripColourCodes(const std::string& text);
// Up to `maximum` lines of the client's chat window, in the order of its list.
std::vector<ChatLine> ChatLines(int maximum);
// The client's slash commands as pairs of texts.
std::vector<std::pair<std::string, std::string>> SlashCommands();

}  // namespace ashen::game

namespace ashen::net {

// A decoded chat line of the server.
struct Say2Line {
    uint8_t channel = 0;
    uint8_t kind = 0;       // the first byte as sent
    bool grouped = false;   // that byte lay in 16..23
    bool high = false;      // bit 7 of the channel value before masking
    std::string speaker;    // channel 7: who speaks
    std::string sender;     // channel 6: the part before the first ":"
    std::string text;
};

// Decodes a chat message of the server; false for any other opcode or a
// message without data, the line then left alone.
bool ReadSay2(const Message& message, Say2Line& line);

}  // namespace ashen::net
