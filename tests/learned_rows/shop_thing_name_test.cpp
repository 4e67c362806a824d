// The name of a thing a shop lists: the shop window's entry, the live object
// or the type definition, in that order.
#include "learned/shop_thing_name.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game/type_defs.h"
#include "tests/core/game_objects/world_fixture.h"

namespace ashen::game {
namespace {

// Type 30 has a display name and type 21 has none; object 500 is a named type-30 thing, while
// object 501 has type 0 and an empty name, so a listing that points at it must fall back to the
// listing's own type.
class ShopThingNames : public test::World {
protected:
    void SetUp() override {
        World::SetUp();
        m_game.PutText(m_game.AddType(30, "short_sword") + kTypeDisplayName, "Short Sword");
        m_game.AddType(21, "gem");  // no display name
        m_game.AddObject(sim::FakeObject{.id = 500, .type = 30, .name = "Ann's Blade"});
        m_game.AddObject(sim::FakeObject{.id = 501, .type = 0, .name = ""});
    }
    // With byType set the listing is looked up by the type in key; otherwise item names the
    // object, and key is still the type used when the object gives no name.
    static net::SetItem Listing(bool listed, uint32_t item, int32_t type) {
        net::SetItem listing;
        listing.byType = listed;
        listing.item = item;
        listing.key = type;
        return listing;
    }
};

TEST_F(ShopThingNames, FromTheBestSourceAtHand) {
    const struct {
        const char* what;
        bool shopOpen;
        net::SetItem listing;
        const char* name;
    } cases[] = {
        {"the shop window's entry", true, Listing(true, 0, 21), "gem"},
        {"the shop window has closed", false, Listing(true, 0, 30), "Short Sword"},
        {"no entry of that type in the window", true, Listing(true, 0, 40), ""},
        {"the live object", true, Listing(false, 500, 21), "Ann's Blade"},
        {"an object no longer known", false, Listing(false, 999, 30), "Short Sword"},
        {"an object without a name", false, Listing(false, 501, 30), "Short Sword"},
        {"no source at all", false, Listing(false, 999, 77), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroing the shop box first keeps a window opened for one case from carrying over into
        // the next.
        Write<uint32_t>(Addresses.pShopBox, 0);
        if (c.shopOpen) m_game.OpenShop(false, "Smithy", 0, {{.typeId = 21, .price = 8.0f, .entryId = 12}});
        EXPECT_EQ(learned::views::ShopThingName(c.listing), c.name);
    }
}

}  // namespace
}  // namespace ashen::game
