#include "core/files/writer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log.h"
#include "core/platform/platform.h"
#include "tests/support/alloc_faults.h"
#include "tests/support/test_support.h"

namespace ashen::files {
namespace {

using detail::Enqueue;
using detail::Flush;
using detail::StopWriter;
using detail::WriterState;

Writer& NewWriter() {
    static std::deque<Writer> writers;
    return writers.emplace_back();
}

// A writer thread of a test's own: stopped and joined when the test ends.
class WriterThread {
public:
    explicit WriterThread(Writer& writer) : m_writer(writer), m_thread([&writer] { detail::WriterLoop(writer); }) {}
    ~WriterThread() {
        StopWriter(m_writer, 15000);
        m_thread.join();
    }
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // Waits until the loop runs, so that later jobs are queued, not performed here.
    bool Running() {
        for (int i = 0; i < 10000 && !WriterState(m_writer).running; ++i) platform::SleepMs(1);
        return WriterState(m_writer).running;
    }

private:
    Writer& m_writer;
    std::thread m_thread;
};

using test::Signal;

std::string Read(const std::string& path) {
    std::string text;
    platform::ReadWhole(path, text);
    return text;
}

TEST(WriterSynchronous, WriteThenAppendAreDoneBeforeTheCallReturns) {
    test::TempFolder folder;
    const std::string path = folder / "out.bin";
    files::Write(path, std::string("first\0line", 10));
    EXPECT_EQ(Read(path), std::string("first\0line", 10));
    files::Append(path, "+more");
    EXPECT_EQ(Read(path), std::string("first\0line+more", 15));
    files::Write(path, "again");
    EXPECT_EQ(Read(path), "again");
    EXPECT_FALSE(files::WriterState().running);
}

TEST(WriterSynchronous, LinesAppendedAfterALineCutShortStartALineOfTheirOwn) {
    test::TempFolder folder;
    const std::string path = folder / "cut.log";
    const struct {
        const char* before;  // null: no file
        const char* text;
        const char* after;
    } cases[] = {
        {"2024-01-02 03:04:05\tMain\tGuild\tcut sh", "2024-01-02 03:04:06\tMain\tGuild\tnext\r\n",
         "2024-01-02 03:04:05\tMain\tGuild\tcut sh\r\n2024-01-02 03:04:06\tMain\tGuild\tnext\r\n"},
        {"one\r\ncut", "two\nthree\n", "one\r\ncut\ntwo\nthree\n"},
        {"cut between\r", "next\r\n", "cut between\r\nnext\r\n"},
        {"whole\r\n", "next\r\n", "whole\r\nnext\r\n"},
        {"whole\n", "next\n", "whole\nnext\n"},
        {"", "first\r\n", "first\r\n"},
        {nullptr, "first\r\n", "first\r\n"},
        {"a piece", "+ more", "a piece+ more"},
        {"a piece", "", "a piece"},
    };
    for (const auto& c : cases) {
        platform::Delete(path);
        if (c.before) files::Write(path, c.before);
        files::Append(path, c.text);
        EXPECT_EQ(Read(path), c.after) << (c.before ? c.before : "(no file)") << " + " << c.text;
    }
}

TEST(WriterSynchronous, AFileThatCannotBeOpenedIsPassedOverSilently) {
    test::TempFolder folder;
    files::Write(folder / "missing-folder/out.txt", "lost");
    files::Append(folder / "out.txt", "kept");
    EXPECT_EQ(Read(folder / "out.txt"), "kept");
}

TEST(WriterSynchronous, AJobHandedInFromAJobRunsAfterItOnTheSamePerformer) {
    Writer& writer = NewWriter();
    std::vector<std::string> order;
    const uint32_t caller = platform::CurrentThreadId();
    uint32_t innerThread = 0;
    Enqueue(writer, [&] {
        order.push_back("outer begins");
        Enqueue(writer, [&] {
            order.push_back("inner");
            innerThread = platform::CurrentThreadId();
        });
        order.push_back("outer ends");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "outer ends", "inner"}));
    EXPECT_EQ(innerThread, caller);
    EXPECT_EQ(WriterState(writer).waiting, 0);
}

TEST(WriterSynchronous, FlushFromInsideAJobAnswersFalseAtOnce) {
    Writer& writer = NewWriter();
    bool flushed = true;
    Enqueue(writer, [&] { flushed = Flush(writer, 15000); });
    EXPECT_FALSE(flushed);
}

TEST(WriterSynchronous, FlushPerformsWhatIsQueuedEvenWithNoTimeLeft) {
    Writer& writer = NewWriter();
    EXPECT_TRUE(Flush(writer, 0));
    bool ran = false;
    writer.m_jobs.push_back([&] { ran = true; });  // as a writer stopped mid-job would leave it
    EXPECT_TRUE(Flush(writer, 0));
    EXPECT_TRUE(ran);
}

TEST(WriterSynchronous, EmptyJobsAreIgnoredAndEscapingExceptionsDropped) {
    Writer& writer = NewWriter();
    Enqueue(writer, Job());
    EXPECT_EQ(WriterState(writer).waiting, 0);
    std::vector<int> done;
    Enqueue(writer, [&] {
        Enqueue(writer, [&] { done.push_back(2); });
        done.push_back(1);
        throw std::runtime_error("job failed");
    });
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

// The writers of these tests time their jobs on a clock of the test's own,
// which a job moves to be slow; the process's fake clock is in use, as in the
// tests of everything that hands the writer its files.
class WriterSlowJobs : public ::testing::Test {
protected:
    void SetUp() override {
        log::detail::Reset(m_folder.Path());
        platform::UseFakeClock(&m_fake);
    }
    void TearDown() override {
        platform::UseFakeClock(nullptr);
        log::detail::Reset("");
    }
    size_t Warnings() { return log::SourceLines("files", 100).size(); }

    static Writer& TimedWriter() {
        Writer& writer = NewWriter();
        detail::TimeJobsOn(writer, [] { return s_ns.load(); });
        return writer;
    }
    static void Spend(int64_t ms) { s_ns += ms * 1000000; }

    static inline std::atomic<int64_t> s_ns{0};
    test::TempFolder m_folder;
    platform::FakeClock m_fake;
};

// A test moves its fake clock while the writer's thread may still be writing
// what the system handed it: a writer times its jobs on the machine's clock.
TEST_F(WriterSlowJobs, AFakeClockMovedDuringAJobDoesNotMakeItSlow) {
    Writer& writer = NewWriter();
    detail::LowerItsThread(writer, false);
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    Enqueue(writer, [&] { m_fake.Advance(61000); });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_LT(WriterState(writer).slowestMs, 61000.0);
}

TEST_F(WriterSlowJobs, AJobOnTheCallersThreadRaisesTheSlowestButIsNotWarnedOf) {
    Writer& writer = TimedWriter();
    Enqueue(writer, [&] { Spend(300); });
    EXPECT_NEAR(WriterState(writer).slowestMs, 300.0, 0.5);
    EXPECT_EQ(Warnings(), 0u);
    Enqueue(writer, [&] { Spend(100); });
    EXPECT_NEAR(WriterState(writer).slowestMs, 300.0, 0.5);
}

TEST_F(WriterSlowJobs, OnTheWriterThreadAWarningIsGivenAtMostEveryTenMinutes) {
    Writer& writer = TimedWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    const auto slowJob = [&] { Spend(300); };

    Enqueue(writer, [&] { Spend(249); });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(Warnings(), 0u);

    Enqueue(writer, slowJob);
    ASSERT_TRUE(Flush(writer, 15000));
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_NE(log::SourceLines("files", 1)[0].text.find("files: a file took 300 ms to write - the folder the game is in "
                                                        "answers slowly (a network drive?); the game does not wait for it"),
              std::string::npos);

    Spend(5 * 60 * 1000);
    Enqueue(writer, slowJob);
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(Warnings(), 1u);

    Spend(6 * 60 * 1000);
    Enqueue(writer, slowJob);
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(Warnings(), 2u);

    // A clock given anew starts afresh: nothing slow yet, and no warning given.
    detail::TimeJobsOn(writer, [] { return s_ns.load(); });
    EXPECT_EQ(WriterState(writer).slowestMs, 0.0);
    Enqueue(writer, slowJob);
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(Warnings(), 3u);
    StopWriter(writer, 15000);
}

// Work that is not writing (a save's texts made on the writer) does not make
// a job slow: only the rest of the job's time counts.
TEST_F(WriterSlowJobs, TimeSpentNotWritingIsLeftOut) {
    Writer& writer = TimedWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    Enqueue(writer, [&] {
        {
            const files::NotWriting making;
            Spend(1000);
        }
        Spend(200);
    });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_NEAR(WriterState(writer).slowestMs, 200.0, 0.5);
    EXPECT_EQ(Warnings(), 0u);

    Enqueue(writer, [&] {
        const files::NotWriting making;
        Spend(300);
    });
    Enqueue(writer, [&] {
        Spend(200);
        const files::NotWriting making;
        Spend(400);
    });
    Enqueue(writer, [&] { Spend(260); });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_NEAR(WriterState(writer).slowestMs, 260.0, 0.5);
    EXPECT_EQ(Warnings(), 1u);
    StopWriter(writer, 15000);
}

TEST_F(WriterSlowJobs, AWarningThatCannotBeWrittenLeavesTheWriterThreadPerforming) {
    Writer& writer = TimedWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    // A slow job after which the writer thread cannot allocate: its warning fails.
    Enqueue(writer, [&] {
        Spend(300);
        test::FailAllocationsAfter(0);
    });
    int failed = 0;
    Enqueue(writer, [&] {
        failed = test::FailedAllocations();
        test::StopFailingAllocations();
    });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_GT(failed, 0);

    uint32_t performer = 0;
    Enqueue(writer, [&] { performer = platform::CurrentThreadId(); });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_NE(performer, 0u);
    EXPECT_NE(performer, platform::CurrentThreadId());
    const WriterStatus status = WriterState(writer);
    EXPECT_TRUE(status.running);
    EXPECT_NEAR(status.slowestMs, 300.0, 0.5);
}

TEST(WriterThread, JobsRunInOrderOnTheWriterThreadAndCallersDoNotWait) {
    test::TempFolder folder;
    Writer& writer = NewWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    const uint32_t caller = platform::CurrentThreadId();
    std::vector<int> order;
    std::atomic<bool> elsewhere{true};
    const std::string path = folder / "log.txt";
    Enqueue(writer, detail::WriteJob(path, "w;", false));
    for (int i = 0; i < 500; ++i) {
        Enqueue(writer, [&, i] {
            order.push_back(i);
            if (platform::CurrentThreadId() == caller) elsewhere = false;
        });
        Enqueue(writer, detail::WriteJob(path, std::to_string(i) + ";", true));
    }
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_TRUE(elsewhere);
    ASSERT_EQ(order.size(), 500u);
    std::string expected = "w;";
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
        expected += std::to_string(i) + ";";
    }
    EXPECT_EQ(Read(path), expected);
    StopWriter(writer, 15000);
    EXPECT_FALSE(WriterState(writer).running);
}

// How far the calling thread stands back: higher is a lower priority.
int Standing() {
#if defined(_WIN32)
    return -GetThreadPriority(GetCurrentThread());
#else
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#endif
}

// A save hands its files in on the game's thread: the writer's thread stands
// below it, so that waking it does not take the processor from the game.
// Tests of everything else keep it level.
TEST(WriterThread, TheWriterThreadStandsBelowTheThreadsThatHandItJobs) {
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "below" : "kept level");
        Writer& writer = NewWriter();
        if (!lower) detail::LowerItsThread(writer, false);
        WriterThread thread(writer);
        ASSERT_TRUE(thread.Running());
        const int caller = Standing();
        std::atomic<int> performer{caller};
        Enqueue(writer, [&performer] { performer = Standing(); });
        ASSERT_TRUE(Flush(writer, 15000));
        if (lower)
            EXPECT_GT(performer.load(), caller);
        else
            EXPECT_EQ(performer.load(), caller);
        EXPECT_EQ(Standing(), caller);
    }
}

TEST(WriterThread, StateCountsTheJobBeingPerformedAndBusyFlushDoesNotWait) {
    Writer& writer = NewWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    Signal gate;
    Enqueue(writer, [&] { gate.Wait(); });
    gate.WaitEntered();
    Enqueue(writer, [] {});
    Enqueue(writer, [] {});
    const WriterStatus status = WriterState(writer);
    EXPECT_TRUE(status.running);
    EXPECT_EQ(status.waiting, 3);
    EXPECT_FALSE(Flush(writer, 0));

    // A second loop while one runs returns at once and leaves the queue alone.
    detail::WriterLoop(writer);
    EXPECT_EQ(WriterState(writer).waiting, 3);

    gate.Raise();
    EXPECT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(WriterState(writer).waiting, 0);
    StopWriter(writer, 15000);
}

TEST(WriterThread, StopDrainsTheQueueAndLaterJobsRunOnTheCaller) {
    Writer& writer = NewWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) Enqueue(writer, [&] { ++done; });
    StopWriter(writer, 15000);
    EXPECT_EQ(done.load(), 100);
    EXPECT_FALSE(WriterState(writer).running);

    uint32_t performer = 0;
    Enqueue(writer, [&] { performer = platform::CurrentThreadId(); });
    EXPECT_EQ(performer, platform::CurrentThreadId());

    // No restart after a stop: the loop returns at once without performing.
    writer.m_jobs.push_back([&] { ++done; });
    detail::WriterLoop(writer);
    EXPECT_EQ(done.load(), 100);
    EXPECT_FALSE(WriterState(writer).running);
    EXPECT_TRUE(Flush(writer, 0));
    EXPECT_EQ(done.load(), 101);
}

TEST(WriterThread, AStopThatRunsOutOfTimeLeavesTheLongJobToFinishAndDrain) {
    Writer& writer = NewWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    Signal gate;
    std::vector<int> order;
    Enqueue(writer, [&] {
        gate.Wait();
        order.push_back(1);
    });
    gate.WaitEntered();
    Enqueue(writer, [&] { order.push_back(2); });
    StopWriter(writer, 20);  // the writer is stuck in its job
    EXPECT_FALSE(WriterState(writer).running);
    EXPECT_EQ(WriterState(writer).waiting, 2);
    // Handed in while the old performer is busy: it takes the job.
    Enqueue(writer, [&] { order.push_back(3); });
    EXPECT_EQ(WriterState(writer).waiting, 3);
    gate.Raise();
    EXPECT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A new start in the same process (the library stopped and started again
// without being unloaded) gets a writer thread again.
TEST(WriterThread, AReopenedWriterRunsAgainOnANewThread) {
    Writer& writer = NewWriter();
    {
        WriterThread first(writer);
        ASSERT_TRUE(first.Running());
    }
    detail::ReopenWriter(writer);
    WriterThread second(writer);
    ASSERT_TRUE(second.Running());
    uint32_t performer = 0;
    Enqueue(writer, [&] { performer = platform::CurrentThreadId(); });
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_NE(performer, 0u);
    EXPECT_NE(performer, platform::CurrentThreadId());
}

// A loop that a stop out of time left inside its job goes on as the writer
// once reopened; no second loop joins it.
TEST(WriterThread, AReopenLetsALoopStuckInAJobGoOnAsTheWriter) {
    Writer& writer = NewWriter();
    WriterThread thread(writer);
    ASSERT_TRUE(thread.Running());
    Signal gate;
    uint32_t looper = 0;
    Enqueue(writer, [&] {
        looper = platform::CurrentThreadId();
        gate.Wait();
    });
    gate.WaitEntered();
    StopWriter(writer, 20);
    EXPECT_FALSE(WriterState(writer).running);

    detail::ReopenWriter(writer);
    EXPECT_TRUE(WriterState(writer).running);
    // A second loop returns at once: the stuck one is still inside.
    detail::WriterLoop(writer);
    uint32_t performer = 0;
    Enqueue(writer, [&] { performer = platform::CurrentThreadId(); });
    EXPECT_EQ(performer, 0u);
    gate.Raise();
    ASSERT_TRUE(Flush(writer, 15000));
    EXPECT_EQ(performer, looper);
    EXPECT_NE(performer, platform::CurrentThreadId());
}

}  // namespace
}  // namespace ashen::files
