// What each system's side of the platform layer supplies to the shared part.
#pragma once

#include <cstdint>

#include "core/platform/platform.h"

namespace ashen::platform::detail {

uint64_t SystemTickCount();
int64_t SystemPerfCounter();
int64_t SystemPerfFrequency();
LocalTime SystemLocalTime();
int64_t SystemUnixSeconds();
bool SystemKeyDown(int virtualKey);
uintptr_t SystemForegroundWindow();
bool SystemForegroundIsOurs();

}  // namespace ashen::platform::detail
