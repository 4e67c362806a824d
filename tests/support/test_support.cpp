#include "tests/support/test_support.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "core/platform/platform.h"

namespace ashen::test {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "tarnwick-test-%u-%u", platform::ProcessId(), counter++);
        const std::string path = platform::TempFolder() + name;
        if (platform::MakeFolder(path) == platform::kOk) {
            m_path = path + (path.find('\\') != std::string::npos ? "\\" : "/");
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(m_path), ignored);
}

void Gate::Open() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
}

void Gate::Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(hold, [this] { return m_open; });
}

void Gate::WaitEntered() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_entered; });
}

}  // namespace ashen::test
