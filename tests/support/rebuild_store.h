// Putting a global learned store back to how the library built it, for the
// tests and for the fuzz targets that host modules.
#pragma once

#include <new>

#include "learned/store.h"

namespace ashen::test {

// Builds the store again in place from its own options, as the library's
// start built it: no rows, nothing loaded, nothing saved. References to it
// and to its row list stay good.
template <class T>
void Rebuild(learned::Store<T>& store) {
    const learned::Options<T> options = store.m_options;
    store.~Store();
    new (&store) learned::Store<T>(options);
}

}  // namespace ashen::test
