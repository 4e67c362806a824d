// The fault guard's POSIX side: a signal handler on an alternate stack in
// place of the vectored exception handler, and a plain thread starter.
#if !defined(_WIN32)

#include <signal.h>
#include <ucontext.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/host/crash_posix.h"
#include "core/host/guard_posix.h"
#include "core/host/guard_thread.h"
#include "core/platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when built with AddressSanitizer, detected by GCC's macro or Clang's feature test; the
// signal handler then unpoisons the stack it abandons.
#define ASHEN_GUARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASHEN_GUARD_ASAN 1
#endif
#endif
#if defined(ASHEN_GUARD_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ashen::internal {

namespace {

// Initial-exec: the handler reads them without any allocation.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* t_frame = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local const Module* t_module = nullptr;
// The code and address of the last caught fault on this thread, which AfterFault and LogFailure
// read once the guarded call has answered false.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t t_faultCode = 0;
__attribute__((tls_model("initial-exec"))) thread_local void* t_faultAddress = nullptr;

// The order here fixes the index into g_previous that IndexOf answers; the loops below assume
// exactly four entries.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
struct sigaction g_previous[4];
bool g_installed = false;

// The handler needs its own stack to run when a fault has used up the thread's stack; only the
// thread that installs the guard is given this one.
alignas(16) unsigned char g_altStack[64 * 1024];

// Answers -1 for any other signal; OnSignal is installed only for these four, so PassOn always
// gets a valid index.
int IndexOf(int signal) {
    for (int i = 0; i < 4; ++i) {
        if (kSignals[i] == signal) return i;
    }
    return -1;
}

// Hands the signal to whoever handled it before us.
void PassOn(int signal, siginfo_t* info, void* context) {
    const int index = IndexOf(signal);
    const struct sigaction& previous = g_previous[index];
    // SA_SIGINFO tells which of the two handler fields the earlier action filled in.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // Default action: let the instruction fault again with it in place.
    struct sigaction fallback;
    // This path is also taken when the earlier action was SIG_IGN, so the fault then ends the
    // process rather than being ignored.
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

void OnSignal(int signal, siginfo_t* info, void* raw) {
    // The interrupted code must find errno as it left it, whichever way the handler returns.
    const int savedErrno = errno;
    auto* context = static_cast<ucontext_t*>(raw);
    // Signals become Windows exception codes so that IsGuardedCode and PlanResume can serve both
    // platforms.
    const uint32_t code = CodeForSignal(signal, info->si_code);
    GuardFrame* frame = t_frame;
#if defined(__x86_64__)
    greg_t& ip = context->uc_mcontext.gregs[REG_RIP];
    greg_t& sp = context->uc_mcontext.gregs[REG_RSP];
#else
#error "the fault guard knows the signal context of x86-64 only"
#endif
    // There is no resume outside a guard frame or for a code IsGuardedCode does not list: an
    // integer overflow (0xC0000095) or a floating-point fault (0xC0000090) goes on to the earlier
    // handler.
    const ResumePlan plan =
        PlanResume(code, frame, reinterpret_cast<uintptr_t>(&ResumeAfterFault), sizeof(void*));
    if (!plan.resume) {
        RunUnhandledFilter(signal, info, raw);
        errno = savedErrno;
        PassOn(signal, info, raw);
        return;
    }
    t_faultCode = code;
    t_faultAddress = reinterpret_cast<void*>(ip);
#if defined(ASHEN_GUARD_ASAN)
    // The abandoned frames keep their poisoned red zones; the stack below the
    // guarded call is free again.
    const uintptr_t top = reinterpret_cast<uintptr_t>(frame->m_jump[2]);
    // Example: with a saved stack pointer of 0x7000, plan.sp is 0x6EF8; if the fault came at
    // 0x6000, bottom is 0x5C00 and 0x5C00 to 0x7000 is unpoisoned.
    uintptr_t bottom = static_cast<uintptr_t>(sp) < plan.sp ? static_cast<uintptr_t>(sp) : plan.sp;
    bottom = (bottom - 1024) & ~uintptr_t{7};
    if (bottom < top) __asan_unpoison_memory_region(reinterpret_cast<void*>(bottom), top - bottom);
#endif
    // Returning from the handler now enters ResumeAfterFault on the stack of the guarded call, one
    // word below a 16-byte boundary as if just called.
    ip = static_cast<greg_t>(plan.ip);
    sp = static_cast<greg_t>(plan.sp);
    errno = savedErrno;
}

}  // namespace

uint32_t CodeForSignal(int signal, int signalCode) {
    switch (signal) {
        case SIGSEGV:
            return 0xC0000005u;
        case SIGBUS:
            // Only the integer-division case of SIGFPE maps to a code IsGuardedCode accepts.
            return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
        case SIGILL:
            return signalCode == ILL_PRVOPC ? 0xC0000096u : 0xC000001Du;
        case SIGFPE:
            if (signalCode == FPE_INTDIV) return 0xC0000094u;
            if (signalCode == FPE_INTOVF) return 0xC0000095u;
            return 0xC0000090u;  // a floating-point exception
        default:
            return 0;
    }
}

GuardFrame* FrameNow() { return t_frame; }
void SetFrameNow(GuardFrame* frame) { t_frame = frame; }
const Module* ModuleNow() { return t_module; }
void SetModuleNow(const Module* module) { t_module = module; }
uint32_t FaultCodeNow() { return t_faultCode; }
void* FaultAddressNow() { return t_faultAddress; }
void SetFaultNow(uint32_t code, void* address) {
    t_faultCode = code;
    t_faultAddress = address;
}

// POSIX has no exception chain to restore, so a resume puts back only the registers.
void NoteEntryState(GuardFrame& frame) { frame.m_chainHead = 0; }
void RestoreEntryState(const GuardFrame&) {}

// A second call installs nothing and answers the same handle, the address of g_installed.
void* InstallGuard() {
    if (!g_installed) {
        // The installing thread gets an alternate stack when it has none.
        stack_t current;
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
            stack_t alternate;
            alternate.ss_sp = g_altStack;
            alternate.ss_size = sizeof g_altStack;
            alternate.ss_flags = 0;
            sigaltstack(&alternate, nullptr);
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = OnSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        // The earlier actions are kept for PassOn and for RemoveGuard, which puts them back.
        for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
        g_installed = true;
    }
    return &g_installed;
}

void RemoveGuard() {
    if (!g_installed) return;
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

void RunOnThread(std::function<void()> job) {
    if (!job) return;
    // Counting in before the start keeps WaitForWorkers from seeing zero before the job has begun;
    // a failed start counts out again below.
    detail::WorkerStarts();
    const bool started = platform::StartThread([job = std::move(job)]() mutable {
        try {
            job();
        } catch (...) {
        }
        // The job and everything it captured are destroyed before the thread counts out, so none
        // of it outlives a successful WaitForWorkers.
        job = nullptr;
        detail::WorkerEnds();
    });
    if (!started) detail::WorkerEnds();
}

}  // namespace ashen::internal

#endif
