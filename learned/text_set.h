// Sets of texts read from the guild site's answers.
#pragma once

#include <set>
#include <string>

#include "core/json/json.h"

namespace ashen::learned {

// Reads the first member of that exact name, when it is an array, into texts:
// its string items, each once. False, with texts untouched, when the value
// has no such member or the member is no array.
bool ReadTextSet(const json::Json& value, const char* name, std::set<std::string>& texts);

}  // namespace ashen::learned
