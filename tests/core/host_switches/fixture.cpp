#include "tests/core/host_switches/fixture.h"

#include <memory>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/host/start_stop.h"
#include "core/stand_in/host_parts.h"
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

// Modules live until the program ends: a module that faulted stays in the
// faulted set for good, so its address must never be reused.
std::vector<std::unique_ptr<SwitchModule>>& Kept() {
    static std::vector<std::unique_ptr<SwitchModule>> kept;
    return kept;
}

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
    internal::g_startTime = m_clock.tickMs;
    platform::UseFakeClock(&m_clock);
    internal::InstallGuard();
    internal::SetFaultCleanup(&internal::CleanUpAfter);
    Unhost();
    m_mark = log::AllLineTexts().size();
}

void HostTest::TearDown() {
    Unhost();
    internal::g_startTime = 0;
    platform::UseFakeClock(nullptr);
}

SwitchModule& HostTest::Add(const std::string& title, int kind) {
    std::string name;
    for (char c : title)
        if (c != ' ') name += c;
    Kept().push_back(std::make_unique<SwitchModule>(title, name, kind));
    m_made.push_back(Kept().back().get());
    return *Kept().back();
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

std::vector<std::string> HostTest::NewLines() {
    const std::vector<std::string> all = log::AllLineTexts();
    std::vector<std::string> lines;
    for (size_t i = m_mark; i < all.size(); ++i) lines.push_back(all[i].size() >= 9 ? all[i].substr(9) : all[i]);
    m_mark = all.size();
    return lines;
}

std::vector<std::string> HostTest::HolderIds(const Module& module) {
    std::vector<std::string> ids;
    for (const sdk::Owner& owner : sdk::HoldersOf(module)) ids.push_back(owner.id);
    return ids;
}

}  // namespace ashen::test
