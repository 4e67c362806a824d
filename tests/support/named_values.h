// The loader's named values for a test's loader block: kept in one map of
// the program, as the loader keeps them across builds.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "loader/loader_block.h"

namespace ashen::test {

// The values set through a block given to UseNamedValues.
std::map<std::string, int64_t>& NamedValues();
// Empties the values and makes the block read and write them.
void UseNamedValues(loader::LoaderBlock& block);

}  // namespace ashen::test
