// The price recorder: shop listings (server message 32) booked, merged or
// refused against the open shop of the fake client, its log lines, its
// setting, the eviction at 2000 rows, and the price texts. The Knowledge
// module that will host it is not built: the tests drive it directly.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/game/client_records.h"
#include "core/net/message.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "learned/pricebook.h"
#include "modules/items/price_book_module.h"
#include "sim/kit/fake_game.h"
#include "tests/modules/items/wealth_rows.h"
#include "tests/support/module_session.h"

namespace {

using ashen::sim::ShopListing;
using ashen::sim::ServerMessage;

// The type registered in SetUp with the display name "Short Sword". Each Ware and most table rows
// list it, and rows for it are looked up under that name.
constexpr int32_t kSwordType = 30;
constexpr uint32_t kOwnRing = 60500;  // an object of the character's

// Fixture that drives the PriceBookModule singleton straight through OnMessage. The fake client's
// character, type, object and open shop are set up before the modules start. Shop is public so the
// table's setup lambdas can reopen the shop.
class PriceRecorder : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        // Both stores are globals that outlive a case, so each case starts with no rows.
        wealth_test::Empty(pricebook::g_store);
        wealth_test::Empty(townsfolk::g_store);
        // The hook is saved for TearDown and then cleared. With no hook the booked lines all end
        // in "(merchant not identified)". The case that sets a hook returning true books nothing.
        m_keeperHook = price_book::g_shopKeeperKnown;
        price_book::g_shopKeeperKnown = nullptr;
        // The module is one instance shared by every case, and the "not recording" case switches
        // it off. It is switched on again here and in TearDown.
        PriceBookModule::Instance().Switch(true);
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
        const uintptr_t sword = m_game.AddType(kSwordType, "sword");
        m_game.PutText(sword + ashen::game::kTypeDisplayName, "Short Sword");
        m_game.AddObject({.id = kOwnRing, .type = 31, .flags = ashen::game::kFlagListed, .container = 1001,
                          .name = "Silver Ring"});
        // The baseline shop that the table rows vary: not PvP, titled Smithy, currency 119, which
        // books wares.
        Shop(false, "Smithy", 119);
        // The modules start only after the character, type, object and shop exist.
        StartModules();
    }
    void TearDown() override {
        // Puts back the hook saved in SetUp, so code outside these tests sees the townsfolk answer
        // again.
        price_book::g_shopKeeperKnown = m_keeperHook;
        PriceBookModule::Instance().Switch(true);
        ModuleSession::TearDown();
    }
    // The townsfolk recorder's answer, set aside while a case sets its own.
    std::function<bool()> m_keeperHook;

public:
    // Replaces the open shop of the fake client, whose single entry prices the sword at 42.5. Rows
    // take their price from the listing message, so 42.5 never reaches a row here.
    void Shop(bool pvp, const std::string& title, uint32_t currency) {
        m_game.OpenShop(pvp, title, currency, {{.typeId = kSwordType, .price = 42.5f, .entryId = 1}});
    }

protected:
    static void Send(const ServerMessage& message) {
        // The view borrows the body's bytes, so it is valid only during OnMessage. The message
        // goes straight to the module with its own opcode; the table shows that opcode 33 books
        // nothing.
        const ashen::net::Message view{message.opcode, reinterpret_cast<const unsigned char*>(message.body.data()),
                                       static_cast<uint32_t>(message.body.size())};
        PriceBookModule::Instance().OnMessage(view);
    }
    // A ware of the shop, asked for.
    static ServerMessage Ware(uint64_t price, int16_t number = 1) {
        // The last argument 1 marks a ware the shop sells, and 0 (as in Offer) a thing it would
        // buy. Prices are in hundredths of gold, so Ware(250) logs "2.50 gold".
        return ShopListing(kSwordType, 0, number, price, 1);
    }
    // A thing of the character's the shop would pay for.
    static ServerMessage Offer(uint64_t price) { return ShopListing(31, kOwnRing, 1, price, 0); }
    // Finds a row ignoring case, as the store merges names. The pointer points into m_rows, so the
    // tests fetch it again after each Send rather than keeping it.
    static const pricebook::Entry* Row(const std::string& name) {
        for (const pricebook::Entry& row : pricebook::g_store.m_rows)
            if (ashen::text::SameLower(row.name, name)) return &row;
        return nullptr;
    }
    static std::vector<std::string> PriceLines() {
        std::vector<std::string> lines;
        // rfind from position 0 matches only at the start, so this keeps the messages that begin
        // with "Prices: ", in their order.
        for (const std::string& message : Messages())
            if (message.rfind("Prices: ", 0) == 0) lines.push_back(message);
        return lines;
    }
    int64_t Now() const { return m_clock.unixSeconds; }
};

// One table case. Its before action, when set, runs after SetUp and before the message is sent, to
// change the shop, the hook or the setting.
struct Listing {
    const char* what;
    std::function<void(PriceRecorder&)> before;
    ServerMessage message;
    int64_t buy;  // the sword's asked price after it; 0: no row
    // The one expected "Prices: " line, or nullptr when the listing must log nothing.
    const char* line;
};

// Lets gtest name a failing case by its what text instead of its bytes.
void PrintTo(const Listing& listing, std::ostream* out) { *out << listing.what; }

// Bounds traced by the rows: 100000000000 hundredths (1000000000 gold) is booked, while one more
// is refused, as is a price of 0. A number of 0 books with the plain type but not with bit 0x8000
// set. Currencies 0 and 119 book; 120 does not. A PvP shop, a keeper known as a merchant,
// recording off, type 77 (never registered, so nameless) and opcode 33 all book nothing. An empty
// title is logged as "a shop".
const Listing kListings[] = {
    {"a ware at 1 hundredth", nullptr, ShopListing(kSwordType, 0, 1, 1, 1), 1,
     "Prices: Short Sword, 0.01 gold at Smithy (merchant not identified)"},
    {"a ware at the highest price", nullptr, ShopListing(kSwordType, 0, 1, 100000000000, 1), 100000000000,
     "Prices: Short Sword, 1000000000 gold at Smithy (merchant not identified)"},
    {"above the highest price", nullptr, ShopListing(kSwordType, 0, 1, 100000000001, 1), 0, nullptr},
    {"a price of 0", nullptr, ShopListing(kSwordType, 0, 1, 0, 1), 0, nullptr},
    {"number 0, offered", nullptr, ShopListing(kSwordType, 0, 0, 250, 1), 250,
     "Prices: Short Sword, 2.50 gold at Smithy (merchant not identified)"},
    {"number 0, not offered", nullptr, ShopListing(kSwordType | 0x8000, 0, 0, 250, 1), 0, nullptr},
    {"a shop of currency 0", [](PriceRecorder& t) { t.Shop(false, "Smithy", 0); },
     ShopListing(kSwordType, 0, 1, 300, 1), 300, "Prices: Short Sword, 3 gold at Smithy (merchant not identified)"},
    {"a shop of another currency", [](PriceRecorder& t) { t.Shop(false, "Smithy", 120); },
     ShopListing(kSwordType, 0, 1, 300, 1), 0, nullptr},
    {"a PvP shop", [](PriceRecorder& t) { t.Shop(true, "Arena", 119); }, ShopListing(kSwordType, 0, 1, 300, 1), 0,
     nullptr},
    {"a keeper known as a merchant", [](PriceRecorder&) { price_book::g_shopKeeperKnown = [] { return true; }; },
     ShopListing(kSwordType, 0, 1, 300, 1), 0, nullptr},
    {"not recording", [](PriceRecorder&) { PriceBookModule::Instance().Switch(false); },
     ShopListing(kSwordType, 0, 1, 300, 1), 0, nullptr},
    {"a thing without a name", nullptr, ShopListing(77, 0, 1, 300, 1), 0, nullptr},
    {"another message", nullptr, ServerMessage{33, ShopListing(kSwordType, 0, 1, 300, 1).body}, 0, nullptr},
    {"a shop without a title", [](PriceRecorder& t) { t.Shop(false, "", 119); },
     ShopListing(kSwordType, 0, 1, 1234567, 1), 1234567,
     "Prices: Short Sword, 12345.67 gold at a shop (merchant not identified)"},
};

class PriceListing : public PriceRecorder, public ::testing::WithParamInterface<Listing> {};

// A refused listing must leave the store empty and the log without a Prices line. A booked one
// must leave exactly one row whose buy is the listing's price.
TEST_P(PriceListing, IsBookedOrRefused) {
    const Listing& c = GetParam();
    if (c.before) c.before(*this);
    Send(c.message);
    const pricebook::Entry* row = Row("Short Sword");
    EXPECT_EQ(row ? row->buy : 0, c.buy);
    EXPECT_EQ(pricebook::g_store.m_rows.size(), c.buy ? 1u : 0u);
    EXPECT_EQ(PriceLines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Listings, PriceListing, ::testing::ValuesIn(kListings));

// Traced: 300 at Smithy books and logs. The same 300 at Forge ten seconds on moves buy_shop and
// buy_at without a line. 400 is ignored. 250 replaces 300 and logs at Forge, so there are two
// lines in all.
TEST_F(PriceRecorder, AskedPricesKeepTheLowest) {
    Send(Ware(300));
    m_clock.unixSeconds += 10;
    Shop(false, "Forge", 119);
    Send(Ware(300));  // the same price: newer shop and time, no line
    const pricebook::Entry* row = Row("Short Sword");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->buy_shop, "Forge");
    EXPECT_EQ(row->buy_at, Now());
    Send(Ware(400));  // dearer: nothing
    EXPECT_EQ(Row("Short Sword")->buy, 300);
    Send(Ware(250));  // cheaper: booked and logged
    EXPECT_EQ(Row("Short Sword")->buy, 250);
    EXPECT_EQ(PriceLines(), (std::vector<std::string>{
                                "Prices: Short Sword, 3 gold at Smithy (merchant not identified)",
                                "Prices: Short Sword, 2.50 gold at Forge (merchant not identified)"}));
}

// 400 books, 500 raises sell and logs, and 450 is lower and ignored, hence two lines. buy stays 0
// because nothing was listed for sale.
TEST_F(PriceRecorder, OfferedPricesKeepTheHighest) {
    Send(Offer(400));
    Send(Offer(500));
    Send(Offer(450));
    const pricebook::Entry* row = Row("Silver Ring");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->sell, 500);
    EXPECT_EQ(row->buy, 0);
    EXPECT_EQ(PriceLines().size(), 2u);
}

// The second object's row would be named "SILVER RING". It merges into the first row instead,
// which keeps its name while sell rises to 700.
TEST_F(PriceRecorder, NamesDifferingInCaseAreOneRow) {
    Send(Offer(400));
    m_game.AddObject({.id = kOwnRing + 1, .type = 31, .flags = ashen::game::kFlagListed, .container = 1001,
                      .name = "SILVER RING"});
    Send(ShopListing(31, kOwnRing + 1, 1, 700, 0));
    ASSERT_EQ(pricebook::g_store.m_rows.size(), 1u);
    EXPECT_EQ(pricebook::g_store.m_rows[0].name, "Silver Ring");
    EXPECT_EQ(pricebook::g_store.m_rows[0].sell, 700);
}

// CR and LF each become one space, hence the two spaces after Smithy. The whole title stays inside
// one Prices line, and no message starts with "Vaults: ".
TEST_F(PriceRecorder, AShopNameCannotForgeALogLine) {
    Shop(false, "Smithy\r\n12:00:00 Vaults: withdraw 999 Gold", 119);
    Send(Ware(300));
    const std::vector<std::string> lines = PriceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Prices: Short Sword, 3 gold at Smithy  12:00:00 Vaults: withdraw 999 Gold (merchant not "
                        "identified)");
    for (const std::string& message : Messages()) EXPECT_EQ(message.rfind("Vaults: ", 0), std::string::npos) << message;
    // The row keeps the shop's name as the game gave it.
    EXPECT_EQ(Row("Short Sword")->buy_shop, "Smithy\r\n12:00:00 Vaults: withdraw 999 Gold");
}

// Each filler row's newest time is the later of buy_at 4000 and sell_at 5000+i, so at least 5000.
// Rows 7 and 9 have buy_at 10 and sell_at 20, so both are newest at 20 and tie as least recent.
// The tie goes to the earlier row, 7, and the sword row is appended, keeping 2000 rows.
TEST_F(PriceRecorder, At2000RowsTheLeastRecentlyPricedMakesRoom) {
    auto& rows = pricebook::g_store.m_rows;
    for (int i = 0; i < 2000; ++i) {
        pricebook::Entry row;
        row.name = "Thing " + std::to_string(i);
        row.sell = 100;
        row.sell_at = 5000 + i;
        row.buy = 100;
        row.buy_at = i == 7 || i == 9 ? 10 : 4000;  // the oldest newest time: 7 and 9, sold later
        rows.push_back(row);
    }
    // Set after the loop so these two have sell_at 20: later than their buy_at of 10, but far
    // older than every other row's times.
    rows[7].sell_at = 20;
    rows[9].sell_at = 20;
    Send(Ware(300));
    ASSERT_EQ(rows.size(), 2000u);
    EXPECT_EQ(rows.back().name, "Short Sword");
    EXPECT_EQ(Row("Thing 7"), nullptr) << "the first of the two oldest";
    EXPECT_NE(Row("Thing 9"), nullptr);
}

// The key is "record". With nothing stored it loads as on, and saving while off writes 0. Loading
// 0 turns recording off even after Switch(true), and loading 1 turns it back on.
TEST_F(PriceRecorder, TheSettingLivesInThePricesSection) {
    ashen::Config section("Prices");
    PriceBookModule& prices = PriceBookModule::Instance();
    EXPECT_STREQ(prices.Name(), "Prices");
    prices.OnLoad(section);
    EXPECT_TRUE(prices.IsOn()) << "on by default";
    prices.Switch(false);
    prices.OnSave(section);
    // The default of -1 would show if OnSave had written no key.
    EXPECT_EQ(section.Int("record", -1), 0);
    prices.Switch(true);
    prices.OnLoad(section);
    EXPECT_FALSE(prices.IsOn());
    section.SetInt("record", 1);
    prices.OnLoad(section);
    EXPECT_TRUE(prices.IsOn());
}

// A whole amount prints without decimals (500 gives "5"). Anything else prints with exactly two
// (250 gives "2.50", 5 gives "0.05").
TEST(PriceTexts, GoldWithItsHundredths) {
    const std::pair<int64_t, const char*> cases[] = {
        {1234567, "12345.67"}, {500, "5"}, {5, "0.05"}, {1, "0.01"}, {100000000000, "1000000000"}, {250, "2.50"},
        {0, "0"},
    };
    for (const auto& [hundredths, text] : cases) EXPECT_EQ(price_book::PriceText(hundredths), text) << hundredths;
}

}  // namespace
