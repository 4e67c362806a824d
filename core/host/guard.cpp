#include "core/host/guard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "core/host/cost.h"
#include "core/host/guard_thread.h"
#include "core/host/shared_state.h"
#include "core/log/log.h"
#include "core/platform/platform.h"

namespace ashen::internal {

namespace {

// The modules switched off after a fault in this session.
std::set<const Module*> g_faulted;

// What the game's thread is doing: other threads read these words, so each
// is changed only by an atomic exchange.
std::atomic<const char*> g_activityWhat{nullptr};
std::atomic<const Module*> g_activityModule{nullptr};

FaultCleanup g_faultCleanup = nullptr;

// Stack room left below a guarded call's own frame for the resume function.
constexpr uintptr_t kResumeRoom = 256;

struct KeptActivity {
    const char* what;
    const Module* module;
};

KeptActivity SetActivity(const char* what, const Module* module) {
    return {g_activityWhat.exchange(what), g_activityModule.exchange(module)};
}

void PutBack(const KeptActivity& kept) {
    g_activityWhat.exchange(kept.what);
    g_activityModule.exchange(kept.module);
}

// The threads of RunOnThread that have not left their job. Never destroyed:
// a worker may count itself out while the process ends.
struct Workers {
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
};

Workers& TheWorkers() {
    static Workers* workers = new Workers;
    return *workers;
}

std::vector<Cleanup>& Cleanups() {
    static std::vector<Cleanup> cleanups;
    return cleanups;
}

// A copy of `text` that lives until the process ends, for the activity word
// that other threads may still be reading.
const char* LastingText(const std::string& text) {
    static auto* texts = new std::set<std::string>;
    return texts->insert(text).first->c_str();
}

void LogFailure(const char* what) {
    log::Error("%s failed (code %08lX at %p)", what, static_cast<unsigned long>(FaultCodeNow()), FaultAddressNow());
}

struct Job {
    void (*call)(void*);
    void* context;
    bool threw;
};

// Every exception stops here, inside the guard frame.
__attribute__((noinline)) void RunJob(Job& job) {
    try {
        job.call(job.context);
    } catch (...) {
        job.threw = true;
    }
}

void AfterFault(Module& module, const char* what) {
    g_faulted.insert(&module);
    const uint32_t code = FaultCodeNow();
    void* const address = FaultAddressNow();

    std::string name = "a module";
    CallGuarded([&] {
        const char* title = module.Title();
        std::string named = "module \"";
        named += title ? title : "";
        named += '"';
        name = std::move(named);
    });
    log::Error("%s faulted in %s (code %08lX at %p) and is switched off for this session", name.c_str(), what,
               static_cast<unsigned long>(code), address);

    if (g_faultCleanup) {
        const KeptActivity kept = SetActivity("cleaning up after a fault", nullptr);
        const bool ok = CallGuarded([&] { g_faultCleanup(module); });
        PutBack(kept);
        if (!ok) LogFailure("cleaning up after a fault");
    }

    const Module* keptModule = ModuleNow();
    SetModuleNow(&module);
    CallGuarded([&] {
        if (module.HasSwitch() && module.IsOn()) module.Switch(false);
    });
    SetModuleNow(keptModule);

    sdk::detail::Shared().ForgetFaultedModule(&module);
    sdk::detail::ModuleGone(&module);
}

}  // namespace

ThreadGuard ThisThreadGuard() {
    ThreadGuard guard;
    guard.m_module = ModuleNow();
    guard.m_faultAddress = FaultAddressNow();
    guard.m_faultCode = FaultCodeNow();
    guard.m_frame = FrameNow();
    return guard;
}

// The function saves every callee-saved register on entry because it holds a
// non-local jump target; a resume comes back to that target with the frame and
// stack pointers of this call and returns through the ordinary epilogue.
__attribute__((noinline)) bool CallGuardedRaw(void (*call)(void*), void* context) {
    GuardFrame frame;
    frame.m_previous = FrameNow();
    NoteEntryState(frame);
    Job job{call, context, false};
    if (__builtin_setjmp(frame.m_jump) != 0) return false;
    SetFrameNow(&frame);
    RunJob(job);
    SetFrameNow(frame.m_previous);
    if (job.threw) {
        SetFaultNow(0, nullptr);
        return false;
    }
    return true;
}

[[noreturn]] void ResumeAfterFault() {
    GuardFrame* frame = FrameNow();
    SetFrameNow(frame->m_previous);
    RestoreEntryState(*frame);
    __builtin_longjmp(frame->m_jump, 1);
}

bool GuardedRaw(Module& module, const char* what, void (*call)(void*), void* context) {
    if (g_faulted.count(&module) != 0) return false;
    const Module* keptModule = ModuleNow();
    SetModuleNow(&module);
    const KeptActivity kept = SetActivity(what, &module);
    const double start = platform::PerfMs();
    const bool ok = CallGuardedRaw(call, context);
    const double end = platform::PerfMs();
    PutBack(kept);
    SetModuleNow(keptModule);
    if (ok) {
        NoteFrameCost(&module, what, nullptr, end - start);
        NoteModuleCost(module, what, end - start);
        return true;
    }
    AfterFault(module, what);
    return false;
}

bool GuardedCoreRaw(const char* what, void (*call)(void*), void* context) {
    const KeptActivity kept = SetActivity(what, nullptr);
    const bool ok = CallGuardedRaw(call, context);
    PutBack(kept);
    if (!ok) LogFailure(what);
    return ok;
}

bool GuardedAsideRaw(const char* what, void (*call)(void*), void* context) {
    const bool ok = CallGuardedRaw(call, context);
    if (!ok) LogFailure(what);
    return ok;
}

bool HasFaulted(const Module* module) { return g_faulted.count(module) != 0; }

size_t FaultedCount() { return g_faulted.size(); }

void ForgetFault(const Module* module) { g_faulted.erase(module); }

Module* CurrentModule() { return const_cast<Module*>(ModuleNow()); }

ActivityWords CurrentActivity() {
    return {const_cast<Module*>(g_activityModule.load()), g_activityWhat.load()};
}

void SetFaultCleanup(FaultCleanup cleanup) { g_faultCleanup = cleanup; }

std::string NameOf(Module* module) {
    std::string name = "a module";
    if (!module) return name;
    CallGuarded([&] {
        const char* title = module->Title();
        name = title ? title : "";
    });
    return name;
}

void RegisterCleanup(const char* what, std::function<void(const Module*)> cleanup) {
    if (!cleanup) return;
    Cleanups().push_back({what ? what : "a module cleanup", std::move(cleanup), false});
}

void detail::WorkerStarts() {
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> hold(workers.lock);
    ++workers.running;
}

void detail::WorkerEnds() {
    Workers& workers = TheWorkers();
    std::lock_guard<std::mutex> hold(workers.lock);
    --workers.running;
    workers.ended.notify_all();
}

bool detail::WaitForWorkers(uint32_t ms) {
    Workers& workers = TheWorkers();
    std::unique_lock<std::mutex> hold(workers.lock);
    return workers.ended.wait_for(hold, std::chrono::milliseconds(ms), [&] { return workers.running == 0; });
}

bool IsGuardedCode(uint32_t code) {
    switch (code) {
        case 0x80000002u:  // data type misalignment
        case 0xC0000005u:  // access violation
        case 0xC0000006u:  // in-page error
        case 0xC000001Du:  // illegal instruction
        case 0xC000008Cu:  // array bounds exceeded
        case 0xC0000094u:  // integer division by zero
        case 0xC0000096u:  // privileged instruction
            return true;
        default:
            return false;
    }
}

ResumePlan PlanResume(uint32_t code, const GuardFrame* frame, uintptr_t resumeAt, unsigned wordSize) {
    ResumePlan plan;
    if (!frame || !IsGuardedCode(code)) return plan;
    const uintptr_t savedSp = reinterpret_cast<uintptr_t>(frame->m_jump[2]);
    plan.resume = true;
    plan.ip = resumeAt;
    plan.sp = ((savedSp - kResumeRoom) & ~uintptr_t{15}) - wordSize;
    return plan;
}

}  // namespace ashen::internal

namespace ashen::sdk::detail {

void ModuleGone(Module* module) {
    using namespace ashen::internal;
    std::vector<Cleanup>& cleanups = Cleanups();
    const size_t count = cleanups.size();
    for (size_t i = 0; i < count; ++i) {
        if (cleanups[i].m_broken) continue;
        // Copies: the list may grow while the clean-up runs.
        const std::function<void(const Module*)> function = cleanups[i].m_function;
        const char* label = LastingText(cleanups[i].m_label);
        const KeptActivity kept = SetActivity(label, nullptr);
        const bool ok = CallGuarded([&] { function(module); });
        PutBack(kept);
        if (!ok) {
            LogFailure(label);
            cleanups[i].m_broken = true;
        }
    }
}

}  // namespace ashen::sdk::detail
