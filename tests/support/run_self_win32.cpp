// Starting this test program again: the Windows side.
#if defined(_WIN32)

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/run_self.h"

namespace ashen::test {

int RunThisProgram(const std::string& gtestFilter) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // n equal to MAX_PATH means the path was cut short, so the program is not started.
    if (n == 0 || n == MAX_PATH) return -1;
    // The path is quoted so that one containing spaces stays a single argument; the filter follows
    // unquoted.
    std::string command = "\"" + std::string(path, n) + "\" --gtest_filter=" + gtestFilter;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "could not start this program again (Windows error %lu)\n", GetLastError());
        return -1;
    }
    // Waits at most 60 seconds; the exit code is read afterwards whether or not the child has
    // ended.
    WaitForSingleObject(process.hProcess, 60000);
    // Stays at -1 when GetExitCodeProcess fails.
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

bool RunAsChild(const std::string& gtestFilter) { return GTEST_FLAG_GET(filter) == gtestFilter; }

}  // namespace ashen::test

#endif
