// Fake modules and helpers for the host's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/sdk.h"
#include "tests/support/host_fixture.h"

namespace ashen::test {

// A module whose answers and behaviour the test sets.
class FakeModule : public Module {
public:
    // Title and name are taken by value and moved in; Title() and Name() hand out c_str() pointers
    // that stay valid while the module and its strings are unchanged.
    explicit FakeModule(std::string title, std::string name = "") : m_title(std::move(title)), m_name(std::move(name)) {}

    // onTitle runs before the title is returned, so a test can make Title itself fault or throw.
    const char* Title() override {
        if (onTitle) onTitle();
        return m_title.c_str();
    }
    const char* Name() override { return m_name.c_str(); }
    const char* FormerNames() override { return formerNames; }
    int Kind() override { return kind; }
    int RunOrder() override { return runOrder; }
    bool HasSwitch() override { return hasSwitch; }
    bool IsOn() override { return on; }
    // Every value is recorded in call order, so a test can check both how often and which way the
    // module was switched.
    void Switch(bool value) override {
        switches.push_back(value);
        on = value;
    }
    // With no logName hook this falls back to Title(), so an onTitle hook also runs here.
    const char* LogName() override { return logName ? logName() : Title(); }
    void Declare(settings::Schema& schema) override {
        if (onDeclare) onDeclare(schema);
    }
    // The tick is counted before onTick runs, so a tick whose hook faults still counts: ticks is 1
    // after one faulting call.
    void OnTick() override {
        ++ticks;
        if (onTick) onTick();
    }
    void OnDraw() override { ++draws; }

    std::string m_title;
    std::string m_name;
    // Not owned: the text it points to must outlive the module.
    const char* formerNames = "";
    int kind = 0;
    int runOrder = 1000;
    bool hasSwitch = false;
    bool on = false;
    std::vector<bool> switches;
    int ticks = 0;
    int draws = 0;
    std::function<void()> onTitle;
    std::function<void(settings::Schema&)> onDeclare;
    std::function<void()> onTick;
    std::function<const char*()> logName;
};

// A module that overrides nothing but what every module must.
class BareModule : public Module {
public:
    const char* Title() override { return "Bare"; }
    const char* Name() override { return "bare"; }
};

}  // namespace ashen::test
