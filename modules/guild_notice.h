// Where the guild modules post their notices. The notices queue comes with
// the Notices module; until this build has it, a notice goes to whatever
// `g_postNotice` holds (the tests catch the texts there), else nowhere.
#pragma once

#include <functional>
#include <string>

namespace guildlog {

inline std::function<void(const std::string&)> g_postNotice;

inline void PostNotice(const std::string& text) {
    if (g_postNotice) g_postNotice(text);
}

}  // namespace guildlog
