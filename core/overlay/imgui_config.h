// Dear ImGui's build settings (IMGUI_USER_CONFIG). In builds with checks a
// failed IM_ASSERT goes to the handler that a program sets (the headless
// frames of the tests turn it into a failure of the test); without one it
// ends the program as `assert` does. Builds without checks (NDEBUG) keep Dear
// ImGui's own IM_ASSERT, which checks nothing.
#pragma once

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>

namespace ashen::overlay {

using ImguiAssertHandler = void (*)(const char* expression, const char* file, int line);
inline ImguiAssertHandler g_imguiAssertHandler = nullptr;

inline void ImguiAssertFailed(const char* expression, const char* file, int line) {
    if (g_imguiAssertHandler) {
        g_imguiAssertHandler(expression, file, line);
        return;
    }
    std::fprintf(stderr, "%s:%d: IM_ASSERT(%s) failed\n", file, line, expression);
    std::abort();
}

}  // namespace ashen::overlay

#define IM_ASSERT(_EXPR) ((_EXPR) ? (void)0 : ::ashen::overlay::ImguiAssertFailed(#_EXPR, __FILE__, __LINE__))
#endif
