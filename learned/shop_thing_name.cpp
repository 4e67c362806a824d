/*
 * Gives a shop listing's display name: the shop ware table entry for listings by type, else the
 * live object's name, with the type definition as fallback when neither gives a name.
 */
#include "learned/shop_thing_name.h"

#include "core/game/objects.h"
#include "core/game/shop.h"
#include "core/game/type_defs.h"

namespace ashen::learned::views {

std::string ShopThingName(const net::SetItem& listing) {
    std::string name;
    if (listing.byType) {
        name = game::ShopWareByType(listing.key).name;
    } else if (const game::Object object = game::ObjectById(listing.item)) {
        name = game::ObjectName(object);
    }
    if (name.empty()) {
        game::TypeDefinition definition;
        if (game::ReadTypeDefinition(listing.key, definition)) name = definition.name;
    }
    return name;
}

}  // namespace ashen::learned::views
