// Win32 side of the platform layer (win32 and win64 builds).
#include <windows.h>

#include <algorithm>
#include <exception>
#include <new>

#include "core/platform/platform.h"
#include "core/platform/platform_internal.h"

namespace ashen::platform {

namespace {

// Reads the thread's last Win32 error at once, before any other API call can overwrite it. A
// failed call that left the error at zero is mapped to kErrorInvalidParameter, so a failure is
// never reported with the value zero.
uint32_t LastError() {
    const DWORD error = GetLastError();
    return error == 0 ? kErrorInvalidParameter : static_cast<uint32_t>(error);
}

// Writes the whole string through repeated WriteFile calls, each capped at 2^30 bytes because
// WriteFile takes a DWORD length; for example, 2.5 GiB goes out as 1 GiB, 1 GiB, then 0.5 GiB. A
// call that succeeds but writes zero bytes is reported as kErrorWriteFault, so the loop cannot
// spin forever. Empty data returns kOk without calling WriteFile.
uint32_t WriteAll(HANDLE file, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data.data() + done, chunk, &written, nullptr)) return LastError();
        if (written == 0) return kErrorWriteFault;
        done += written;
    }
    return kOk;
}

// Opened for reading, shared with readers, writers and deleters.
HANDLE OpenToRead(const std::string& path) {
    // OPEN_EXISTING makes a missing file fail with INVALID_HANDLE_VALUE instead of creating it;
    // the share flags let other handles write, rename or delete the file while this one reads.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes ownership of the heap std::function that StartThread allocated, runs it on the new thread
// and deletes it afterwards; the thread's exit code is always 0.
DWORD WINAPI ThreadBody(LPVOID arg) {
    auto* fn = static_cast<std::function<void()>*>(arg);
    (*fn)();
    delete fn;
    return 0;
}

}  // namespace

namespace detail {

// Milliseconds since boot as a 64-bit count, so it does not wrap the way the 32-bit tick count
// does.
uint64_t SystemTickCount() { return GetTickCount64(); }

// Raw counter units, meaningful only when divided by SystemPerfFrequency; for example, 30,000,000
// counts at 10,000,000 per second are 3 seconds.
int64_t SystemPerfCounter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

int64_t SystemPerfFrequency() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

namespace {

// Copies field by field with SYSTEMTIME's conventions: month runs 1 to 12 and weekday 0 to 6 with
// 0 as Sunday.
LocalTime FromSystemTime(const SYSTEMTIME& st) {
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    t.weekday = st.wDayOfWeek;
    return t;
}

}  // namespace

LocalTime SystemLocalTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return FromSystemTime(st);
}

// FILETIME counts 100 ns ticks since 1601. Dividing by 10^7 gives seconds, and subtracting the
// seconds from 1601 to 1970 moves the value to the Unix epoch; for example, 116444736000000000
// ticks become 0.
int64_t SystemUnixSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
}

// Same conversion at millisecond precision: divide by 10^4 ticks per millisecond, then subtract
// the 1601-to-1970 gap in milliseconds.
int64_t SystemUnixMs() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000ull) - 11644473600000ll;
}

bool SystemLocalTimeAt(int64_t unixSeconds, LocalTime& out) {
    // FILETIME counts 100 ns from 1601; SYSTEMTIME ends in the year 30827.
    constexpr int64_t kFrom1601 = 11644473600ll;
    constexpr int64_t kLast = 910692730085ll;
    // Values before 1601 or past SYSTEMTIME's last year are rejected before the multiplication,
    // which also keeps the tick count from overflowing 64 bits.
    if (unixSeconds < -kFrom1601 || unixSeconds > kLast) return false;
    // Example: unixSeconds 0 gives 11644473600 * 10^7 = 116444736000000000 ticks, which are then
    // split into the two DWORD halves of the FILETIME.
    const uint64_t ticks = static_cast<uint64_t>(unixSeconds + kFrom1601) * 10000000ull;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME utc;
    SYSTEMTIME local;
    // A null time zone converts with the zone currently active on the machine; either conversion
    // failing makes the whole call return false.
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    out = FromSystemTime(local);
    return true;
}

// Only the high bit, meaning the key is down right now, is tested; the low bit about earlier
// presses is ignored.
bool SystemKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

}  // namespace detail

// Returns an empty string for keys outside 1 to 255 or keys with no name. The scan code is shifted
// into bits 16 to 23, the lParam layout GetKeyNameTextA expects. The length is capped at 31 so the
// string never reaches past the 32-byte buffer's terminator.
std::string KeyLayoutName(int virtualKey) {
    if (virtualKey < 1 || virtualKey > 255) return {};
    const UINT scanCode = MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC);
    char name[32] = {};
    const int length = GetKeyNameTextA(static_cast<LONG>(scanCode << 16), name, sizeof name);
    return length > 0 ? std::string(name, static_cast<size_t>(std::min(length, 31))) : std::string();
}

namespace detail {

// Returned as an integer so callers need no Windows headers; 0 when no window has the foreground.
uintptr_t SystemForegroundWindow() { return reinterpret_cast<uintptr_t>(GetForegroundWindow()); }

// True only when the foreground window belongs to this process, judged by the owning process id.
bool SystemForegroundIsOurs() {
    HWND front = GetForegroundWindow();
    if (!front) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(front, &process);
    return process == GetCurrentProcessId();
}

namespace {

// Result slot filled by CheckMinimised; stays at found == false when the thread has no qualifying
// window.
struct MinimisedSearch {
    bool found = false;
    bool minimised = false;
};

// Invisible windows and windows with an owner are skipped. The first visible unowned window
// decides the answer, and returning FALSE stops the enumeration there.
BOOL CALLBACK CheckMinimised(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<MinimisedSearch*>(context);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    search->found = true;
    search->minimised = IsIconic(window) != 0;
    return FALSE;
}

}  // namespace

// False both when the thread has no visible top-level window and when that window is not iconic.
bool SystemThreadWindowMinimised(uint32_t threadId) {
    MinimisedSearch search;
    EnumThreadWindows(threadId, CheckMinimised, reinterpret_cast<LPARAM>(&search));
    return search.found && search.minimised;
}

// A plain cast with no validity check; callers that need one use IsWindow, as SystemReadWindow
// does.
HWND Handle(uintptr_t window) { return reinterpret_cast<HWND>(window); }

// Returns a default WindowFacts with exists false for a null or dead handle. caption is true only
// when both bits that make up WS_CAPTION are set, and the client size stays at its default if
// GetClientRect fails.
WindowFacts SystemReadWindow(uintptr_t window) {
    WindowFacts facts;
    HWND handle = Handle(window);
    if (!handle || !IsWindow(handle)) return facts;
    facts.exists = true;
    const LONG style = GetWindowLongA(handle, GWL_STYLE);
    facts.caption = (style & WS_CAPTION) == WS_CAPTION;
    facts.maximised = IsZoomed(handle) != 0;
    facts.minimised = IsIconic(handle) != 0;
    facts.visible = IsWindowVisible(handle) != 0;
    RECT client = {};
    if (GetClientRect(handle, &client)) {
        facts.clientWidth = client.right - client.left;
        facts.clientHeight = client.bottom - client.top;
    }
    return facts;
}

// Grows a client rectangle by the frame the window's current style, extended style and menu would
// add, giving the outer size to request for that client size.
void SystemOuterSizeFor(uintptr_t window, int32_t clientWidth, int32_t clientHeight, int32_t& width,
                        int32_t& height) {
    HWND handle = Handle(window);
    RECT outer = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(handle, GWL_STYLE)), GetMenu(handle) != nullptr,
                       static_cast<DWORD>(GetWindowLongA(handle, GWL_EXSTYLE)));
    width = outer.right - outer.left;
    height = outer.bottom - outer.top;
}

// With a null callback the timer posts WM_TIMER with this id to the window's procedure; reusing an
// id on the same window replaces the earlier timer.
void SystemStartWindowTimer(uintptr_t window, uintptr_t id, uint32_t ms) { SetTimer(Handle(window), id, ms, nullptr); }

void SystemStopWindowTimer(uintptr_t window, uintptr_t id) { KillTimer(Handle(window), id); }

intptr_t SystemCallProcedure(uintptr_t procedure, uintptr_t window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    // A zero procedure yields 0 instead of calling through a null pointer.
    if (!procedure) return 0;
    return CallWindowProcA(reinterpret_cast<WNDPROC>(procedure), Handle(window), message, wParam, lParam);
}

uintptr_t SystemProcedureOf(uintptr_t window) {
    return static_cast<uintptr_t>(GetWindowLongPtrA(Handle(window), GWLP_WNDPROC));
}

// Returns the procedure being replaced, which is the value SystemCallProcedure can later forward
// messages to.
uintptr_t SystemSetProcedure(uintptr_t window, uintptr_t procedure) {
    return static_cast<uintptr_t>(
        SetWindowLongPtrA(Handle(window), GWLP_WNDPROC, static_cast<LONG_PTR>(procedure)));
}

bool SystemAskYesNo(uintptr_t window, const char* text, const char* caption) {
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter does not confirm; any result
    // other than Yes gives false.
    return MessageBoxA(Handle(window), text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A null instance loads the system's standard arrow cursor.
void SystemShowArrowCursor() { SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW))); }

}  // namespace detail

// INVALID_FILE_ATTRIBUTES covers both a missing path and a failed query, so either gives false.
bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint32_t ReadWhole(const std::string& path, std::string& out, uint64_t most) {
    out.clear();
    // An injected fault, keyed by operation and path, is returned before the file is touched.
    if (const uint32_t fault = detail::InjectedFault("read", path)) return fault;
    HANDLE file = OpenToRead(path);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    uint32_t error = kOk;
    // Any read error is stored in error and reported as 0 bytes, which ends detail::ReadToEnd's
    // loop; each request is capped at 2^30 bytes to fit a DWORD.
    const auto readSome = [&](char* into, size_t most) -> size_t {
        DWORD n = 0;
        if (ReadFile(file, into, static_cast<DWORD>(std::min<size_t>(most, 1u << 30)), &n, nullptr)) return n;
        error = LastError();
        return 0;
    };
    LARGE_INTEGER size;
    // The file size is passed as -1 when it cannot be read, and most bounds how much is accepted.
    const uint32_t memory = detail::ReadToEnd(out, GetFileSizeEx(file, &size) ? size.QuadPart : -1, most, readSome);
    // A read error recorded by readSome takes precedence over ReadToEnd's own result.
    if (error == kOk) error = memory;
    CloseHandle(file);
    // On any error out is cleared, so callers never see partial contents.
    if (error != kOk) out.clear();
    return error;
}

uint32_t ReadRange(const std::string& path, uint64_t offset, size_t bytes, std::string& out) {
    out.clear();
    if (const uint32_t fault = detail::InjectedFault("read", path)) return fault;
    HANDLE file = OpenToRead(path);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    uint32_t error = kOk;
    LARGE_INTEGER size;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!GetFileSizeEx(file, &size)) {
        error = LastError();
    } else if (offset > static_cast<uint64_t>(size.QuadPart) ||
               bytes > static_cast<uint64_t>(size.QuadPart) - offset) {
        error = kErrorHandleEof;
    } else if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
        error = LastError();
    } else {
        try {
            // resize can throw std::bad_alloc, which the catch turns into kErrorNotEnoughMemory.
            out.resize(bytes);
            const auto readSome = [&](char* into, size_t most) -> size_t {
                DWORD n = 0;
                if (ReadFile(file, into, static_cast<DWORD>(std::min<size_t>(most, 1u << 30)), &n, nullptr)) return n;
                return 0;
            };
            // Any shortfall is reported as kErrorHandleEof.
            if (!detail::ReadExactly(out, readSome)) error = kErrorHandleEof;
        } catch (const std::exception&) {
            error = kErrorNotEnoughMemory;
        }
    }
    CloseHandle(file);
    if (error != kOk) out.clear();
    return error;
}

bool ReadFileStamp(const std::string& path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    const FILETIME& written = data.ftLastWriteTime;
    // writeTime keeps raw FILETIME ticks instead of Unix time; size joins the two 32-bit halves.
    stamp.writeTime = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The file is opened in the constructor; on failure m_handle holds INVALID_HANDLE_VALUE, which
// IsOpen and the destructor check.
InputFile::InputFile(const std::string& path) : m_handle(reinterpret_cast<intptr_t>(OpenToRead(path))) {}

InputFile::~InputFile() {
    if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool InputFile::IsOpen() const { return reinterpret_cast<HANDLE>(m_handle) != INVALID_HANDLE_VALUE; }

// Returns 0 when closed, on error and at end of file alike. A request is capped at 2^30 bytes, so
// callers needing more must loop.
size_t InputFile::Read(char* into, size_t bytes) {
    if (!IsOpen()) return 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(m_handle), into, ask, &got, nullptr)) return 0;
    return got;
}

bool FileWrittenAt(const std::string& path, int64_t& unixSeconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    const FILETIME& written = data.ftLastWriteTime;
    const uint64_t ticks = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    // Truncates to whole seconds with the same 1601-to-1970 shift as SystemUnixSeconds.
    unixSeconds = static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
    return true;
}

NewFile::~NewFile() { Close(); }

uint32_t NewFile::Create(const std::string& path, bool shareDelete) {
    // Any file already held is closed first, so one object can be reused for several files.
    Close();
    if (const uint32_t fault = detail::InjectedFault("create", path)) return fault;
    // CREATE_ALWAYS truncates an existing file. The share mode allows at most deletion, so no
    // other handle can read or write the file while it is open here.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareDelete ? FILE_SHARE_DELETE : 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    m_handle = reinterpret_cast<intptr_t>(file);
    // The path is kept only to key later injected faults for this file.
    m_path = path;
    return kOk;
}

bool NewFile::IsOpen() const { return reinterpret_cast<HANDLE>(m_handle) != INVALID_HANDLE_VALUE; }

uint32_t NewFile::Write(const std::string& data) {
    // Sizes above 0xFFFFFFFF are rejected because a single WriteFile takes a DWORD length; data
    // goes out at the current file pointer.
    if (!IsOpen() || data.size() > 0xFFFFFFFFu) return kErrorInvalidParameter;
    if (const uint32_t fault = detail::InjectedFault("write", m_path)) return fault;
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(m_handle), data.data(), static_cast<DWORD>(data.size()), &written,
                   nullptr))
        return LastError();
    // A partial write is reported as kErrorWriteFault.
    return written == data.size() ? kOk : kErrorWriteFault;
}

uint32_t NewFile::Flush() {
    if (!IsOpen()) return kErrorInvalidParameter;
    if (const uint32_t fault = detail::InjectedFault("flush", m_path)) return fault;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(m_handle)) ? kOk : LastError();
}

// Rereads the whole file from offset 0 through the write handle, leaving the file pointer just
// after the bytes read. Sizes above 0xFFFFFFFF are refused as kErrorNotEnoughMemory. An empty file
// skips ReadFile, and out is trimmed to the bytes actually read.
uint32_t NewFile::ReadBack(std::string& out) {
    out.clear();
    if (!IsOpen()) return kErrorInvalidParameter;
    if (const uint32_t fault = detail::InjectedFault("read", m_path)) return fault;
    HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return LastError();
    if (static_cast<uint64_t>(size.QuadPart) > 0xFFFFFFFFu) return kErrorNotEnoughMemory;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return LastError();
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!out.empty() && !ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr)) {
        const uint32_t error = LastError();
        out.clear();
        return error;
    }
    out.resize(got);
    return kOk;
}

// Can be called repeatedly: after the first call the handle is INVALID_HANDLE_VALUE and nothing
// more is closed.
void NewFile::Close() {
    if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    m_path.clear();
}

uint32_t WriteWhole(const std::string& path, const std::string& data, bool flush) {
    if (const uint32_t fault = detail::InjectedFault("write", path)) return fault;
    // Creates or truncates the file; other handles may read it but not write it during the write.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    uint32_t error = WriteAll(file, data);
    if (error == kOk && flush && !FlushFileBuffers(file)) error = LastError();
    // A CloseHandle failure is reported only when no earlier step failed, so the first error wins.
    if (!CloseHandle(file) && error == kOk) error = LastError();
    return error;
}

uint32_t AppendTo(const std::string& path, const std::string& data) {
    if (const uint32_t fault = detail::InjectedFault("append", path)) return fault;
    // FILE_APPEND_DATA without GENERIC_WRITE makes every write land at the current end of the
    // file, even with other writers sharing it; OPEN_ALWAYS creates a missing file.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    uint32_t error = WriteAll(file, data);
    if (!CloseHandle(file) && error == kOk) error = LastError();
    return error;
}

uint32_t CopyTo(const std::string& from, const std::string& to, bool failIfExists) {
    // Faults are keyed by the destination path, not the source.
    if (const uint32_t fault = detail::InjectedFault("copy", to)) return fault;
    return CopyFileA(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE) ? kOk : LastError();
}

// Replaces an existing target. With writeThrough the call returns only after the move has been
// flushed to disk.
uint32_t MoveReplace(const std::string& from, const std::string& to, bool writeThrough) {
    if (const uint32_t fault = detail::InjectedFault("move", to)) return fault;
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    if (writeThrough) flags |= MOVEFILE_WRITE_THROUGH;
    return MoveFileExA(from.c_str(), to.c_str(), flags) ? kOk : LastError();
}

uint32_t Move(const std::string& from, const std::string& to) {
    if (const uint32_t fault = detail::InjectedFault("move", to)) return fault;
    // Unlike MoveReplace, this fails when the target already exists.
    return MoveFileA(from.c_str(), to.c_str()) ? kOk : LastError();
}

uint32_t Delete(const std::string& path) {
    if (const uint32_t fault = detail::InjectedFault("delete", path)) return fault;
    return DeleteFileA(path.c_str()) ? kOk : LastError();
}

// Creates only the last path component; an existing folder or a missing parent gives an error.
uint32_t MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) ? kOk : LastError(); }

// Returns -1 for a missing path, a failed query or a directory, so -1 is never a real size.
int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    std::string query = folder;
    // Adds a backslash unless a separator is already present; an empty folder queries "*" in the
    // current directory.
    if (!query.empty() && query.back() != '\\' && query.back() != '/') query += '\\';
    query += "*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(query.c_str(), &found);
    // A missing folder or a failed search gives an empty list, not an error.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        // continue in a do-while jumps to the condition, so FindNextFileA still advances past "."
        // and "..".
        if (name == "." || name == "..") continue;
        if (NameMatches(name, pattern)) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Names come back in byte-wise std::string order, not the order the file system returned them.
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempFolder() {
    char buffer[MAX_PATH + 1];
    // GetTempPathA returns the required size when the buffer is too small, so n > MAX_PATH means
    // truncation and falls back to ".\\".
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH) return ".\\";
    std::string path(buffer, n);
    // Guarantees a trailing separator, so callers can append a file name directly.
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

std::string CurrentFolder() {
    char buffer[MAX_PATH + 1];
    // Same truncation and fallback rule as TempFolder, for the process's working directory.
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH) return ".\\";
    std::string path(buffer, n);
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

uint32_t ProcessId() { return GetCurrentProcessId(); }

bool StartThread(std::function<void()> body) {
    // The function is moved to the heap because the thread outlives this call; ThreadBody deletes
    // it, and this function deletes it only when the thread never starts.
    auto* job = new (std::nothrow) std::function<void()>(std::move(body));
    if (!job) return false;
    HANDLE thread = CreateThread(nullptr, 0, ThreadBody, job, 0, nullptr);
    if (!thread) {
        delete job;
        return false;
    }
    // Closing the handle detaches the thread: it keeps running but cannot be waited on or joined.
    CloseHandle(thread);
    return true;
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void SleepMs(uint32_t ms) { Sleep(ms); }

// Compilation fails if CRITICAL_SECTION grows past the 64 bytes this in-place storage relies on.
static_assert(sizeof(CRITICAL_SECTION) <= 64, "lock storage too small");

// The critical section is re-entrant for the owning thread, so every Lock or successful TryLock
// needs its own Unlock.
RecursiveLock::RecursiveLock() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }
void RecursiveLock::Lock() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }
bool RecursiveLock::TryLock() { return TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)) != 0; }
void RecursiveLock::Unlock() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(m_storage)); }

namespace {

// Memory below 4 GB with the given protection.
void* AllocBelow4G(size_t bytes, DWORD protection) {
    // A zero size returns nullptr without touching memory.
    if (bytes == 0) return nullptr;
#if defined(_WIN64)
    // Walk the free regions below 4 GB and take the first that fits.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uintptr_t granularity = info.dwAllocationGranularity;
    // The scan starts at 64 KiB and jumps region by region, as reported by VirtualQuery, until the
    // block could no longer end below 4 GB.
    uintptr_t address = 0x10000;
    while (address + bytes <= 0x100000000ull) {
        MEMORY_BASIC_INFORMATION region;
        if (!VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region)) break;
        const uintptr_t regionBase = reinterpret_cast<uintptr_t>(region.BaseAddress);
        const uintptr_t regionEnd = regionBase + region.RegionSize;
        if (region.State == MEM_FREE) {
            // Rounds up to the allocation granularity; for example, with granularity 0x10000 an
            // address of 0x12345 becomes 0x20000.
            const uintptr_t start = (address + granularity - 1) & ~(granularity - 1);
            if (start + bytes <= regionEnd && start + bytes <= 0x100000000ull) {
                void* block = VirtualAlloc(reinterpret_cast<void*>(start), bytes, MEM_RESERVE | MEM_COMMIT, protection);
                // If VirtualAlloc still fails, for instance because another thread took the range,
                // the scan moves on to the next region.
                if (block) return block;
            }
        }
        address = regionEnd;
    }
    return nullptr;
#else
    // In a 32-bit process every address is already below 4 GB, so a plain allocation suffices.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, protection);
#endif
}

}  // namespace

// Blocks from here must be released with FreeLow.
void* AllocLow(size_t bytes) { return AllocBelow4G(bytes, PAGE_READWRITE); }

void FreeLow(void* block, size_t) {
    // MEM_RELEASE requires a zero size and frees the whole reservation, which is why the size
    // argument is ignored.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void* SystemFunction(const char* library, const char* name) {
    // Only modules already loaded are searched; nothing is loaded. A null library gives nullptr
    // instead of the main executable.
    HMODULE module = library ? GetModuleHandleA(library) : nullptr;
    if (!module || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

namespace {

// The blob of crypt32's data protection calls.
struct SecretBlob {
    // The layout must match crypt32's DATA_BLOB, size first and then the pointer, because the blob
    // is passed to the real calls.
    DWORD size;
    BYTE* data;
};
using ProtectCall = BOOL(WINAPI*)(SecretBlob* in, LPCWSTR description, SecretBlob* entropy, PVOID reserved,
                                  PVOID prompt, DWORD flags, SecretBlob* out);
using UnprotectCall = BOOL(WINAPI*)(SecretBlob* in, LPWSTR* description, SecretBlob* entropy, PVOID reserved,
                                    PVOID prompt, DWORD flags, SecretBlob* out);
// Tells the data protection calls to fail instead of showing a prompt.
constexpr DWORD kUiForbidden = 0x1;

void* Crypt32Function(const char* name) {
    HMODULE module = GetModuleHandleA("crypt32.dll");
    // crypt32 is loaded if needed and never freed, so the returned pointer stays valid for the
    // rest of the process.
    if (!module) module = LoadLibraryA("crypt32.dll");
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

// Runs a protection call over `in` into `out`.
template <class Call>
bool RunSecretCall(Call call, const std::string& in, std::string& out) {
    out.clear();
    if (!call || in.size() > 0x7FFFFFFF) return false;
    // The input blob takes a non-const pointer, so the call works on a copy, which is wiped
    // afterwards.
    std::string copy = in;
    SecretBlob input{static_cast<DWORD>(copy.size()), reinterpret_cast<BYTE*>(copy.data())};
    SecretBlob output{0, nullptr};
    // No description, entropy or prompt is passed, so the result depends only on the data and the
    // current user's protection keys.
    const BOOL done = call(&input, nullptr, nullptr, nullptr, nullptr, kUiForbidden, &output);
    SecureZeroMemory(copy.data(), copy.size());
    if (!done || !output.data) return false;
    out.assign(reinterpret_cast<const char*>(output.data), output.size);
    // crypt32 allocates the output; it is wiped and released with LocalFree once copied into out.
    SecureZeroMemory(output.data, output.size);
    LocalFree(output.data);
    return true;
}

}  // namespace

bool ProtectForUser(const std::string& clear, std::string& sealed) {
    return RunSecretCall(reinterpret_cast<ProtectCall>(Crypt32Function("CryptProtectData")), clear, sealed);
}

bool UnprotectForUser(const std::string& sealed, std::string& clear) {
    return RunSecretCall(reinterpret_cast<UnprotectCall>(Crypt32Function("CryptUnprotectData")), sealed, clear);
}

// Looks up a symbol exported by the main executable; returns nullptr when the name is null or the
// symbol is not exported.
void* ProgramExport(const char* name) {
    HMODULE program = GetModuleHandleA(nullptr);
    if (!program || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(program, name));
}

bool QueryMemory(uintptr_t address, MemoryRegion& region) {
    // region is reset first, so a failed query leaves default values.
    region = MemoryRegion();
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &info, sizeof info) == 0) return false;
    region.committed = info.State == MEM_COMMIT;
    // Tests the PAGE_EXECUTE family of protection bits; end is one past the last byte of the
    // region containing address.
    region.executable = (info.Protect & 0xF0) != 0;
    region.end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    return true;
}

bool ModuleOfAddress(uintptr_t address, std::string& path, uintptr_t& base) {
    HMODULE module = nullptr;
    // The unchanged-refcount flag means no FreeLibrary is needed afterwards; base is the module
    // handle, which is the module's load address.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module) ||
        !module)
        return false;
    char name[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, name, MAX_PATH);
    if (n == 0) return false;
    path.assign(name, n);
    base = reinterpret_cast<uintptr_t>(module);
    return true;
}

// Read-write-execute memory below 4 GB, released with FreeLow like AllocLow's blocks.
void* AllocCode(size_t bytes) { return AllocBelow4G(bytes, PAGE_EXECUTE_READWRITE); }

// Makes the range writable and executable and reports the old protection, which RestoreProtection
// takes back after the write.
bool UnprotectMemory(uintptr_t address, size_t bytes, uint32_t& previous) {
    DWORD old = 0;
    if (!VirtualProtect(reinterpret_cast<void*>(address), bytes, PAGE_EXECUTE_READWRITE, &old)) return false;
    previous = old;
    return true;
}

void RestoreProtection(uintptr_t address, size_t bytes, uint32_t previous) {
    DWORD ignored = 0;
    VirtualProtect(reinterpret_cast<void*>(address), bytes, previous, &ignored);
}

// Call after writing instructions so the processor does not run stale copies of the changed bytes.
void FlushCode(uintptr_t address, size_t bytes) {
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(address), bytes);
}

uintptr_t MainImage() { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }

std::string ExecutablePath() {
    char buffer[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A result of MAX_PATH or more is treated as truncated and yields an empty string.
    if (n == 0 || n >= MAX_PATH) return std::string();
    return std::string(buffer, n);
}

// False when the process cannot be opened, has exited or its image name cannot be read. size goes
// in as the buffer length and comes back as the characters written.
bool RunningProcessImage(uint32_t processId, std::string& path) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    DWORD exitCode = 0;
    char buffer[MAX_PATH + 1];
    DWORD size = MAX_PATH;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE &&
                         QueryFullProcessImageNameA(process, 0, buffer, &size);
    CloseHandle(process);
    if (!running) return false;
    path.assign(buffer, size);
    return true;
}

}  // namespace ashen::platform
