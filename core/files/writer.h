// The file writer: one first-in-first-out queue of file jobs performed one at
// a time, by the writer thread while it runs and on the handing thread before
// it starts and after it stops. Jobs run in the order handed in, either way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace ashen::files {

using Job = std::function<void()>;
// Nanoseconds of a clock that never goes back.
using ClockNs = int64_t (*)();

struct WriterStatus {
    bool running = false;
    int32_t waiting = 0;  // queued jobs, plus 1 while one is being performed
    double slowestMs = 0.0;
};

// Replaces the file's content with `text` ("wb"). Failures are silent.
void Write(const std::string& path, std::string text);
// Appends `text` to the file, creating it ("ab"). Lines (a text that ends
// in a line feed) start on a line of their own: when the file ends inside a
// line (a write cut short), a line end goes first. Failures are silent.
void Append(const std::string& path, std::string text);
// Hands in any job; an empty one is ignored.
void Enqueue(Job job);
// Inside a job, while it lives: work other than writing files (making their
// texts, say). Its time is left out of the job's, by which slow writes are
// told.
class NotWriting {
public:
    NotWriting();
    ~NotWriting();
    NotWriting(const NotWriting&) = delete;
    NotWriting& operator=(const NotWriting&) = delete;

private:
    int64_t m_started = 0;
};
// Waits at most `ms` until nothing is queued and nobody performs. False when
// that was not reached, and at once when called from inside a job.
bool Flush(uint32_t ms);
// Asks the writer thread to end, waits for it at most `ms`, then performs
// what is still queued when nobody else performs. No loop starts again
// until ReopenWriter.
void StopWriter(uint32_t ms);
// Lets a writer run again after a stop, for a new start in the same process.
// A loop that a stop out of time left inside a job goes on as the writer.
void ReopenWriter();
// The body of the writer thread; returns once a stop was asked and the queue
// is empty, and at once when a loop is inside already or a stop was asked.
void WriterLoop();
// Starts WriterLoop on a thread of its own. False when no thread was made.
bool StartWriter();
WriterStatus WriterState();

namespace detail {
// The machine's monotonic clock in nanoseconds; no fake clock moves it.
int64_t SteadyNs();
}  // namespace detail

// The writer's state. The process has one (see Enqueue and friends); tests
// make their own and drive it through the functions below.
struct Writer {
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    int32_t m_loops = 0;  // loops inside WriterLoop, whether running or stopped
    bool m_busy = false;
    uint32_t m_busyThread = 0;
    double m_slowestMs = 0.0;
    // Slow-write warning: given at most once in 600 seconds.
    bool m_slowWarned = false;
    int64_t m_lastSlowWarningNs = 0;
    // What jobs are timed on (see detail::TimeJobsOn).
    ClockNs m_clock = detail::SteadyNs;
    // Whether a loop puts its thread below the others (see detail::LowerItsThread).
    bool m_lowerItsThread = true;
};

namespace detail {
Writer& TheWriter();
Job WriteJob(const std::string& path, std::string text, bool append);
// What an append of `text` puts first: nothing unless `text` ends in a line
// feed and the file ends in something else; then a line feed after a
// carriage return, else the line end that `text` ends in ("\r\n" or "\n").
std::string LineBreakBefore(const std::string& path, const std::string& text);
void Enqueue(Writer& writer, Job job);
bool Flush(Writer& writer, uint32_t ms);
void StopWriter(Writer& writer, uint32_t ms);
void ReopenWriter(Writer& writer);
void WriterLoop(Writer& writer);
WriterStatus WriterState(Writer& writer);
// Times the jobs performed from now on with `clock` (null: the machine's
// clock), the slowest job and the warnings given forgotten. Tests give it a
// clock of their own, which no other thread's timing moves.
void TimeJobsOn(Writer& writer, ClockNs clock);
// Whether the loops that start from now on put their thread below the
// threads that hand it jobs (so they do by default). Tests of everything
// else keep it level: on a busy machine a thread below the others gets next
// to no processor time, and what they see must not depend on that.
void LowerItsThread(Writer& writer, bool lower);
}  // namespace detail

}  // namespace ashen::files
