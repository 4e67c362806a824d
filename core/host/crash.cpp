/*
 * Handles a crash and the start that follows one. ReportCrash writes once per session: a one-line
 * marker file, skipped while the game is closing, and an appended report with build, uptime,
 * exception, registers, named stack words, modules that were on, and the last log lines. On the
 * next start, LastSessionText reads and deletes the marker once, and SafeStart then turns off
 * every module that is switched on. Crashes reach the handler through the loader block's callback
 * or through CrashFilter placed in front of the process filter. FilterPass hands each exception on
 * to the filter that CrashFilter replaced.
 */
#include "core/host/crash.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/files/writer.h"
#include "core/host/freeze.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/host/start_stop.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/game/address_cache.h"
#include "core/update/build_identity.h"

namespace ashen::internal {

// The first ReportCrash with a record sets it; later crashes in the same session write nothing.
std::atomic<uint32_t> g_crashReported{0};
// Set by NoteCleanStop; a crash after that is described as happening while closing and leaves no
// marker.
std::atomic<uint8_t> g_closing{0};
// Module names, not titles; SafeStartSwitchedOff looks them up again.
std::vector<std::string> g_safeStartOff;
bool g_safeStarted = false;

namespace {

constexpr const char* kMarker = "Tarnwick.crashed";
constexpr const char* kReport = "Tarnwick.crash.txt";
// Access violations carry the kind of access and the address in their first two parameters.
constexpr uint32_t kAccessViolation = 0xC0000005u;
// The stack scan stops after 1024 words or 40 printed lines, whichever comes first.
constexpr int kMostStackWords = 1024;
constexpr int kMostStackLines = 40;
constexpr unsigned kLogLines = 40;

// The marker's text, read once per session.
struct LastSession {
    // Makes the read-once check and the read a single step.
    std::mutex lock;
    bool read = false;
    std::string text;
};

LastSession& TheLastSession() {
    static LastSession last;
    return last;
}

// A stack word, read past the sanitizer: the crashed thread's frames hold
// red zones.
__attribute__((no_sanitize_address)) uintptr_t ReadWord(uintptr_t at) {
    return *reinterpret_cast<const volatile uintptr_t*>(at);
}

// Runs one step of the crash path; a step that throws (no memory left, the
// likeliest moment for it) is left out and the path goes on.
template <class Step>
void Try(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

void WalkStack(std::FILE* file, uintptr_t stackPointer) {
    platform::MemoryRegion stack;
    if (!platform::QueryMemory(stackPointer, stack) || !stack.committed) return;
    // Aligned down to the word size: with 4-byte words, 0x1003 becomes 0x1000.
    uintptr_t at = stackPointer & ~uintptr_t{sizeof(uintptr_t) - 1};
    int lines = 0;
    // The scan stays inside the committed region that holds the stack pointer.
    for (int words = 0; words < kMostStackWords && lines < kMostStackLines && at + sizeof(uintptr_t) <= stack.end;
         ++words, at += sizeof(uintptr_t)) {
        const uintptr_t value = ReadWord(at);
        // Values of 0xFFFF or below are passed over without a lookup.
        if (value <= 0xFFFF) continue;
        Try([&] {
            // A word is printed only when it falls inside a loaded file and in committed,
            // executable memory; only printed words count toward the line limit.
            const std::string name = AddressName(value);
            if (name.empty()) return;
            platform::MemoryRegion target;
            if (!platform::QueryMemory(value, target) || !target.committed || !target.executable) return;
            std::fprintf(file, "  %p  %s\n", reinterpret_cast<void*>(value), name.c_str());
            ++lines;
        });
    }
}

// FormatDuration into a buffer of its own: nothing to allocate.
void FormatDurationInto(char (&text)[48], uint64_t ms) {
    const auto n = static_cast<unsigned long long>(ms);
    // 5430000 ms prints "1 h 30 min", 90000 prints "1 min" and 59999 prints "59 s".
    if (n >= 3600000ull)
        std::snprintf(text, sizeof text, "%llu h %llu min", n / 60000ull / 60ull, n / 60000ull % 60ull);
    else if (n >= 60000ull)
        std::snprintf(text, sizeof text, "%llu min", n / 60000ull);
    else
        std::snprintf(text, sizeof text, "%llu s", n / 1000ull);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Keeps the low 32 bits for the eight-digit register columns.
unsigned long Low32(uintptr_t value) { return static_cast<unsigned long>(static_cast<uint32_t>(value)); }

}  // namespace

// An address 0x1234 past the base of …\game.exe gives "game.exe+0x1234". An address in no loaded
// file gives an empty string.
std::string AddressName(uintptr_t address) {
    std::string path;
    uintptr_t base = 0;
    if (!platform::ModuleOfAddress(address, path, base)) return "";
    const size_t slash = path.find_last_of("\\/");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    char text[284];
    std::snprintf(text, sizeof text, "%s+0x%lX", file.c_str(), static_cast<unsigned long>(address - base));
    return text;
}

std::string ActivityText() {
    const ActivityWords activity = CurrentActivity();
    // Empty when nothing is running. Otherwise it names the SDK's step, or the module's title in
    // quotes with its operation; a module with no registry entry shows as "a module".
    if (!activity.what) return "";
    if (!activity.module) return std::string("the SDK (") + activity.what + ")";
    const Entry* entry = EntryOf(activity.module);
    const std::string name = entry ? entry->title : "a module";
    return "\"" + name + "\" " + activity.what;
}

std::string FormatDuration(uint64_t ms) {
    char text[48];
    FormatDurationInto(text, ms);
    return text;
}

void ReportCrash(const CrashRecord* record) {
    // The run marker is kept even when there is no record or the crash was already reported.
    game::KeepRunMarker();
    // The exchange ensures only the first caller writes, and a throw from the writer is swallowed.
    if (record && g_crashReported.exchange(1) == 0) Try([record] { WriteCrashReport(*record); });
}

// Each step that needs memory runs through Try: without memory the report
// still holds everything else.
void WriteCrashReport(const CrashRecord& record) {
    std::string place, activity;
    Try([&] { place = AddressName(record.address); });
    Try([&] { activity = ActivityText(); });
    // Read once so that the headline and the marker decision agree.
    const bool closing = g_closing.load() != 0;

    char headline[256];
    std::snprintf(headline, sizeof headline, "the game crashed%s (%08lX at %s)", closing ? " while it was closing" : "",
                  static_cast<unsigned long>(record.code), place.empty() ? "an address in no file" : place.c_str());
    char head[1024];
    std::snprintf(head, sizeof head, "%s%s%s", headline, activity.empty() ? "" : " with its thread in ",
                  activity.c_str());

    // A crash while closing writes no marker, so it does not lead to a safe start next time.
    if (!closing) {
        if (std::FILE* marker = std::fopen(kMarker, "w")) {
            std::fprintf(marker, "%s\n", head);
            std::fclose(marker);
        }
    }

    // The report is appended to, and FileCloser closes it on every return below.
    const std::unique_ptr<std::FILE, FileCloser> report(std::fopen(kReport, "a"));
    std::FILE* file = report.get();
    if (!file) return;
    const platform::LocalTime now = platform::Now();
    std::fprintf(file, "==== %04d-%02d-%02d %02d:%02d:%02d ====\n", now.year, now.month, now.day, now.hour,
                 now.minute, now.second);
    std::string build;
    Try([&] { build = BuildText(); });
    char duration[48];
    // Uses the buffer form so no memory is needed.
    FormatDurationInto(duration, sdk::MsSinceStart());
    std::fprintf(file, "Tarnwick %s, running for %s\n", build.c_str(), duration);
    std::fprintf(file, "%s\n", head);
    std::fprintf(file, "exception %08lX at %p", static_cast<unsigned long>(record.code),
                 reinterpret_cast<void*>(record.address));
    // Checks the count before reading two parameters. Kind 1 prints "writing", 8 prints "running"
    // and anything else prints "reading".
    if (record.code == kAccessViolation && record.parameterCount > 1) {
        const uintptr_t kind = record.parameters[0];
        std::fprintf(file, ", %s %p", kind == 1 ? "writing" : kind == 8 ? "running" : "reading",
                     reinterpret_cast<void*>(record.parameters[1]));
    }
    const uint32_t thread = platform::CurrentThreadId();
    std::fprintf(file, "\nthread %lu (%s)\n", static_cast<unsigned long>(thread),
                 thread == g_gameThreadId.load() ? "the game's" : "not the game's");
    const uintptr_t* r = record.registers;
    // Registers are printed in the order r[0] to r[7]; r[7], printed as esp, starts the stack
    // walk.
    std::fprintf(file,
                 "eax %08lX  ebx %08lX  ecx %08lX  edx %08lX  esi %08lX  edi %08lX  ebp %08lX  esp %08lX\n",
                 Low32(r[0]), Low32(r[1]), Low32(r[2]), Low32(r[3]), Low32(r[4]), Low32(r[5]), Low32(r[6]),
                 Low32(r[7]));
    std::fprintf(file, "return addresses on the stack (stale ones among them):\n");
    WalkStack(file, r[7]);

    std::fprintf(file, "modules on:");
    bool any = false;
    Try([&] {
        for (const Entry& entry : Entries()) {
            if (!entry.wasOn) continue;
            std::fprintf(file, "%s %s", any ? "," : "", entry.title.c_str());
            any = true;
        }
    });
    std::fprintf(file, any ? "\n" : " none\n");

    // The flush runs before the last log lines are read.
    Try([] { files::Flush(2000); });
    std::vector<std::string> lines;
    Try([&] { lines = log::LastLines(kLogLines); });
    // An empty or failed read prints the "could not be read" line.
    if (lines.empty()) {
        std::fprintf(file, "the log could not be read\n");
    } else {
        std::fprintf(file, "the last lines of the log:\n");
        for (const std::string& line : lines) std::fprintf(file, "  %s\n", line.c_str());
    }
    std::fprintf(file, "\n");
}

std::string ReadCrashMarker() {
    std::FILE* marker = std::fopen(kMarker, "r");
    // No marker means the last session did not leave a crash line, so the result is empty.
    if (!marker) return "";
    char line[512] = {};
    // The marker is deleted after any read, so a crash is shown on one start only; the text is cut
    // at its first line break.
    if (!std::fgets(line, sizeof line, marker)) line[0] = 0;
    std::fclose(marker);
    platform::Delete(kMarker);
    std::string text = line;
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.erase(end);
    return text;
}

const std::string& LastSessionText() {
    LastSession& last = TheLastSession();
    std::lock_guard<std::mutex> hold(last.lock);
    // Read once; later calls get the cached text, even though the first read deleted the file.
    if (!last.read) {
        last.read = true;
        last.text = ReadCrashMarker();
    }
    return last.text;
}

void NoteCleanStop() {
    // The marker is deleted here only when g_frozen was set, and that flag is cleared at the same
    // time.
    g_closing.exchange(1);
    game::DeleteRunMarker();
    if (g_frozen.exchange(0) != 0) platform::Delete(kMarker);
}

void SafeStart() {
    const std::string& last = LastSessionText();
    // An empty last-session text means no safe start is needed.
    if (last.empty()) return;
    g_safeStarted = true;
    std::string list;
    for (Entry& entry : Entries()) {
        // Only entries that have a module whose switch is on are turned off and listed.
        if (!entry.module || !SwitchOf(*entry.module).isOn) continue;
        g_safeStartOff.push_back(entry.name);
        if (!list.empty()) list += ", ";
        list += entry.title;
        g_holders.Forget(entry.module);
        TurnOff(entry, "a safe start");
    }
    const std::string what =
        list.empty() ? "No module was on." : "Switched off, and back on from the SDK Status page: " + list;
    log::Error("safe start: last time %s. %s", last.c_str(), what.c_str());
}

std::vector<std::string> SafeStartSwitchedOff() {
    std::vector<std::string> titles;
    // Names are resolved again here; a module that is no longer found, or has no entry, is left
    // out.
    for (const std::string& name : g_safeStartOff) {
        Module* module = ModuleNamed(name);
        const Entry* entry = module ? EntryOf(module) : nullptr;
        if (entry) titles.push_back(entry->title);
    }
    return titles;
}

// Clearing the cache under its lock makes the next LastSessionText read the marker file again.
void detail::ForgetCrashState() {
    g_crashReported.store(0);
    g_closing.store(0);
    g_safeStartOff.clear();
    g_safeStarted = false;
    LastSession& last = TheLastSession();
    std::lock_guard<std::mutex> hold(last.lock);
    last.read = false;
    last.text.clear();
}

// The filter ours replaced; FilterPass calls it after reporting.
std::atomic<ProcessFilter> g_previousFilter{nullptr};

namespace {

// Guards installing and clearing the filter; the filter itself never takes it.
std::mutex g_filterLock;
// Set by ClearCrashCallback; while it is set, ReinstallCrashFilter does nothing.
bool g_cleared = false;
// The thread that runs the filter now.
std::atomic<uint32_t> g_filterThread{0};

// With a loader block that takes the callback, the loader's filter reports.
bool LoaderHandlesCrashes() { return g_block && g_block->SetCrashCallback; }

// The system's own filter in front; the one it replaces is kept unless it is
// the system's own. Under g_filterLock.
void PutOwnFilterInFront() {
    // If ours was already in front, the answer is ours and is not stored, so FilterPass never
    // hands an exception back to itself.
    const ProcessFilter previous = SetProcessFilter(&CrashFilter);
    if (previous != &CrashFilter) g_previousFilter.store(previous);
}

}  // namespace

// A crash inside the report on the same thread returns at once without a second report. The outer
// filter thread is restored on the way out. The answer is the previous filter's, or 0 when there
// is none.
long FilterPass(_EXCEPTION_POINTERS* pointers, void (*report)(_EXCEPTION_POINTERS*)) {
    const uint32_t thread = platform::CurrentThreadId();
    if (g_filterThread.load() == thread) return 0;  // continue the search
    const uint32_t outer = g_filterThread.exchange(thread);
    // A throw from the report is swallowed, and the previous filter still runs.
    Try([&] { report(pointers); });
    const ProcessFilter previous = g_previousFilter.load();
    const long answer = previous ? previous(pointers) : 0;
    g_filterThread.store(outer);
    return answer;
}

void SetCrashCallback() {
    // The report's module line walks the list: it is made now, not in a
    // crash that may have no memory left.
    Entries();
    std::lock_guard<std::mutex> hold(g_filterLock);
    g_cleared = false;
    // Uses either the loader's callback or the process filter, never both.
    if (LoaderHandlesCrashes())
        g_block->SetCrashCallback(&CrashCallback);
    else
        PutOwnFilterInFront();
}

void ClearCrashCallback() {
    std::lock_guard<std::mutex> hold(g_filterLock);
    g_cleared = true;
    if (LoaderHandlesCrashes()) {
        g_block->SetCrashCallback(nullptr);
        return;
    }
    // The filter that was there before goes back in front, unless another
    // took the place of ours meanwhile.
    const ProcessFilter current = SetProcessFilter(g_previousFilter.load());
    if (current != &CrashFilter) SetProcessFilter(current);
    // Clearing it means FilterPass hands on to no filter after this.
    g_previousFilter.store(nullptr);
}

void ReinstallCrashFilter() {
    std::lock_guard<std::mutex> hold(g_filterLock);
    if (g_cleared) return;
    if (LoaderHandlesCrashes()) {
        // The loader's reinstall is called only when the block provides one.
        if (g_block->ReinstallCrashFilter) g_block->ReinstallCrashFilter();
        return;
    }
    PutOwnFilterInFront();
}

}  // namespace ashen::internal
