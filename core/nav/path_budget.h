// The work of the path searches: the tiles they expanded since load, and the
// per-tick budget of expanded tiles, whose excess is carried over to later
// ticks as debt. The searches add to it; the module host settles it once per
// tick and reports the work in its cost tables.
//
// Game's thread only.
#pragma once

#include <cstdint>

namespace ashen::nav {

// The expanded tiles a tick may use, and the most carried over to later ticks.
inline constexpr int64_t kTickPathBudget = 250000;
inline constexpr int64_t kMostPathDebt = 500000;

// Counts the tiles one search expanded.
void AddPathWork(int64_t expanded);
// Tiles expanded by every search since load.
uint64_t PathWork();
// Once per tick: carries this tick's work beyond the budget over as debt.
void EndTickPathBudget();
// This tick's work plus the debt.
int64_t PathLoad();
bool PathBudgetLeft();

namespace detail {
// Forgets the counters, as a new load of the library does.
void ForgetPathBudget();
}  // namespace detail

}  // namespace ashen::nav
