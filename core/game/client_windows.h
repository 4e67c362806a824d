// Client windows and state readers: an open conversation with its choices,
// the targeting state, the followers, the message box and the range box, the
// connection menu's characters and whether the game's window is in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

struct ConversationChoice {
    int32_t number = 0;  // 0..5
    std::string text;
    bool shown = false;  // its button window is there and not hidden
};

struct Conversation {
    bool open = false;
    bool anyChoiceShown = false;
    std::string speaker;
    std::string text;  // the lines joined by line feeds
    std::vector<ConversationChoice> choices;
};

struct Follower {
    uint32_t id = 0;
    uint32_t word72 = 0;
    uint32_t word76 = 0;
    uint32_t word80 = 0;
    bool flag = false;
};

struct CharacterSlot {
    int32_t slot = 0;  // 0..3
    std::string name;
    uint32_t word40 = 0;
};

Conversation ReadConversation();
// The client waits for a target, and not for a spell's.
bool TargetingWithoutSpell();
// The targeting kind word under the same condition; -1 otherwise.
int32_t TargetingKind();
bool GameInForeground();
bool MessageBoxOpen();
bool MessageBoxWordIsOne();
bool RangeBoxOpen();
// The range box's bounds, the smaller in `low`; both 0 without a range box.
void RangeBoxRange(int32_t& low, int32_t& high);
std::vector<Follower> Followers();
// The four entries of the connection menu; empty without one (or of another class).
std::vector<CharacterSlot> ReadCharacterList();

}  // namespace ashen::game
