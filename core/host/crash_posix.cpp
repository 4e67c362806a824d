// The crash handling's POSIX side: a process-wide filter slot in place of
// Windows' unhandled-exception filter, consulted by the fault guard's signal
// handler for a fatal signal that no guarded call took.
#if !defined(_WIN32)

#include "core/host/crash_posix.h"

#include <signal.h>
#include <ucontext.h>

#include <mutex>

#include "core/host/crash.h"
#include "core/host/guard_posix.h"
#include "core/host/start_stop.h"
#include "core/platform/platform.h"

namespace ashen::internal {

namespace {

std::atomic<ProcessFilter> g_processFilter{nullptr};
ProcessFilter g_previousFilter = nullptr;
std::mutex g_filterLock;
bool g_cleared = false;
std::atomic<uint32_t> g_filterThread{0};

bool LoaderHandlesCrashes() { return g_block && g_block->SetCrashCallback; }

void PutOwnFilterInFront() {
    const ProcessFilter previous = SetProcessFilter(&CrashFilter);
    if (previous != &CrashFilter) g_previousFilter = previous;
}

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

long CrashFilter(_EXCEPTION_POINTERS* pointers) {
    const uint32_t thread = platform::CurrentThreadId();
    if (g_filterThread.load() == thread) return 0;
    const uint32_t outer = g_filterThread.exchange(thread);
    ReportCrash(pointers ? pointers->record : nullptr);
    const ProcessFilter previous = g_previousFilter;
    const long answer = previous ? previous(pointers) : 0;
    g_filterThread.store(outer);
    return answer;
}

long detail::RunCrashFilter(const CrashRecord& record) {
    _EXCEPTION_POINTERS pointers{&record};
    return CrashFilter(&pointers);
}

void SetCrashCallback() {
    std::lock_guard<std::mutex> hold(g_filterLock);
    g_cleared = false;
    if (LoaderHandlesCrashes())
        g_block->SetCrashCallback(&CrashCallback);
    else
        PutOwnFilterInFront();
}

void ClearCrashCallback() {
    std::lock_guard<std::mutex> hold(g_filterLock);
    g_cleared = true;
    if (LoaderHandlesCrashes()) {
        g_block->SetCrashCallback(nullptr);
        return;
    }
    const ProcessFilter current = SetProcessFilter(g_previousFilter);
    if (current != &CrashFilter) SetProcessFilter(current);
    g_previousFilter = nullptr;
}

void ReinstallCrashFilter() {
    std::lock_guard<std::mutex> hold(g_filterLock);
    if (g_cleared) return;
    if (LoaderHandlesCrashes()) {
        if (g_block->ReinstallCrashFilter) g_block->ReinstallCrashFilter();
        return;
    }
    PutOwnFilterInFront();
}

}  // namespace ashen::internal

#endif
