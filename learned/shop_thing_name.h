// The name of a thing a shop lists, from the best source at hand.
#pragma once

#include <string>

#include "core/net/decoders.h"

namespace ashen::learned::views {

// The open shop window's entry for a listed thing, else the live object's
// display name, else the client's type definition; empty when none names it.
std::string ShopThingName(const net::SetItem& listing);

}  // namespace ashen::learned::views
