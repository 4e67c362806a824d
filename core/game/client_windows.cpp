/*
 * Reads the client's open windows and state straight from its memory. Each reader starts from one
 * global pointer in Addresses, returns an empty or default result when that pointer is null, and
 * reads fixed offsets from the record it points at. Conversation choices are also checked against
 * the game state's window list through ForEachWindow. Nothing is kept between calls.
 */
#include "core/game/client_windows.h"

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/containers.h"
#include "core/game/memory.h"
#include "core/platform/platform.h"

namespace ashen::game {

namespace {

// The highest line index a conversation can have, used to clamp the record's last-line word.
constexpr int32_t kLastLineMost = kConversationMostLines - 1;

// Reads a word of the game state only while the client is targeting and no spell is chosen;
// otherwise, or with no game state, it returns `otherwise`. TargetingWithoutSpell passes
// kGameTargeting itself, so it is true exactly under that condition.
uint32_t TargetingWord(uintptr_t offset, uint32_t otherwise) {
    const uintptr_t game = ReadPointer(Addresses.pGame);
    if (!game || Read<uint32_t>(game + kGameTargeting) == 0 || Read<uint32_t>(game + kGameChosenSpell) != 0)
        return otherwise;
    return Read<uint32_t>(game + offset);
}

// The choice's button window is in the window list and not hidden.
bool ButtonShown(uint32_t controlId) {
    uintptr_t button = 0;
    // Stops at the first window whose control id matches, so a later window with the same id is
    // never looked at.
    ForEachWindow([&](uintptr_t window) {
        if (Read<uint32_t>(window + kWindowControlId) == controlId) button = window;
        return button != 0;
    });
    return button && Read<uint32_t>(button + kWindowHidden) == 0;
}

}  // namespace

Conversation ReadConversation() {
    Conversation conversation;
    const uintptr_t record = ReadPointer(Addresses.pConversation);
    if (!record) return conversation;
    conversation.open = true;
    conversation.speaker = ReadText(record + kConversationSpeaker, kConversationSpeakerMost);
    int32_t last = Read<int32_t>(record + kConversationLastLine);
    if (last < 0) last = 0;
    if (last > kLastLineMost) last = kLastLineMost;
    for (int32_t line = 0; line <= last; ++line) {
        // Line feeds go only between lines, so the text has no trailing separator; an empty line
        // still adds one.
        if (line > 0) conversation.text += '\n';
        conversation.text +=
            ReadText(record + kConversationLines + kConversationTextStride * line, kConversationTextMost);
    }
    for (int32_t i = 0; i < kConversationChoiceCount; ++i) {
        ConversationChoice choice;
        choice.text = ReadText(record + kConversationChoices + kConversationTextStride * i, kConversationTextMost);
        // Empty slots are skipped but `number` keeps the slot index, so numbers can have gaps,
        // such as choices 0 and 2.
        if (choice.text.empty()) continue;
        choice.number = i;
        // The button of choice i has control id kChoiceControlId + i.
        choice.shown = ButtonShown(kChoiceControlId + static_cast<uint32_t>(i));
        conversation.anyChoiceShown = conversation.anyChoiceShown || choice.shown;
        conversation.choices.push_back(std::move(choice));
    }
    return conversation;
}

bool TargetingWithoutSpell() { return TargetingWord(kGameTargeting, 0) != 0; }

// Without targeting, 0xFFFFFFFF becomes -1 after the cast.
int32_t TargetingKind() { return static_cast<int32_t>(TargetingWord(kGameTargetingKind, 0xFFFFFFFFu)); }

bool GameInForeground() { return platform::ForegroundIsOurs(); }

bool MessageBoxOpen() { return ReadPointer(Addresses.pMessageBox) != 0; }

bool MessageBoxWordIsOne() {
    const uintptr_t box = ReadPointer(Addresses.pMessageBox);
    // No message box reads as false rather than reading through a null record.
    return box && Read<uint32_t>(box + kMessageBoxWord) == 1;
}

bool RangeBoxOpen() { return ReadPointer(Addresses.pRangeBox) != 0; }

void RangeBoxRange(int32_t& low, int32_t& high) {
    low = high = 0;
    const uintptr_t box = ReadPointer(Addresses.pRangeBox);
    if (!box) return;
    const int32_t first = Read<int32_t>(box + kRangeBoxFirst);
    const int32_t second = Read<int32_t>(box + kRangeBoxSecond);
    // The two fields are ordered, so low <= high whichever field holds the larger bound.
    low = first < second ? first : second;
    high = first < second ? second : first;
}

std::vector<Follower> Followers() {
    std::vector<Follower> followers;
    const uintptr_t record = ReadPointer(Addresses.pFollowerPanel);
    if (!record) return followers;
    for (int i = 0; i < kFollowerCount; ++i) {
        const uintptr_t entry = record + kFollowerStride * i;
        Follower follower;
        follower.id = Read<uint32_t>(entry + kFollowerId);
        follower.word72 = Read<uint32_t>(entry + kFollowerWord72);
        // Entries with a zero id or a zero word72 are skipped, so the vector holds only the filled
        // entries, in panel order.
        if (!follower.id || !follower.word72) continue;
        follower.word76 = Read<uint32_t>(entry + kFollowerWord76);
        follower.word80 = Read<uint32_t>(entry + kFollowerWord80);
        follower.flag = Read<uint32_t>(entry + kFollowerFlag) != 0;
        followers.push_back(follower);
    }
    return followers;
}

std::vector<CharacterSlot> ReadCharacterList() {
    std::vector<CharacterSlot> slots;
    const uintptr_t menu = ReadPointer(Addresses.pConnectionMenu);
    // The record's class word must equal the known class address; a zero vtConnectionMenu also
    // gives an empty list.
    if (!menu || !Addresses.vtConnectionMenu || Read<uint32_t>(menu + kMenuClass) != Addresses.vtConnectionMenu)
        return slots;
    for (int i = 0; i < kMenuCharacterCount; ++i) {
        const uintptr_t entry = menu + kMenuCharacters + kMenuCharacterStride * i;
        // Every one of the slots is listed, even when its name is empty.
        slots.push_back({i, ReadText(entry, kMenuCharacterNameMost), Read<uint32_t>(entry + kMenuCharacterWord)});
    }
    return slots;
}

}  // namespace ashen::game
