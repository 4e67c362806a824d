// The fault guard's Windows side: the vectored exception handler, the guard
// state in Win32 TLS slots, and the thread starter that pins the library.
#if defined(_WIN32)

#include <windows.h>

#include <new>

#include "core/host/guard_thread.h"

namespace ashen::internal {

namespace {

// TLS slots rather than C++ thread-locals, which allocate on first use here.
// A slot reads as null on a thread that never wrote it.
struct Slots {
    DWORD frame = TlsAlloc();
    DWORD module = TlsAlloc();
    DWORD code = TlsAlloc();
    DWORD address = TlsAlloc();

    ~Slots() {
        for (DWORD slot : {frame, module, code, address}) {
            if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
        }
    }
};
const Slots g_slots;

// TlsGetValue clears the thread's last error; the game's code must not see it.
void* SlotValue(DWORD slot) {
    const DWORD error = GetLastError();
    void* value = TlsGetValue(slot);
    SetLastError(error);
    return value;
}

void SetSlot(DWORD slot, const void* value) { TlsSetValue(slot, const_cast<void*>(value)); }

void* g_handler = nullptr;

}  // namespace

GuardFrame* FrameNow() { return static_cast<GuardFrame*>(SlotValue(g_slots.frame)); }
void SetFrameNow(GuardFrame* frame) { SetSlot(g_slots.frame, frame); }
const Module* ModuleNow() { return static_cast<const Module*>(SlotValue(g_slots.module)); }
void SetModuleNow(const Module* module) { SetSlot(g_slots.module, module); }
uint32_t FaultCodeNow() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(SlotValue(g_slots.code))); }
void* FaultAddressNow() { return SlotValue(g_slots.address); }
void SetFaultNow(uint32_t code, void* address) {
    SetSlot(g_slots.code, reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
    SetSlot(g_slots.address, address);
}

// On 32-bit Windows fs:[0] heads the thread's chain of exception records,
// which live in stack frames; a resume must not leave it pointing into the
// abandoned ones.
void NoteEntryState(GuardFrame& frame) {
#if defined(__i386__)
    uintptr_t head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    frame.m_chainHead = head;
#else
    frame.m_chainHead = 0;
#endif
}

void RestoreEntryState(const GuardFrame& frame) {
#if defined(__i386__)
    asm volatile("movl %0, %%fs:0" : : "r"(frame.m_chainHead) : "memory");
#else
    (void)frame;
#endif
}

LONG WINAPI VectoredGuard(EXCEPTION_POINTERS* info) {
    GuardFrame* frame = FrameNow();
    if (!frame) return EXCEPTION_CONTINUE_SEARCH;
    const uint32_t code = info->ExceptionRecord->ExceptionCode;
    const ResumePlan plan =
        PlanResume(code, frame, reinterpret_cast<uintptr_t>(&ResumeAfterFault), sizeof(void*));
    if (!plan.resume) return EXCEPTION_CONTINUE_SEARCH;
    SetFaultNow(code, info->ExceptionRecord->ExceptionAddress);
    CONTEXT* context = info->ContextRecord;
#if defined(_WIN64)
    context->Rip = plan.ip;
    context->Rsp = plan.sp;
#else
    context->Eip = static_cast<DWORD>(plan.ip);
    context->Esp = static_cast<DWORD>(plan.sp);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

void* InstallGuard() {
    if (!g_handler) g_handler = AddVectoredExceptionHandler(1, VectoredGuard);
    return g_handler;
}

void RemoveGuard() {
    if (!g_handler) return;
    RemoveVectoredExceptionHandler(g_handler);
    g_handler = nullptr;
}

// What RunOnThread hands to the new thread.
struct ThreadJob {
    std::function<void()> m_job;
    HMODULE m_pin;
};

DWORD WINAPI ThreadMain(LPVOID block) {
    auto* job = static_cast<ThreadJob*>(block);
    try {
        job->m_job();
    } catch (...) {
    }
    HMODULE pin = job->m_pin;
    delete job;
    detail::WorkerEnds();
    if (!pin) return 0;
    // The library may go only once this thread has left its code.
    FreeLibraryAndExitThread(pin, 0);
}

void RunOnThread(std::function<void()> job) {
    if (!job) return;
    HMODULE pin = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThreadMain), &pin)) {
        pin = nullptr;
    }
    auto* block = new (std::nothrow) ThreadJob{std::move(job), pin};
    if (block) {
        detail::WorkerStarts();
        HANDLE thread = CreateThread(nullptr, 0, ThreadMain, block, 0, nullptr);
        if (thread) {
            CloseHandle(thread);
            return;
        }
        detail::WorkerEnds();
        delete block;
    }
    if (pin) FreeLibrary(pin);
}

}  // namespace ashen::internal

#endif
