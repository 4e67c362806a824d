// Stand-in for places and navigation: the path search's work budget.
#pragma once

#include <cstdint>

namespace ashen::nav {

// Once per tick: settles the path search's work debt.
void EndTickPathBudget();
// Tiles expanded by every path search since load.
int64_t PathWork();

}  // namespace ashen::nav
