// The fake client's chat: its manager and the print function of its chat
// window, which keeps what it is asked to show.
#include "core/game/memory.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

using namespace kit;

struct FakeGame::PlayedChat {
    // Kept only when called as the client takes it: with the client's manager.
    static void PrintWindow(void* manager, uint32_t channel, const char* format, const char* text) {
        FakeGame& g = Called("fnChatPrintWindow", reinterpret_cast<uintptr_t>(manager), {channel});
        if (!manager || game::ReadPointer(g.m_played.addresses.pChatManager) != reinterpret_cast<uintptr_t>(manager))
            return;
        g.chatPrinted.push_back({channel, format ? format : "", text ? text : ""});
    }
};

void FakeGame::PlayChatFunctions() {
    game::AddressSlots& a = m_played.addresses;
    a.fnChatPrintWindow = reinterpret_cast<uintptr_t>(&PlayedChat::PrintWindow);
    // The client makes the manager with its chat window.
    a.pChatManager = Global(Record(kPlaceBytes));
}

std::vector<std::string> FakeGame::ChatTexts() const {
    std::vector<std::string> texts;
    for (const FakeChatLine& line : chatPrinted)
        if (line.format == "%s") texts.push_back(line.text);
    return texts;
}

}  // namespace ashen::sim
