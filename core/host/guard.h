// The fault guard: runs a module's operation, or a piece of the host's own
// work, so that a processor fault or an escaping exception ends that call
// only. The call answers false on the same thread and nothing between the
// fault and the guard is unwound. Also the current activity, the current
// module of each thread, the clean-ups run when a module goes away, and the
// thread starter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/sdk.h"

namespace ashen::internal {

// One guarded call in progress, kept in the stack frame of the call itself.
struct GuardFrame {
    // The compiler's non-local jump buffer: the frame pointer, the resume
    // point and the stack pointer of the guarded call, in that order, and
    // room the compiler may use.
    void* m_jump[5];
    GuardFrame* m_previous;
    // The head of the thread's structured-exception chain at entry (32-bit
    // Windows only).
    uintptr_t m_chainHead;
};

// The guard's state of one thread, as seen now.
struct ThreadGuard {
    const Module* m_module = nullptr;
    void* m_faultAddress = nullptr;
    uint32_t m_faultCode = 0;
    GuardFrame* m_frame = nullptr;
};
ThreadGuard ThisThreadGuard();

// Runs call(context) inside a guard frame of the calling thread. True when it
// returned; false after a caught processor fault or a thrown exception.
bool CallGuardedRaw(void (*call)(void*), void* context);

template <class Work>
bool CallGuarded(Work&& work) {
    using Callable = std::remove_reference_t<Work>;
    return CallGuardedRaw([](void* context) { (*static_cast<Callable*>(context))(); },
                          const_cast<void*>(static_cast<const void*>(&work)));
}

bool GuardedRaw(Module& module, const char* what, void (*call)(void*), void* context);
bool GuardedCoreRaw(const char* what, void (*call)(void*), void* context);

// Runs one operation of `module`, named `what` (a static text). False when it
// faulted, and at once when the module faulted before in this session.
template <class Operation>
bool Guarded(Module& module, const char* what, Operation&& operation) {
    using Callable = std::remove_reference_t<Operation>;
    return GuardedRaw(
        module, what, [](void* context) { (*static_cast<Callable*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&operation)));
}

// Runs a piece of the host's own work under the guard with `what` (a static
// text) as the activity. False after a fault, which is logged.
template <class Work>
bool GuardedCore(const char* what, Work&& work) {
    using Callable = std::remove_reference_t<Work>;
    return GuardedCoreRaw(
        what, [](void* context) { (*static_cast<Callable*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&work)));
}

// GuardedCore for work on a thread other than the game's: the same guard
// and failure line, without making the work the game thread's activity.
bool GuardedAsideRaw(const char* what, void (*call)(void*), void* context);
template <class Work>
bool GuardedAside(const char* what, Work&& work) {
    using Callable = std::remove_reference_t<Work>;
    return GuardedAsideRaw(
        what, [](void* context) { (*static_cast<Callable*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&work)));
}

// Installs the processor-fault handler, first in line; answers its handle
// (the one it has when installed already). RemoveGuard takes it out.
void* InstallGuard();
void RemoveGuard();

bool HasFaulted(const Module* module);
size_t FaultedCount();
// Forgets the fault of a module the host let go of: a new module made at its
// address has not faulted.
void ForgetFault(const Module* module);

// The module whose operation runs on this thread under Guarded; null outside.
Module* CurrentModule();

// What the game's thread is doing now; readable from any thread.
struct ActivityWords {
    Module* module;
    const char* what;
};
ActivityWords CurrentActivity();

// The host's clean-up after a module faulted.
using FaultCleanup = void (*)(Module&);
void SetFaultCleanup(FaultCleanup cleanup);

// The module's title for reports; "a module" when asking faults.
std::string NameOf(Module* module);

// A clean-up run for every module that goes away.
struct Cleanup {
    std::string m_label;
    std::function<void(const Module*)> m_function;
    bool m_broken = false;
};
// Adds a clean-up ("a module cleanup" when `what` is null); an empty one is
// not added.
void RegisterCleanup(const char* what, std::function<void(const Module*)> cleanup);

// Runs `job` on a new thread of its own, which keeps the main library loaded
// until it has left its code. The caller does not learn whether it started.
void RunOnThread(std::function<void()> job);

namespace detail {
// The threads of RunOnThread count themselves in and out, around their job.
void WorkerStarts();
void WorkerEnds();
// Waits at most `ms` until every thread of RunOnThread has left its job;
// false when one still runs. Tests end with it, so that no thread of the
// system outlives the test that started it.
bool WaitForWorkers(uint32_t ms);
}  // namespace detail

// Portable decisions of the processor-fault handler.
//
// Whether an exception of `code` ends the guarded call it happened in.
bool IsGuardedCode(uint32_t code);

// Where a faulting thread continues.
struct ResumePlan {
    bool resume = false;  // false: the exception goes on to the next handler
    uintptr_t ip = 0;     // the instruction pointer: the resume function
    uintptr_t sp = 0;     // a stack pointer as on entry to a called function
};
// `frame` is the thread's innermost guard frame (null outside any),
// `resumeAt` the address of the resume function and `wordSize` the size of a
// pointer of the faulting code (4 or 8).
ResumePlan PlanResume(uint32_t code, const GuardFrame* frame, uintptr_t resumeAt, unsigned wordSize);

}  // namespace ashen::internal

namespace ashen::sdk::detail {

// Runs every clean-up for a module that goes away.
void ModuleGone(Module* module);

}  // namespace ashen::sdk::detail
