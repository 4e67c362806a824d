// POSIX side of the platform layer (host builds).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "core/platform/platform.h"
#include "core/platform/platform_internal.h"

namespace ashen::platform {

namespace {

// Answers the folder part of a slash-separated path: "a/b/c" gives "a/b", "/x" gives "/", and a
// bare name "x" gives ".", so callers always get a folder they can stat or open. Only '/' counts
// as a separator.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// errno in the Win32 numbering; a missing file in a missing folder is a
// missing path, as on Windows.
uint32_t FromErrno(int error, const std::string& path) {
    // Several errno values fold into one Win32 code, and any value not listed becomes
    // kErrorInvalidParameter. Only ENOENT looks at the disk: for "d/missing/f" it answers
    // kErrorFileNotFound when "d/missing" is a folder, and kErrorPathNotFound otherwise.
    switch (error) {
        case 0: return kOk;
        case ENOENT: return FolderExists(ParentOf(path)) ? kErrorFileNotFound : kErrorPathNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return kErrorAccessDenied;
        case EEXIST: return kErrorFileExists;
        case ENOSPC:
        case EDQUOT: return kErrorDiskFull;
        case ENOTEMPTY: return kErrorDirNotEmpty;
        case EBUSY:
        case ETXTBSY: return kErrorSharingViolation;
        case ENOMEM: return kErrorNotEnoughMemory;
        case EIO: return kErrorWriteFault;
        default: return kErrorInvalidParameter;
    }
}

// The target of a /proc/<pid>/exe link, or empty.
std::string ImageOf(const std::string& link) {
    // readlink adds no terminator, so the length it answers builds the string. A result that fills
    // the whole buffer may have been cut short, so it is treated as a failure and answers empty
    // rather than a clipped path.
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

// Loops because write may take fewer bytes than asked; each pass resumes at `done`, and an
// interrupted call (EINTR) is retried. Empty data writes nothing and answers kOk.
uint32_t WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FromErrno(errno, "");
        }
        done += static_cast<size_t>(n);
    }
    return kOk;
}

// Opens the containing folder and fsyncs it, so an entry created or renamed inside it is recorded
// on disk, not only the file's own data. The fsync result is kept before close so that close does
// not decide the answer.
uint32_t SyncFolderOf(const std::string& path) {
    const int fd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return FromErrno(errno, path);
    const int rc = ::fsync(fd);
    ::close(fd);
    return rc == 0 ? kOk : FromErrno(errno, path);
}

}  // namespace

namespace detail {

// Gives monotonic milliseconds: whole seconds times 1000 plus the nanoseconds cut to whole
// milliseconds. For example, 12 s and 345678901 ns give 12345. Wall-clock changes do not move this
// clock, so differences between ticks measure elapsed time.
uint64_t SystemTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Counts nanoseconds on the same monotonic clock, which is why SystemPerfFrequency answers 1e9 per
// second. A counter difference divided by the frequency gives seconds.
int64_t SystemPerfCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t SystemPerfFrequency() { return 1000000000; }

namespace {

// The local time of a Unix time and the milliseconds of its second; false
// when the C library cannot tell it.
bool LocalTimeOf(int64_t unixSeconds, int milliseconds, LocalTime& out) {
    const time_t time = static_cast<time_t>(unixSeconds);
    tm parts{};
    // The round-trip cast refuses Unix times that do not fit time_t; with a 32-bit time_t, 2^40
    // would wrap and is rejected. localtime_r fills `parts` without a shared static buffer, so
    // calls on different threads do not clash.
    if (static_cast<int64_t>(time) != unixSeconds || !localtime_r(&time, &parts)) return false;
    // tm counts years from 1900 and months from 0, while LocalTime takes the calendar year and a
    // 1-based month. The weekday keeps tm's 0-for-Sunday numbering.
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.millisecond = milliseconds;
    out.weekday = parts.tm_wday;
    return true;
}

}  // namespace

// Reads the wall clock, not the monotonic one. Milliseconds are tv_nsec / 1e6 truncated, so
// 999999999 ns gives 999. When LocalTimeOf answers false, `t` keeps whatever LocalTime's default
// construction gives.
LocalTime SystemLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    LocalTime t;
    LocalTimeOf(static_cast<int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec / 1000000), t);
    return t;
}

int64_t SystemUnixSeconds() { return static_cast<int64_t>(::time(nullptr)); }

// Gives wall-clock milliseconds since the Unix epoch: 5 s and 250000000 ns give 5250.
int64_t SystemUnixMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + static_cast<int64_t>(ts.tv_nsec / 1000000);
}

// Only whole seconds are given, so the millisecond field is set to 0.
bool SystemLocalTimeAt(int64_t unixSeconds, LocalTime& out) { return LocalTimeOf(unixSeconds, 0, out); }

// No keyboard and no windows on the host: nothing is down, nothing in front.
bool SystemKeyDown(int) { return false; }
uintptr_t SystemForegroundWindow() { return 0; }
bool SystemForegroundIsOurs() { return false; }

// With no windows on the host, no thread has a minimised one, so this answers false.
bool SystemThreadWindowMinimised(uint32_t) { return false; }

// There are no windows without Windows: tests play them (UseFakeWindows).
WindowFacts SystemReadWindow(uintptr_t) { return WindowFacts(); }

// The host has no window frame, so the outer size equals the client size: asking for 800 by 600
// gives 800 by 600.
void SystemOuterSizeFor(uintptr_t, int32_t clientWidth, int32_t clientHeight, int32_t& width, int32_t& height) {
    width = clientWidth;
    height = clientHeight;
}

void SystemStartWindowTimer(uintptr_t, uintptr_t, uint32_t) {}
void SystemStopWindowTimer(uintptr_t, uintptr_t) {}

// Calls the value directly as a WindowProcedure; a zero procedure answers 0 without calling
// anything. The cast does not check the value, so it must have come from a real WindowProcedure
// pointer.
intptr_t SystemCallProcedure(uintptr_t procedure, uintptr_t window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    return procedure ? reinterpret_cast<WindowProcedure>(procedure)(window, message, wParam, lParam) : 0;
}

// Reading a procedure answers 0, and setting one stores nothing and answers 0 as the previous
// procedure.
uintptr_t SystemProcedureOf(uintptr_t) { return 0; }
uintptr_t SystemSetProcedure(uintptr_t, uintptr_t) { return 0; }
// Answers yes without asking, so every confirmation on the host goes ahead as if the user agreed.
bool SystemAskYesNo(uintptr_t, const char*, const char*) { return true; }
void SystemShowArrowCursor() {}

}  // namespace detail

// No keyboard layout on the host: letters and digits are their own names.
std::string KeyLayoutName(int virtualKey) {
    // Only uppercase letters, digits and the space get a name. For example, 'Q' gives "Q" and ' '
    // gives "Space". Lowercase codes and every other code answer an empty string.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return std::string(1, static_cast<char>(virtualKey));
    if (virtualKey == ' ') return "Space";
    return {};
}

// stat follows symbolic links, so a link to a regular file counts as a file. Devices, pipes and
// sockets answer false.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Clears `out` first so every failure leaves it empty, and an injected fault is returned before
// any open. A folder opened read-only is refused as access denied. When fstat fails, the size
// passed on is -1, so ReadToEnd grows the buffer as it reads instead of sizing it at once.
uint32_t ReadWhole(const std::string& path, std::string& out, uint64_t most) {
    out.clear();
    if (const uint32_t fault = detail::InjectedFault("read", path)) return fault;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return FromErrno(errno, path);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    uint32_t error = kOk;
    // A read error is stored in `error` and reported to ReadToEnd as the end (0). EIO, which
    // FromErrno calls a write fault, becomes a read fault here. EINTR is retried.
    const auto readSome = [&](char* into, size_t most) -> size_t {
        for (;;) {
            const ssize_t n = ::read(fd, into, most);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno == EINTR) continue;
            error = FromErrno(errno, path);
            if (error == kErrorWriteFault) error = kErrorReadFault;
            return 0;
        }
    };
    const uint32_t memory = detail::ReadToEnd(out, known ? static_cast<int64_t>(st.st_size) : -1, most, readSome);
    // A read error recorded by the lambda takes precedence over the memory or size-limit result
    // from ReadToEnd.
    if (error == kOk) error = memory;
    ::close(fd);
    // Partial data is dropped on any failure, so a caller never holds truncated content alongside
    // an error code.
    if (error != kOk) out.clear();
    return error;
}

uint32_t ReadRange(const std::string& path, uint64_t offset, size_t bytes, std::string& out) {
    out.clear();
    if (const uint32_t fault = detail::InjectedFault("read", path)) return fault;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return FromErrno(errno, path);
    struct stat st {};
    uint32_t error = kOk;
    if (::fstat(fd, &st) != 0) {
        error = FromErrno(errno, path);
    } else if (S_ISDIR(st.st_mode)) {
        error = kErrorAccessDenied;
    } else if (offset > static_cast<uint64_t>(st.st_size) || bytes > static_cast<uint64_t>(st.st_size) - offset) {
        error = kErrorHandleEof;
    } else if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = FromErrno(errno, path);
    } else {
        try {
            // resize can throw for a huge `bytes`; the catch turns any std::exception into
            // kErrorNotEnoughMemory.
            out.resize(bytes);
            const auto readSome = [&](char* into, size_t most) -> size_t {
                for (;;) {
                    const ssize_t n = ::read(fd, into, most);
                    if (n >= 0) return static_cast<size_t>(n);
                    // Unlike ReadWhole, a read error here is not mapped: it ends the read, and
                    // ReadExactly's shortfall then reports it as kErrorHandleEof.
                    if (errno != EINTR) return 0;
                }
            };
            if (!detail::ReadExactly(out, readSome)) error = kErrorHandleEof;
        } catch (const std::exception&) {
            error = kErrorNotEnoughMemory;
        }
    }
    ::close(fd);
    if (error != kOk) out.clear();
    return error;
}

bool ReadFileStamp(const std::string& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // Combines the modification time into nanoseconds since the epoch: 3 s and 500 ns give
    // 3000000500.
    stamp.writeTime =
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    stamp.size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Opening a folder with O_RDONLY succeeds on POSIX, so fstat checks the result. A folder, or a
// file that cannot be inspected, is closed again and m_handle becomes -1, which IsOpen reads as
// not open.
InputFile::InputFile(const std::string& path) : m_handle(::open(path.c_str(), O_RDONLY)) {
    struct stat st {};
    if (m_handle >= 0 && (::fstat(static_cast<int>(m_handle), &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
}

InputFile::~InputFile() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

bool InputFile::IsOpen() const { return m_handle >= 0; }

// A closed file or zero bytes answer 0 without a system call. EINTR is retried; any other error
// also answers 0, so a caller cannot tell an error from the end of the file.
size_t InputFile::Read(char* into, size_t bytes) {
    if (m_handle < 0 || bytes == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(m_handle), into, bytes);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return 0;
    }
}

bool FileWrittenAt(const std::string& path, int64_t& unixSeconds) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // Keeps only the whole seconds of the modification time; ReadFileStamp keeps the nanoseconds
    // as well.
    unixSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

NewFile::~NewFile() { Close(); }

uint32_t NewFile::Create(const std::string& path, bool) {
    // Close comes first, so a NewFile reused for a second path releases its earlier descriptor.
    // The bool parameter has no effect here. O_TRUNC empties an existing file. The stored path
    // lets later Write, Flush and ReadBack look up injected faults.
    Close();
    if (const uint32_t fault = detail::InjectedFault("create", path)) return fault;
    if (FolderExists(path)) return kErrorAccessDenied;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return FromErrno(errno, path);
    m_handle = fd;
    m_path = path;
    return kOk;
}

bool NewFile::IsOpen() const { return m_handle >= 0; }

uint32_t NewFile::Write(const std::string& data) {
    if (m_handle < 0) return kErrorInvalidParameter;
    if (const uint32_t fault = detail::InjectedFault("write", m_path)) return fault;
    return WriteAll(static_cast<int>(m_handle), data);
}

uint32_t NewFile::Flush() {
    if (m_handle < 0) return kErrorInvalidParameter;
    if (const uint32_t fault = detail::InjectedFault("flush", m_path)) return fault;
    // fsync pushes the file's data to storage but does not record its entry in the folder;
    // SyncFolderOf does that for moves.
    return ::fsync(static_cast<int>(m_handle)) == 0 ? kOk : FromErrno(errno, m_path);
}

// Reads with pread at absolute offsets, so the descriptor's position is untouched and later Write
// calls continue where they left off. The buffer is sized from fstat. If the file shrinks, the
// loop stops at 0 and `out` is cut to the bytes actually read.
uint32_t NewFile::ReadBack(std::string& out) {
    out.clear();
    if (m_handle < 0) return kErrorInvalidParameter;
    if (const uint32_t fault = detail::InjectedFault("read", m_path)) return fault;
    const int fd = static_cast<int>(m_handle);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FromErrno(errno, m_path);
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return kErrorReadFault;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return kOk;
}

// A second call closes nothing, since m_handle is already -1; the destructor calls this as well.
void NewFile::Close() {
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_handle = -1;
    m_path.clear();
}

// O_TRUNC replaces earlier content in place. fsync runs only when `flush` is set and writing
// succeeded. A close failure is reported only when nothing failed before it, so the first error
// wins.
uint32_t WriteWhole(const std::string& path, const std::string& data, bool flush) {
    if (const uint32_t fault = detail::InjectedFault("write", path)) return fault;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return FromErrno(errno, path);
    uint32_t error = WriteAll(fd, data);
    if (error == kOk && flush && ::fsync(fd) != 0) error = FromErrno(errno, path);
    if (::close(fd) != 0 && error == kOk) error = FromErrno(errno, path);
    return error;
}

uint32_t AppendTo(const std::string& path, const std::string& data) {
    if (const uint32_t fault = detail::InjectedFault("append", path)) return fault;
    // O_APPEND puts each write at the current end, even when other writers append too. The file is
    // created when absent, and nothing is fsynced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return FromErrno(errno, path);
    uint32_t error = WriteAll(fd, data);
    if (::close(fd) != 0 && error == kOk) error = FromErrno(errno, path);
    return error;
}

uint32_t CopyTo(const std::string& from, const std::string& to, bool failIfExists) {
    if (const uint32_t fault = detail::InjectedFault("copy", to)) return fault;
    std::string data;
    // The whole source is read into memory before any destination check, so a failing source
    // reports its own error even when `to` exists. A folder at `to` is refused whether or not
    // failIfExists is set.
    if (const uint32_t error = ReadWhole(from, data); error != kOk) return error;
    if (failIfExists && (FileExists(to) || FolderExists(to))) return kErrorFileExists;
    if (FolderExists(to)) return kErrorAccessDenied;
    return WriteWhole(to, data, false);
}

uint32_t MoveReplace(const std::string& from, const std::string& to, bool writeThrough) {
    if (const uint32_t fault = detail::InjectedFault("move", to)) return fault;
    // A missing `from` goes through FromErrno(ENOENT), so a missing folder on its path reports
    // kErrorPathNotFound. rename replaces an existing file at `to` in one step. With writeThrough,
    // the destination's folder is fsynced so the rename itself is recorded.
    if (!FileExists(from)) return FolderExists(from) ? kErrorAccessDenied : FromErrno(ENOENT, from);
    if (FolderExists(to)) return kErrorAccessDenied;
    if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno, to);
    return writeThrough ? SyncFolderOf(to) : kOk;
}

uint32_t Move(const std::string& from, const std::string& to) {
    if (const uint32_t fault = detail::InjectedFault("move", to)) return fault;
    // Unlike MoveReplace, this moves folders as well and refuses any existing destination with
    // kErrorAlreadyExists.
    if (!FileExists(from) && !FolderExists(from)) return FromErrno(ENOENT, from);
    if (FileExists(to) || FolderExists(to)) return kErrorAlreadyExists;
    if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno, to);
    return kOk;
}

uint32_t Delete(const std::string& path) {
    if (const uint32_t fault = detail::InjectedFault("delete", path)) return fault;
    // unlink does not remove folders, so they are refused up front as access denied.
    if (FolderExists(path)) return kErrorAccessDenied;
    if (::unlink(path.c_str()) != 0) return FromErrno(errno, path);
    return kOk;
}

uint32_t MakeFolder(const std::string& path) {
    // EEXIST becomes kErrorAlreadyExists whether the existing entry is a folder or a file. Only
    // the last part of the path is created; a missing parent gives kErrorPathNotFound through
    // FromErrno.
    if (::mkdir(path.c_str(), 0755) != 0) return errno == EEXIST ? kErrorAlreadyExists : FromErrno(errno, path);
    return kOk;
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    // -1 marks a missing path or anything that is not a regular file, which keeps an empty file's
    // 0 distinct.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

// An empty folder name lists the current folder. Names pass through NameMatches and are then
// sorted, since readdir gives no order. A folder that cannot be opened gives an empty list, the
// same as an empty folder.
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    const std::string base = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (NameMatches(name, pattern)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. A trailing '/' is added so callers can append a
    // file name directly.
    std::string path = (dir && *dir) ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

std::string CurrentFolder() {
    char buffer[4096];
    // getcwd fails when the path does not fit in 4096 bytes, and "./" is answered then. Otherwise
    // a trailing '/' is added, as in TempFolder.
    if (!::getcwd(buffer, sizeof buffer)) return "./";
    std::string path = buffer;
    if (path.back() != '/') path += '/';
    return path;
}

uint32_t ProcessId() { return static_cast<uint32_t>(::getpid()); }

bool StartThread(std::function<void()> body) {
    // The body moves to the heap because the detached thread outlives this call. The thread
    // deletes it after running it, or this function deletes it when pthread_create fails.
    auto* job = new (std::nothrow) std::function<void()>(std::move(body));
    if (!job) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            auto* fn = static_cast<std::function<void()>*>(arg);
            (*fn)();
            delete fn;
            return nullptr;
        },
        job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete job;
        return false;
    }
    return true;
}

// Gives the kernel thread id rather than pthread_t, which is the kind of id setpriority takes in
// LowerThreadPriority.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

void LowerThreadPriority() {
    // Linux takes a thread's id for the nice value of that thread alone.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Stops the build when a pthread_mutex_t would not fit in 64 bytes, since the mutex is constructed
// inside m_storage.
static_assert(sizeof(pthread_mutex_t) <= 64, "lock storage too small");

RecursiveLock::RecursiveLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The recursive type lets the owning thread Lock again without blocking; each Lock then needs
    // its own Unlock.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(m_storage), &attr);
    pthread_mutexattr_destroy(&attr);
}
RecursiveLock::~RecursiveLock() { pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(m_storage)); }
void RecursiveLock::Lock() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(m_storage)); }
// Answers false only when another thread holds the lock; the owning thread gets true and must
// Unlock once more.
bool RecursiveLock::TryLock() { return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(m_storage)) == 0; }
void RecursiveLock::Unlock() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(m_storage)); }

void* AllocLow(size_t bytes) {
    if (bytes == 0) return nullptr;
    // MAP_32BIT asks for a low address. The check below still refuses any block that ends past 4
    // GiB, so every address in the block fits in 32 bits. Zero bytes answer null without mapping
    // anything.
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (reinterpret_cast<uintptr_t>(block) + bytes > 0x100000000ull) {
        ::munmap(block, bytes);
        return nullptr;
    }
    return block;
}

void FreeLow(void* block, size_t bytes) {
    // `bytes` must be the size given to AllocLow, because munmap releases by length.
    if (block) ::munmap(block, bytes);
}

// No system library answers here: the host has no Windows.
void* SystemFunction(const char*, const char*) { return nullptr; }

namespace {

// The host's stand-in for the user's data protection: the text mixed with a
// stream of the user's id and a random salt, and a check word. It hides the
// secret from a look at the file; it is no protection against the user.
constexpr size_t kSaltBytes = 8;
constexpr size_t kCheckBytes = 8;

uint64_t NextMix(uint64_t& state) {
    // Each call advances the state by a fixed odd constant and scrambles it with shifts and
    // multiplies, giving 64 bits of stream.
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// `text` mixed with the stream of the salt; the same call undoes it.
std::string Mixed(const std::string& text, uint64_t salt) {
    // The seed puts the user id in the high 32 bits, so another user id yields a different stream.
    // Each 8 bytes of text use one stream word, with byte i taking bits 8*(i%8). XOR means
    // applying the same stream twice restores the text.
    uint64_t state = salt ^ (static_cast<uint64_t>(::getuid()) << 32) ^ 0x5461726E7769636BULL;
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i % 8 == 0) state = NextMix(state);
        out[i] = static_cast<char>(out[i] ^ static_cast<char>(state >> (8 * (i % 8))));
    }
    return out;
}

uint64_t CheckOf(const std::string& text, uint64_t salt) {
    // The hash is seeded with the salt and folds in each byte by XOR and then a multiply.
    // UnprotectForUser compares it to notice a different user, a different salt or altered bytes.
    uint64_t hash = 0xCBF29CE484222325ULL ^ salt;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return hash;
}

std::string Bytes(uint64_t value) {
    std::string out(8, '\0');
    // Writes the value little-endian: 0x0102 gives 02 01 followed by six zero bytes. Word reads
    // the same order back and needs at + 8 <= text.size().
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

uint64_t Word(const std::string& text, size_t at) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
    return value;
}

}  // namespace

bool ProtectForUser(const std::string& clear, std::string& sealed) {
    sealed.clear();
    uint64_t salt = 0;
    if (::getentropy(&salt, sizeof salt) != 0) return false;
    // The sealed layout is 8 salt bytes, then mixed text as long as `clear`, then 8 check bytes,
    // so a 5-byte secret seals to 21 bytes. When getentropy fails, the answer is false and
    // `sealed` stays empty.
    sealed = Bytes(salt) + Mixed(clear, salt) + Bytes(CheckOf(clear, salt));
    return true;
}

bool UnprotectForUser(const std::string& sealed, std::string& clear) {
    clear.clear();
    // Anything under 16 bytes cannot hold both salt and check, so it is refused. Exactly 16 bytes
    // opens to an empty text. `clear` is set only when the check matches.
    if (sealed.size() < kSaltBytes + kCheckBytes) return false;
    const uint64_t salt = Word(sealed, 0);
    std::string opened = Mixed(sealed.substr(kSaltBytes, sealed.size() - kSaltBytes - kCheckBytes), salt);
    if (CheckOf(opened, salt) != Word(sealed, sealed.size() - kCheckBytes)) return false;
    clear = std::move(opened);
    return true;
}

void* ProgramExport(const char* name) {
    if (!name) return nullptr;
    // RTLD_DEFAULT searches the program and the libraries loaded into the global scope. A null
    // name answers null without a lookup.
    return ::dlsym(RTLD_DEFAULT, name);
}

bool QueryMemory(uintptr_t address, MemoryRegion& region) {
    region = MemoryRegion();
    // Read with plain system calls: this runs in a crash handler too.
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    char line[512];
    size_t used = 0;
    bool found = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        // `used` survives between reads, so a line split across two buffers is joined in `line`.
        for (ssize_t i = 0; i < n && !found; ++i) {
            if (buffer[i] != '\n') {
                if (used + 1 < sizeof line) line[used++] = buffer[i];
                continue;
            }
            line[used] = 0;
            used = 0;
            char* rest = nullptr;
            // Each maps line starts "start-end perms". For example, "7f00-7f80 r-xp" with address
            // 0x7f10 gives end 0x7f80, committed (readable) and executable (third perms character
            // 'x').
            const unsigned long long start = std::strtoull(line, &rest, 16);
            if (!rest || *rest != '-') continue;
            const unsigned long long end = std::strtoull(rest + 1, &rest, 16);
            if (address < start || address >= end) continue;
            while (rest && *rest == ' ') ++rest;
            region.committed = rest && rest[0] == 'r';
            region.executable = rest && rest[0] && rest[1] && rest[2] == 'x';
            region.end = static_cast<uintptr_t>(end);
            found = true;
        }
        if (found) break;
    }
    ::close(fd);
    return found;
}

bool ModuleOfAddress(uintptr_t address, std::string& path, uintptr_t& base) {
    Dl_info info;
    // dladdr finds the loaded object that contains the address; `base` is where that object was
    // loaded.
    if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname || !info.dli_fbase) return false;
    path = info.dli_fname;
    base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    return true;
}

void* AllocCode(size_t bytes) {
    if (bytes == 0) return nullptr;
    // Works like AllocLow, but the pages are readable, writable and executable at once, and the
    // block still lies below 4 GiB.
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                         -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (reinterpret_cast<uintptr_t>(block) + bytes > 0x100000000ull) {
        ::munmap(block, bytes);
        return nullptr;
    }
    return block;
}

namespace {

// The page range that holds [address, address + bytes).
void PageRange(uintptr_t address, size_t bytes, uintptr_t& first, size_t& length) {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The page size is a power of two, so the mask rounds down and `end` rounds up. For example,
    // page 4096, address 0x1ffe and 4 bytes give first 0x1000, end 0x3000 and length 0x2000. Zero
    // bytes still count as one, so the address's own page is covered.
    first = address & ~(page - 1);
    const uintptr_t end = (address + (bytes == 0 ? 1 : bytes) + page - 1) & ~(page - 1);
    length = end - first;
}

// The protection (PROT_* bits) of the mapping that holds `address`, from
// /proc/self/maps; false when no mapping holds it.
bool ProtectionOf(uintptr_t address, int& protection) {
    // Reads with stdio, unlike QueryMemory, and takes the first three perms characters as the
    // PROT_* bits.
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) != 3) continue;
        if (address < start || address >= end) continue;
        protection = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                     (perms[2] == 'x' ? PROT_EXEC : 0);
        found = true;
    }
    std::fclose(maps);
    return found;
}

}  // namespace

// The whole range gets back the protection of the page that holds its start.
bool UnprotectMemory(uintptr_t address, size_t bytes, uint32_t& previous) {
    int protection = 0;
    // Only the start page's protection is saved. mprotect then grants read, write and execute on
    // every page of the range, and `previous` keeps the PROT_* bits for RestoreProtection.
    if (!ProtectionOf(address, protection)) return false;
    uintptr_t first = 0;
    size_t length = 0;
    PageRange(address, bytes, first, length);
    if (::mprotect(reinterpret_cast<void*>(first), length, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
    previous = static_cast<uint32_t>(protection);
    return true;
}

void RestoreProtection(uintptr_t address, size_t bytes, uint32_t previous) {
    // Computes the page range the same way as UnprotectMemory, so the same pages get `previous`
    // back. The mprotect result is ignored.
    uintptr_t first = 0;
    size_t length = 0;
    PageRange(address, bytes, first, length);
    ::mprotect(reinterpret_cast<void*>(first), length, static_cast<int>(previous));
}

void FlushCode(uintptr_t address, size_t bytes) {
    char* begin = reinterpret_cast<char*>(address);
    // Makes the instruction cache see freshly written bytes before they run. It does nothing on
    // x86, but it matters where instruction and data caches are separate.
    __builtin___clear_cache(begin, begin + bytes);
}

uintptr_t MainImage() { return 0; }

std::string ExecutablePath() { return ImageOf("/proc/self/exe"); }

bool RunningProcessImage(uint32_t processId, std::string& path) {
    // kill with signal 0 tests whether the process exists without sending anything. EPERM means
    // the process exists under another user, so it still counts. Ids above 0x7FFFFFFF would not
    // fit pid_t. Images whose path is longer than 260 characters are refused.
    if (processId == 0 || processId > 0x7FFFFFFFu || (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM)) return false;
    const std::string image = ImageOf("/proc/" + std::to_string(processId) + "/exe");
    if (image.empty() || image.size() > 260) return false;
    path = image;
    return true;
}

}  // namespace ashen::platform
