// The crash report and the safe start: a crash appends a report to
// "Tarnwick.crash.txt" and leaves the crash marker "Tarnwick.crashed"; the
// next session reads the marker once and, when it holds a line, switches off
// every module that came up on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace ashen::internal {

// What a report needs of an exception, taken from the platform's record and
// context.
struct CrashRecord {
    uint32_t code = 0;
    uintptr_t address = 0;
    uint32_t parameterCount = 0;
    uintptr_t parameters[2] = {};
    // eax, ebx, ecx, edx, esi, edi, ebp, esp (their wider forms on 64-bit
    // builds); the stack walk starts at the last.
    uintptr_t registers[8] = {};
};

}  // namespace ashen::internal

#if defined(_WIN32)
struct _EXCEPTION_POINTERS;
#else
// Without Windows, the pointers handed to a crash filter or callback carry
// the record itself.
struct _EXCEPTION_POINTERS {
    const ashen::internal::CrashRecord* record;
};
#endif

namespace ashen::internal {

// The process's unhandled-exception filter (SetUnhandledExceptionFilter).
#if defined(_WIN32) && !defined(_WIN64)
using ProcessFilter = long(__stdcall*)(_EXCEPTION_POINTERS*);
long __stdcall CrashFilter(_EXCEPTION_POINTERS* pointers);
#else
using ProcessFilter = long (*)(_EXCEPTION_POINTERS*);
long CrashFilter(_EXCEPTION_POINTERS* pointers);
#endif
// What the loader's own filter calls.
void CrashCallback(_EXCEPTION_POINTERS* pointers);
// The filter that was in front before CrashFilter (never CrashFilter itself):
// set by the threads that install the filter, read by the crashing thread.
extern std::atomic<ProcessFilter> g_previousFilter;

extern std::atomic<uint32_t> g_crashReported;
// Set when the session ends with the game's window.
extern std::atomic<uint8_t> g_closing;
// The Entry names of the modules that the safe start switched off.
extern std::vector<std::string> g_safeStartOff;
extern bool g_safeStarted;

// Installs the crash handling: through the loader block when there is one,
// else the system's own filter in front of the process's.
void SetCrashCallback();
// Clears the loader's callback; without a block, puts back the filter that
// was there before while the system's own is still in front.
void ClearCrashCallback();
// Puts the crash filter in front again (the freeze watch, once a second);
// nothing after ClearCrashCallback.
void ReinstallCrashFilter();
// The body of CrashFilter: `report` writes the report, once per thread (a
// filter further down the chain that calls ours again gets no second pass),
// then the filter that was in front before gets the exception. Nothing
// thrown on the way leaves it.
long FilterPass(_EXCEPTION_POINTERS* pointers, void (*report)(_EXCEPTION_POINTERS*));

// ---- platform side (crash_win32.cpp, crash_posix.cpp) ------------------------
// Sets the process's filter; answers the one it replaced.
ProcessFilter SetProcessFilter(ProcessFilter filter);

// ---- the report and the marker ---------------------------------------------------
// The shared steps of the callback and the filter: the run marker kept, then
// one report per session. Nothing thrown on the way leaves it.
void ReportCrash(const CrashRecord* record);
void WriteCrashReport(const CrashRecord& record);
// "file+0xOFFSET" of the loaded file that holds the address; empty when none.
std::string AddressName(uintptr_t address);
// What the game's thread is in now; empty outside guarded calls.
std::string ActivityText();
std::string FormatDuration(uint64_t ms);
// The first line of the crash marker, which is deleted; empty when none.
std::string ReadCrashMarker();
// The marker of the last session, read on first use.
const std::string& LastSessionText();
// The crash side of a clean end of session.
void NoteCleanStop();
// The safe start, once per session at creation.
void SafeStart();
// The titles of the modules that the safe start switched off and that still
// exist.
std::vector<std::string> SafeStartSwitchedOff();

namespace detail {
// Forgets what the crash side kept of a session (the marker's text
// included), as a new load of the library does.
void ForgetCrashState();
// Calls CrashFilter with the platform's pointers made from the record.
long RunCrashFilter(const CrashRecord& record);
}  // namespace detail

}  // namespace ashen::internal
