// What each system's side of the platform layer supplies to the shared part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/platform/platform.h"

namespace ashen::platform::detail {

uint64_t SystemTickCount();
int64_t SystemPerfCounter();
int64_t SystemPerfFrequency();
LocalTime SystemLocalTime();
int64_t SystemUnixSeconds();
int64_t SystemUnixMs();
bool SystemLocalTimeAt(int64_t unixSeconds, LocalTime& out);
bool SystemKeyDown(int virtualKey);
uintptr_t SystemForegroundWindow();
bool SystemForegroundIsOurs();
bool SystemThreadWindowMinimised(uint32_t threadId);
WindowFacts SystemReadWindow(uintptr_t window);
void SystemOuterSizeFor(uintptr_t window, int32_t clientWidth, int32_t clientHeight, int32_t& width, int32_t& height);
void SystemStartWindowTimer(uintptr_t window, uintptr_t id, uint32_t ms);
void SystemStopWindowTimer(uintptr_t window, uintptr_t id);
intptr_t SystemCallProcedure(uintptr_t procedure, uintptr_t window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);
uintptr_t SystemProcedureOf(uintptr_t window);
uintptr_t SystemSetProcedure(uintptr_t window, uintptr_t procedure);
bool SystemAskYesNo(uintptr_t window, const char* text, const char* caption);
void SystemShowArrowCursor();
// The injected error of a file operation, 0 when none (see UseFileFault).
uint32_t InjectedFault(const char* operation, const std::string& path);
// Reads an open file to its end into `out`: the buffer takes `size` bytes at
// once (when above 0) and is read straight into; a file that grew meanwhile
// is read on. `readSome` answers the bytes it read, 0 at the end or on an
// error. Answers kErrorNotEnoughMemory when the buffer cannot be had and
// kErrorFileTooLarge when the file holds more than `limit` bytes.
uint32_t ReadToEnd(std::string& out, int64_t size, uint64_t limit,
                   const std::function<size_t(char* into, size_t most)>& readSome);
// Reads exactly out.size() bytes into `out`; false when the file ends first.
bool ReadExactly(std::string& out, const std::function<size_t(char* into, size_t most)>& readSome);

}  // namespace ashen::platform::detail
