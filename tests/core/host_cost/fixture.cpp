/*
 * Gives each cost test a fake clock counting microseconds and empty cost records, cleared again
 * afterwards; SpendMs reaches the clock through a file-level pointer so that TimedModule can spend
 * time without its fixture.
 */
#include "tests/core/host_cost/fixture.h"

#include <cstdio>

#include "core/host/cost.h"
#include "tests/support/host_fixture.h"

namespace ashen::test {

namespace {

platform::FakeClock* g_clock = nullptr;

[[maybe_unused]] ::testing::Environment* const g_logFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

}  // namespace

void CostTest::SetUp() {
    m_clock.tickMs = 3000000;  // a whole number of 30-second windows
    m_clock.perfFrequency = 1000000;
    m_clock.perfCounter = 1000000000;
    g_clock = &m_clock;
    platform::UseFakeClock(&m_clock);
    internal::detail::ForgetCosts();
    m_mark = LogMark();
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
    // Rounds to the nearest microsecond at the 1 MHz frequency, so 7.46 ms adds 7460; outside a
    // test it does nothing.
    if (g_clock) g_clock->perfCounter += static_cast<int64_t>(ms * 1000.0 + 0.5);
}

std::vector<std::string> CostTest::NewLines() { return TakeLinesSince(m_mark); }

}  // namespace ashen::test
