// The fake client's chat: its manager and the print function of its chat
// window, which keeps what it is asked to show.
#include "core/game/memory.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

using namespace kit;

struct FakeGame::PlayedChat {
    static void PrintWindow(void* manager, uint32_t channel, const char* format, const char* text) {
        FakeGame& g = Called("fnChatPrintWindow", reinterpret_cast<uintptr_t>(manager), {channel});
        g.chatPrinted.push_back({channel, format ? format : "", text ? text : ""});
    }
};

void FakeGame::PlayChatFunctions() {
    game::AddressSlots& a = m_played.addresses;
    a.fnChatPrintWindow = reinterpret_cast<uintptr_t>(&PlayedChat::PrintWindow);
    // The client makes the manager with its chat window.
    a.pChatManager = Global();
}

void FakeGame::OpenChat() {
    const uintptr_t slot = m_played.addresses.pChatManager;
    if (!game::ReadPointer(slot)) PutPointer(slot, Record(kPlaceBytes));
}

}  // namespace ashen::sim
