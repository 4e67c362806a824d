#include "tests/core/host/fakes.h"

#include "core/log/log.h"

namespace ashen::test {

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
