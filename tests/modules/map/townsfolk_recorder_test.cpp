// The shops and banks recorder: bankers and merchants learned walking past,
// who opened the bank, a shop's opening and listing (server messages 31 and
// 32 built by the kit) into the keeper's wares and takes, the listing's end,
// the answer to the price recorder, its texts and settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/settings/config.h"
#include "learned/townsfolk.h"
#include "modules/items/price_book_module.h"
#include "modules/map/townsfolk_recorder.h"
#include "tests/modules/map/world_watch_session.h"

namespace {

using ashen::sim::ShopListing;
using ashen::sim::ShopOpening;
using townsfolk::Person;

constexpr int32_t kBankerType = 61;
constexpr int32_t kShopType = 62;
constexpr int32_t kSwordType = 30;
constexpr int32_t kAxeType = 31;
constexpr uint32_t kOwnRing = 60500;

class Townsfolk : public ashen::test::WorldWatchSession {
protected:
    // Wren is in the world before every test, so each opening and sighting below is on map 1 with
    // her at (100, 100).
    void SetUp() override {
        WorldWatchSession::SetUp();
        EnterWorld();
        // Display names for the two ware types let listed wares be named, as in "Short Sword=4000"
        // below.
        for (const auto& [type, name] : {std::pair{kSwordType, "Short Sword"}, {kAxeType, "Battle Axe"}}) {
            const uintptr_t def = m_game.AddType(type, "thing");
            m_game.PutText(def + ashen::game::kTypeDisplayName, name);
        }
        // A ring inside Wren's container, so a listing that names its id can be written down under
        // the ring's name as a take.
        m_game.AddObject({.id = kOwnRing, .type = 32, .flags = ashen::game::kFlagListed, .container = kWren,
                          .name = "Silver Ring"});
    }
    // Searches g_people by name and gives nullptr when no row has it.
    static const Person* Row(const std::string& name) {
        for (const Person& p : townsfolk::g_people)
            if (p.name == name) return &p;
        return nullptr;
    }
    // Delivers one server message through the fake client.
    void Receive(const ashen::sim::ServerMessage& message) { m_game.Receive({message}); }
    // The client's own shop window with one sword; the server messages that follow give the keeper
    // and the listing.
    void OpenShop() { m_game.OpenShop(false, "Smithy", 119, {{.typeId = kSwordType, .price = 42.5f, .entryId = 1}}); }
    static std::vector<std::string> Wares(const Person& p) {
        std::vector<std::string> wares;
        for (const townsfolk::Ware& w : p.wares) wares.push_back(w.name + "=" + std::to_string(w.price));
        return wares;
    }
    // Sets the last use to now at (x, y), outside any container, under the given name; the
    // recorder reads it to tell who opened the bank or shop.
    void Used(const std::string& name, int32_t x, int32_t y) {
        ashen::uses::g_lastUse = {.at = Now(), .inContainer = false, .type = 0, .name = name, .x = x, .y = y};
    }
};

TEST_F(Townsfolk, WalkingPastWritesDownBankersAndMerchantsOnce) {
    // Tom's type name holds "Banker" and Ann's name holds "Vendor", the kinds Reset() sets; the
    // four people after them are not to be learned.
    AddPerson(3001, kBankerType, "Night Elf Banker", "Tom", 104, 100);
    AddPerson(3002, kShopType, "person", "Old Vendor Ann", 96, 100);
    AddPerson(3003, 63, "dead banker", "Gus", 98, 100);
    AddPerson(3004, 64, "person", "Dead Merchant", 98, 101);
    AddPerson(3005, 65, "person", "Farmer", 99, 99);
    // The extra argument puts this banker on map 2.
    AddPerson(3006, 66, "banker", "Faraway", 100, 100, 2);  // another map
    StartModules();
    Play(1000);

    const Person* tom = Row("Tom");
    ASSERT_NE(tom, nullptr);
    EXPECT_TRUE(tom->isBanker);
    EXPECT_FALSE(tom->isMerchant);
    EXPECT_EQ(tom->type, "Night Elf Banker");
    ASSERT_NE(Row("Old Vendor Ann"), nullptr);
    EXPECT_TRUE(Row("Old Vendor Ann")->isMerchant);
    EXPECT_EQ(townsfolk::g_people.size(), 2u) << "dead ones, a farmer and another map's banker are not learned";
    EXPECT_EQ(LoggedCount("Shops and Banks: saw Tom (Night Elf Banker) at 104, 100 on Silverthorn Mines"), 1u);
    EXPECT_STREQ(Hosted("Shops and Banks")->StatusText(), "1 bankers, 1 merchants known");

    // A second scan must move Tom's row and refresh its seen time without a second log line.
    m_game.MoveObject(3001, 106, 101, kMap);
    const int64_t seen = tom->seen;
    Play(5000);
    EXPECT_EQ(LoggedCount("Shops and Banks: saw Tom"), 1u) << "not again at later scans";
    EXPECT_EQ(Row("Tom")->x, 106);
    EXPECT_GT(Row("Tom")->seen, seen);
}

TEST_F(Townsfolk, AMerchantFoundToBeABankerToo) {
    AddPerson(3001, kShopType, "person", "Tom Vendor", 104, 100);
    StartModules();
    Play(1000);
    // Setting the kinds after Tom is learned as a merchant makes the next scan mark him a banker
    // too, while the status still counts him once in each.
    townsfolk::g_bankerKinds = "Tom";
    Play(1000);
    const Person* tom = Row("Tom Vendor");
    ASSERT_NE(tom, nullptr);
    EXPECT_TRUE(tom->isMerchant && tom->isBanker);
    EXPECT_STREQ(Hosted("Shops and Banks")->StatusText(), "1 bankers, 1 merchants known");
    EXPECT_EQ(townsfolk::g_learnedLast, "a banker, Tom Vendor, on Silverthorn Mines");
}

TEST_F(Townsfolk, TheBankOpenedAndWhoOpenedIt) {
    AddPerson(3001, kBankerType, "banker", "Near Banker", 101, 100);
    AddPerson(3002, kBankerType, "banker", "Used Banker", 105, 100);
    // The bank is already open before the modules start, so that opening must not be logged.
    m_game.OpenContainer(ashen::game::BankContainerId, {{"Gold", 10}});
    StartModules();
    Play(1000);
    EXPECT_EQ(LoggedCount("opened the bank"), 0u) << "open as the character came into the world";

    m_game.CloseContainer(ashen::game::BankContainerId);
    Play(500);
    // The use names this banker at his tile, so the next opening goes to him, even though the
    // other banker stands nearer.
    Used("Used Banker", 105, 100);
    m_game.OpenContainer(ashen::game::BankContainerId, {{"Gold", 10}});
    Play(500);
    // The "we stood at" part is Wren's own tile.
    EXPECT_EQ(LoggedCount("Shops and Banks: Used Banker at 105, 100 on Silverthorn Mines opened the bank (we stood "
                          "at 100, 100)"),
              1u);
    const Person* used = Row("Used Banker");
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->bankOpened, 1);
    EXPECT_TRUE(used->standKnown);
    EXPECT_EQ(townsfolk::g_learnedLast, "Used Banker opens the bank, on Silverthorn Mines");

    // Nothing used nor talked to: the nearest banker within 8 tiles.
    ashen::uses::g_lastUse = {};
    m_game.CloseContainer(ashen::game::BankContainerId);
    Play(500);
    m_game.OpenContainer(ashen::game::BankContainerId, {{"Gold", 10}});
    Play(500);
    EXPECT_EQ(Row("Near Banker")->bankOpened, 1);
    EXPECT_EQ(Row("Used Banker")->bankOpened, 1);

    // Nobody near: the opening is told and consumed.
    m_game.MoveObject(3001, 150, 100, kMap);
    m_game.MoveObject(3002, 150, 110, kMap);
    m_game.CloseContainer(ashen::game::BankContainerId);
    Play(500);
    m_game.OpenContainer(ashen::game::BankContainerId, {{"Gold", 10}});
    Play(1000);
    EXPECT_EQ(LoggedCount("Shops and Banks: the bank opened, but who opened it was not seen"), 1u);
}

TEST_F(Townsfolk, AShopsOpeningListingAndEnd) {
    AddPerson(3001, kShopType, "smith", "Bram", 102, 100);
    StartModules();
    Play(1000);
    EXPECT_FALSE(ashen::townsfolk_recorder::ShopKeeperKnown());

    OpenShop();
    // Keeper id 3001 is Bram; currency 119 with kind 0 counts as gold, as ForGold's cases below
    // show.
    Receive(ShopOpening("Smithy", 0, 3001, 119, true, true));
    Play(100);
    const Person* bram = Row("Bram");
    ASSERT_NE(bram, nullptr);
    EXPECT_EQ(bram->shopOpened, 1);
    EXPECT_TRUE(bram->isMerchant && bram->sells && bram->buys && bram->forGold);
    EXPECT_EQ(bram->shop, "Smithy");
    EXPECT_TRUE(ashen::townsfolk_recorder::ShopKeeperKnown());
    // The price recorder holds a callable that the recorder has set; it must be set before it is
    // called.
    ASSERT_TRUE(price_book::g_shopKeeperKnown) << "the price recorder asks the recorder";
    EXPECT_TRUE(price_book::g_shopKeeperKnown());

    Receive(ShopListing(kSwordType, 0, 1, 4250, 1));
    Receive(ShopListing(kAxeType, 0, 1, 9000, 1));
    // Listed with its own object id, the ring goes to the keeper's takes, not his wares.
    Receive(ShopListing(32, kOwnRing, 1, 700, 0));  // the ring the shop pays for
    Play(1000);
    // The sword again with a new price replaces the first row rather than adding one.
    Receive(ShopListing(kSwordType, 0, 1, 4000, 1));  // the same ware, a new price
    Receive(ShopListing(kAxeType | 0x8000, 0, 0, 0, 1));  // no longer offered
    Play(2000);
    // Two seconds after the last listing message, the summary has not come; one second more and it
    // has.
    EXPECT_EQ(LoggedCount(" - sells"), 0u) << "the listing is still coming";
    Play(1000);
    bram = Row("Bram");
    // Fetched again after the frames rather than using the earlier pointer.
    EXPECT_EQ(Wares(*bram), (std::vector<std::string>{"Short Sword=4000"}));
    ASSERT_EQ(bram->takes.size(), 1u);
    EXPECT_EQ(bram->takes[0].name, "Silver Ring");
    EXPECT_EQ(bram->takes[0].price, 700);
    EXPECT_EQ(LoggedCount("Shops and Banks: Bram (\"Smithy\") at 102, 100 on Silverthorn Mines - sells 1 things, buys"),
              1u);
    EXPECT_EQ(townsfolk::g_learnedLast, "Bram sells 1 things, on Silverthorn Mines");

    // Closing after the summary adds no line and forgets the keeper.
    m_game.CloseShop();
    Play(1000);
    EXPECT_EQ(LoggedCount(" - sells"), 1u) << "closing after the end tells nothing more";
    EXPECT_FALSE(ashen::townsfolk_recorder::ShopKeeperKnown());
}

TEST_F(Townsfolk, ASecondOpeningCountsOnlyAfterANewUse) {
    AddPerson(3001, kShopType, "smith", "Bram", 102, 100);
    StartModules();
    OpenShop();
    Receive(ShopOpening("Smithy", 0, 3001, 0, false, true));
    Play(100);
    Receive(ShopOpening("Smithy", 0, 3001, 0, false, true));
    Play(100);
    // Two openings of the same shop with no use between them count as one.
    EXPECT_EQ(Row("Bram")->shopOpened, 1) << "the same shop, no new use";
    Used("Bram", 102, 100);
    Receive(ShopOpening("Smithy", 0, 3001, 0, false, true));
    Play(100);
    EXPECT_EQ(Row("Bram")->shopOpened, 2);
}

TEST_F(Townsfolk, AShopClosedWithoutListingDropsItsWares) {
    AddPerson(3001, kShopType, "smith", "Bram", 102, 100);
    StartModules();
    OpenShop();
    Receive(ShopOpening("Pawn", 0, 3001, 119, true, false));
    Receive(ShopListing(kSwordType, 0, 1, 4250, 1));
    // Three seconds end the first listing, leaving one ware.
    Play(3000);
    ASSERT_EQ(Row("Bram")->wares.size(), 1u);

    Used("Bram", 102, 100);
    Receive(ShopOpening("Pawn", 0, 3001, 119, true, false));
    // The shop closes with no listing after the new opening, so the recorder ends it as empty: no
    // wares, a nonzero waresAt, and "sells 0 things".
    m_game.CloseShop();
    Play(1000);
    const Person* bram = Row("Bram");
    EXPECT_TRUE(bram->wares.empty());
    EXPECT_GT(bram->waresAt, 0);
    EXPECT_EQ(LoggedCount("Shops and Banks: Bram (\"Pawn\") at 102, 100 on Silverthorn Mines - sells 0 things, buys"),
              1u);
    EXPECT_EQ(townsfolk::g_learnedLast, "Bram only buys, on Silverthorn Mines");
}

TEST_F(Townsfolk, AKeeperNotInViewIsNotKnown) {
    StartModules();
    OpenShop();
    // Keeper 3999 is not in view; the log prints the newline of the shop's name as a space.
    Receive(ShopOpening("Hidden\nShop", 0, 3999, 119, false, true));
    Receive(ShopListing(kSwordType, 0, 1, 4250, 1));
    Play(100);
    EXPECT_EQ(LoggedCount("Shops and Banks: the shop \"Hidden Shop\" opened, but its keeper is not in view"), 1u);
    EXPECT_FALSE(ashen::townsfolk_recorder::ShopKeeperKnown());
    // No row is made for a keeper who was never seen.
    EXPECT_TRUE(townsfolk::g_people.empty());
}

TEST_F(Townsfolk, ACurrencyShopAndTheTexts) {
    struct Case {
        uint8_t kind;
        uint32_t currency;
        bool forGold;
    };
    // Kind 0 with currency 0 or 119 is for gold; 120 is not, and kind 1 is never for gold, even at
    // currency 0.
    for (const Case& c : {Case{0, 0, true}, Case{0, 119, true}, Case{0, 120, false}, Case{1, 0, false}})
        EXPECT_EQ(ashen::townsfolk_recorder::ForGold(c.kind, c.currency), c.forGold) << int(c.kind) << c.currency;

    AddPerson(3001, kShopType, "smith", "Bram", 102, 100);
    StartModules();
    OpenShop();
    Receive(ShopOpening("Tokens", 0, 3001, 4444, false, true));
    Play(3000);
    const Person* bram = Row("Bram");
    EXPECT_FALSE(bram->forGold);
    // The currency id is kept as given, 4444 here.
    EXPECT_EQ(bram->currency, 4444);
    EXPECT_EQ(LoggedCount("- sells 0 things, not for gold"), 1u);
}

TEST_F(Townsfolk, EditedKindsCountAtTheNextSaveWithTheMenuClosed) {
    StartModules();
    ashen::Config section("Shops and Banks Test");
    section.SetText("banker_kinds", "Teller");
    // Only banker_kinds is in the section, so merchant kinds stay at the defaults Reset() set.
    Hosted("Shops and Banks")->OnLoad(section);
    EXPECT_EQ(townsfolk::g_bankerKinds, "Teller");
    EXPECT_EQ(townsfolk::g_merchantKinds, "Shopkeep, Merchant, Vendor");
    // Writing the global straight away does not change what is saved: the text loaded into the
    // page's field, "Teller", is written instead.
    townsfolk::g_bankerKinds = "Clerk";  // as the page's field left after an edit would do it elsewhere
    Hosted("Shops and Banks")->OnSave(section);
    EXPECT_EQ(section.Text("banker_kinds", ""), "Teller") << "the field's text, not yet taken, wins at the save";
    EXPECT_EQ(section.Int("record", -1), 1);
}

}  // namespace
