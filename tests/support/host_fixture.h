// Helpers shared by the host's test fixtures: the log in a folder of its own,
// modules that are never freed, and the log's lines without their time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/sdk.h"
#include "tests/support/test_support.h"

namespace ashen::test {

// Sends the log file of a whole test program to a folder of its own. Register
// it with ::testing::AddGlobalTestEnvironment.
class LogFolder : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<TempFolder> m_folder;
};

// Modules that live until the program ends: a module that faulted stays in
// the faulted set for good, so its address must never be reused.
template <class M, class... Args>
M& Lasting(Args&&... args) {
    static std::vector<std::unique_ptr<Module>> kept;
    kept.push_back(std::make_unique<M>(std::forward<Args>(args)...));
    return static_cast<M&>(*kept.back());
}

// A base for modules that the host makes and deletes, whose memory is never
// freed: each module a test program makes keeps an address of its own.
class NeverFreedModule : public Module {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);
};

// The log's lines written since `mark` (a count of lines), without their time.
size_t LogMark();
std::vector<std::string> LinesSince(size_t mark);
// The same, and moves `mark` past the lines returned.
std::vector<std::string> TakeLinesSince(size_t& mark);

}  // namespace ashen::test
