/*
 * Settles no path budget, and PathWork always answers 0.
 */
#include "core/stand_in/places.h"

namespace ashen::nav {

void EndTickPathBudget() {}
int64_t PathWork() { return 0; }

}  // namespace ashen::nav
