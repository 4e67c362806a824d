/*
 * Gives each switch test a fresh host, starting from a fake clock at a fixed tick, with the fault
 * guard and its cleanup installed. The host lists, holders, safe-start list and shared state are
 * emptied in both SetUp and TearDown, so no test sees another's modules. Add makes lasting modules
 * in m_made, and Host turns that list, in order, into filled entries handed to the host in one
 * call. NewLines reads the log from the mark taken last in SetUp.
 */
#include "tests/core/host_switches/fixture.h"

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/host/start_stop.h"
#include "core/host/crash.h"
#include "tests/support/host_fixture.h"

namespace ashen::test {

namespace {

// Registered during static initialisation, so gtest sets up LogFolder before any test runs.
[[maybe_unused]] ::testing::Environment* const g_logFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

void Unhost() {
    internal::Entries().clear();
    internal::Modules().clear();
    internal::g_holders.Clear();
    internal::g_safeStartOff.clear();
    internal::detail::ForgetSharedState();
}

}  // namespace

void HostTest::SetUp() {
    m_clock.tickMs = 7000000;
    // The start time is set to the clock's own tick, so the two agree from the start.
    internal::g_startTime = m_clock.tickMs;
    platform::UseFakeClock(&m_clock);
    internal::InstallGuard();
    internal::SetFaultCleanup(&internal::CleanUpAfter);
    Unhost();
    // Taken after Unhost, so NewLines returns only lines logged by the test itself.
    m_mark = LogMark();
}

void HostTest::TearDown() {
    Unhost();
    internal::g_startTime = 0;
    platform::UseFakeClock(nullptr);
}

SwitchModule& HostTest::Add(const std::string& title, int kind) {
    // For example, "Auto Fisher" gives the name "AutoFisher".
    std::string name;
    for (char c : title)
        if (c != ' ') name += c;
    SwitchModule& module = Lasting<SwitchModule>(title, name, kind);
    m_made.push_back(&module);
    return module;
}

void HostTest::Host() {
    std::vector<internal::Entry> entries;
    for (SwitchModule* module : m_made) {
        internal::Entry entry;
        entry.module = module;
        internal::FillEntry(entry);
        entries.push_back(std::move(entry));
    }
    internal::TakeIntoHost(std::move(entries));
}

std::vector<std::string> HostTest::NewLines() { return TakeLinesSince(m_mark); }

std::vector<std::string> HostTest::HolderIds(const Module& module) {
    std::vector<std::string> ids;
    for (const sdk::Owner& owner : sdk::HoldersOf(module)) ids.push_back(owner.id);
    return ids;
}

}  // namespace ashen::test
