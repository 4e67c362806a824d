// Parts of the platform layer that are the same on every system: the fake
// clock and input switches, and file-name matching.
#include "core/platform/platform.h"

#include <algorithm>
#include <ctime>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>

#include "core/platform/platform_internal.h"

namespace ashen::platform {

namespace {
// Null means the machine's clock; every time function loads this pointer afresh on each call, so
// UseFakeClock takes effect at the next call on any thread.
std::atomic<FakeClock*> g_fakeClock{nullptr};
std::atomic<bool> g_fakeInput{false};
// Indexed by virtual key; entry 0 is never read or written because SetFakeKey and KeyDown both
// accept only 1..255.
std::atomic<bool> g_fakeKeys[256];
std::atomic<uintptr_t> g_fakeForeground{0};
std::atomic<uintptr_t> g_fakeOwnWindow{0};
std::atomic<bool> g_fakeMinimised{false};
// Mirrors whether the fault function is non-empty, so InjectedFault can skip the lock on every
// file operation while no fault is set.
std::atomic<bool> g_faultSet{false};

// Made at first use: file operations may run during static initialisation.
std::mutex& FaultLock() {
    // Made on the heap and never deleted, so it stays usable during static initialisation and
    // static destruction alike.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
FileFault& Fault() {
    static FileFault* fault = new FileFault;
    return *fault;
}

// Only 'A'..'Z' are folded; every other byte, including non-ASCII letters, is compared as it is.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// The source is left holding -1, the member's default, so only one object ever owns the handle.
NewFile::NewFile(NewFile&& other) noexcept : m_handle(other.m_handle), m_path(std::move(other.m_path)) {
    other.m_handle = -1;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        // This object's own file is closed before it takes over the other's handle and path.
        Close();
        m_handle = other.m_handle;
        m_path = std::move(other.m_path);
        other.m_handle = -1;
    }
    return *this;
}

void UseFakeClock(FakeClock* clock) { g_fakeClock.store(clock); }

LocalTime FakeClock::Local() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_local;
}

void FakeClock::SetLocal(const LocalTime& local) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_local = local;
}

// The lock pairs this read with Advance, so both fields come from the same moment: unixSeconds 100
// and tickMs 2500 give 100500.
int64_t FakeClock::UnixMs() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return unixSeconds * 1000 + static_cast<int64_t>(tickMs % 1000);
}

// The Unix seconds move by the number of whole-second boundaries the tick count crosses, which
// keeps them in step with tickMs % 1000: tick 900 plus 250 ms crosses one boundary, so unixSeconds
// gains 1 and tickMs becomes 1150. The counter gains ms times frequency/1000, 1000 counts per
// millisecond at the default frequency.
void FakeClock::Advance(uint64_t ms) {
    std::lock_guard<std::mutex> hold(m_lock);
    const uint64_t tick = tickMs;
    unixSeconds += static_cast<int64_t>((tick + ms) / 1000 - tick / 1000);
    tickMs = tick + ms;
    perfCounter += static_cast<int64_t>(ms) * (perfFrequency / 1000);
}

// A positive `size` pre-sizes the buffer and is checked against `limit` before anything is read; a
// size of 0 or less skips that and reads in pieces only. After the expected bytes it keeps
// reading, so a file that grew meanwhile is still read whole. On an early error `out` may hold
// part of the file.
uint32_t detail::ReadToEnd(std::string& out, int64_t size, uint64_t limit,
                           const std::function<size_t(char* into, size_t most)>& readSome) {
    try {
        if (size > 0) {
            if (static_cast<uint64_t>(size) > limit) return kErrorFileTooLarge;
            // Checked before resize so that an impossible size answers an error number instead of
            // relying on the exception.
            if (static_cast<uint64_t>(size) >= out.max_size()) return kErrorNotEnoughMemory;
            out.resize(static_cast<size_t>(size));
        }
        size_t got = 0;
        while (got < out.size()) {
            const size_t n = readSome(&out[got], out.size() - got);
            // A short read ends the pre-sized part early; the resize below then drops the bytes
            // that were never filled.
            if (n == 0) break;
            got += n;
        }
        out.resize(got);
        char more[65536];
        for (;;) {
            const size_t n = readSome(more, sizeof more);
            if (n == 0) break;
            // Written as a subtraction so the sum cannot overflow: with limit 100, 90 bytes held
            // and 20 read, 20 > 10 answers kErrorFileTooLarge without appending.
            if (n > limit - out.size()) return kErrorFileTooLarge;
            out.append(more, n);
        }
    } catch (const std::exception&) {
        // Allocation failures from resize or append end up here, whatever was read so far left in
        // `out`.
        return kErrorNotEnoughMemory;
    }
    return kOk;
}

// Fills exactly the size the caller gave `out` beforehand; false when the source ends first, with
// the bytes read so far left in place.
bool detail::ReadExactly(std::string& out, const std::function<size_t(char* into, size_t most)>& readSome) {
    size_t got = 0;
    while (got < out.size()) {
        const size_t n = readSome(&out[got], out.size() - got);
        if (n == 0) return false;
        got += n;
    }
    return true;
}

void UseFileFault(FileFault fault) {
    std::lock_guard<std::mutex> hold(FaultLock());
    // Set under the same lock as the function, and false for an empty function, so clearing the
    // fault also restores the lock-free fast path.
    g_faultSet.store(static_cast<bool>(fault));
    Fault() = std::move(fault);
}

namespace detail {
// The function is copied under the lock and called after it is released, so a fault function may
// itself call UseFileFault or file operations without deadlocking on the non-recursive mutex. An
// empty copy, from a fault cleared between the flag check and the copy, answers kOk.
uint32_t InjectedFault(const char* operation, const std::string& path) {
    if (!g_faultSet.load()) return kOk;
    FileFault fault;
    {
        std::lock_guard<std::mutex> hold(FaultLock());
        fault = Fault();
    }
    return fault ? fault(operation, path) : kOk;
}
}  // namespace detail

uint64_t TickCount() {
    if (FakeClock* c = g_fakeClock.load()) return c->tickMs;
    return detail::SystemTickCount();
}

int64_t PerfCounter() {
    FakeClock* c = g_fakeClock.load();
    // Counter and frequency both switch on machineCounter, so they always come from the same
    // source and PerfMs stays consistent.
    if (c && !c->machineCounter) return c->perfCounter;
    return detail::SystemPerfCounter();
}

int64_t PerfFrequency() {
    FakeClock* c = g_fakeClock.load();
    if (c && !c->machineCounter) return c->perfFrequency;
    return detail::SystemPerfFrequency();
}

// Counter 5,000,000 at frequency 1,000,000 gives 5000 ms; a frequency of 0 or less answers 0
// instead of dividing by it.
double PerfMs() {
    const int64_t frequency = PerfFrequency();
    if (frequency <= 0) return 0.0;
    return static_cast<double>(PerfCounter()) * 1000.0 / static_cast<double>(frequency);
}

LocalTime Now() {
    // The fake clock's local time is whatever SetLocal last stored; Advance never moves it.
    if (FakeClock* c = g_fakeClock.load()) return c->Local();
    return detail::SystemLocalTime();
}

int64_t UnixSeconds() {
    if (FakeClock* c = g_fakeClock.load()) return c->unixSeconds;
    return detail::SystemUnixSeconds();
}

int64_t UnixMs() {
    if (FakeClock* c = g_fakeClock.load()) return c->UnixMs();
    return detail::SystemUnixMs();
}

namespace {

// The calendar time of a Unix time, in UTC.
bool CivilTime(int64_t unixSeconds, LocalTime& out) {
    // Years of a 32-bit int, with room for the arithmetic below.
    constexpr int64_t kMostSeconds = 67767976233316800;
    // Rejected before any arithmetic, so the day and era computations below cannot overflow int64.
    if (unixSeconds > kMostSeconds || unixSeconds < -kMostSeconds) return false;
    // C++ division truncates toward zero, so a negative remainder is moved into the previous day:
    // -1 becomes day -1 at 86399 seconds, 23:59:59 on 1969-12-31.
    int64_t days = unixSeconds / 86400;
    int64_t seconds = unixSeconds % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Days since 1970-01-01 to a proleptic Gregorian date, in eras of 400 years.
    const int64_t z = days + 719468;
    // Floor division by 146097, the days in 400 Gregorian years, so dates before the era's start
    // fall into a negative era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // The year within the era, 0..399, after removing the leap days the era has seen so far.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March here (index 0 is March, 11 is February, as the next line maps
    // them), which puts the leap day at the end of the counted year.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the following calendar year because counted years start in
    // March.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year > INT32_MAX || year < INT32_MIN) return false;
    out.year = static_cast<int>(year);
    out.month = static_cast<int>(month);
    out.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    out.millisecond = 0;
    // Day 0 is a Thursday (4, with 0 = Sunday); the second modulo keeps negative days in range:
    // day -1 gives 3, Wednesday.
    out.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);
    return true;
}

}  // namespace

bool UtcTimeAt(int64_t unixSeconds, LocalTime& out) { return CivilTime(unixSeconds, out); }

// With a fake clock, local time is the UTC calendar of the shifted time; the bounds check refuses
// a shift that would overflow int64 instead of wrapping.
bool LocalTimeAt(int64_t unixSeconds, LocalTime& out) {
    if (FakeClock* c = g_fakeClock.load()) {
        const int64_t offset = c->utcOffsetSeconds;
        if ((offset > 0 && unixSeconds > INT64_MAX - offset) || (offset < 0 && unixSeconds < INT64_MIN - offset))
            return false;
        return CivilTime(unixSeconds + offset, out);
    }
    return detail::SystemLocalTimeAt(unixSeconds, out);
}

bool UnixSecondsOfLocal(const LocalTime& local, int64_t& out) {
    // Bounding every field keeps the int64 sums below and the tm_year subtraction within range.
    constexpr int kMost = 1000000;
    for (const int field : {local.year, local.month, local.day, local.hour, local.minute, local.second})
        if (field > kMost || field < -kMost) return false;
    if (FakeClock* c = g_fakeClock.load()) {
        // Months carried into years first, then days, hours, minutes and
        // seconds counted on from the first of that month (proleptic
        // Gregorian, in eras of 400 years).
        const int64_t months = static_cast<int64_t>(local.year) * 12 + (local.month - 1);
        // Floor division carries surplus or negative months into the year: year 2024 with month 14
        // gives 24301 months, so year 2025, month 2.
        const int64_t year = (months >= 0 ? months : months - 11) / 12;
        const int64_t month = months - year * 12 + 1;
        // Counted years start in March, so January and February are taken from the year before,
        // matching CivilTime.
        const int64_t y = month <= 2 ? year - 1 : year;
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const int64_t yearOfEra = y - era * 400;
        // Days from 1 March to the first of the month: March gives 0, February (index 11) gives
        // 337.
        const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
        const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        // The day is added as an offset, so day 0 means the last day of the previous month and day
        // 32 runs into the next.
        const int64_t days = era * 146097 + dayOfEra - 719468 + (local.day - 1);
        // Subtracting the offset inverts LocalTimeAt's addition, so a round trip through both
        // answers the starting Unix time.
        out = days * 86400 + static_cast<int64_t>(local.hour) * 3600 + static_cast<int64_t>(local.minute) * 60 +
              local.second - c->utcOffsetSeconds;
        return true;
    }
    std::tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    // Lets mktime decide whether daylight saving applies at that moment.
    t.tm_isdst = -1;
    t.tm_wday = -1;  // set by mktime when it succeeds: -1 is also a time
    const std::time_t made = std::mktime(&t);
    // A result of -1 is taken as failure only when mktime also left tm_wday untouched.
    if (made == static_cast<std::time_t>(-1) && t.tm_wday < 0) return false;
    out = static_cast<int64_t>(made);
    return true;
}

// Turning fake input on resets every key, window and the minimised answer; turning it off keeps
// them until the next time it is turned on.
void UseFakeInput(bool on) {
    if (on) {
        for (auto& key : g_fakeKeys) key.store(false);
        g_fakeForeground.store(0);
        g_fakeOwnWindow.store(0);
        g_fakeMinimised.store(false);
    }
    g_fakeInput.store(on);
}

void SetFakeKey(int virtualKey, bool down) {
    // Keys outside 1..255 are ignored, the range KeyDown also answers false for.
    if (virtualKey > 0 && virtualKey < 256) g_fakeKeys[virtualKey].store(down);
}

void SetFakeForegroundWindow(uintptr_t window) { g_fakeForeground.store(window); }

void SetFakeOwnWindow(uintptr_t window) { g_fakeOwnWindow.store(window); }

void SetFakeMinimised(bool minimised) { g_fakeMinimised.store(minimised); }

bool ThreadWindowMinimised(uint32_t threadId) {
    if (g_fakeInput.load()) return g_fakeMinimised.load();
    return detail::SystemThreadWindowMinimised(threadId);
}

bool KeyDown(int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= 256) return false;
    if (g_fakeInput.load()) return g_fakeKeys[virtualKey].load();
    return detail::SystemKeyDown(virtualKey);
}

uintptr_t ForegroundWindow() {
    if (g_fakeInput.load()) return g_fakeForeground.load();
    return detail::SystemForegroundWindow();
}

bool ForegroundIsOurs() {
    if (g_fakeInput.load()) {
        const uintptr_t front = g_fakeForeground.load();
        // A foreground of 0 never counts as ours, even when no own window (0) is set.
        return front != 0 && front == g_fakeOwnWindow.load();
    }
    return detail::SystemForegroundIsOurs();
}

// ---- Windows -----------------------------------------------------------------

namespace {

// The played windows; used by tests on one thread at a time.
struct FakeWindows {
    std::mutex lock;
    std::map<uintptr_t, FakeWindow> windows;
    FakeWindowNotes notes;
    bool answer = false;
};
std::atomic<bool> g_fakeWindows{false};

// Never freed, like the fault function, so it outlives static destruction.
FakeWindows& Played() {
    static FakeWindows* played = new FakeWindows;
    return *played;
}

}  // namespace

void UseFakeWindows(bool on) {
    if (on) {
        FakeWindows& played = Played();
        std::lock_guard<std::mutex> hold(played.lock);
        played.windows.clear();
        played.notes = FakeWindowNotes();
        played.answer = false;
    }
    g_fakeWindows.store(on);
}

void SetFakeWindow(uintptr_t window, const FakeWindow& fake) {
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    // Adds the window or replaces everything known of it.
    played.windows[window] = fake;
}

void SetFakeAnswer(bool yes) {
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    played.answer = yes;
}

FakeWindowNotes FakeNotes() {
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    return played.notes;
}

WindowFacts ReadWindow(uintptr_t window) {
    if (!g_fakeWindows.load()) return detail::SystemReadWindow(window);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    const auto it = played.windows.find(window);
    // An unknown window answers default facts, with exists false.
    return it == played.windows.end() ? WindowFacts() : it->second.facts;
}

void OuterSizeFor(uintptr_t window, int32_t clientWidth, int32_t clientHeight, int32_t& width, int32_t& height) {
    if (!g_fakeWindows.load()) return detail::SystemOuterSizeFor(window, clientWidth, clientHeight, width, height);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    // An unknown window gets the default frame without a menu: a client of 800 by 600 gives 816 by
    // 639, or 816 by 659 with a menu.
    const FakeWindow fake = played.windows.count(window) ? played.windows[window] : FakeWindow();
    width = clientWidth + fake.frameWidth;
    height = clientHeight + fake.frameHeight + (fake.menu ? 20 : 0);
}

void StartWindowTimer(uintptr_t window, uintptr_t id, uint32_t ms) {
    if (!g_fakeWindows.load()) return detail::SystemStartWindowTimer(window, id, ms);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    auto& timers = played.notes.timers;
    // The noted timers form a set: starting the same window and id twice keeps one entry, and one
    // stop removes it.
    if (std::find(timers.begin(), timers.end(), std::make_pair(window, id)) == timers.end())
        timers.emplace_back(window, id);
}

void StopWindowTimer(uintptr_t window, uintptr_t id) {
    if (!g_fakeWindows.load()) return detail::SystemStopWindowTimer(window, id);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    auto& timers = played.notes.timers;
    timers.erase(std::remove(timers.begin(), timers.end(), std::make_pair(window, id)), timers.end());
}

intptr_t CallProcedure(uintptr_t procedure, uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!g_fakeWindows.load()) return detail::SystemCallProcedure(procedure, window, message, wParam, lParam);
    // A null procedure answers 0 without a call while faked.
    if (!procedure) return 0;
    return reinterpret_cast<WindowProcedure>(procedure)(window, message, wParam, lParam);
}

uintptr_t ProcedureOf(uintptr_t window) {
    if (!g_fakeWindows.load()) return detail::SystemProcedureOf(window);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    const auto it = played.windows.find(window);
    return it == played.windows.end() ? 0 : it->second.procedure;
}

uintptr_t SetProcedure(uintptr_t window, uintptr_t procedure) {
    if (!g_fakeWindows.load()) return detail::SystemSetProcedure(window, procedure);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    const auto it = played.windows.find(window);
    // An unknown window answers 0, the value that means the procedure could not be set, and
    // nothing changes.
    if (it == played.windows.end()) return 0;
    const uintptr_t previous = it->second.procedure;
    it->second.procedure = procedure;
    return previous;
}

bool AskYesNo(uintptr_t window, const char* text, const char* caption) {
    if (!g_fakeWindows.load()) return detail::SystemAskYesNo(window, text, caption);
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    ++played.notes.questions;
    // Null texts are recorded as empty strings.
    played.notes.lastQuestion = text ? text : "";
    played.notes.lastCaption = caption ? caption : "";
    return played.answer;
}

void ShowArrowCursor() {
    if (!g_fakeWindows.load()) return detail::SystemShowArrowCursor();
    FakeWindows& played = Played();
    std::lock_guard<std::mutex> hold(played.lock);
    ++played.notes.arrows;
}

void PauseGameThread(uint32_t ms) {
    if (!g_fakeWindows.load()) return SleepMs(ms);
    {
        FakeWindows& played = Played();
        std::lock_guard<std::mutex> hold(played.lock);
        played.notes.pausedMs += ms;
        ++played.notes.pauses;
    }
    // The clock moves after the windows lock is released; without a fake clock only the notes
    // change.
    if (FakeClock* clock = g_fakeClock.load()) clock->Advance(ms);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool NameMatches(const std::string& name, const std::string& pattern) {
    // Iterative wildcard match with one back-track point for the last "*".
    size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        // '?' matches any one character; other pattern characters match without regard to ASCII
        // case.
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // A star first matches nothing; the match goes on at the next pattern character.
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            // On a mismatch after a star, the star absorbs one more name character and matching
            // restarts from there: "ab.txt" against "*.txt" moves starN on until ".txt" lines up.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace ashen::platform
