// Hosted fake modules with switches, a fake clock and the log's new lines for
// the tests of switches, holders and pauses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/platform.h"
#include "core/sdk.h"

namespace ashen::test {

// A module with a switch whose answers the test sets.
class SwitchModule : public Module {
public:
    SwitchModule(std::string title, std::string name, int kind)
        : m_title(std::move(title)), m_name(std::move(name)), m_kind(kind) {}
    const char* Title() override { return m_title.c_str(); }
    const char* Name() override { return m_name.c_str(); }
    int Kind() override { return m_kind; }
    bool HasSwitch() override { return hasSwitch; }
    bool IsOn() override { return on; }
    void Switch(bool value) override {
        switches.push_back(value);
        if (onSwitch) onSwitch(value);
        if (value ? !refusesOn : !refusesOff) on = value;
    }
    const char* StatusText() override { return status; }
    int StateNow() override { return state; }
    void Readiness(std::vector<sdk::Need>& needs) override {
        needs.push_back({"a tool", "a pick", 2});
        if (readinessThrows) throw 1;
    }
    void OnTick() override {
        if (onTick) onTick();
    }

    std::string m_title;
    std::string m_name;
    int m_kind;
    bool hasSwitch = true;
    bool on = false;
    bool refusesOn = false;
    bool refusesOff = false;
    bool readinessThrows = false;
    const char* status = "";
    int state = 0;
    std::vector<bool> switches;
    std::function<void(bool)> onSwitch;
    std::function<void()> onTick;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new module with a switch, hosted after the ones made before it. Its
    // name is its title without blanks.
    SwitchModule& Add(const std::string& title, int kind = 3);
    // Puts the modules made so far into the host lists.
    void Host();
    // The log's lines since SetUp or the last call, without their time.
    std::vector<std::string> NewLines();
    // Moves the tick count (and the system's clock with it) on by `ms`.
    void Wait(uint64_t ms) { m_clock.Advance(ms); }
    // The ids of the module's holders, in order.
    static std::vector<std::string> HolderIds(const Module& module);

    platform::FakeClock m_clock;
    std::vector<SwitchModule*> m_made;
    size_t m_mark = 0;
};

}  // namespace ashen::test
