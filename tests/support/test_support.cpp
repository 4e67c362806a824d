/*
 * Implements the shared test helpers: a per-process temporary folder, checks on what drawn text
 * shows, writers of test files, and gates between threads. Signal holds a thread at Wait until
 * Raise, and WaitEntered tells the test that the thread has arrived. FileReads and KilledAt each
 * install a hook through platform::UseFileFault that sees every file operation. FileReads records
 * reads and can hold one; KilledAt fails every operation from a given number on. Each of them
 * removes the hook again when it is done.
 */
#include "tests/support/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "core/platform/platform.h"

namespace ashen::test {

TempFolder::TempFolder() {
    // The counter is shared by every TempFolder in the process and the process id keeps parallel
    // programs apart; the loop keeps taking the next number until MakeFolder succeeds.
    static std::atomic<unsigned> counter{0};
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "tarnwick-test-%u-%u", platform::ProcessId(), counter++);
        const std::string path = platform::TempFolder() + name;
        if (platform::MakeFolder(path) == platform::kOk) {
            // The separator follows the path's own style: a backslash anywhere in it means Windows
            // paths.
            m_path = path + (path.find('\\') != std::string::npos ? "\\" : "/");
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(std::filesystem::path(m_path), ignored);
}

bool ShowsCutBefore(const std::string& text, const std::string& name, const std::string& after) {
    const std::string end = "..." + after;
    // Every occurrence of "..." plus `after` is tried, because an earlier one may belong to
    // another name.
    for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, at + 1)) {
        // At least the first 16 bytes: not some ending that a name happens to share.
        for (size_t k = std::min(at, name.size()); k >= std::min<size_t>(16, name.size()) && k > 0; --k) {
            // A UTF-8 continuation byte (10xxxxxx) at k means that a cut there would split a
            // character.
            if ((static_cast<unsigned char>(name[k]) & 0xC0) == 0x80) continue;  // inside a character
            // Compares the k bytes right before the dots with the name's first k bytes.
            if (text.compare(at - k, k, name, 0, k) == 0) return true;
        }
    }
    return false;
}

std::string LongName(size_t bytes) {
    std::string name;
    name.reserve(bytes);
    while (name.size() + 2 <= bytes) name += "\xC3\xA9";
    return name;
}

void Signal::Raise() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_raised = true;
    m_changed.notify_all();
}

void Signal::Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    // Arrival is marked before sleeping, so WaitEntered returns once this thread is inside Wait.
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_raised; });
}

void Signal::WaitEntered() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] { return m_entered; });
}

bool PutWithCopies(const std::string& path, const std::string& text) {
    // Empty text writes no file and reports success.
    if (text.empty()) return true;
    const std::pair<const char*, std::string> files[] = {
        {"", text},
        {".bak", text},
        {".damaged", text.substr(0, text.size() - std::min<size_t>(4, text.size())) + std::string(1, '\0')},
        {".bak.tmp", text.substr(0, text.size() - std::min<size_t>(6, text.size()))},
        {".tmp", text.substr(0, text.size() - std::min<size_t>(6, text.size()))},
    };
    bool written = true;
    for (const auto& [ending, bytes] : files)
        written = platform::WriteWhole(path + ending, bytes, false) == platform::kOk && written;
    return written;
}

std::vector<std::string> FilesHolding(const TempFolder& folder, const std::vector<std::string>& texts) {
    std::vector<std::string> names;
    for (const std::string& name : platform::ListFolder(folder.Path(), "*")) {
        std::string bytes;
        // A file that cannot be read leaves `bytes` empty and matches only an empty text, since
        // Has(x, "") is true.
        platform::ReadWhole(folder / name, bytes);
        if (std::any_of(texts.begin(), texts.end(), [&bytes](const std::string& t) { return Has(bytes, t); }))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> CopiesHoldingMoreThanTheirFile(const std::vector<std::string>& holding,
                                                        const std::vector<std::string>& files) {
    const auto held = [&holding](const std::string& name) {
        return std::find(holding.begin(), holding.end(), name) != holding.end();
    };
    std::vector<std::string> copies;
    for (const std::string& file : files) {
        if (held(file)) continue;
        for (const std::string& name : holding)
            if (name.rfind(file + ".", 0) == 0) copies.push_back(name);
    }
    return copies;
}

bool KilledAt(int operation, const std::function<void()>& work) {
    int operations = 0;
    bool killed = false;
    platform::UseFileFault([&](const std::string&, const std::string&) -> uint32_t {
        // Operations are counted from 1. With operation 3, the first two pass and the third and
        // every later one fail, because `killed` stays set; an operation of 1 or less fails the
        // very first.
        if (!killed && ++operations < operation) return platform::kOk;
        killed = true;
        return platform::kErrorAccessDenied;
    });
    work();
    // The hook is removed so that later file operations run unfaulted.
    platform::UseFileFault(nullptr);
    return killed;
}

FileReads::FileReads() {
    platform::UseFileFault([this](const std::string& operation, const std::string& path) -> uint32_t {
        // Only reads are recorded or held; every other operation passes untouched.
        if (operation != "read") return platform::kOk;
        std::unique_lock<std::mutex> hold(m_lock);
        m_paths.push_back(path);
        // Only the first read of the held path after Hold blocks; wait releases the lock so that
        // Paths, Count and Release can run meanwhile, and because m_holding stays true, later
        // reads of the path pass.
        if (!m_held.empty() && path == m_held && !m_holding) {
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait(hold, [&] { return m_released; });
        }
        return platform::kOk;
    });
}

FileReads::~FileReads() {
    // Releasing before the hook is removed frees a thread still waiting inside it.
    Release();
    platform::UseFileFault(nullptr);
}

std::vector<std::string> FileReads::Paths() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_paths;
}

int FileReads::Count(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    int count = 0;
    for (const std::string& read : m_paths) count += read == path ? 1 : 0;
    return count;
}

void FileReads::Hold(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_held = path;
}

void FileReads::WaitUntilHeld() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] { return m_holding; });
}

void FileReads::Release() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_released = true;
    m_changed.notify_all();
}

std::vector<std::string> ShownOrder(const std::string& text, const std::vector<std::string>& names,
                                    const std::string& before, const std::string& after) {
    std::vector<std::pair<size_t, std::string>> found;
    // Each name is placed at its first shown position; sorting by position gives the order, and a
    // name never found is left out.
    for (const std::string& name : names)
        if (const size_t at = text.find(before + name + after); at != std::string::npos) found.emplace_back(at, name);
    std::sort(found.begin(), found.end());
    std::vector<std::string> order;
    for (const auto& [at, name] : found) order.push_back(name);
    return order;
}

}  // namespace ashen::test
