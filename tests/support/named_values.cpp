/*
 * Serves a loader block's GetValue and SetValue from one map that lasts for the whole program.
 * UseNamedValues empties that map and points the block's calls here.
 */
#include "tests/support/named_values.h"

namespace ashen::test {

namespace {

int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    const auto it = NamedValues().find(name ? name : "");
    // A name that is not in the map gets the packed default back: high 1 and low 2 give
    // 0x100000002.
    return it != NamedValues().end() ? it->second : static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

void SetValue(const char* name, uint32_t low, uint32_t high) {
    if (name) NamedValues()[name] = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

}  // namespace

std::map<std::string, int64_t>& NamedValues() {
    static std::map<std::string, int64_t> values;
    return values;
}

void UseNamedValues(loader::LoaderBlock& block) {
    NamedValues().clear();
    block.GetValue = &GetValue;
    block.SetValue = &SetValue;
}

}  // namespace ashen::test
