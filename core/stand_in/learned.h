// Stand-in for the learned stores: their base, as the host loads and saves
// them, and the list of every store.
#pragma once

#include <cstdint>
#include <vector>

namespace ashen::learned {

class Base {
public:
    virtual ~Base() = default;
    // Reads the store's rows from the settings files.
    virtual void Load() = 0;
    // Writes the rows when they changed; `atStop` at the end of a session.
    virtual void SaveIfChanged(uint64_t nowMs, bool atStop) = 0;
};

// Every store, in the order they were built. Empty until stores exist.
std::vector<Base*>& AllStores();

}  // namespace ashen::learned
