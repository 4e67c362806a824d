#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "core/host/guard.h"

namespace ashen::internal {
namespace {

// Lets a test wait for a worker's signal without sleeping.
class Signal {
public:
    void Raise() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_raised = true;
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_raised; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_raised = false;
};

TEST(RunOnThread, RunsTheJobOnAThreadOfItsOwn) {
    Signal done;
    std::atomic<bool> ran{false};
    RunOnThread([&] {
        ran = true;
        done.Raise();
    });
    done.Wait();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(detail::WaitForWorkers(15000));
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
    EXPECT_TRUE(detail::WaitForWorkers(15000));
}

TEST(RunOnThread, AnEmptyJobStartsNothing) {
    RunOnThread(std::function<void()>());
    EXPECT_TRUE(detail::WaitForWorkers(0));
}

}  // namespace
}  // namespace ashen::internal
