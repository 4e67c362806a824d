#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "core/host/guard.h"
#include "tests/support/test_support.h"

namespace ashen::internal {
namespace {

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwn) {
    test::Gate done;
    std::atomic<bool> ran{false};
    RunOnThread([&] {
        ran = true;
        done.Open();
    });
    done.Wait();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(detail::WaitForWorkers(15000));
}

TEST(RunOnThread, AJobThatThrowsEndsItsThreadQuietly) {
    test::Gate done;
    RunOnThread([&] {
        done.Open();
        throw std::runtime_error("from a worker");
    });
    done.Wait();
    // The next job runs as usual.
    test::Gate next;
    RunOnThread([&] { next.Open(); });
    next.Wait();
    EXPECT_TRUE(detail::WaitForWorkers(15000));
}

TEST(RunOnThread, AnEmptyJobStartsNothing) {
    RunOnThread(std::function<void()>());
    EXPECT_TRUE(detail::WaitForWorkers(0));
}

}  // namespace
}  // namespace ashen::internal
