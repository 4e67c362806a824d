// The one place where the operating system is called. Everything else in the
// library includes this header and neither <windows.h> nor POSIX headers.
//
// Errors are reported as Win32 error numbers (0 = success) on every build, so
// log lines read the same everywhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ashen::platform {

// ---- Win32 error numbers used in log lines --------------------------------
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorLockViolation = 33;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFileTooLarge = 223;

// ---- Time ------------------------------------------------------------------
// Local calendar time, as the log and file stamps print it.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 4;  // 0 = Sunday
};

// Milliseconds since the machine started (GetTickCount64).
uint64_t TickCount();
// The high-resolution counter and its ticks per second.
int64_t PerfCounter();
int64_t PerfFrequency();
// Milliseconds of the high-resolution counter, as a double.
double PerfMs();
LocalTime Now();
// Seconds since 1970-01-01 UTC.
int64_t UnixSeconds();
// Milliseconds since 1970-01-01 UTC. A fake clock answers its Unix seconds
// and the milliseconds of its tick count, which move on together.
int64_t UnixMs();
// The local calendar time of a Unix time (milliseconds 0); false when it
// cannot be had.
bool LocalTimeAt(int64_t unixSeconds, LocalTime& out);
// The calendar time of a Unix time in UTC (proleptic Gregorian); false out
// of the years an int holds.
bool UtcTimeAt(int64_t unixSeconds, LocalTime& out);
// The Unix time of a local calendar time (its milliseconds and weekday not
// read; fields out of their range carry over, as the C library's mktime
// does; daylight saving as the system has it); false when it cannot be had,
// and for a field beyond a million either way.
bool UnixSecondsOfLocal(const LocalTime& local, int64_t& out);

// A clock that tests set in place of the machine's. While one is in use every
// time function above answers from it; nothing else changes it. A test moves
// it while the system's threads read it: each field is read and written
// whole, and a reader sees an Advance all at once.
struct FakeClock {
    std::atomic<uint64_t> tickMs{0};
    std::atomic<int64_t> perfCounter{0};
    std::atomic<int64_t> perfFrequency{1000000};
    std::atomic<int64_t> unixSeconds{0};
    // The local time of a Unix time is that time moved by this many seconds.
    std::atomic<int64_t> utcOffsetSeconds{0};
    // The high-resolution counter is the machine's: what the system measures
    // of its own work (its costs) is measured for real.
    std::atomic<bool> machineCounter{false};

    LocalTime Local() const;
    void SetLocal(const LocalTime& local);
    // The Unix seconds and the milliseconds of the tick count.
    int64_t UnixMs() const;
    // Moves the tick count, the counter and the Unix seconds on together;
    // local time moves only when a test sets it.
    void Advance(uint64_t ms);

private:
    mutable std::mutex m_lock;
    LocalTime m_local;
};
// Null puts the machine's clock back.
void UseFakeClock(FakeClock* clock);

// ---- Files -----------------------------------------------------------------
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Reads the whole file into `out` (cleared first). Answers an error number;
// kErrorFileTooLarge, with nothing read, for a file of more than `most` bytes.
uint32_t ReadWhole(const std::string& path, std::string& out, uint64_t most = UINT64_MAX);
// Reads `bytes` bytes from `offset` of the file into `out` (cleared first).
// kErrorHandleEof, with nothing read, when the file ends before them.
uint32_t ReadRange(const std::string& path, uint64_t offset, size_t bytes, std::string& out);
// Creates or truncates the file and writes `data`. With `flush` the data has
// reached the disk when this answers success.
uint32_t WriteWhole(const std::string& path, const std::string& data, bool flush);
// Appends `data`, creating the file when missing.
uint32_t AppendTo(const std::string& path, const std::string& data);
uint32_t CopyTo(const std::string& from, const std::string& to, bool failIfExists);
// Moves `from` to `to`, replacing `to`. `writeThrough` returns only once the
// move is on the disk.
uint32_t MoveReplace(const std::string& from, const std::string& to, bool writeThrough);
// Moves `from` to `to`; fails when `to` exists.
uint32_t Move(const std::string& from, const std::string& to);
uint32_t Delete(const std::string& path);
uint32_t MakeFolder(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);
// The last-write time (in the system's own units) and the size of a file.
struct FileStamp {
    uint64_t writeTime = 0;
    uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
// False when the file cannot be examined.
bool ReadFileStamp(const std::string& path, FileStamp& stamp);

// A file opened for reading piece by piece, shared with others for reading,
// writing and deleting; closed when the object goes.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool IsOpen() const;
    // Reads up to `bytes` into `into`; the count read, 0 at the end of the
    // file or when the read failed.
    size_t Read(char* into, size_t bytes);

private:
    intptr_t m_handle;
};

// The last-write time of a file in seconds since 1970-01-01 UTC; false when
// the file cannot be examined.
bool FileWrittenAt(const std::string& path, int64_t& unixSeconds);

// A file made anew (replacing one of that name) for reading and writing and
// held open until Close or the object goes. With `shareDelete` others may
// delete or move it meanwhile, and nothing else; without, nothing at all.
class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    uint32_t Create(const std::string& path, bool shareDelete);
    bool IsOpen() const;
    // Writes all of `data` in one write at the current position.
    uint32_t Write(const std::string& data);
    // Returns once what was written is on the disk.
    uint32_t Flush();
    // Reads the file's whole length from its start into `out`.
    uint32_t ReadBack(std::string& out);
    void Close();

private:
    intptr_t m_handle = -1;
    std::string m_path;
};

// Names (not paths) of the files in `folder` whose names match `pattern`
// ("*" any run, "?" any one character, letters compared without case), sorted.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern);
// Case-insensitive comparison of file names, ASCII letters only.
bool SameName(const std::string& a, const std::string& b);
bool NameMatches(const std::string& name, const std::string& pattern);
// The folder for temporary files, ending in a separator.
std::string TempFolder();
// The process's current folder, ending in a separator.
std::string CurrentFolder();
uint32_t ProcessId();

// Tests make file operations fail: while a fault function is set, ReadWhole,
// ReadRange, WriteWhole, AppendTo, CopyTo, MoveReplace, Move and Delete first ask it with
// their operation ("read", "write", "append", "copy", "move", "delete") and
// the path they work on (the target of a copy or move); NewFile asks "create"
// when it is made, "write", "flush" and "read" for its operations. A non-zero answer is
// returned as the operation's error and the disk is not touched. Null ends it.
using FileFault = std::function<uint32_t(const std::string& operation, const std::string& path)>;
void UseFileFault(FileFault fault);

// ---- Threads and locks -----------------------------------------------------
// Starts `body` on a new detached thread. False when no thread could be made.
bool StartThread(std::function<void()> body);
uint32_t CurrentThreadId();
// Puts the calling worker thread below the game's thread in priority, so that
// waking it (a job handed in) does not take the processor from the game.
void LowerThreadPriority();
// For worker threads only; the game's thread never sleeps.
void SleepMs(uint32_t ms);

// A lock that the thread holding it may take again.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void Lock();
    bool TryLock();
    void Unlock();

private:
    alignas(16) unsigned char m_storage[64];
};

// Scoped holder for a RecursiveLock.
class LockHold {
public:
    explicit LockHold(RecursiveLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LockHold() { m_lock.Unlock(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    RecursiveLock& m_lock;
};

// ---- Keys and windows ------------------------------------------------------
// Whether the virtual key (1..254) is down now (GetAsyncKeyState's high bit).
bool KeyDown(int virtualKey);
// The keyboard layout's name of the virtual key (1..255), at most 31
// characters; empty when the layout has none.
std::string KeyLayoutName(int virtualKey);
// The window in front, as an opaque handle value.
uintptr_t ForegroundWindow();
// Whether the window in front belongs to this process.
bool ForegroundIsOurs();

// Tests take over key states and the foreground window: while faked, KeyDown
// answers from a table and ForegroundWindow from the set value.
void UseFakeInput(bool on);
void SetFakeKey(int virtualKey, bool down);
void SetFakeForegroundWindow(uintptr_t window);
// While faked, the window that belongs to this process (0: none).
void SetFakeOwnWindow(uintptr_t window);
// Whether the first visible window without an owner that the thread made is
// minimised (EnumThreadWindows, IsIconic); false when it has none.
bool ThreadWindowMinimised(uint32_t threadId);
// While faked, what ThreadWindowMinimised answers for every thread.
void SetFakeMinimised(bool minimised);

// ---- The game's window -------------------------------------------------------
// What the window glue reads of a window.
struct WindowFacts {
    bool exists = false;
    bool caption = false;  // both bits of WS_CAPTION
    bool maximised = false;
    bool minimised = false;
    bool visible = false;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
};
WindowFacts ReadWindow(uintptr_t window);
// The window's outer size for a client area of the given size, by its style,
// extended style and whether it has a menu (AdjustWindowRectEx).
void OuterSizeFor(uintptr_t window, int32_t clientWidth, int32_t clientHeight, int32_t& width, int32_t& height);
// A timer of the window (SetTimer with no callback) and its end (KillTimer).
void StartWindowTimer(uintptr_t window, uintptr_t id, uint32_t ms);
void StopWindowTimer(uintptr_t window, uintptr_t id);

// A window procedure in the system's calling form.
#if defined(_WIN32) && !defined(_WIN64)
using WindowProcedure = intptr_t(__stdcall*)(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
#else
using WindowProcedure = intptr_t (*)(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
#endif
// Calls a window's procedure as the system does (CallWindowProcA).
intptr_t CallProcedure(uintptr_t procedure, uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The window's procedure now, and its replacement: the call answers the one
// that stood before, 0 when it could not be set.
uintptr_t ProcedureOf(uintptr_t window);
uintptr_t SetProcedure(uintptr_t window, uintptr_t procedure);
// A question with Yes and No, the question icon and No as the default
// (MessageBoxA); true on Yes.
bool AskYesNo(uintptr_t window, const char* text, const char* caption);
// Shows the arrow cursor (SetCursor with LoadCursorA's IDC_ARROW).
void ShowArrowCursor();
// The game's thread waits for its frame cap; the only sleep on that thread.
void PauseGameThread(uint32_t ms);
// The address of a system library's function (GetProcAddress on a loaded
// library); null when it has none.
void* SystemFunction(const char* library, const char* name);

// Tests play windows: while faked, the calls above answer from a table of
// windows and note what was asked of them, and PauseGameThread moves a fake
// clock on (when one is in use) instead of sleeping. Calls of procedures go
// straight to the function.
struct FakeWindow {
    WindowFacts facts;
    bool menu = false;
    // The frame around the client area: AdjustWindowRectEx's answer grows a
    // client size by these (and 20 more in height with a menu).
    int32_t frameWidth = 16;
    int32_t frameHeight = 39;
    uintptr_t procedure = 0;
};
// What the faked calls noted.
struct FakeWindowNotes {
    std::vector<std::pair<uintptr_t, uintptr_t>> timers;  // (window, id) running now
    int questions = 0;                                     // AskYesNo calls
    std::string lastQuestion;
    std::string lastCaption;
    int arrows = 0;     // ShowArrowCursor calls
    uint64_t pausedMs = 0;  // PauseGameThread's total
    int pauses = 0;
};
// Turning it on empties the table and the notes.
void UseFakeWindows(bool on);
void SetFakeWindow(uintptr_t window, const FakeWindow& fake);
// What AskYesNo answers while faked.
void SetFakeAnswer(bool yes);
FakeWindowNotes FakeNotes();

// ---- Programs --------------------------------------------------------------
// The address that the process's main program exports under `name`; null
// when it exports none.
void* ProgramExport(const char* name);

// ---- Memory ----------------------------------------------------------------
// Zeroed read-write memory whose addresses fit in 32 bits, for game records.
// Null when none could be had.
void* AllocLow(size_t bytes);
void FreeLow(void* block, size_t bytes);

// The region of the address space around an address (VirtualQuery).
struct MemoryRegion {
    bool committed = false;   // in use (MEM_COMMIT; mapped)
    bool executable = false;  // any execute permission
    uintptr_t end = 0;        // the first address past the region
};
// False when the address cannot be examined.
bool QueryMemory(uintptr_t address, MemoryRegion& region);
// The loaded file (the program or a library) that holds the address: its
// path and its base address. False when the address is in none.
bool ModuleOfAddress(uintptr_t address, std::string& path, uintptr_t& base);

// ---- Code memory -----------------------------------------------------------
// Readable, writable and executable memory whose addresses fit in 32 bits,
// for code made at run time. Null when none could be had.
void* AllocCode(size_t bytes);
// Makes the range readable, writable and executable (VirtualProtect to
// PAGE_EXECUTE_READWRITE). `previous` receives the protection that
// RestoreProtection gives back. False when the protection could not change.
bool UnprotectMemory(uintptr_t address, size_t bytes, uint32_t& previous);
void RestoreProtection(uintptr_t address, size_t bytes, uint32_t previous);
// Makes the processor see code written into the range.
void FlushCode(uintptr_t address, size_t bytes);

// ---- Secrets at rest --------------------------------------------------------
// Seals a secret so that only the same user on the same machine can open it
// (CryptProtectData on Windows; the host build uses a stand-in of its own
// that only hides the text). False, with `sealed` empty, when it cannot.
bool ProtectForUser(const std::string& clear, std::string& sealed);
// Opens what ProtectForUser sealed; false, with `clear` empty, when it cannot
// (another user, another machine, damaged bytes).
bool UnprotectForUser(const std::string& sealed, std::string& clear);

// ---- The process and its executable ----------------------------------------
// Where the process's executable image is mapped (GetModuleHandleA(nullptr));
// 0 where the executable is no PE image.
uintptr_t MainImage();
// Full path of this process's executable.
std::string ExecutablePath();
// True when the process runs and the full path of its executable (at most
// 260 characters) could be read into `path`.
bool RunningProcessImage(uint32_t processId, std::string& path);

}  // namespace ashen::platform
