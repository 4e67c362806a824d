// A fake clock, an empty set of cost records and the log's new lines for the
// cost tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/sdk.h"
#include "tests/support/host_fixture.h"

namespace ashen::test {

// Moves the fake high-resolution counter on by `ms` (whole microseconds), not
// the tick count.
void SpendMs(double ms);

class CostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Spend(double ms) { SpendMs(ms); }
    // Moves the tick count (and the counter with it) on by `ms`.
    void Wait(uint64_t ms) { m_clock.Advance(ms); }
    // The log's lines since SetUp or the last call, without their time.
    std::vector<std::string> NewLines();

    platform::FakeClock m_clock;
    size_t m_mark = 0;
};

// A module that spends fake time in its operations, or throws from its title.
class TimedModule : public Module {
public:
    explicit TimedModule(const char* title) : m_title(title) {}
    const char* Title() override {
        if (titleThrows) throw 1;
        return m_title;
    }
    const char* Name() override { return m_title; }
    void OnTick() override { SpendMs(tickMs); }
    void OnDraw() override { SpendMs(drawMs); }

    const char* m_title;
    bool titleThrows = false;
    double tickMs = 0.0;
    double drawMs = 0.0;
};

// The line "%s failed (code %08lX at %p)" of a thrown exception.
std::string ThrewLine(const char* what);

}  // namespace ashen::test
