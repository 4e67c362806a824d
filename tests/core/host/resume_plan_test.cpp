// The fault handler's decisions, for the 32-bit and the 64-bit builds alike.
#include <gtest/gtest.h>

#include "core/host/guard.h"
#if !defined(_WIN32)
#include <signal.h>

#include "core/host/guard_posix.h"
#endif

namespace ashen::internal {
namespace {

// Slot 2 of the saved jump buffer holds the guarded call's stack pointer, which PlanResume
// measures the new stack from; slots 0 and 1 only need plausible values.
GuardFrame FrameWithStack(uintptr_t sp) {
    GuardFrame frame{};
    frame.m_jump[0] = reinterpret_cast<void*>(sp + 0x40);  // frame pointer
    frame.m_jump[1] = reinterpret_cast<void*>(0x401000);   // resume point
    frame.m_jump[2] = reinterpret_cast<void*>(sp);
    return frame;
}

// Resuming needs both a code that is allowed and a guard frame: a null frame refuses even the
// first code, which resumes with a frame.
TEST(ResumePlan, OnlyTheSevenCodesInsideAGuardedCallResume) {
    const GuardFrame frame = FrameWithStack(0x0019F000);
    EXPECT_TRUE(PlanResume(0xC0000005u, &frame, 0x10001000, 4).resume);
    EXPECT_FALSE(PlanResume(0xC0000005u, nullptr, 0x10001000, 4).resume);  // no guarded call on this thread
    EXPECT_FALSE(PlanResume(0xC00000FDu, &frame, 0x10001000, 4).resume);   // stack overflow
    EXPECT_FALSE(PlanResume(0x80000003u, &frame, 0x10001000, 4).resume);   // breakpoint
    EXPECT_FALSE(PlanResume(0xC0000095u, &frame, 0x10001000, 4).resume);   // integer overflow
}

// The plan sets ip to the address passed in. For savedSp 0x0019FE4C with 4-byte words: minus 256
// is 0x0019FD4C, rounded down to 16 is 0x0019FD40, and minus one word is 0x0019FD3C. That makes sp
// + word a multiple of 16, as it would be just after a call.
TEST(ResumePlan, TheContextGetsTheResumeFunctionOnAStackBelowTheGuardedCall) {
    const struct {
        uintptr_t savedSp;
        unsigned wordSize;
        uintptr_t sp;
    } cases[] = {
        // 32-bit: 256 bytes below, aligned to 16, then one word as if called.
        {0x0019FE40, 4, 0x0019FD3C},
        {0x0019FE4C, 4, 0x0019FD3C},
        {0x0019FE50, 4, 0x0019FD4C},
        // 64-bit: the same with an eight-byte return slot.
        {0x000000000014FE40, 8, 0x000000000014FD38},
        {0x000000000014FE48, 8, 0x000000000014FD38},
    };
    for (const auto& c : cases) {
        const GuardFrame frame = FrameWithStack(c.savedSp);
        const ResumePlan plan = PlanResume(0xC0000094u, &frame, 0x10002340, c.wordSize);
        EXPECT_TRUE(plan.resume);
        EXPECT_EQ(plan.ip, 0x10002340u);
        EXPECT_EQ(plan.sp, c.sp) << std::hex << c.savedSp;
        EXPECT_LT(plan.sp, c.savedSp);
        EXPECT_EQ((plan.sp + c.wordSize) % 16, 0u);
    }
}

// Only the frame passed in is used. Its m_previous, higher on the stack, does not matter:
// 0x0019F000 - 256 = 0x0019EF00, already aligned, minus 4 gives 0x0019EEFC.
TEST(ResumePlan, TheInnermostFrameDecides) {
    GuardFrame outer = FrameWithStack(0x00200000);
    GuardFrame inner = FrameWithStack(0x0019F000);
    inner.m_previous = &outer;
    const ResumePlan plan = PlanResume(0xC0000005u, &inner, 0x10001000, 4);
    EXPECT_EQ(plan.sp, ((0x0019F000u - 256) & ~15u) - 4);
}

#if !defined(_WIN32)
// Each signal and si_code pair maps to a Windows exception code, and whether it resumes is decided
// on the mapped code. So integer overflow and float divide map to a code but are not resumed, and
// SIGTRAP maps to 0.
TEST(SignalCodes, StandForTheWindowsCodes) {
    const struct {
        int signal;
        int code;
        uint32_t exception;
        bool guarded;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u, true}, {SIGSEGV, SEGV_ACCERR, 0xC0000005u, true},
        {SIGBUS, BUS_ADRALN, 0x80000002u, true},   {SIGBUS, BUS_ADRERR, 0xC0000006u, true},
        {SIGILL, ILL_ILLOPC, 0xC000001Du, true},   {SIGILL, ILL_PRVOPC, 0xC0000096u, true},
        {SIGFPE, FPE_INTDIV, 0xC0000094u, true},   {SIGFPE, FPE_INTOVF, 0xC0000095u, false},
        {SIGFPE, FPE_FLTDIV, 0xC0000090u, false},  {SIGTRAP, 0, 0u, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodeForSignal(c.signal, c.code), c.exception) << c.signal << "/" << c.code;
        EXPECT_EQ(IsGuardedCode(CodeForSignal(c.signal, c.code)), c.guarded) << c.signal << "/" << c.code;
    }
}
#endif

}  // namespace
}  // namespace ashen::internal
