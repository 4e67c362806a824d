// Starting this test program again: the POSIX side.
#if !defined(_WIN32)

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/run_self.h"

namespace ashen::test {

int RunThisProgram(const std::string& gtestFilter) {
    const std::string filter = "--gtest_filter=" + gtestFilter;
    char path[4096];
    // readlink does not end the path with a NUL, so one byte is kept back for it; a failure or an
    // empty result gives -1.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return -1;
    path[n] = 0;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        char* const arguments[] = {path, const_cast<char*>(filter.c_str()), nullptr};
        execv(path, arguments);
        // Reached only when execv failed: _exit skips the copied process's atexit handlers and
        // buffered output, and 127 is the shell's code for a program that could not be run.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by a signal gives 128 plus the signal's number, as shells report it: SIGABRT
    // (6) gives 134.
    return 128 + WTERMSIG(status);
}

bool RunAsChild(const std::string& gtestFilter) { return GTEST_FLAG_GET(filter) == gtestFilter; }

}  // namespace ashen::test

#endif
