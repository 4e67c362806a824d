// The fake client's chat window: a chat manager whose printing function puts
// each line it is given into `chatPrinted`.
#include "core/game/addresses.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

struct FakeGame::PlayedChat {
    // The client prints through a format; the system hands it "%s" and the line.
    static void Print(void* manager, uint32_t channel, const char* format, const char* text) {
        FakeGame& g = Called("fnChatPrintWindow", reinterpret_cast<uintptr_t>(manager), {channel});
        const bool asTheClientTakesIt = manager && game::ReadPointer(g.m_played.addresses.pChatManager) ==
                                                       reinterpret_cast<uintptr_t>(manager);
        if (asTheClientTakesIt && format && std::string(format) == "%s" && text) g.chatPrinted.push_back(text);
    }
};

void FakeGame::PlayChatFunctions() {
    game::AddressSlots& a = m_played.addresses;
    a.pChatManager = Global(Record(kit::kPlaceBytes));
    a.fnChatPrintWindow = reinterpret_cast<uintptr_t>(&PlayedChat::Print);
}

}  // namespace ashen::sim
