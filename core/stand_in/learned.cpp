/*
 * Holds every learned store in one function-local static vector.
 */
#include "core/stand_in/learned.h"

namespace ashen::learned {

std::vector<Base*>& AllStores() {
    static std::vector<Base*> stores;
    return stores;
}

}  // namespace ashen::learned
