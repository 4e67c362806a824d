/*
 * Keeps a test program's log in a temporary folder, keeps modules' memory from being reused, and
 * reads log lines past a mark with their time stamp removed.
 */
#include "tests/support/host_fixture.h"

#include "core/log/log.h"

namespace ashen::test {

void LogFolder::SetUp() {
    m_folder = std::make_unique<TempFolder>();
    log::detail::Reset(m_folder->Path());
}

void LogFolder::TearDown() {
    // The log is pointed away before its folder is deleted.
    log::detail::Reset("");
    m_folder.reset();
}

void* NeverFreedModule::operator new(size_t size) { return ::operator new(size); }

void NeverFreedModule::operator delete(void* block) {
    // Blocks go into a list that is itself never freed, so no address is handed out again.
    static auto* graves = new std::vector<void*>;
    graves->push_back(block);
}

size_t LogMark() { return log::AllLineTexts().size(); }

std::vector<std::string> LinesSince(size_t mark) { return TakeLinesSince(mark); }

std::vector<std::string> TakeLinesSince(size_t& mark) {
    const std::vector<std::string> all = log::AllLineTexts();
    std::vector<std::string> lines;
    for (size_t i = mark; i < all.size(); ++i) {
        // "hh:mm:ss " leads every line.
        lines.push_back(all[i].size() >= 9 ? all[i].substr(9) : all[i]);
    }
    mark = all.size();
    return lines;
}

}  // namespace ashen::test
