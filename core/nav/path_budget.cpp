/*
 * Searches add expanded tiles to this tick's count and to the total. Ending a tick folds any
 * excess over the budget into debt, and later ticks' load includes that debt.
 */
#include "core/nav/path_budget.h"

#include <algorithm>

namespace ashen::nav {

namespace {

struct PathCounters {
    int64_t tick = 0;
    int64_t debt = 0;
    uint64_t total = 0;
};

PathCounters g_pathCounters;

}  // namespace

void AddPathWork(int64_t expanded) {
    g_pathCounters.tick += expanded;
    g_pathCounters.total += static_cast<uint64_t>(expanded);
}

uint64_t PathWork() { return g_pathCounters.total; }

void EndTickPathBudget() {
    // With debt 100000 and 400000 this tick, the new debt is 100000+400000-250000 = 250000. A
    // light tick pays debt back but never takes it below 0, and debt never rises above
    // kMostPathDebt.
    g_pathCounters.debt = std::clamp(g_pathCounters.debt + g_pathCounters.tick - kTickPathBudget, int64_t{0}, kMostPathDebt);
    g_pathCounters.tick = 0;
}

int64_t PathLoad() { return g_pathCounters.tick + g_pathCounters.debt; }

bool PathBudgetLeft() { return PathLoad() < kTickPathBudget; }

void detail::ForgetPathBudget() { g_pathCounters = PathCounters{}; }

}  // namespace ashen::nav
