// The shop window over the fake client: which window counts as an open shop,
// its kind, title and currency, the ware lists with their names, the lookup
// by type, the value of a count of a ware and the further fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/game/shop.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// Type 30 has a display name and type 21 has only its key name. Type 40, used on the second list,
// is never registered.
class Shop : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.PutText(m_game.AddType(30, "sword") + kTypeDisplayName, "Short Sword");
        m_game.AddType(21, "gem");
    }
    // The pvp switch picks the shop window class. The first list holds two wares and the second
    // list holds one ware of type 40.
    uintptr_t OpenSmithy(bool pvp = false) {
        return m_game.OpenShop(pvp, "Smithy", 119,
                               {{.typeId = 30, .price = 42.5f, .entryId = 11, .number = 3, .flag = true},
                                {.typeId = 21, .price = 8.0f, .entryId = 12}},
                               {{.typeId = 40, .price = 1.0f, .entryId = 13}});
    }
};

TEST_F(Shop, ANormalShopWithItsWares) {
    EXPECT_FALSE(ShopOpen());
    const uintptr_t window = OpenSmithy();
    EXPECT_TRUE(ShopOpen());
    EXPECT_EQ(OpenShopKind(), NormalShop);
    EXPECT_EQ(ShopName(), "Smithy");
    EXPECT_EQ(ShopCurrencyType(), 119u);

    // Wares come back in list order, with index counting from 0 and the name looked up from each
    // ware's type.
    const std::vector<ShopWare> wares = ShopWares();
    ASSERT_EQ(wares.size(), 2u);
    EXPECT_EQ(wares[0].index, 0);
    EXPECT_EQ(wares[0].entryId, 11u);
    EXPECT_EQ(wares[0].typeId, 30);
    EXPECT_EQ(wares[0].name, "Short Sword");
    EXPECT_EQ(wares[0].price, 42.5);
    EXPECT_EQ(wares[0].number, 3);
    EXPECT_TRUE(wares[0].flag);
    EXPECT_EQ(wares[1].index, 1);
    EXPECT_EQ(wares[1].name, "gem") << "the key name when the display name is empty";
    EXPECT_FALSE(wares[1].flag);
    const std::vector<ShopWare> second = ShopSecondWares();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].name, "") << "a type the client does not know";

    // The lookup searches only the first list, and index is the ware's position in it.
    EXPECT_EQ(ShopWareByType(21).index, 1);
    EXPECT_EQ(ShopWareByType(21).entryId, 12u);
    const ShopWare none = ShopWareByType(40);
    EXPECT_EQ(none.index, -1) << "on the second list only";
    EXPECT_EQ(none.typeId, 0);
    EXPECT_EQ(none.name, "");

    // These further fields are read straight from fixed words of the window, and the amount is
    // kept signed.
    Write<uint8_t>(window + kShopNormalFlag, 1);
    Write<uint8_t>(window + kShopFlag, 1);
    Write<uint32_t>(window + kShopNumber, 388);
    Write<int32_t>(window + kShopAmount, -392);
    EXPECT_TRUE(NormalShopFlag());
    EXPECT_TRUE(ShopWindowFlag());
    EXPECT_EQ(ShopWindowNumber(), 388u);
    EXPECT_EQ(ShopWindowAmount(), -392) << "widened with sign";
}

// A PvP window reads its wares from its own list, so the second list is empty. The normal-shop
// flag stays false even with its byte set.
TEST_F(Shop, APvPShopReadsItsOwnList) {
    const uintptr_t window = OpenSmithy(true);
    Write<uint8_t>(window + kShopNormalFlag, 1);
    EXPECT_EQ(OpenShopKind(), PvPShop);
    ASSERT_EQ(ShopWares().size(), 2u);
    EXPECT_TRUE(ShopSecondWares().empty());
    EXPECT_FALSE(NormalShopFlag());

    // A class that is both: the PvP shop.
    Addresses.vtPvPShop = Addresses.vtNormalShop;
    // When both class constants are equal, a window of that class is reported as PvP, not normal.
    Write<uint32_t>(window + kWindowClass, static_cast<uint32_t>(Addresses.vtNormalShop));
    EXPECT_EQ(OpenShopKind(), PvPShop);
}

// A hidden window, another class, a missing class constant and a zeroed game-state pointer each
// make every shop reader fall back to false, empty, 0 or index -1.
TEST_F(Shop, HiddenForeignOrMissingWindowsAreNoShop) {
    const uintptr_t window = OpenSmithy();
    const auto expectNoShop = [](const char* what) {
        EXPECT_FALSE(ShopOpen()) << what;
        EXPECT_EQ(OpenShopKind(), NoShop) << what;
        EXPECT_EQ(ShopName(), "") << what;
        EXPECT_EQ(ShopCurrencyType(), 0u) << what;
        EXPECT_TRUE(ShopWares().empty()) << what;
        EXPECT_EQ(ShopWareByType(30).index, -1) << what;
        EXPECT_EQ(ShopWindowNumber(), 0u) << what;
    };
    Write<uint32_t>(window + kWindowHidden, 1);
    expectNoShop("hidden");
    Write<uint32_t>(window + kWindowHidden, 0);
    Write<uint32_t>(window + kWindowClass, static_cast<uint32_t>(Addresses.vtContainerGUI));
    expectNoShop("another class");
    Write<uint32_t>(window + kWindowClass, static_cast<uint32_t>(Addresses.vtNormalShop));
    EXPECT_TRUE(ShopOpen());
    // With the class constant at 0, a class word of 0 must not match, so a build without the class
    // never finds a shop.
    Addresses.vtNormalShop = 0;
    Write<uint32_t>(window + kWindowClass, 0);
    expectNoShop("a class word of 0 when the build has no such class");
    // Addresses are reloaded from the fake client, undoing the zeroed constant before the
    // game-state pointer is cleared.
    Addresses = m_game.Addresses();
    Write<uint32_t>(Addresses.pGame, 0);
    expectNoShop("no game state");
}

// At most 64 entries are read, and a zero or negative count reads none. The last type id read
// shows the entries were taken in order from the start, for example count 3 ending at type 1002.
TEST_F(Shop, AListIsReadUpTo64Entries) {
    std::vector<sim::FakeWare> wares;
    for (int i = 0; i < 64; ++i) wares.push_back({.typeId = 1000 + i, .price = 1.0f});
    struct Case {
        int32_t count;
        size_t read;
    };
    const Case cases[] = {{100, 64}, {64, 64}, {3, 3}, {0, 0}, {-5, 0}};
    const uintptr_t list = m_game.WareList(wares);
    for (const Case& c : cases) {
        Write<int32_t>(list + kWareCount, c.count);
        const std::vector<ShopWare> read = ReadShopList(list);
        ASSERT_EQ(read.size(), c.read) << c.count;
        if (!read.empty()) {
            EXPECT_EQ(read.back().typeId, 1000 + static_cast<int32_t>(c.read) - 1);
        }
    }
    EXPECT_TRUE(ReadShopList(0).empty());
}

TEST_F(Shop, TheValueOfACountInSinglePrecision) {
    struct Case {
        float price;
        int32_t count;
        int64_t value;
    };
    const Case cases[] = {
        {2.5f, 3, 7},
        {0.1f, 3, 0},        // 0.3000000119 truncated
        {-2.5f, 3, -7},      // toward zero
        {8.0f, 0, 0},
        {16777216.0f, 3, 50331648},
        {1e30f, 1, std::numeric_limits<int64_t>::max()},  // beyond 64 bits: the largest
        {-1e30f, 1, std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 2, 0},
    };
    for (const Case& c : cases) {
        ShopWare ware;
        ware.price = c.price;
        EXPECT_EQ(ShopWareValue(ware, c.count), c.value) << c.price << " x " << c.count;
    }
}

// The further list is found through a window word and read entry by entry, and its number is taken
// from the list itself.
TEST_F(Shop, TheFurtherListAndTheHiddenControl) {
    const uintptr_t window = OpenSmithy();
    EXPECT_TRUE(ShopOtherList().empty());
    EXPECT_EQ(ShopOtherListNumber(), 0u);
    const uintptr_t other = m_game.WareList({{.typeId = 21, .price = 0.5f, .entryId = 7, .number = -2, .otherFlag = true}});
    Write<uint32_t>(other + kWareListNumber, 1968);
    Write<uint32_t>(window + kShopOtherList, static_cast<uint32_t>(other));
    const std::vector<ShopOtherEntry> entries = ShopOtherList();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].flag);
    EXPECT_EQ(entries[0].entryId, 7u);
    EXPECT_EQ(entries[0].typeId, 21);
    EXPECT_EQ(entries[0].number, -2);
    EXPECT_EQ(entries[0].price, 0.5);
    EXPECT_EQ(ShopOtherListNumber(), 1968u);

    // The control check walks the window chain from the shop's controls word. It looks for the
    // control with kShopHiddenControlId and reports that control's hidden word, so a hidden first
    // window does not count. A chain that loops back without the control still ends, with false.
    EXPECT_FALSE(ShopControlHidden()) << "no controls";
    const uintptr_t first = m_game.AddWindow(0, 0, 10, 10);
    const uintptr_t control = m_game.AddWindow(0, 0, 10, 10);
    Write<uint32_t>(window + kShopControls, static_cast<uint32_t>(first));
    Write<uint32_t>(first + kWindowNext, static_cast<uint32_t>(control));
    Write<uint32_t>(first + kWindowHidden, 1);
    Write<uint32_t>(control + kWindowControlId, kShopHiddenControlId);
    EXPECT_FALSE(ShopControlHidden());
    Write<uint32_t>(control + kWindowHidden, 1);
    EXPECT_TRUE(ShopControlHidden());
    Write<uint32_t>(control + kWindowControlId, 5);
    Write<uint32_t>(control + kWindowNext, static_cast<uint32_t>(first));
    EXPECT_FALSE(ShopControlHidden()) << "a looping chain without the control";
}

}  // namespace
}  // namespace ashen::game
