// What each system's side of the platform layer supplies to the shared part.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/platform.h"

namespace ashen::platform::detail {

uint64_t SystemTickCount();
int64_t SystemPerfCounter();
int64_t SystemPerfFrequency();
LocalTime SystemLocalTime();
int64_t SystemUnixSeconds();
bool SystemKeyDown(int virtualKey);
uintptr_t SystemForegroundWindow();
// The injected error of a file operation, 0 when none (see UseFileFault).
uint32_t InjectedFault(const char* operation, const std::string& path);

}  // namespace ashen::platform::detail
