// The crash handling's POSIX side, as the fault guard's signal handler sees it.
#pragma once

namespace ashen::internal {

// Hands a fatal signal that no guarded call took to the process's crash
// filter (the stand-in for Windows' unhandled-exception filter). `info` is
// the signal's siginfo_t, `context` its ucontext_t.
void RunUnhandledFilter(int signal, void* info, void* context);

}  // namespace ashen::internal
