// The interface block handed to the main library: the named values, the
// crash callback with the loader's exception filter, and the reload status.
#include <cstring>

#include "loader/loader.h"

namespace loader {

LoaderBlock g_block;
NamedValue g_values[kValueRows];
std::atomic<int32_t> g_valueCount;
std::atomic<CrashCallback> g_crashCallback;
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_previousFilter;
char g_status[kStatusChars];

namespace {

int64_t Join(uint32_t low, uint32_t high) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// Puts the loader's filter in front; the one it replaces becomes the previous
// filter unless it is the loader's own, so the chain never leads back to it.
void InstallCrashFilter() {
    const LPTOP_LEVEL_EXCEPTION_FILTER replaced = SetUnhandledExceptionFilter(&CrashFilter);
    if (replaced != &CrashFilter) g_previousFilter.store(replaced);
}

}  // namespace

void FillBlock() {
    g_block.size = sizeof(LoaderBlock);
    g_block.version = 1;
    g_block.reloads = 0;
    g_block.installedPath = g_installedPath;
    g_block.GetValue = &GetValue;
    g_block.SetValue = &SetValue;
    g_block.SetCrashCallback = &SetCrashCallback;
    g_block.ReinstallCrashFilter = &ReinstallCrashFilter;
    g_block.RequestReload = &RequestReload;
    g_block.ReloadStatus = &ReloadStatus;
}

int64_t GetValue(const char* name, uint32_t low, uint32_t high) {
    return FindValue(g_values, g_valueCount, name, Join(low, high));
}

void SetValue(const char* name, uint32_t low, uint32_t high) { SetValue(name, Join(low, high)); }

void SetValue(const char* name, int64_t value) { StoreValue(g_values, g_valueCount, name, value); }

void SetCrashCallback(CrashCallback callback) {
    g_crashCallback.store(callback);
    if (callback) InstallCrashFilter();
}

void ReinstallCrashFilter() { InstallCrashFilter(); }

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
    if (const CrashCallback callback = g_crashCallback.load()) callback(pointers);
    if (const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_previousFilter.load()) return previous(pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

const char* ReloadStatus() { return g_status; }

void SetStatus(const char* text) { Format(g_status, kStatusChars, "%s", text); }

}  // namespace loader
