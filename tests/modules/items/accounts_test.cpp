// Accounts: the slot names of the connection menu, and where a shared bank
// is filed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/start_stop.h"
#include "core/host/profiles.h"
#include "modules/items/accounts.h"
#include "tests/support/module_session.h"

namespace {

using Names = std::array<std::string, accounts::kSlots>;
using ashen::game::CharacterSlot;

// Runs a module session. Before each test it empties the global slot names, so names left by an
// earlier test cannot pass as read ones.
class Accounts : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        accounts::g_slotNames = {};
    }
    // The raw bytes of a slot's name in the menu record.
    static void PutSlotBytes(uintptr_t menu, int slot, const std::string& bytes) {
        // A slot's name starts at kMenuCharacters plus kMenuCharacterStride times the slot number.
        // The bytes are copied exactly as given, with no terminator added.
        const uintptr_t at = menu + ashen::game::kMenuCharacters + ashen::game::kMenuCharacterStride * slot;
        std::memcpy(reinterpret_cast<void*>(at), bytes.data(), bytes.size());
    }
};

// Only a list of exactly four entries is taken, and then each slot's name, even an empty one,
// replaces the old name. A list with no entries, or with three, five or six, returns false and
// leaves the old names untouched.
TEST(AccountsRules, OnlyAListOfFourSlotsIsTaken) {
    const Names before{"a", "b", "c", "d"};
    const struct {
        const char* what;
        std::vector<CharacterSlot> list;
        bool taken;
        Names after;
    } cases[] = {
        {"no entries", {}, false, before},
        {"three entries", {{0, "x"}, {1, "y"}, {2, "z"}}, false, before},
        {"five entries", {{0, "v"}, {1, "w"}, {2, "x"}, {3, "y"}, {0, "z"}}, false, before},
        {"six entries", {{0, "t"}, {1, "u"}, {2, "v"}, {3, "w"}, {4, "x"}, {5, "y"}}, false, before},
        {"four entries", {{0, "Moss"}, {1, ""}, {2, "Wren"}, {3, ""}}, true, {"Moss", "", "Wren", ""}},
    };
    for (const auto& c : cases) {
        // Each case starts from the same four names, so a case that wrongly writes names cannot
        // change the next one.
        accounts::g_slotNames = before;
        EXPECT_EQ(accounts::TakeCharacterList(c.list), c.taken) << c.what;
        EXPECT_EQ(accounts::g_slotNames, c.after) << c.what;
    }
    // This test has no fixture to reset the global afterwards, so it clears the names itself.
    accounts::g_slotNames = {};
}

// The account is the slot name that sorts first once lower-cased, spelled as in its slot, and ties
// go to the earlier slot. For example, with "Zed" and "alice", "alice" is chosen. When the
// character is in no slot (matched ignoring case), the account is the character's own name and
// onAccount is false.
TEST(AccountsRules, FilingOfASharedBank) {
    struct Case {
        const char* character;
        Names slots;
        const char* account;
        bool onAccount;
    };
    const Case cases[] = {
        {"Bob", {"alice", "", "Bob", "carl"}, "alice", true},
        {"bob", {"alice", "", "Bob", "carl"}, "alice", true},
        {"Bob", {"Dan", "Eve", "", ""}, "Bob", false},
        {"Bob", {"", "", "", ""}, "Bob", false},
        {"Bob", {"", "", "", "BOB"}, "BOB", true},
        // Compared lower-cased: "Zed" before "alice" by bytes, not once lowered.
        {"Zed", {"Zed", "alice", "", ""}, "alice", true},
        // Equal once lowered: the earlier slot.
        {"Ann", {"", "ann", "ANN", ""}, "ann", true},
        {"Ann", {"", "ANN", "ann", ""}, "ANN", true},
    };
    for (const Case& c : cases) {
        const accounts::Filing filing = accounts::FilingOf(c.character, c.slots);
        EXPECT_EQ(filing.account, c.account) << c.character;
        EXPECT_EQ(filing.onAccount, c.onAccount) << c.character;
    }
}

// The menu is read at most every 500 ms. After 400 ms the old names still stand, and after 600 ms
// the new ones do.
TEST_F(Accounts, FollowsTheConnectionMenuTwiceASecond) {
    m_game.ShowConnectionMenu({"Wren", "", "Moss", "Tamsin"});
    StartModules();
    EXPECT_EQ(accounts::g_slotNames, (Names{"Wren", "", "Moss", "Tamsin"}));

    // Rearranged: a name moves with its slot, an emptied slot loses its name.
    m_game.ShowConnectionMenu({"Moss", "", "", "Wren"});
    Play(400);
    EXPECT_EQ(accounts::g_slotNames, (Names{"Wren", "", "Moss", "Tamsin"})) << "read at most every 500 ms";
    Play(200);
    EXPECT_EQ(accounts::g_slotNames, (Names{"Moss", "", "", "Wren"}));

    // No menu, or something else where the menu is: the names stay.
    m_game.HideConnectionMenu();
    // A hidden menu does not clear the names.
    Play(1000);
    EXPECT_EQ(accounts::g_slotNames, (Names{"Moss", "", "", "Wren"}));
    const uintptr_t other = m_game.ShowConnectionMenu({"Nobody", "", "", ""});
    // Another class value at kMenuClass makes the record something other than the menu, so it is
    // not read.
    ashen::game::Write<uint32_t>(other + ashen::game::kMenuClass, 0x1234);
    Play(1000);
    EXPECT_EQ(accounts::g_slotNames, (Names{"Moss", "", "", "Wren"}));
}

// A name ends at its first zero byte, or after 32 characters when it has none: 40 'x' bytes read
// as 32, and "ab\0cd" reads as "ab".
TEST_F(Accounts, NamesEndAtTheirZeroOr32Characters) {
    const uintptr_t menu = m_game.ShowConnectionMenu({"", "", "", ""});
    PutSlotBytes(menu, 0, std::string(40, 'x'));
    PutSlotBytes(menu, 1, std::string("ab\0cd", 5));
    StartModules();
    EXPECT_EQ(accounts::g_slotNames, (Names{std::string(32, 'x'), "ab", "", ""}));
}

// The slot names are stored per profile. A new profile starts with none, and switching back brings
// the first profile's names back.
TEST_F(Accounts, NamesComeBackWithTheirProfileAndAfterARestart) {
    m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
    StartModules();
    m_game.HideConnectionMenu();
    Save();

    // Another profile starts from the declared defaults: no names.
    ASSERT_TRUE(ashen::sdk::NewProfile("Other", 1));
    ASSERT_TRUE(ashen::sdk::UseProfile("Other"));
    EXPECT_EQ(accounts::g_slotNames, Names{});
    ASSERT_TRUE(ashen::sdk::UseProfile("Default"));
    EXPECT_EQ(accounts::g_slotNames, (Names{"Wren", "", "Moss", ""}));

    // A new start, no menu seen yet: the names saved last time.
    ASSERT_EQ(Stop(), 1);
    // With the session forgotten and the names cleared, the names after StartModules can only come
    // from what Save wrote to Tarnwick.ini.
    ashen::internal::detail::ForgetSession();
    accounts::g_slotNames = {};
    StartModules();
    EXPECT_EQ(accounts::g_slotNames, (Names{"Wren", "", "Moss", ""}));
    const std::string ini = Read("Tarnwick.ini");
    EXPECT_NE(ini.find("slot0 = Wren"), std::string::npos) << ini;
    EXPECT_NE(ini.find("slot2 = Moss"), std::string::npos) << ini;
}

}  // namespace
