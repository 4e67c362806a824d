// Runs this test program again in a child process, with one gtest filter.
#pragma once

#include <string>

namespace ashen::test {

// The child's exit code; -1 when it could not be run. The child starts in
// the current folder.
int RunThisProgram(const std::string& gtestFilter);

// Whether this process is such a child, run for exactly that filter.
bool RunAsChild(const std::string& gtestFilter);

}  // namespace ashen::test
