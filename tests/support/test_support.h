// Helpers shared by the test programs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ashen::test {

// A fresh empty folder under the temporary folder, removed with everything in
// it when the object goes. Path() ends in a separator.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// How long a test waits for the system's threads (the file writer, the
// watches, the workers): on a busy machine they may take long; only one that
// hangs reaches it.
constexpr uint32_t kThreadsMs = 120000;

// Whether `part` stands anywhere in `text`.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names in the order `text` first shows them, each as `before`, the name
// and `after` (a list's lines as a frame drew them); a name not shown is left
// out.
std::vector<std::string> ShownOrder(const std::string& text, const std::vector<std::string>& names,
                                    const std::string& before, const std::string& after);

// Whether `text` shows `after` right behind a start of `name` (of at least
// 16 bytes) cut on one of its character boundaries and ended by "...": a
// long name cut before the figures that follow it.
bool ShowsCutBefore(const std::string& text, const std::string& name, const std::string& after);

// A name of `bytes` bytes or one less: "é" (two bytes) over and over, so that
// a cut inside a character would show.
std::string LongName(size_t bytes);

// Makes (or replaces) a file of `bytes` zero bytes without writing them:
// a sparse file that takes no room on the disk. False when it failed.
bool MakeSparseFile(const std::string& path, uint64_t bytes);

// Puts `text` as the file at `path` and as every copy of it the settings
// files leave beside it: a backup, a file put aside (cut, ending in a NUL
// byte) and copies cut short. Nothing when `text` is empty; false when a
// write failed.
bool PutWithCopies(const std::string& path, const std::string& text);

// The names of the files in `folder` that hold any of `texts`.
std::vector<std::string> FilesHolding(const TempFolder& folder, const std::vector<std::string>& texts);

// The names among `holding` that are copies ("file.*") of one of `files`
// that is not among `holding` itself: a copy that kept what its file gave up.
std::vector<std::string> CopiesHoldingMoreThanTheirFile(const std::vector<std::string>& holding,
                                                        const std::vector<std::string>& files);

// Runs `work` as a process killed at its file operation number `operation`
// (from 1): that one and every one after it fails and touches nothing. True
// when the work came that far.
bool KilledAt(int operation, const std::function<void()>& work);

// Lets a test wait for another thread's signal without sleeping; a thread
// may wait at it as at a gate that the test opens.
class Signal {
public:
    void Raise();
    void Wait();
    // Waits until a thread has come to Wait.
    void WaitEntered();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_raised = false;
    bool m_entered = false;
};

// Watches the platform's whole-file reads while it lives: counts them by path
// and can hold the read of one path until the test releases it.
class FileReads {
public:
    FileReads();
    ~FileReads();
    FileReads(const FileReads&) = delete;
    FileReads& operator=(const FileReads&) = delete;

    // The paths read so far, in order, and how often one was read.
    std::vector<std::string> Paths();
    int Count(const std::string& path);

    // The next read of `path` waits, once it has begun, until Release.
    void Hold(const std::string& path);
    // Waits until the held read has begun.
    void WaitUntilHeld();
    void Release();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_paths;
    std::string m_held;
    bool m_holding = false;
    bool m_released = false;
};

}  // namespace ashen::test
