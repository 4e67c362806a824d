// The crash handling's POSIX side: a process-wide filter slot in place of
// Windows' unhandled-exception filter, consulted by the fault guard's signal
// handler for a fatal signal that no guarded call took.
#if !defined(_WIN32)

#include "core/host/crash_posix.h"

#include <signal.h>
#include <ucontext.h>


#include "core/host/crash.h"
#include "core/host/guard_posix.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"

namespace ashen::internal {

namespace {

std::atomic<ProcessFilter> g_processFilter{nullptr};

}  // namespace

ProcessFilter SetProcessFilter(ProcessFilter filter) { return g_processFilter.exchange(filter); }

void RunUnhandledFilter(int signal, void* info, void* raw) {
    const ProcessFilter filter = g_processFilter.load();
    if (!filter || !info || !raw) return;
    const auto* signalInfo = static_cast<const siginfo_t*>(info);
    const auto* context = static_cast<const ucontext_t*>(raw);
    const greg_t* g = context->uc_mcontext.gregs;
    CrashRecord record;
    record.code = CodeForSignal(signal, signalInfo->si_code);
    record.address = static_cast<uintptr_t>(g[REG_RIP]);
    if (signal == SIGSEGV) {
        // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
        const greg_t error = g[REG_ERR];
        record.parameterCount = 2;
        record.parameters[0] = (error & 0x10) ? 8 : (error & 0x2) ? 1 : 0;
        record.parameters[1] = reinterpret_cast<uintptr_t>(signalInfo->si_addr);
    }
    const int order[8] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP};
    for (int i = 0; i < 8; ++i) record.registers[i] = static_cast<uintptr_t>(g[order[i]]);
    _EXCEPTION_POINTERS pointers{&record};
    filter(&pointers);
}

void CrashCallback(_EXCEPTION_POINTERS* pointers) { ReportCrash(pointers ? pointers->record : nullptr); }

long CrashFilter(_EXCEPTION_POINTERS* pointers) { return FilterPass(pointers, &CrashCallback); }

long detail::RunCrashFilter(const CrashRecord& record) {
    _EXCEPTION_POINTERS pointers{&record};
    return CrashFilter(&pointers);
}

}  // namespace ashen::internal

#endif
