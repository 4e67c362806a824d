/*
 * Queues file writes and other jobs and performs them one at a time: on the writer thread while
 * WriterLoop runs, and otherwise on whichever thread enqueues, flushes or stops. The Writer's
 * fields are read and written under its lock. m_busy marks that some thread is performing, so no
 * second performer starts, and m_done is signalled when one finishes or the loop leaves.
 * StopWriter, ReopenWriter and WriterLoop coordinate through m_stopping, m_running and m_loops, so
 * that at most one loop runs and drains the queue before it ends.
 */
#include "core/files/writer.h"

#include <chrono>

#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"

namespace ashen::files {

namespace detail {

namespace {

constexpr double kSlowJobMs = 250.0;
// Warnings come at least 600 seconds apart, since the test is strictly greater than
// 599,999,999,999 ns.
constexpr int64_t kSlowWarningSpacingNs = 599'999'999'999;

using Hold = std::unique_lock<std::mutex>;
using SteadyClock = std::chrono::steady_clock;

// The clock of the job this thread performs (null outside jobs), and the
// time it spent not writing (see NotWriting).
thread_local ClockNs t_jobClock = nullptr;
thread_local int64_t t_notWritingNs = 0;

// Performs queued jobs until the queue is empty; entered and left holding the
// lock, which is released while each job runs.
void WriteOne(Writer& writer, Hold& hold) {
    writer.m_busy = true;
    writer.m_busyThread = platform::CurrentThreadId();
    while (!writer.m_jobs.empty()) {
        Job job = std::move(writer.m_jobs.front());
        writer.m_jobs.pop_front();
        // Taken while the lock is held: only a job performed while the loop runs can raise the
        // slow warning.
        const bool onWriterThread = writer.m_running;
        const ClockNs clock = writer.m_clock;
        hold.unlock();

        // Saved and restored around the job, so the thread's clock and tally are as they were once
        // it ends.
        const ClockNs outerClock = t_jobClock;
        const int64_t outerNotWriting = t_notWritingNs;
        t_jobClock = clock;
        t_notWritingNs = 0;
        const int64_t started = clock();
        try {
            job();
        } catch (...) {
        }
        // Destroys the job's captures, such as its text, before the end time is taken and while
        // the lock is released.
        job = nullptr;
        const int64_t now = clock();
        // For example, 400 ms elapsed with 200 ms inside NotWriting scopes counts as 200 ms, below
        // the 250 ms threshold.
        const double ms = static_cast<double>(now - started - t_notWritingNs) / 1000000.0;
        t_jobClock = outerClock;
        t_notWritingNs = outerNotWriting;
        // A warning that fails (no memory for the line) is lost; the performer goes on.
        try {
            if (onWriterThread && ms >= kSlowJobMs) {
                bool warn = false;
                {
                    Hold warning(writer.m_lock);
                    if (!writer.m_slowWarned || now - writer.m_lastSlowWarningNs > kSlowWarningSpacingNs) {
                        writer.m_slowWarned = true;
                        writer.m_lastSlowWarningNs = now;
                        warn = true;
                    }
                }
                if (warn)
                    log::Info("files: a file took %d ms to write - the folder the game is in answers slowly (a "
                              "network drive?); the game does not wait for it",
                              record::Saturating32(record::SaturatingWhole(ms)));
            }
        } catch (...) {
        }

        hold.lock();
        if (ms > writer.m_slowestMs) writer.m_slowestMs = ms;
    }
    writer.m_busy = false;
    writer.m_busyThread = 0;
    writer.m_done.notify_all();
}

SteadyClock::time_point DeadlineAfter(uint32_t ms) { return SteadyClock::now() + std::chrono::milliseconds(ms); }

}  // namespace

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

Writer& TheWriter() {
    // Never destroyed: a writer thread may outlive a stop and the statics.
    static Writer* writer = new Writer;
    return *writer;
}

std::string LineBreakBefore(const std::string& path, const std::string& text) {
    // Only text ending in a line feed gets a break. An empty, missing or unreadable file, or one
    // already ending in a line feed, gets none.
    if (text.empty() || text.back() != '\n') return std::string();
    const int64_t size = platform::FileSize(path);
    std::string last;
    if (size <= 0 || platform::ReadRange(path, static_cast<uint64_t>(size - 1), 1, last) != platform::kOk ||
        last.size() != 1 || last[0] == '\n')
        return std::string();
    // The file ends in a lone carriage return, so one line feed completes it. Otherwise the break
    // follows the text's own ending: \r\n when the text ends that way.
    if (last[0] == '\r') return "\n";
    return text.size() > 1 && text[text.size() - 2] == '\r' ? "\r\n" : "\n";
}

Job WriteJob(const std::string& path, std::string text, bool append) {
    return [path, text = std::move(text), append] {
        if (append)
            platform::AppendTo(path, LineBreakBefore(path, text) + text);
        else
            platform::WriteWhole(path, text, false);
    };
}

void Enqueue(Writer& writer, Job job) {
    if (!job) return;
    Hold hold(writer.m_lock);
    writer.m_jobs.push_back(std::move(job));
    if (writer.m_running) {
        writer.m_wake.notify_one();
        return;
    }
    // A performer busy now (maybe this very thread, inside a job) takes it
    // before it stops.
    if (writer.m_busy) return;
    // With no loop and no performer, this thread performs the whole queue, this job included,
    // before returning.
    WriteOne(writer, hold);
}

bool Flush(Writer& writer, uint32_t ms) {
    const SteadyClock::time_point deadline = DeadlineAfter(ms);
    Hold hold(writer.m_lock, std::try_to_lock);
    // Never wait for the lock without a limit: a frozen thread may hold it.
    while (!hold.owns_lock()) {
        if (SteadyClock::now() >= deadline) return false;
        platform::SleepMs(2);
        hold.try_lock();
    }
    for (;;) {
        if (writer.m_jobs.empty() && !writer.m_busy) return true;
        // The performer is this very thread, inside a job, so waiting would never end.
        if (writer.m_busy && writer.m_busyThread == platform::CurrentThreadId()) return false;
        if (!writer.m_busy && !writer.m_running) {
            WriteOne(writer, hold);
            continue;
        }
        // Woken each time a performer finishes or the loop leaves. At the deadline, the answer is
        // whether the queue happens to be drained.
        if (writer.m_done.wait_until(hold, deadline) == std::cv_status::timeout)
            return writer.m_jobs.empty() && !writer.m_busy;
    }
}

void StopWriter(Writer& writer, uint32_t ms) {
    Hold hold(writer.m_lock);
    writer.m_stopping = true;
    writer.m_wake.notify_all();
    if (writer.m_running) {
        const SteadyClock::time_point deadline = DeadlineAfter(ms);
        // Waits at most ms for the loop to leave. After that, m_running is cleared regardless, so
        // later jobs are performed by the threads that enqueue them.
        writer.m_done.wait_until(hold, deadline, [&] { return !writer.m_running; });
    }
    writer.m_running = false;
    // Leftover jobs are performed here unless another thread is performing, which then takes them
    // itself.
    if (!writer.m_busy && !writer.m_jobs.empty()) WriteOne(writer, hold);
}

void ReopenWriter(Writer& writer) {
    Hold hold(writer.m_lock);
    writer.m_stopping = false;
    // A loop that has not left yet becomes the writer again and resumes past its stop check.
    if (writer.m_loops > 0) writer.m_running = true;
}

void WriterLoop(Writer& writer) {
    Hold hold(writer.m_lock);
    // Only one loop at a time, and none while a stop is in progress.
    if (writer.m_stopping || writer.m_running || writer.m_loops > 0) return;
    ++writer.m_loops;
    writer.m_running = true;
    // A save hands its files in on the game's thread: waking the writer must
    // not take the processor from it.
    if (writer.m_lowerItsThread) platform::LowerThreadPriority();
    for (;;) {
        if (!writer.m_stopping) {
            if (!writer.m_jobs.empty() && !writer.m_busy)
                WriteOne(writer, hold);
            else
                writer.m_wake.wait(hold);
            continue;
        }
        while (writer.m_busy) writer.m_done.wait(hold);
        // Reopened meanwhile: this loop goes on as the writer.
        if (!writer.m_stopping) continue;
        if (writer.m_jobs.empty()) break;
        WriteOne(writer, hold);
    }
    --writer.m_loops;
    writer.m_running = false;
    writer.m_done.notify_all();
}

WriterStatus WriterState(Writer& writer) {
    Hold hold(writer.m_lock);
    WriterStatus status;
    status.running = writer.m_running;
    status.waiting = static_cast<int32_t>(writer.m_jobs.size()) + (writer.m_busy ? 1 : 0);
    status.slowestMs = writer.m_slowestMs;
    return status;
}

void TimeJobsOn(Writer& writer, ClockNs clock) {
    Hold hold(writer.m_lock);
    // A null clock falls back to the steady clock; the slowest time and the warning state start
    // over.
    writer.m_clock = clock ? clock : SteadyNs;
    writer.m_slowestMs = 0.0;
    writer.m_slowWarned = false;
    writer.m_lastSlowWarningNs = 0;
}

void LowerItsThread(Writer& writer, bool lower) {
    Hold hold(writer.m_lock);
    writer.m_lowerItsThread = lower;
}

}  // namespace detail

void Write(const std::string& path, std::string text) { Enqueue(detail::WriteJob(path, std::move(text), false)); }

void Append(const std::string& path, std::string text) { Enqueue(detail::WriteJob(path, std::move(text), true)); }

void Enqueue(Job job) { detail::Enqueue(detail::TheWriter(), std::move(job)); }

// Outside a job the start is 0, and the destructor adds nothing.
NotWriting::NotWriting() : m_started(detail::t_jobClock ? detail::t_jobClock() : 0) {}

NotWriting::~NotWriting() {
    if (detail::t_jobClock) detail::t_notWritingNs += detail::t_jobClock() - m_started;
}

bool Flush(uint32_t ms) { return detail::Flush(detail::TheWriter(), ms); }

void StopWriter(uint32_t ms) { detail::StopWriter(detail::TheWriter(), ms); }

void ReopenWriter() { detail::ReopenWriter(detail::TheWriter()); }

void WriterLoop() { detail::WriterLoop(detail::TheWriter()); }

bool StartWriter() {
    return platform::StartThread([] { WriterLoop(); });
}

WriterStatus WriterState() { return detail::WriterState(detail::TheWriter()); }

}  // namespace ashen::files
