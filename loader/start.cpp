// Finding the loader's folders, removing stale copies, making numbered copies
// of the main library, loading and starting it, and the loader's log line.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "loader/copy_name.h"
#include "loader/loader.h"

namespace loader {

char g_loaderFolder[kPathChars];
char g_installedPath[kPathChars];
char g_previousPath[kPathChars];
char g_workFolder[kPathChars];
uint32_t g_copyCounter;
HMODULE g_library;
char g_loadedPath[kPathChars];
StartFunction g_start;
StopFunction g_stop;

namespace {

constexpr size_t kLogChars = 768;
constexpr size_t kPatternChars = 276;
// Room for the work folder (under 260 characters) plus a found name, which cFileName holds in at
// most 260.
constexpr size_t kStalePathChars = 520;
// A temporary path longer than this leaves no room for copies' names in it.
constexpr DWORD kLongestTempPath = 195;

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void FormatArguments(char* buffer, size_t size, const char* format, va_list arguments) {
    // With no room even for the NUL, buffer[0] must not be written.
    if (size == 0) return;
    const int written = std::vsnprintf(buffer, size, format, arguments);
    // vsnprintf cuts an over-long result and ends it with a NUL; after an encoding error the
    // buffer is emptied instead.
    if (written < 0) buffer[0] = '\0';
}

}  // namespace

void Format(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatArguments(buffer, size, format, arguments);
    va_end(arguments);
}

void Log(const char* format, ...) {
    char text[kLogChars];
    va_list arguments;
    va_start(arguments, format);
    FormatArguments(text, sizeof text, format, arguments);
    va_end(arguments);

    char path[kPatternChars];
    Format(path, sizeof path, "%sTarnwick.log", g_loaderFolder);
    // The file is opened and closed per line, so no handle is held between lines.
    FILE* file = std::fopen(path, "a");
    if (!file) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::fprintf(file, "%02d:%02d:%02d loader: %s\n", now.wHour, now.wMinute, now.wSecond, text);
    std::fclose(file);
}

void FindPaths(HMODULE self) {
    const DWORD length = GetModuleFileNameA(self, g_loaderFolder, kPathChars);
    // GetModuleFileNameA returns the buffer size when the path is cut, e.g. 260, so the NUL then
    // goes at 259.
    g_loaderFolder[length < kPathChars ? length : kPathChars - 1] = '\0';
    // The folder keeps its trailing backslash so file names can be appended directly; with no
    // backslash, names are left relative.
    if (char* slash = std::strrchr(g_loaderFolder, '\\'))
        slash[1] = '\0';
    else
        g_loaderFolder[0] = '\0';
    Format(g_installedPath, kPathChars, "%s%s", g_loaderFolder, "Tarnwick.dll");
    Format(g_previousPath, kPathChars, "%s%s", g_loaderFolder, "Tarnwick.previous.dll");

    char temp[kPathChars] = {};
    const DWORD tempLength = GetTempPathA(kPathChars, temp);
    g_workFolder[0] = '\0';
    // GetTempPathA returns 0 on failure, or the size it needs when the buffer is too small; only 1
    // to 195 leaves room for the copies' names.
    if (tempLength >= 1 && tempLength <= kLongestTempPath) {
        Format(g_workFolder, kPathChars, "%sTarnwick\\", temp);
        if (!CreateDirectoryA(g_workFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) g_workFolder[0] = '\0';
    }
    if (!g_workFolder[0]) Format(g_workFolder, kPathChars, "%s", g_loaderFolder);
}

void DeleteStaleCopies() {
    char pattern[kPatternChars];
    Format(pattern, sizeof pattern, "%sTarnwick.*.dll", g_workFolder);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        uint32_t processId = 0, number = 0;
        // The pattern also matches names such as Tarnwick.previous.dll; ReadCopyName rejects any
        // without two numbers, so only copies are deleted.
        if (!ReadCopyName(found.cFileName, processId, number)) continue;
        if (processId == GetCurrentProcessId()) continue;
        // A copy whose process cannot be opened, or does not time out on a zero wait, is treated
        // as stale and deleted.
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId)) {
            const DWORD wait = WaitForSingleObject(process, 0);
            CloseHandle(process);
            if (wait == WAIT_TIMEOUT) continue;  // that game still runs
        }
        char path[kStalePathChars];
        Format(path, sizeof path, "%s%s", g_workFolder, found.cFileName);
        // The result is ignored; a copy that cannot be deleted now is tried again at the next
        // start.
        DeleteFileA(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool CopyForLoading(const char* source, char* target) {
    for (;;) {
        // Numbers are used up even by failed copies, so within a process no name is tried twice;
        // the first copy is 1.
        ++g_copyCounter;
        Format(target, kPathChars, "%sTarnwick.%lu.%u.dll", g_workFolder, static_cast<unsigned long>(GetCurrentProcessId()),
               g_copyCounter);
        // FALSE lets an existing file of that name be overwritten.
        if (CopyFileA(source, target, FALSE)) return true;
        const DWORD error = GetLastError();
        Log("%s could not be copied to %s (error %lu)", source, target, static_cast<unsigned long>(error));
        // Gives up when the copy already went beside the loader or the source is gone; otherwise
        // the loop tries once more beside the loader, so it runs at most twice.
        if (std::strcmp(g_workFolder, g_loaderFolder) == 0 || !Exists(source)) return false;
        // From now on every copy of this process goes beside the loader.
        Format(g_workFolder, kPathChars, "%s", g_loaderFolder);
    }
}

void ForgetLibrary() {
    g_library = nullptr;
    g_start = nullptr;
    g_stop = nullptr;
    g_loadedPath[0] = '\0';
}

bool LoadAndStart(const char* path) {
    HMODULE library = LoadLibraryA(path);
    if (!library) {
        const DWORD error = GetLastError();
        Log("%s could not be loaded (error %lu)", path, static_cast<unsigned long>(error));
        return false;
    }
    g_library = library;
    Format(g_loadedPath, kPathChars, "%s", path);
    g_start = reinterpret_cast<StartFunction>(reinterpret_cast<void*>(GetProcAddress(library, "AshenStart")));
    g_stop = reinterpret_cast<StopFunction>(reinterpret_cast<void*>(GetProcAddress(library, "AshenStop")));
    if (!g_start || !g_stop) {
        Log("%s is no Tarnwick.dll of this kind (it has no AshenStart and AshenStop)", path);
        FreeLibrary(library);
        ForgetLibrary();
        return false;
    }
    // A nonzero answer from AshenStart means the library runs and is kept.
    if (g_start(&g_block) != 0) return true;
    // It did not start; it may be freed only when its stop says so.
    if (g_stop() == 1) FreeLibrary(library);
    ForgetLibrary();
    return false;
}

bool StartInstalled(const char* path) {
    char copy[kPathChars];
    if (CopyForLoading(path, copy)) {
        const bool started = LoadAndStart(copy);
        if (!started) DeleteFileA(copy);  // fails, ignored, while a library left in memory maps it
        return started;
    }
    // With no copy, the installed file itself is loaded, so it stays in use while it runs.
    if (!Exists(path)) return false;
    return LoadAndStart(path);
}

}  // namespace loader
