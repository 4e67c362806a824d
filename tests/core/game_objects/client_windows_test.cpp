// The conversation, targeting, follower, message box, range box, character
// list and foreground readers over the fake client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/client_windows.h"
#include "core/platform/platform.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

using ClientWindows = test::World;

// With no conversation record, every field reads as closed or empty, and no choices are listed.
TEST_F(ClientWindows, NoConversationReadsClosed) {
    const Conversation c = ReadConversation();
    EXPECT_FALSE(c.open);
    EXPECT_FALSE(c.anyChoiceShown);
    EXPECT_EQ(c.speaker, "");
    EXPECT_EQ(c.text, "");
    EXPECT_TRUE(c.choices.empty());
}

TEST_F(ClientWindows, ConversationLinesUpToTheClampedIndex) {
    std::vector<std::string> lines(256);
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = "l" + std::to_string(i);
    const uintptr_t record = m_game.OpenConversation("Old Tam", lines);
    struct Case {
        int32_t last;
        size_t lines;
    };
    // Each case pairs a written last-line index with the expected line count. For example {2, 3}
    // should read back as "l0\nl1\nl2".
    const Case cases[] = {{-3, 1}, {0, 1}, {2, 3}, {255, 256}, {300, 256}};
    for (const Case& c : cases) {
        Write<int32_t>(record + kConversationLastLine, c.last);
        const Conversation conversation = ReadConversation();
        EXPECT_TRUE(conversation.open);
        EXPECT_EQ(conversation.speaker, "Old Tam");
        // The lines are joined by single feeds with none trailing, so the number of feeds plus one
        // is the number of lines.
        const size_t feeds = std::count(conversation.text.begin(), conversation.text.end(), '\n');
        EXPECT_EQ(feeds + 1, c.lines) << c.last;
        EXPECT_EQ(conversation.text.substr(0, 2), "l0");
    }
}

TEST_F(ClientWindows, ConversationTextsAreJoinedAndBounded) {
    const std::string longLine(600, 'x');
    const uintptr_t record = m_game.OpenConversation("", {"Hello.", "", "Bye."});
    // Three lines give two feeds even though the middle line is empty.
    EXPECT_EQ(ReadConversation().text, "Hello.\n\nBye.") << "an empty line keeps its feed";
    // Fields without their zero are cut at their bounds.
    std::memset(reinterpret_cast<void*>(record + kConversationLines), 'x', 516);
    std::memset(reinterpret_cast<void*>(record + kConversationSpeaker), 's', 64);
    // With the last line at 0, only the first line's field is read, so the 512 'x' result shows
    // that field's bound rather than a join of several lines.
    Write<int32_t>(record + kConversationLastLine, 0);
    const Conversation c = ReadConversation();
    EXPECT_EQ(c.text, std::string(512, 'x'));
    EXPECT_EQ(c.speaker, std::string(64, 's'));
}

// Choices come from the record in order with their own numbers. A choice counts as shown only when
// a listed, unhidden window carries the matching control id. Here 452 pairs with choice 0 and 455
// with choice 3, i.e. 452 plus the number, so Sell (453) has no button.
TEST_F(ClientWindows, ChoicesAndTheirButtons) {
    m_game.EnterWorld();
    m_game.OpenConversation("Smith", {"What will it be?"}, {{0, "Buy"}, {1, "Sell"}, {3, "Leave"}});
    const uintptr_t buy = m_game.AddWindow(0, 0, 10, 10);
    const uintptr_t leave = m_game.AddWindow(0, 0, 10, 10);
    Write<uint32_t>(buy + kWindowControlId, 452);
    Write<uint32_t>(leave + kWindowControlId, 455);
    m_game.ListWindow(buy);
    m_game.ListWindow(leave);

    Conversation c = ReadConversation();
    ASSERT_EQ(c.choices.size(), 3u);
    EXPECT_EQ(c.choices[0].number, 0);
    EXPECT_EQ(c.choices[1].number, 1);
    EXPECT_EQ(c.choices[2].number, 3);
    EXPECT_EQ(c.choices[2].text, "Leave");
    EXPECT_TRUE(c.choices[0].shown);
    EXPECT_FALSE(c.choices[1].shown) << "no button";
    EXPECT_TRUE(c.choices[2].shown);
    EXPECT_TRUE(c.anyChoiceShown);

    // Hiding both buttons leaves no shown choice, so anyChoiceShown turns false as well.
    Write<uint32_t>(buy + kWindowHidden, 1);
    Write<uint32_t>(leave + kWindowHidden, 1);
    c = ReadConversation();
    EXPECT_FALSE(c.choices[0].shown);
    EXPECT_FALSE(c.choices[2].shown);
    EXPECT_FALSE(c.anyChoiceShown) << "every button hidden or missing";

    // The first window with the control id decides.
    const uintptr_t second = m_game.AddWindow(0, 0, 10, 10);
    // A later window with 452 is listed after the hidden first one, and choice 0 stays unshown.
    Write<uint32_t>(second + kWindowControlId, 452);
    m_game.ListWindow(second);
    EXPECT_FALSE(ReadConversation().choices[0].shown);

    // With the game-state pointer cleared, the choices still come from the conversation record,
    // but no button lookup can mark one shown.
    Write<uint32_t>(Addresses.pGame, 0);
    c = ReadConversation();
    EXPECT_EQ(c.choices.size(), 3u) << "without a game state the buttons are not found";
    EXPECT_FALSE(c.anyChoiceShown);
}

// Only targeting on with chosen spell 0 counts as targeting without a spell. TargetingKind returns
// the stored kind (7) only in that case and -1 in every other.
TEST_F(ClientWindows, Targeting) {
    const uintptr_t game = m_game.GameState();
    Write<uint32_t>(game + kGameTargetingKind, 7);
    struct Case {
        uint32_t targeting;
        uint32_t spell;
        bool withoutSpell;
        int32_t kind;
    };
    const Case cases[] = {{0, 0, false, -1}, {1, 0, true, 7}, {1, 12, false, -1}, {0, 12, false, -1}};
    for (const Case& c : cases) {
        Write<uint32_t>(game + kGameTargeting, c.targeting);
        Write<uint32_t>(game + kGameChosenSpell, c.spell);
        EXPECT_EQ(TargetingWithoutSpell(), c.withoutSpell) << c.targeting << " " << c.spell;
        EXPECT_EQ(TargetingKind(), c.kind) << c.targeting << " " << c.spell;
    }
    Write<uint32_t>(game + kGameTargeting, 1);
    Write<uint32_t>(game + kGameChosenSpell, 0);
    // The one combination that gave true and 7 now gives false and -1, because the game-state
    // pointer is null.
    Write<uint32_t>(Addresses.pGame, 0);
    EXPECT_FALSE(TargetingWithoutSpell());
    EXPECT_EQ(TargetingKind(), -1);
}

TEST_F(ClientWindows, MessageBoxAndRangeBox) {
    int32_t low = 9, high = 9;
    // Before any box opens, both outputs are overwritten with 0, replacing the 9s.
    RangeBoxRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    EXPECT_FALSE(RangeBoxOpen());
    EXPECT_FALSE(MessageBoxOpen());
    EXPECT_FALSE(MessageBoxWordIsOne());

    // In both openings the low output is the smaller value: (50, 10) reads as 10..50, and (-5, 3)
    // as -5..3, so negative bounds pass through.
    m_game.OpenRangeBox(50, 10);
    EXPECT_TRUE(RangeBoxOpen());
    RangeBoxRange(low, high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 50);
    m_game.OpenRangeBox(-5, 3);
    RangeBoxRange(low, high);
    EXPECT_EQ(low, -5);
    EXPECT_EQ(high, 3);

    // The box opens with its word not equal to 1; writing 1 into that word flips
    // MessageBoxWordIsOne.
    const uintptr_t box = m_game.OpenMessageBox(2);
    EXPECT_TRUE(MessageBoxOpen());
    EXPECT_FALSE(MessageBoxWordIsOne());
    Write<uint32_t>(box + kMessageBoxWord, 1);
    EXPECT_TRUE(MessageBoxWordIsOne());
}

// Only followers with a nonzero id and a nonzero word at +72 are listed, in slot order. Slot 1
// (word 0) and slot 2 (id 0) drop out, leaving ids 11 and 14.
TEST_F(ClientWindows, FollowersWithAnIdAndAWord) {
    EXPECT_TRUE(Followers().empty());
    m_game.SetFollower(0, 11, 1, 2, 3, true);
    m_game.SetFollower(1, 12, 0);   // no word at +72
    m_game.SetFollower(2, 0, 5);    // no id
    m_game.SetFollower(3, 14, 9, 8, 7, false);
    const std::vector<Follower> followers = Followers();
    ASSERT_EQ(followers.size(), 2u);
    EXPECT_EQ(followers[0].id, 11u);
    EXPECT_EQ(followers[0].word72, 1u);
    EXPECT_EQ(followers[0].word76, 2u);
    EXPECT_EQ(followers[0].word80, 3u);
    EXPECT_TRUE(followers[0].flag);
    EXPECT_EQ(followers[1].id, 14u);
    EXPECT_FALSE(followers[1].flag);
}

// Every entry of the connection menu is returned, empty ones included, so two names give four
// slots, each with its index. The first slot's word40 reads 100 here.
TEST_F(ClientWindows, TheCharacterList) {
    EXPECT_TRUE(ReadCharacterList().empty());
    const uintptr_t menu = m_game.ShowConnectionMenu({"Wren", "Rook"});
    const std::vector<CharacterSlot> slots = ReadCharacterList();
    ASSERT_EQ(slots.size(), 4u) << "empty entries included";
    EXPECT_EQ(slots[0].slot, 0);
    EXPECT_EQ(slots[0].name, "Wren");
    EXPECT_EQ(slots[0].word40, 100u);
    EXPECT_EQ(slots[1].name, "Rook");
    EXPECT_EQ(slots[2].name, "");
    EXPECT_EQ(slots[3].slot, 3);
    // A name that fills its field is cut at 32 characters.
    std::memset(reinterpret_cast<void*>(menu + kMenuCharacters), 'n', 40);
    // The 40 written characters overrun the field, yet the name comes back as exactly 32.
    EXPECT_EQ(ReadCharacterList()[0].name, std::string(32, 'n'));
    // A menu of another class lists nothing.
    Write<uint32_t>(menu + kMenuClass, 0x1234);
    // The list is read only from a menu of the expected class.
    EXPECT_TRUE(ReadCharacterList().empty());
}

// GameInForeground compares the platform's foreground window with the game's own window. Both
// handles are faked here.
TEST_F(ClientWindows, TheGameInTheForeground) {
    platform::UseFakeInput(true);
    platform::SetFakeOwnWindow(0x100);
    platform::SetFakeForegroundWindow(0x100);
    EXPECT_TRUE(GameInForeground());
    platform::SetFakeForegroundWindow(0x200);
    EXPECT_FALSE(GameInForeground());
    // The fakes are reset so later tests do not inherit these handles.
    platform::SetFakeOwnWindow(0);
    platform::SetFakeForegroundWindow(0);
    platform::UseFakeInput(false);
}

}  // namespace
}  // namespace ashen::game
