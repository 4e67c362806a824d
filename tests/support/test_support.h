// Helpers shared by the test programs.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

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

// A gate that threads wait at until a test opens it.
class Gate {
public:
    void Open();
    void Wait();
    // Waits until a thread has come to Wait.
    void WaitEntered();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_entered = false;
};

}  // namespace ashen::test
