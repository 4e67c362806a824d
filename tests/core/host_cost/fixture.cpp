#include "tests/core/host_cost/fixture.h"

#include <cstdio>
#include <memory>

#include "core/host/cost.h"
#include "core/log/log.h"
#include "tests/support/test_support.h"

namespace ashen::test {

namespace {

platform::FakeClock* g_clock = nullptr;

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

void CostTest::SetUp() {
    m_clock.tickMs = 3000000;  // a whole number of 30-second windows
    m_clock.perfFrequency = 1000000;
    m_clock.perfCounter = 1000000000;
    g_clock = &m_clock;
    platform::UseFakeClock(&m_clock);
    internal::detail::ForgetCosts();
    m_mark = log::AllLineTexts().size();
}

void CostTest::TearDown() {
    platform::UseFakeClock(nullptr);
    g_clock = nullptr;
    internal::detail::ForgetCosts();
}

std::string ThrewLine(const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "ERROR %s failed (code 00000000 at %p)", what, static_cast<void*>(nullptr));
    return text;
}

void SpendMs(double ms) {
    if (g_clock) g_clock->perfCounter += static_cast<int64_t>(ms * 1000.0 + 0.5);
}

std::vector<std::string> CostTest::NewLines() {
    const std::vector<std::string> all = log::AllLineTexts();
    std::vector<std::string> lines;
    for (size_t i = m_mark; i < all.size(); ++i) lines.push_back(all[i].size() >= 9 ? all[i].substr(9) : all[i]);
    m_mark = all.size();
    return lines;
}

}  // namespace ashen::test
