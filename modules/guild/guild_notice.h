// Where the guild modules post their notices: the notices queue, unless a
// test has put a catcher in `g_postNotice`.
#pragma once

#include <functional>
#include <string>

#include "modules/session/notices.h"

namespace guildlog {

inline std::function<void(const std::string&)> g_postNotice;

inline void PostNotice(const std::string& text) {
    if (g_postNotice)
        g_postNotice(text);
    else
        ashen::notices::Post(text);
}

}  // namespace guildlog
