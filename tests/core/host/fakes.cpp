#include "tests/core/host/fakes.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/log/log.h"
#include "tests/support/test_support.h"

namespace ashen::test {

namespace {

// The log file of these tests goes to a folder of their own.
class LogFolder : public ::testing::Environment {
public:
    void SetUp() override {
        m_folder = std::make_unique<TempFolder>();
        log::detail::Reset(m_folder->Path());
    }
    void TearDown() override {
        log::detail::Reset("");
        m_folder.reset();
    }

private:
    std::unique_ptr<TempFolder> m_folder;
};

[[maybe_unused]] ::testing::Environment* const g_logFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

}  // namespace

size_t LogMark() { return log::AllLineTexts().size(); }

std::vector<std::string> LinesSince(size_t mark) {
    const std::vector<std::string> all = log::AllLineTexts();
    std::vector<std::string> lines;
    for (size_t i = mark; i < all.size(); ++i) {
        // "hh:mm:ss " leads every line.
        lines.push_back(all[i].size() >= 9 ? all[i].substr(9) : all[i]);
    }
    return lines;
}

}  // namespace ashen::test
