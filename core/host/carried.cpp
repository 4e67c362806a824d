#include "core/host/carried.h"

namespace ashen::internal {

bool g_profileSwitching = false;

}  // namespace ashen::internal
