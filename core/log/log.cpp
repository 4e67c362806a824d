/*
 * Buffers log lines in memory and hands them to the file writer, which appends them to the log
 * file. Write formats and time-stamps a message, records it in the recent-lines ring, in its
 * source's ring and in the pending queue under one lock, and queues FlushLines once per batch.
 * FlushLines takes the whole pending queue, rotates the file on its first run, adds session and
 * day headers, and appends. A thread that builds a HoldLines has its messages diverted into a
 * vector; WriteHeld later replays them through Info and Error.
 */
#include "core/log/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/files/writer.h"
#include "core/text/text.h"

namespace ashen::log {

namespace {

// Caps on the in-memory rings and the pending queue; lines beyond kMaxPending are still kept in
// memory but never reach the file.
constexpr size_t kKeptLines = 500;
constexpr size_t kKeptPerSource = 30;
constexpr size_t kKeptSources = 128;
constexpr size_t kMaxPending = 20000;
constexpr size_t kMaxSourceLength = 40;
// 8 MiB, that is 8,388,608 bytes; the file is rotated only once it has reached this size.
constexpr int64_t kRotateAt = 8 * 1024 * 1024;
constexpr int kOlderFiles = 3;

// The file is a text file: each line ends as text lines end on the system.
constexpr const char* kNewline = text::kLineEnd;

// Everything below `lock` is guarded by it except the three fields after the second comment.
struct State {
    std::mutex lock;
    std::deque<Line> lines;
    std::map<std::string, std::deque<Line>> sources;
    std::deque<PendingLine> pending;
    bool flushQueued = false;
    std::string folder;  // where the file lies; empty for the current folder

    // Touched only by FlushLines, which the file writer runs one at a time.
    bool rotationChecked = false;
    bool sessionOpened = false;
    int32_t lastDay = 0;
};

// Made at first use and never destroyed, so that static initialisers of
// other files and threads that outlive the statics may still log.
State& TheLog() {
    // Deliberately never deleted, by the same reasoning as the comment above.
    static State* state = new State;
    return *state;
}

// Set by each append attempt, so one later success clears an earlier failure.
std::atomic<bool> g_cannotWrite{false};

// The threads that hold their messages, and where each keeps them; the
// innermost hold of a thread comes last. Read by every Write while any holds.
struct Holders {
    std::mutex lock;
    std::vector<std::pair<uint32_t, std::vector<HeldLine>*>> holds;
};

Holders& TheHolders() {
    // Never deleted, so holds made or released during static teardown still find it.
    static Holders* holders = new Holders;
    return *holders;
}

// Count of live HoldLines across all threads; it lets Held skip the mutex when nothing is held.
std::atomic<int> g_holds{0};

// Keeps the message when the calling thread holds its messages.
bool Held(bool isError, const char* message) {
    // Fast path: no thread holds its messages, so there is no lock and no search.
    if (g_holds.load() == 0) return false;
    const uint32_t thread = platform::CurrentThreadId();
    Holders& holders = TheHolders();
    std::lock_guard<std::mutex> hold(holders.lock);
    // Searching from the back finds the thread's innermost hold, so a nested HoldLines collects
    // the message rather than the outer one.
    for (auto it = holders.holds.rbegin(); it != holders.holds.rend(); ++it) {
        if (it->first != thread) continue;
        it->second->push_back(HeldLine{isError, message});
        return true;
    }
    return false;
}

// Packs the date as YYYYMMDD digits, so different days always give different keys; only equality
// is used.
int32_t DayKey(const platform::LocalTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

std::string Header(const char* format, const platform::LocalTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, t.year, t.month, t.day);
    return buffer;
}

std::string LogName(const std::string& folder, int number) {
    char name[32];
    // Number 0 is the live file and the others are its older copies; the name is appended to the
    // folder as given, so a non-empty folder must end in a separator.
    if (number == 0)
        std::snprintf(name, sizeof name, "Tarnwick.log");
    else
        std::snprintf(name, sizeof name, "Tarnwick.%d.log", number);
    return folder + name;
}

void Rotate(const std::string& folder) {
    if (platform::FileSize(LogName(folder, 0)) < kRotateAt) return;
    // Goes from the highest number down (2 to 3, 1 to 2, 0 to 1), so each move empties the name
    // that the next move fills; whatever already held number 3 is replaced.
    for (int number = kOlderFiles - 1; number >= 0; --number)
        platform::MoveReplace(LogName(folder, number), LogName(folder, number + 1), false);
}

}  // namespace

namespace detail {

std::string SourceOf(const std::string& message) {
    static const std::string kModule = "module \"";
    static const std::string kFaulted = "\" faulted";
    // A fault line such as `module "abc" faulted ...` gives "abc". An empty module name, or a
    // quote not followed by ` faulted`, falls through to the colon rule.
    if (message.compare(0, kModule.size(), kModule) == 0) {
        const size_t quote = message.find('"', kModule.size());
        if (quote != std::string::npos && quote != kModule.size() && message.compare(quote, kFaulted.size(), kFaulted) == 0)
            return message.substr(kModule.size(), quote - kModule.size());
    }
    const size_t colon = message.find(": ");
    // "Net: lost link" gives "Net". A colon at the start, or more than 40 characters in, gives no
    // source.
    if (colon == std::string::npos || colon == 0 || colon > kMaxSourceLength) return {};
    const std::string prefix = message.substr(0, colon);
    // These characters suggest ordinary prose or formatted text rather than an area name, so such
    // a prefix is rejected.
    if (prefix.find_first_of("\n\"%(,.") != std::string::npos) return {};
    return prefix;
}

void Reset(const std::string& folder) {
    State& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.lines.clear();
    log.sources.clear();
    log.pending.clear();
    log.flushQueued = false;
    log.folder = folder;
    log.rotationChecked = false;
    log.sessionOpened = false;
    log.lastDay = 0;
    // Also clears the write-failure flag, so a fresh session starts as writable.
    g_cannotWrite.store(false);
}

}  // namespace detail

void Write(bool isError, const char* format, va_list args) {
    char message[1024];
    message[0] = '\0';
    // vsnprintf truncates to 1023 characters. The stamped text has room for 9 characters of time,
    // 6 of "ERROR " and the message: 1038 bytes, under 1100.
    if (format) std::vsnprintf(message, sizeof message, format, args);
    // Held messages keep no time; WriteHeld stamps them when it replays them.
    if (Held(isError, message)) return;
    const platform::LocalTime time = platform::Now();
    char text[1100];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s%s", time.hour, time.minute, time.second,
                  isError ? "ERROR " : "", message);

    Line line;
    line.text = text;
    line.source = detail::SourceOf(message);
    line.isError = isError;

    State& log = TheLog();
    bool flushQueued = false;
    {
        std::lock_guard<std::mutex> hold(log.lock);
        if (!line.source.empty()) {
            auto it = log.sources.find(line.source);
            // Once 128 sources exist, a new source gets no ring, but its line still enters the
            // main ring and the pending queue.
            if (it == log.sources.end() && log.sources.size() < kKeptSources)
                it = log.sources.emplace(line.source, std::deque<Line>()).first;
            if (it != log.sources.end()) {
                it->second.push_back(line);
                if (it->second.size() > kKeptPerSource) it->second.pop_front();
            }
        }
        if (log.pending.size() < kMaxPending) log.pending.push_back(PendingLine{line.text, time});
        log.lines.push_back(std::move(line));
        if (log.lines.size() > kKeptLines) log.lines.pop_front();
        // Only the first Write after a flush has taken the queue enqueues a job; later writes ride
        // on the job already queued.
        flushQueued = log.flushQueued;
        log.flushQueued = true;
    }
    // Never with the lock held: a writer that does not run performs the job
    // at once on this thread.
    if (!flushQueued) files::Enqueue(FlushLines);
}

void Info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(false, format, args);
    va_end(args);
}

void Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(true, format, args);
    va_end(args);
}

HoldLines::HoldLines(std::vector<HeldLine>& lines) : m_lines(&lines) {
    Holders& holders = TheHolders();
    std::lock_guard<std::mutex> hold(holders.lock);
    holders.holds.emplace_back(platform::CurrentThreadId(), &lines);
    g_holds.fetch_add(1);
}

HoldLines::~HoldLines() {
    Holders& holders = TheHolders();
    std::lock_guard<std::mutex> hold(holders.lock);
    const auto mine = std::find(holders.holds.rbegin(), holders.holds.rend(),
                                std::make_pair(platform::CurrentThreadId(), m_lines));
    if (mine != holders.holds.rend()) holders.holds.erase(std::next(mine).base());
    g_holds.fetch_sub(1);
}

void WriteHeld(const std::vector<HeldLine>& lines) {
    for (const HeldLine& line : lines) {
        // Passing the message through "%s" keeps any '%' in it from being read as a format again.
        if (line.isError)
            Error("%s", line.message.c_str());
        else
            Info("%s", line.message.c_str());
    }
}

void FlushLines() {
    State& log = TheLog();
    std::deque<PendingLine> taken;
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(log.lock);
        // Swapping under the lock lets Write keep queuing while this batch goes to disk. Clearing
        // flushQueued here means a line written after the swap queues a new job.
        taken.swap(log.pending);
        log.flushQueued = false;
        folder = log.folder;
    }
    if (taken.empty()) return;

    // Rotation is checked only on the first flush after start or Reset, never in the middle of a
    // session.
    if (!log.rotationChecked) {
        log.rotationChecked = true;
        Rotate(folder);
    }

    const std::string path = LogName(folder, 0);
    const bool fileHasText = platform::FileSize(path) > 0;
    bool sessionOpened = log.sessionOpened;
    int32_t lastDay = log.lastDay;
    std::string batch;
    for (const PendingLine& line : taken) {
        const int32_t day = DayKey(line.time);
        if (!sessionOpened) {
            // The first line of a session writes a "====" date header, preceded by a blank line
            // when the file already has text. A later line whose day differs writes a "----"
            // header.
            if (fileHasText) batch += kNewline;
            batch += Header("==== %04d-%02d-%02d ====", line.time) + kNewline;
            sessionOpened = true;
            lastDay = day;
        } else if (day != lastDay) {
            batch += Header("---- %04d-%02d-%02d ----", line.time) + kNewline;
            lastDay = day;
        }
        batch += line.text;
        batch += kNewline;
    }
    const bool failed = platform::AppendTo(path, batch) != platform::kOk;
    g_cannotWrite.store(failed);
    // On failure the session state is not saved, so the next successful batch writes the session
    // header again. The taken lines are not put back into the queue.
    if (failed) return;
    log.sessionOpened = sessionOpened;
    log.lastDay = lastDay;
}

bool CannotWrite() { return g_cannotWrite.load(); }

std::vector<std::string> LastLines(unsigned n) {
    State& log = TheLog();
    std::vector<std::string> texts;
    std::unique_lock<std::mutex> hold(log.lock, std::try_to_lock);
    if (!hold.owns_lock()) return texts;
    // With n = 10 and 4 lines kept, all 4 are returned; the copy starts at index size - count.
    const size_t count = std::min<size_t>(n, log.lines.size());
    texts.reserve(count);
    for (size_t i = log.lines.size() - count; i < log.lines.size(); ++i) texts.push_back(log.lines[i].text);
    return texts;
}

std::vector<std::string> AllLineTexts() {
    State& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    std::vector<std::string> texts;
    texts.reserve(log.lines.size());
    for (const Line& line : log.lines) texts.push_back(line.text);
    return texts;
}

std::vector<Line> AllLines() {
    State& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    return std::vector<Line>(log.lines.begin(), log.lines.end());
}

std::vector<Line> SourceLines(const std::string& source, unsigned n) {
    State& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    const auto it = log.sources.find(source);
    if (it == log.sources.end()) return {};
    const size_t count = std::min<size_t>(n, it->second.size());
    // Example: n = 5 with 30 lines kept returns the last 5 in the order they were written.
    return std::vector<Line>(it->second.end() - static_cast<std::ptrdiff_t>(count), it->second.end());
}

}  // namespace ashen::log
