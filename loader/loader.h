// The loader's state and operations, shared by its files. The loader is
// loaded once per game process and never unloaded; its state lives as long
// as the process and nothing of it is freed.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "loader/loader_block.h"
#include "loader/values.h"

namespace loader {

constexpr size_t kPathChars = 260;    // paths: 259 characters and a NUL
constexpr size_t kStatusChars = 256;  // the reload status: 255 and a NUL

using StartFunction = int (*)(LoaderBlock* block);
using StopFunction = int (*)();

// ---- start-up, copies and the running library
extern char g_loaderFolder[kPathChars];  // with its trailing backslash, or empty
extern char g_installedPath[kPathChars];
extern char g_previousPath[kPathChars];
extern char g_workFolder[kPathChars];    // where copies go, with its trailing backslash
extern uint32_t g_copyCounter;           // the last copy number used; 0: none yet
extern HMODULE g_library;                // the running copy of the main library, or null
extern char g_loadedPath[kPathChars];    // the file g_library was loaded from
extern StartFunction g_start;
extern StopFunction g_stop;
extern LoaderBlock g_block;

// Formats into a buffer of `size` characters, cutting what does not fit.
void Format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Appends one line to the log beside the loader; a line that cannot be
// written is lost.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void FindPaths(HMODULE self);
void DeleteStaleCopies();
// Copies `source` to the next numbered copy, whose path `target` (260
// characters) receives.
bool CopyForLoading(const char* source, char* target);
// Loads a library and starts it; true when it runs.
bool LoadAndStart(const char* path);
// Copies and starts, or starts the file itself when no copy can be made.
bool StartInstalled(const char* path);
// Forgets the running library: handle, entry points and loaded path.
void ForgetLibrary();

// ---- the interface block and named values
extern NamedValue g_values[kValueRows];
extern std::atomic<int32_t> g_valueCount;
extern std::atomic<CrashCallback> g_crashCallback;
extern std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_previousFilter;
extern char g_status[kStatusChars];

void FillBlock();
int64_t GetValue(const char* name, uint32_t low, uint32_t high);
void SetValue(const char* name, uint32_t low, uint32_t high);
void SetValue(const char* name, int64_t value);
void SetCrashCallback(CrashCallback callback);
void ReinstallCrashFilter();
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);
const char* ReloadStatus();
void SetStatus(const char* text);

// ---- hot reload
constexpr UINT_PTR kReloadTimerId = 0xA5E05D4C;
extern char g_pendingCopy[kPathChars];
extern int g_reloadTries;

void RequestReload(void* window);
void CALLBACK OnReloadTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

}  // namespace loader
