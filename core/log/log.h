// The log: lines stamped with the local time, kept in memory (the last 500,
// and the last 30 of each source) and appended to "Tarnwick.log" by the file
// writer. Any thread may write.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/text/text.h"

namespace ashen::log {

struct Line {
    std::string text;    // "%02d:%02d:%02d %s%s": time, "ERROR " or "", message
    std::string source;  // the area or module the line concerns; empty when none
    bool isError = false;
};

struct PendingLine {
    std::string text;
    platform::LocalTime time;
};

void Info(const char* format, ...) ASHEN_PRINTF_FORMAT(1, 2);
void Error(const char* format, ...) ASHEN_PRINTF_FORMAT(1, 2);
void Write(bool isError, const char* format, va_list args) ASHEN_PRINTF_FORMAT(2, 0);

// A message that a thread logged while it held its lines.
struct HeldLine {
    bool isError = false;
    std::string message;
};
// While it lives, the messages the constructing thread logs are kept in
// `lines` rather than written: work done ahead on a thread of its own hands
// them to the game's thread, which writes them where they belong.
class HoldLines {
public:
    explicit HoldLines(std::vector<HeldLine>& lines);
    ~HoldLines();
    HoldLines(const HoldLines&) = delete;
    HoldLines& operator=(const HoldLines&) = delete;

private:
    std::vector<HeldLine>* m_lines;
};
// Writes the held messages, in order, as lines of now.
void WriteHeld(const std::vector<HeldLine>& lines);

// The file writer's job: appends the waiting lines to the file.
void FlushLines();
// The last attempt to open the log file failed.
bool CannotWrite();
// The last `n` line texts, oldest first; empty when the log's lock is taken
// at this instant (it never waits: the crash filter calls it).
std::vector<std::string> LastLines(unsigned n);
std::vector<std::string> AllLineTexts();
std::vector<Line> AllLines();
// The last `n` lines of a source, oldest first; empty for a source not kept.
std::vector<Line> SourceLines(const std::string& source, unsigned n);

namespace detail {
// The source of a message: the module of a fault line, or the text before
// the first ": "; empty when it has none.
std::string SourceOf(const std::string& message);
// Forgets every line and the file state, as a new load of the library does,
// and puts the log file into `folder` (empty: the current folder). For tests
// and the simulated session.
void Reset(const std::string& folder);
}  // namespace detail

}  // namespace ashen::log
