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

}  // namespace ashen::test
