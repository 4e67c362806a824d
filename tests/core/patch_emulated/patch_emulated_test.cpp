// The patcher's 32-bit code run in an x86-32 emulator: small programs with a
// call site or a six-byte store are patched in place (memory below 4 GB,
// mapped into the emulator at the same addresses) and run; the hooks are
// places in the program that the test watches.
#include <unicorn/unicorn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/patch/patch.h"
#include "core/platform/platform.h"

namespace ashen::patch {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kStack = 0x00010000;
constexpr uint32_t kStackSize = 0x10000;
constexpr uint32_t kCarry = 1;

Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Registers {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eflags;
    uint64_t xmm0[2];
    uint32_t top;  // the word at the top of the stack
};

struct Event {
    uint32_t address;
    Registers registers;
};

class Emulator {
public:
    Emulator() {
        EXPECT_EQ(uc_open(UC_ARCH_X86, UC_MODE_32, &m_uc), UC_ERR_OK);
        EXPECT_EQ(uc_mem_map(m_uc, kStack, kStackSize, UC_PROT_READ | UC_PROT_WRITE), UC_ERR_OK);
        // SSE and fxsave: OSFXSR and OSXMMEXCPT on, no x87 emulation trap.
        uint32_t cr4 = 0, cr0 = 0;
        uc_reg_read(m_uc, UC_X86_REG_CR4, &cr4);
        cr4 |= 0x600;
        uc_reg_write(m_uc, UC_X86_REG_CR4, &cr4);
        uc_reg_read(m_uc, UC_X86_REG_CR0, &cr0);
        cr0 = (cr0 & ~0x4u) | 0x2u;
        uc_reg_write(m_uc, UC_X86_REG_CR0, &cr0);
    }
    ~Emulator() { uc_close(m_uc); }

    // Host memory shown to the emulator at its own address.
    void Map(uintptr_t address, size_t size) {
        ASSERT_EQ(uc_mem_map_ptr(m_uc, address, size, UC_PROT_ALL, reinterpret_cast<void*>(address)), UC_ERR_OK);
    }

    // Notes each arrival at one of `addresses`.
    void Watch(std::vector<uint32_t> addresses) {
        m_watched = std::move(addresses);
        uc_hook hook;
        uc_hook_add(m_uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Emulator::OnCode), this, 1, 0);
    }

    // Runs from `start` until `end`; the stack starts empty.
    uc_err Run(uint32_t start, uint32_t end) {
        const uint32_t esp = static_cast<uint32_t>(kStack + kStackSize - 0x100);
        uc_reg_write(m_uc, UC_X86_REG_ESP, &esp);
        return uc_emu_start(m_uc, start, end, 0, 100000);
    }

    Registers Now() {
        Registers r{};
        uc_reg_read(m_uc, UC_X86_REG_EAX, &r.eax);
        uc_reg_read(m_uc, UC_X86_REG_EBX, &r.ebx);
        uc_reg_read(m_uc, UC_X86_REG_ECX, &r.ecx);
        uc_reg_read(m_uc, UC_X86_REG_EDX, &r.edx);
        uc_reg_read(m_uc, UC_X86_REG_ESI, &r.esi);
        uc_reg_read(m_uc, UC_X86_REG_EDI, &r.edi);
        uc_reg_read(m_uc, UC_X86_REG_EBP, &r.ebp);
        uc_reg_read(m_uc, UC_X86_REG_ESP, &r.esp);
        uc_reg_read(m_uc, UC_X86_REG_EFLAGS, &r.eflags);
        uc_reg_read(m_uc, UC_X86_REG_XMM0, r.xmm0);
        uc_mem_read(m_uc, r.esp, &r.top, 4);
        return r;
    }

    const std::vector<Event>& Events() const { return m_events; }
    uint32_t InitialEsp() const { return static_cast<uint32_t>(kStack + kStackSize - 0x100); }

private:
    static void OnCode(uc_engine*, uint64_t address, uint32_t, void* self) {
        auto* e = static_cast<Emulator*>(self);
        for (uint32_t w : e->m_watched)
            if (w == address) e->m_events.push_back({w, e->Now()});
    }

    uc_engine* m_uc = nullptr;
    std::vector<uint32_t> m_watched;
    std::vector<Event> m_events;
};

// A hook as the compiler makes one: it may change EAX, ECX, EDX, the flags,
// the SSE and x87 registers, and keeps the others.
const Bytes kClobberingHook = {
    0xB8, 0xEF, 0xBE, 0xAD, 0xDE,  // mov eax, 0xDEADBEEF
    0xB9, 0xEF, 0xBE, 0xAD, 0xDE,  // mov ecx, 0xDEADBEEF
    0xBA, 0xEF, 0xBE, 0xAD, 0xDE,  // mov edx, 0xDEADBEEF
    0x66, 0x0F, 0xEF, 0xC0,        // pxor xmm0, xmm0
    0xD9, 0xEE,                    // fldz
    0xF8,                          // clc
    0xC3,                          // ret
};

// Program memory below 4 GB, one page, mapped into the emulator with the
// thunk pages it comes to call.
class Program {
public:
    Program() : m_block(static_cast<uint8_t*>(platform::AllocLow(0x1000))) { std::memset(m_block, 0xF4, 0x1000); }
    ~Program() { platform::FreeLow(m_block, 0x1000); }
    uint32_t At(uint32_t offset) const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_block) + offset); }
    void Put(uint32_t offset, const Bytes& bytes) { std::memcpy(m_block + offset, bytes.data(), bytes.size()); }
    Bytes Read(uint32_t offset, size_t n) const { return Bytes(m_block + offset, m_block + offset + n); }

    // Maps the program and the thunk page that the E8 at `site` leads to.
    void MapInto(Emulator& emulator, uint32_t siteOffset) const {
        emulator.Map(At(0), 0x1000);
        if (m_block[siteOffset] != 0xE8) return;
        uint32_t displacement;
        std::memcpy(&displacement, m_block + siteOffset + 1, 4);
        const uint32_t thunk = At(siteOffset) + 5 + displacement;
        if ((thunk & ~0xFFFu) != At(0)) emulator.Map(thunk & ~0xFFFu, 0x1000);
    }

private:
    uint8_t* m_block;
};

class PatchEmulated : public ::testing::Test {
protected:
    void TearDown() override { UndoAll(); }
};

// ---- WrapCall -------------------------------------------------------------------

constexpr uint32_t kSite = 0x30, kAfterSite = 0x35, kTarget = 0x100, kBefore = 0x200, kAfter = 0x300;

// Sets every register and the carry, calls the target at the site, stops after it.
Bytes CallingProgram(const Program& p) {
    Bytes code = Join({{0xB8}, Le32(0x11111111), {0xBB}, Le32(0x22222222), {0xB9}, Le32(0x33333333), {0xBA},
                       Le32(0x44444444), {0xBE}, Le32(0x55555555), {0xBF}, Le32(0x66666666), {0xBD},
                       Le32(0x77777777),
                       {0x66, 0x0F, 0x6E, 0xC3},  // movd xmm0, ebx
                       {0xF9}});                  // stc
    code.resize(kSite, 0x90);
    const Bytes call = Join({{0xE8}, Le32(p.At(kTarget) - (p.At(kSite) + 5))});
    code.insert(code.end(), call.begin(), call.end());
    return code;
}

// The target: EAX = ECX + 1, the carry flipped, back.
const Bytes kTargetCode = {0x8D, 0x41, 0x01, 0xF5, 0xC3};

struct WrapCase {
    const char* what;
    bool before, after;
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.what; }

class WrapCallRuns : public PatchEmulated, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapCallRuns, HooksAndTargetRunInOrderWithTheRegistersKept) {
    const WrapCase& c = GetParam();
    Program p;
    p.Put(0, CallingProgram(p));
    p.Put(kTarget, kTargetCode);
    p.Put(kBefore, kClobberingHook);
    p.Put(kAfter, kClobberingHook);
    const Bytes original = p.Read(kSite, 5);

    ASSERT_TRUE(WrapCall(p.At(kSite), p.At(kTarget), c.before ? reinterpret_cast<Hook>(uintptr_t{p.At(kBefore)}) : nullptr,
                         c.after ? reinterpret_cast<Hook>(uintptr_t{p.At(kAfter)}) : nullptr));
    Emulator emulator;
    p.MapInto(emulator, kSite);
    emulator.Watch({p.At(kBefore), p.At(kTarget), p.At(kAfter)});
    ASSERT_EQ(emulator.Run(p.At(0), p.At(kAfterSite)), UC_ERR_OK);

    std::vector<uint32_t> order;
    if (c.before) order.push_back(p.At(kBefore));
    order.push_back(p.At(kTarget));
    if (c.after) order.push_back(p.At(kAfter));
    const std::vector<Event>& events = emulator.Events();
    ASSERT_EQ(events.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(events[i].address, order[i]) << i;

    for (const Event& e : events) {
        if (e.address == p.At(kTarget)) {
            // The target sees the program's registers and flags.
            const Registers& r = e.registers;
            EXPECT_EQ(r.eax, 0x11111111u);
            EXPECT_EQ(r.ebx, 0x22222222u);
            EXPECT_EQ(r.ecx, 0x33333333u);
            EXPECT_EQ(r.edx, 0x44444444u);
            EXPECT_EQ(r.esi, 0x55555555u);
            EXPECT_EQ(r.edi, 0x66666666u);
            EXPECT_EQ(r.ebp, 0x77777777u);
            EXPECT_EQ(r.eflags & kCarry, kCarry);
            EXPECT_EQ(static_cast<uint32_t>(r.xmm0[0]), 0x22222222u);
            // Without an after hook the target returns straight to the program.
            if (!c.after) {
                EXPECT_EQ(r.top, p.At(kAfterSite));
                EXPECT_EQ(r.esp, emulator.InitialEsp() - 4);
            } else {
                EXPECT_EQ(r.esp, emulator.InitialEsp() - 8);
            }
        } else {
            // Hooks are called with a 16-byte aligned stack.
            EXPECT_EQ(e.registers.esp % 16, 12u);
        }
    }

    // After the site: what the target left, nothing of the hooks.
    const Registers end = emulator.Now();
    EXPECT_EQ(end.eax, 0x33333334u);
    EXPECT_EQ(end.ebx, 0x22222222u);
    EXPECT_EQ(end.ecx, 0x33333333u);
    EXPECT_EQ(end.edx, 0x44444444u);
    EXPECT_EQ(end.esi, 0x55555555u);
    EXPECT_EQ(end.edi, 0x66666666u);
    EXPECT_EQ(end.ebp, 0x77777777u);
    EXPECT_EQ(end.eflags & kCarry, 0u);
    EXPECT_EQ(static_cast<uint32_t>(end.xmm0[0]), 0x22222222u);
    EXPECT_EQ(end.esp, emulator.InitialEsp());

    UndoAll();
    EXPECT_EQ(p.Read(kSite, 5), original);
    Emulator again;
    p.MapInto(again, kSite);
    again.Watch({p.At(kBefore), p.At(kTarget), p.At(kAfter)});
    ASSERT_EQ(again.Run(p.At(0), p.At(kAfterSite)), UC_ERR_OK);
    ASSERT_EQ(again.Events().size(), 1u);
    EXPECT_EQ(again.Events()[0].address, p.At(kTarget));
}

INSTANTIATE_TEST_SUITE_P(Forms, WrapCallRuns,
                         ::testing::Values(WrapCase{"BeforeAndAfter", true, true}, WrapCase{"BeforeOnly", true, false},
                                           WrapCase{"AfterOnly", false, true}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.what); });

// ---- InsertMid --------------------------------------------------------------------

TEST_F(PatchEmulated, InsertMidRunsTheStoreThenTheHook) {
    constexpr uint32_t kStore = 0x30, kEnd = 0x36, kHook = 0x300, kBuffer = 0x800;
    const Bytes store = {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00};  // mov [edx+0x400DC], esi
    Program p;
    Bytes code = Join({{0xBA}, Le32(p.At(kBuffer) - 0x400DC), {0xBE}, Le32(0x0000002A), {0xB8}, Le32(0x11111111),
                       {0xBB}, Le32(0x22222222), {0xB9}, Le32(0x33333333), {0xBF}, Le32(0x66666666), {0xBD},
                       Le32(0x77777777), {0x66, 0x0F, 0x6E, 0xC3}, {0xF9}});
    code.resize(kStore, 0x90);
    code.insert(code.end(), store.begin(), store.end());
    p.Put(0, code);
    p.Put(kHook, kClobberingHook);
    p.Put(kBuffer, Le32(0));

    ASSERT_TRUE(InsertMid(p.At(kStore), store.data(), store.size(), reinterpret_cast<Hook>(uintptr_t{p.At(kHook)})));
    EXPECT_EQ(p.Read(kStore + 5, 1), Bytes{0x90});
    Emulator emulator;
    p.MapInto(emulator, kStore);
    emulator.Watch({p.At(kHook)});
    ASSERT_EQ(emulator.Run(p.At(0), p.At(kEnd)), UC_ERR_OK);

    ASSERT_EQ(emulator.Events().size(), 1u);
    EXPECT_EQ(p.Read(kBuffer, 4), Le32(42)) << "the store ran";
    const Registers end = emulator.Now();
    EXPECT_EQ(end.eax, 0x11111111u);
    EXPECT_EQ(end.ebx, 0x22222222u);
    EXPECT_EQ(end.ecx, 0x33333333u);
    EXPECT_EQ(end.edx, p.At(kBuffer) - 0x400DC);
    EXPECT_EQ(end.esi, 42u);
    EXPECT_EQ(end.edi, 0x66666666u);
    EXPECT_EQ(end.ebp, 0x77777777u);
    EXPECT_EQ(end.eflags & kCarry, kCarry);
    EXPECT_EQ(static_cast<uint32_t>(end.xmm0[0]), 0x22222222u);
    EXPECT_EQ(end.esp, emulator.InitialEsp());

    UndoAll();
    EXPECT_EQ(p.Read(kStore, 6), store);
}

TEST_F(PatchEmulated, TheHookSeesTheStoredValue) {
    // The hook reads the buffer: it must find the value the displaced store wrote.
    constexpr uint32_t kStore = 0x10, kEnd = 0x16, kHook = 0x300, kBuffer = 0x800, kSeen = 0x804;
    const Bytes store = {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00};
    Program p;
    Bytes code = Join({{0xBA}, Le32(p.At(kBuffer) - 0x400DC), {0xBE}, Le32(7)});
    code.resize(kStore, 0x90);
    code.insert(code.end(), store.begin(), store.end());
    p.Put(0, code);
    // mov eax, [buffer]; mov [seen], eax; ret
    p.Put(kHook, Join({{0xA1}, Le32(p.At(kBuffer)), {0xA3}, Le32(p.At(kSeen)), {0xC3}}));
    ASSERT_TRUE(InsertMid(p.At(kStore), store.data(), store.size(), reinterpret_cast<Hook>(uintptr_t{p.At(kHook)})));
    Emulator emulator;
    p.MapInto(emulator, kStore);
    ASSERT_EQ(emulator.Run(p.At(0), p.At(kEnd)), UC_ERR_OK);
    EXPECT_EQ(p.Read(kSeen, 4), Le32(7));
}

}  // namespace
}  // namespace ashen::patch
