/*
 * Tests RunOnThread: a job runs on a worker, a job that throws ends its worker without reaching
 * the test and later jobs still run, and an empty function starts no worker, so waiting zero time
 * succeeds. Each test ends by waiting for workers so none outlives it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "core/host/guard.h"
#include "tests/support/test_support.h"

namespace ashen::internal {
namespace {

using test::Signal;

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwn) {
    Signal done;
    std::atomic<bool> ran{false};
    RunOnThread([&] {
        ran = true;
        done.Raise();
    });
    done.Wait();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(detail::WaitForWorkers(ashen::test::kThreadsMs));
}

TEST(RunOnThread, AJobThatThrowsEndsItsThreadQuietly) {
    Signal done;
    RunOnThread([&] {
        done.Raise();
        throw std::runtime_error("from a worker");
    });
    done.Wait();
    // The next job runs as usual.
    Signal next;
    RunOnThread([&] { next.Raise(); });
    next.Wait();
    EXPECT_TRUE(detail::WaitForWorkers(ashen::test::kThreadsMs));
}

TEST(RunOnThread, AnEmptyJobStartsNothing) {
    RunOnThread(std::function<void()>());
    EXPECT_TRUE(detail::WaitForWorkers(0));
}

}  // namespace
}  // namespace ashen::internal
