/*
 * Tests the host's guard, which runs module callbacks, host work and plain calls so that a
 * hardware fault or a thrown exception makes the call return false instead of ending the process.
 * The fixture installs the guard, records which modules the host's fault clean-up and a registered
 * module clean-up receive, and checks afterwards that each test leaves the thread's guard frame,
 * current module and activity empty. The faults come from the assembly routines in faults.h, which
 * fault at their first instruction, so expected log lines carry each routine's entry address.
 * Death tests at the end, outside Windows, check what the guard does not catch.
 */
#include "core/host/guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "core/host/shared_state.h"
#include "core/log/log.h"
#include "tests/core/host/fakes.h"
#include "tests/core/host/faults.h"

namespace ashen::internal {
namespace {

using test::FakeModule;
using test::Lasting;
using test::LinesSince;
using test::LogMark;

// The code is widened to unsigned long to match %08lX, which pads it to eight upper-case hex
// digits: 0xC0000094 prints as C0000094. Text longer than the 512-byte buffer is cut off.
std::string Format(const char* format, const char* a, const char* b, uint32_t code, const void* address) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, static_cast<unsigned long>(code), address);
    return text;
}

// name is the whole label as logged, such as module "Faulty null read" or the fallback a module; a
// thrown exception is expected with code 0 and a null address.
std::string FaultLine(const char* name, const char* what, uint32_t code, const void* address) {
    return Format("ERROR %s faulted in %s (code %08lX at %p) and is switched off for this session", name, what, code,
                  address);
}

// Expected line for host work or a clean-up that fails: it names no module and says nothing of
// switching off.
std::string FailedLine(const char* what, uint32_t code, const void* address) {
    char text[512];
    std::snprintf(text, sizeof text, "ERROR %s failed (code %08lX at %p)", what, static_cast<unsigned long>(code),
                  address);
    return text;
}

// A fault's expected address is its routine's entry point, because each fault routine faults at
// its first instruction.
const void* Address(void (*function)()) { return reinterpret_cast<const void*>(function); }

// What the host's fault clean-up and a registered clean-up saw.
std::vector<const Module*> g_faultCleanups;
// Both are cleared in SetUp and at the start of each loop step, so a check sees only the modules
// from the current fault.
std::vector<const Module*> g_goneCleanups;

// Installed as the host's fault clean-up for every test; it only records the module, so tests can
// check it ran once and for which module.
void NoteFaultCleanup(Module& module) { g_faultCleanups.push_back(&module); }

class Guard : public ::testing::Test {
protected:
    // Registered clean-ups stay for the rest of the run, so the static makes this one register
    // once; registering per test would record each gone module more than once and break the
    // single-entry checks on g_goneCleanups.
    void SetUp() override {
        InstallGuard();
        static const bool registered = [] {
            RegisterCleanup("noting a module that goes", [](const Module* module) { g_goneCleanups.push_back(module); });
            return true;
        }();
        (void)registered;
        g_faultCleanups.clear();
        g_goneCleanups.clear();
        SetFaultCleanup(&NoteFaultCleanup);
    }
    // The recording clean-up is dropped first, then the checks confirm every guarded call unwound
    // its frame, module and activity, which would otherwise carry into the next test on this
    // thread.
    void TearDown() override {
        SetFaultCleanup(nullptr);
        const ThreadGuard guard = ThisThreadGuard();
        EXPECT_EQ(guard.m_frame, nullptr);
        EXPECT_EQ(guard.m_module, nullptr);
        EXPECT_EQ(CurrentActivity().module, nullptr);
        EXPECT_EQ(CurrentActivity().what, nullptr);
    }
};

// One way a module can fail; code is the exception code the guard is expected to record, 0 for a
// thrown exception.
struct FaultCase {
    const char* label;
    void (*fault)();  // null: a thrown exception
    uint32_t code;
};

void Throw() { throw std::runtime_error("thrown by a module"); }

// Each code pairs with its label; a thrown exception is expected to record code 0 and a null
// address.
const FaultCase kFaults[] = {
    {"null read", &ashen_fault_null_read, 0xC0000005u},
    {"null write", &ashen_fault_null_write, 0xC0000005u},
    {"division by zero", &ashen_fault_divide, 0xC0000094u},
    {"illegal instruction", &ashen_fault_illegal, 0xC000001Du},
    {"thrown exception", nullptr, 0},
};

// For each case a fresh switched-on module fails once in OnTick. Expected: exactly one log line,
// filed under the module's title, the code and address kept on the thread, the module counted as
// faulted, switched off once, and both clean-ups run once for it.
TEST_F(Guard, AFaultSwitchesTheModuleOffForGood) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.label);
        g_faultCleanups.clear();
        g_goneCleanups.clear();
        // A distinct title per case keeps the lines filed under this title free of earlier cases.
        FakeModule& module = Lasting<FakeModule>(std::string("Faulty ") + c.label);
        module.hasSwitch = true;
        module.on = true;
        module.onTick = c.fault ? c.fault : &Throw;
        const size_t faultedBefore = FaultedCount();
        const size_t mark = LogMark();

        EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));

        const std::string name = "module \"" + module.m_title + "\"";
        const void* address = c.fault ? Address(c.fault) : nullptr;
        EXPECT_EQ(LinesSince(mark), std::vector<std::string>{FaultLine(name.c_str(), "OnTick", c.code, address)});
        // Filed under the module's title.
        const std::vector<log::Line> filed = log::SourceLines(module.m_title, 5);
        ASSERT_EQ(filed.size(), 1u);
        EXPECT_TRUE(filed[0].isError);
        EXPECT_EQ(filed[0].text.substr(9), FaultLine(name.c_str(), "OnTick", c.code, address));
        EXPECT_EQ(ThisThreadGuard().m_faultCode, c.code);
        EXPECT_EQ(ThisThreadGuard().m_faultAddress, address);
        EXPECT_TRUE(HasFaulted(&module));
        EXPECT_EQ(FaultedCount(), faultedBefore + 1);
        // The single false shows Switch ran once, because the module has a switch and was on.
        EXPECT_EQ(module.switches, std::vector<bool>{false});
        EXPECT_EQ(g_faultCleanups, std::vector<const Module*>{&module});
        EXPECT_EQ(g_goneCleanups, std::vector<const Module*>{&module});

        // Never called again, and nothing more happens.
        const size_t again = LogMark();
        // After the fault the guard refuses the module outright: no callback runs (ticks stays 1,
        // draws 0), nothing is logged, and no second clean-up or faulted count follows.
        EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
        EXPECT_FALSE(Guarded(module, "OnDraw", [&] { module.OnDraw(); }));
        EXPECT_EQ(module.ticks, 1);
        EXPECT_EQ(module.draws, 0);
        EXPECT_TRUE(LinesSince(again).empty());
        EXPECT_EQ(FaultedCount(), faultedBefore + 1);
        EXPECT_EQ(g_goneCleanups.size(), 1u);

        // The thread goes on as before.
        FakeModule& next = Lasting<FakeModule>("Next");
        EXPECT_TRUE(Guarded(next, "OnTick", [&] { next.OnTick(); }));
        EXPECT_EQ(next.ticks, 1);
        bool innerAnswer = true;
        bool outerWentOn = false;
        FakeModule& inner = Lasting<FakeModule>("Inner");
        inner.onTick = c.fault ? c.fault : &Throw;
        // A fault in a nested guarded call must resume at the inner call, which returns false,
        // while the outer body goes on and its module stays unfaulted.
        EXPECT_TRUE(Guarded(next, "OnTick", [&] {
            innerAnswer = Guarded(inner, "OnTick", [&] { inner.OnTick(); });
            outerWentOn = true;
        }));
        EXPECT_FALSE(innerAnswer);
        EXPECT_TRUE(outerWentOn);
        EXPECT_FALSE(HasFaulted(&next));
        // Ordinary C++ throwing and catching must still work on this thread after the guard has
        // handled a fault.
        bool caught = false;
        try {
            throw std::runtime_error("ordinary");
        } catch (const std::runtime_error& error) {
            caught = std::string(error.what()) == "ordinary";
        }
        EXPECT_TRUE(caught);
    }
}

// Exactly these seven codes are caught; every other code, including breakpoints, single steps,
// stack overflow and the C++ exception codes listed, must reach the next handler.
TEST_F(Guard, ExceptionsOutsideTheSevenCodesGoOnToTheNextHandler) {
    const uint32_t guarded[] = {0x80000002u, 0xC0000005u, 0xC0000006u, 0xC000001Du,
                                0xC000008Cu, 0xC0000094u, 0xC0000096u};
    for (uint32_t code : guarded) EXPECT_TRUE(IsGuardedCode(code)) << std::hex << code;
    const uint32_t passedOn[] = {0u,          0x80000003u /* breakpoint */, 0x80000004u /* single step */,
                                 0xC0000095u /* integer overflow */,        0xC000008Eu /* float divide */,
                                 0xC0000090u /* float invalid */,           0xC00000FDu /* stack overflow */,
                                 0x20474343u /* a C++ exception */,         0xE06D7363u};
    for (uint32_t code : passedOn) EXPECT_FALSE(IsGuardedCode(code)) << std::hex << code;
}

// Nested Guarded calls set and restore the activity as a module plus the callback's name.
// GuardedCore sets its label with a null module, yet CurrentModule still answers the calling
// module.
TEST_F(Guard, ActivityAndCurrentModuleFollowTheCalls) {
    FakeModule& outer = Lasting<FakeModule>("Outer");
    FakeModule& inner = Lasting<FakeModule>("Inner");
    ActivityWords seenOuter{}, seenInner{}, seenAfterInner{}, seenCore{};
    Module* currentOuter = nullptr;
    Module* currentInner = nullptr;
    Module* currentInCore = nullptr;
    EXPECT_TRUE(Guarded(outer, "OnTick", [&] {
        seenOuter = CurrentActivity();
        currentOuter = CurrentModule();
        Guarded(inner, "OnDraw", [&] {
            seenInner = CurrentActivity();
            currentInner = CurrentModule();
            GuardedCore("modal pump", [&] {
                seenCore = CurrentActivity();
                currentInCore = CurrentModule();
            });
        });
        seenAfterInner = CurrentActivity();
    }));
    EXPECT_EQ(seenOuter.module, &outer);
    EXPECT_STREQ(seenOuter.what, "OnTick");
    EXPECT_EQ(currentOuter, &outer);
    EXPECT_EQ(seenInner.module, &inner);
    EXPECT_STREQ(seenInner.what, "OnDraw");
    EXPECT_EQ(currentInner, &inner);
    EXPECT_EQ(seenCore.module, nullptr);
    EXPECT_STREQ(seenCore.what, "modal pump");
    EXPECT_EQ(currentInCore, &inner);  // the host's own work keeps the caller
    EXPECT_EQ(seenAfterInner.module, &outer);
    EXPECT_STREQ(seenAfterInner.what, "OnTick");
}

// Even when the inner call ends by a fault rather than a normal return, the outer call's activity
// and current module must come back.
TEST_F(Guard, TheActivityIsPutBackAfterAFault) {
    FakeModule& outer = Lasting<FakeModule>("Outer after fault");
    FakeModule& faulty = Lasting<FakeModule>("Faulty in activity");
    faulty.onTick = &ashen_fault_null_read;
    ActivityWords after{};
    Module* currentAfter = nullptr;
    EXPECT_TRUE(Guarded(outer, "OnMessage", [&] {
        Guarded(faulty, "OnTick", [&] { faulty.OnTick(); });
        after = CurrentActivity();
        currentAfter = CurrentModule();
    }));
    EXPECT_EQ(after.module, &outer);
    EXPECT_STREQ(after.what, "OnMessage");
    EXPECT_EQ(currentAfter, &outer);
}

// Each CallGuarded resumes at its own frame, and the frame pointer returns to the enclosing one
// after each fault.
TEST_F(Guard, FaultsInARowResumeAtTheirOwnFrames) {
    int reached = 0;
    GuardFrame* frameInside = nullptr;
    EXPECT_TRUE(GuardedCore("starting safely", [&] {
        frameInside = ThisThreadGuard().m_frame;
        EXPECT_FALSE(CallGuarded([] { ashen_fault_null_read(); }));
        ++reached;
        EXPECT_EQ(ThisThreadGuard().m_frame, frameInside);
        EXPECT_FALSE(CallGuarded([] { ashen_fault_divide(); }));
        ++reached;
        // The comma runs two steps: the inner CallGuarded catches the illegal instruction and
        // returns, then the null write faults in the outer call, which must return false with the
        // inner frame already gone.
        EXPECT_FALSE(CallGuarded([] { CallGuarded([] { ashen_fault_illegal(); }), ashen_fault_null_write(); }));
        ++reached;
        EXPECT_EQ(ThisThreadGuard().m_frame, frameInside);
    }));
    EXPECT_EQ(reached, 3);
    EXPECT_NE(frameInside, nullptr);
    EXPECT_EQ(ThisThreadGuard().m_frame, nullptr);
}

// Calling an empty std::function throws std::bad_function_call, which counts as a thrown
// exception: false, code 0, null address. CallGuarded also sets no activity of its own.
TEST_F(Guard, CallGuardedAnswersAndChangesNoActivity) {
    EXPECT_TRUE(CallGuarded([] {}));
    EXPECT_FALSE(CallGuarded(std::function<void()>()));  // an empty function throws
    EXPECT_EQ(ThisThreadGuard().m_faultCode, 0u);
    EXPECT_EQ(ThisThreadGuard().m_faultAddress, nullptr);
    ActivityWords inside{};
    CallGuarded([&] { inside = CurrentActivity(); });
    EXPECT_EQ(inside.what, nullptr);
}

// GuardedCore failures log its label with the code and address, a thrown non-standard value such
// as int included as code 0, but switch no module off and run no module clean-up.
TEST_F(Guard, GuardedCoreLogsItsLabelAndSwitchesNothingOff) {
    const size_t faultedBefore = FaultedCount();
    const size_t mark = LogMark();
    EXPECT_FALSE(GuardedCore("reading what was learned about the world", [] { ashen_fault_null_read(); }));
    EXPECT_FALSE(GuardedCore("starting safely", [] { throw 1; }));
    EXPECT_TRUE(GuardedCore("modal pump", [] {}));
    EXPECT_EQ(LinesSince(mark),
              (std::vector<std::string>{
                  FailedLine("reading what was learned about the world", 0xC0000005u, Address(&ashen_fault_null_read)),
                  FailedLine("starting safely", 0, nullptr)}));
    EXPECT_EQ(FaultedCount(), faultedBefore);
    EXPECT_TRUE(g_goneCleanups.empty());
}

// Title faults while the guard builds the module's name, so the line falls back to a module; the
// code and address logged are still those of the divide in OnTick. Without a faulting title NameOf
// gives the bare title.
TEST_F(Guard, AFaultingTitleNamesItAModule) {
    FakeModule& module = Lasting<FakeModule>("Unnamed");
    module.onTitle = &ashen_fault_null_read;
    module.onTick = &ashen_fault_divide;
    const size_t mark = LogMark();
    EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
    EXPECT_EQ(LinesSince(mark),
              std::vector<std::string>{FaultLine("a module", "OnTick", 0xC0000094u, Address(&ashen_fault_divide))});
    EXPECT_EQ(NameOf(&module), "a module");
    EXPECT_EQ(NameOf(nullptr), "a module");
    FakeModule& named = Lasting<FakeModule>("Named");
    EXPECT_EQ(NameOf(&named), "Named");
}

// A host fault clean-up that records its module and then faults itself.
void FaultingFaultCleanup(Module& module) {
    g_faultCleanups.push_back(&module);
    ashen_fault_null_write();
}

// A failure inside the host's fault clean-up gets its own failed line after the module's fault
// line, and the module is still switched off and the registered clean-ups still run.
TEST_F(Guard, AFaultInTheHostsCleanUpIsLoggedAndTheRestRuns) {
    SetFaultCleanup(&FaultingFaultCleanup);
    FakeModule& module = Lasting<FakeModule>("Messy");
    module.hasSwitch = true;
    module.on = true;
    module.onTick = &Throw;
    const size_t mark = LogMark();
    EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
    EXPECT_EQ(LinesSince(mark),
              (std::vector<std::string>{
                  FaultLine("module \"Messy\"", "OnTick", 0, nullptr),
                  FailedLine("cleaning up after a fault", 0xC0000005u, Address(&ashen_fault_null_write))}));
    EXPECT_EQ(g_faultCleanups, std::vector<const Module*>{&module});
    EXPECT_EQ(module.switches, std::vector<bool>{false});
    EXPECT_EQ(g_goneCleanups, std::vector<const Module*>{&module});
}

// Switch(false) is expected only when the module has a switch and is on; the other two cases
// expect no call at all.
TEST_F(Guard, TheModulesSwitchIsTurnedOnlyWhenItIsOn) {
    const struct {
        bool hasSwitch;
        bool on;
        std::vector<bool> switches;
    } cases[] = {{false, true, {}}, {true, false, {}}, {true, true, {false}}};
    for (const auto& c : cases) {
        FakeModule& module = Lasting<FakeModule>("Switchy");
        module.hasSwitch = c.hasSwitch;
        module.on = c.on;
        module.onTick = &ashen_fault_illegal;
        EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
        EXPECT_EQ(module.switches, c.switches);
    }
}

// Recorder notes the current module at the moment it is switched, which must be the faulted module
// itself.
TEST_F(Guard, TheSwitchIsTurnedWithTheModuleAsCurrent) {
    class Recorder : public FakeModule {
    public:
        Recorder() : FakeModule("Recorder") {}
        void Switch(bool value) override {
            currentAtSwitch = CurrentModule();
            FakeModule::Switch(value);
        }
        Module* currentAtSwitch = nullptr;
    };
    Recorder& module = Lasting<Recorder>();
    module.hasSwitch = true;
    module.on = true;
    module.onTick = &Throw;
    EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
    EXPECT_EQ(module.currentAtSwitch, &module);
}

// A faulted module's pauses are rewritten to wait for a resume, with a note that it has stopped
// added to the reason and the raiser cleared; activity slot 2, which it owned, is emptied. The
// shared state outlives the test, hence the clear at the end.
TEST_F(Guard, AFaultedModulesPausesWaitForResume) {
    FakeModule& module = Lasting<FakeModule>("Pauser");
    sdk::detail::SharedState& shared = sdk::detail::Shared();
    shared.m_pauses.push_back({"combat", "danger", "Pauser", 0, false, 1, &module});
    shared.m_activities[2].m_owner = &module;
    shared.m_activities[2].m_label = "fighting";
    module.onTick = &ashen_fault_null_read;
    EXPECT_FALSE(Guarded(module, "OnTick", [&] { module.OnTick(); }));
    ASSERT_EQ(shared.m_pauses.size(), 1u);
    EXPECT_EQ(shared.m_pauses[0].m_reason, "danger (Pauser has stopped: resume when you are ready)");
    EXPECT_TRUE(shared.m_pauses[0].m_liftedByResume);
    EXPECT_EQ(shared.m_pauses[0].m_raiser, nullptr);
    EXPECT_EQ(shared.m_activities[2].m_owner, nullptr);
    EXPECT_EQ(shared.m_activities[2].m_label, "");
    shared.m_pauses.clear();
}

// Clean-ups stay registered for good, so these keep their counts in statics.
int g_faultingRuns = 0;
int g_laterRuns = 0;
int g_addedRuns = 0;
std::vector<const Module*> g_laterSeen;

// Three clean-ups: one with no label that faults, one that registers a fourth on its first run,
// and an empty function. Passing the first module: a single failed line under the fallback label a
// module cleanup, and the added clean-up does not run in that pass. Passing the second: the
// faulting one is dropped and logs nothing, the added one now runs, and neither module counts as
// faulted.
TEST_F(Guard, BrokenCleanUpsNeverRunAgain) {
    RegisterCleanup(nullptr, [](const Module*) {
        ++g_faultingRuns;
        ashen_fault_null_read();
    });
    RegisterCleanup("dropping a module's places", [](const Module* module) {
        ++g_laterRuns;
        g_laterSeen.push_back(module);
        if (g_laterRuns == 1) RegisterCleanup("added while running", [](const Module*) { ++g_addedRuns; });
    });
    RegisterCleanup("an empty one", std::function<void(const Module*)>());

    FakeModule& first = Lasting<FakeModule>("First gone");
    FakeModule& second = Lasting<FakeModule>("Second gone");
    const size_t mark = LogMark();
    sdk::detail::ModuleGone(&first);
    EXPECT_EQ(LinesSince(mark), std::vector<std::string>{FailedLine("a module cleanup", 0xC0000005u,
                                                                    Address(&ashen_fault_null_read))});
    EXPECT_EQ(g_faultingRuns, 1);
    EXPECT_EQ(g_laterRuns, 1);
    EXPECT_EQ(g_addedRuns, 0);  // added during the pass: not run by it

    const size_t again = LogMark();
    sdk::detail::ModuleGone(&second);
    EXPECT_TRUE(LinesSince(again).empty());
    EXPECT_EQ(g_faultingRuns, 1);
    EXPECT_EQ(g_laterRuns, 2);
    EXPECT_EQ(g_addedRuns, 1);
    EXPECT_EQ(g_laterSeen, (std::vector<const Module*>{&first, &second}));
    EXPECT_FALSE(HasFaulted(&first));
}

// The static flag keeps a single registration even if the test runs again; the clean-up must see
// its label as the activity with no module.
TEST_F(Guard, TheCleanUpRunsUnderItsLabel) {
    static ActivityWords seen{};
    static bool registered = false;
    if (!registered) {
        RegisterCleanup("letting the test look", [](const Module*) { seen = CurrentActivity(); });
        registered = true;
    }
    FakeModule& module = Lasting<FakeModule>("Looked at");
    sdk::detail::ModuleGone(&module);
    EXPECT_STREQ(seen.what, "letting the test look");
    EXPECT_EQ(seen.module, nullptr);
}

// A guarded call on a new thread also returns false and leaves that thread's record holding the
// code and no frame.
TEST_F(Guard, AnyThreadMayMakeGuardedCalls) {
    bool answer = true;
    ThreadGuard after{};
    std::thread worker([&] {
        answer = CallGuarded([] { ashen_fault_null_read(); });
        after = ThisThreadGuard();
    });
    worker.join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(after.m_faultCode, 0xC0000005u);
    EXPECT_EQ(after.m_frame, nullptr);
}

bool g_probeAnswer = true;
// Runs inside the probe; the scramble routine overwrites the callee-saved registers and faults
// under CallGuarded.
void ProbeBody() { g_probeAnswer = CallGuarded([] { ashen_scramble_and_fault(); }); }

// If resuming after a fault did not restore the callee-saved registers to their values at
// CallGuarded's entry, the probe would store the scramble pattern instead; registers[0], rbx, must
// hold 0x0101010101010101.
TEST_F(Guard, CalleeSavedRegistersHoldTheirValuesAfterAResume) {
    uint64_t registers[test::kProbedRegisters] = {};
    ashen_probe_registers(&ProbeBody, registers);
    EXPECT_FALSE(g_probeAnswer);
    for (int i = 0; i < test::kProbedRegisters; ++i) {
        EXPECT_EQ(registers[i], test::ProbeValue(i)) << "register " << i;
    }
}

}  // namespace
}  // namespace ashen::internal

#if !defined(_WIN32)
namespace ashen::internal {
namespace {

// Death tests fork: kept to the host, where the child's crash is contained.
TEST(GuardDeath, FaultsOutsideAGuardedCallOrOutsideTheCodesAreNotCaught) {
    // The threadsafe style runs the death statement in a freshly started copy of the test binary,
    // which copes with threads left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InstallGuard();
    // Outside any guarded call a null read is not caught, and a breakpoint is not a guarded code
    // even inside CallGuarded, so both end the child.
    EXPECT_DEATH(ashen_fault_null_read(), "");
    EXPECT_DEATH(CallGuarded([] { ashen_fault_breakpoint(); }), "");
}

// RemoveGuard runs only in the child, so the parent's guard stays installed, as the two calls
// after the death test show.
TEST(GuardDeath, AfterRemovalFaultsAreNotCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InstallGuard();
    EXPECT_DEATH(
        {
            RemoveGuard();
            CallGuarded([] { ashen_fault_null_read(); });
        },
        "");
    EXPECT_TRUE(CallGuarded([] {}));
    EXPECT_FALSE(CallGuarded([] { ashen_fault_null_read(); }));
}

}  // namespace
}  // namespace ashen::internal
#endif
