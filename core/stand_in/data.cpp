#include "core/stand_in/data.h"

#include "core/platform/platform.h"

namespace ashen::data {

std::string Folder() { return platform::CurrentFolder() + "Data\\"; }

void Preload(const std::string&) {}

}  // namespace ashen::data
