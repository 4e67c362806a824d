#include "core/patch/patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/platform/platform.h"
#include "tests/support/test_support.h"

namespace ashen::patch {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Rel32(uint32_t at, uint32_t to) {
    const uint32_t d = to - (at + 5);
    return {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
            static_cast<uint8_t>(d >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The register-saving block at `at` calling `hook`, byte by byte.
Bytes Block(uint32_t at, uint32_t hook) {
    return Join({{0x60, 0x9C, 0x89, 0xE5, 0x81, 0xEC, 0x00, 0x02, 0x00, 0x00, 0x83, 0xE4, 0xF0, 0x0F, 0xAE, 0x04, 0x24,
                  0xE8},
                 Rel32(at + 17, hook),
                 {0x0F, 0xAE, 0x0C, 0x24, 0x89, 0xEC, 0x9D, 0x61}});
}

Hook HookAt(uintptr_t address) { return reinterpret_cast<Hook>(address); }

// Memory below 4 GB for code that the tests patch.
class Low {
public:
    explicit Low(size_t size = 0x1000) : m_size(size), m_block(static_cast<uint8_t*>(platform::AllocLow(size))) {}
    ~Low() { platform::FreeLow(m_block, m_size); }
    uint8_t* operator+(size_t offset) const { return m_block + offset; }
    uintptr_t At(size_t offset) const { return reinterpret_cast<uintptr_t>(m_block) + offset; }
    uint32_t At32(size_t offset) const { return static_cast<uint32_t>(At(offset)); }
    Bytes Read(size_t offset, size_t length) const { return Bytes(m_block + offset, m_block + offset + length); }
    void Put(size_t offset, const Bytes& bytes) { std::memcpy(m_block + offset, bytes.data(), bytes.size()); }

private:
    size_t m_size;
    uint8_t* m_block;
};

class PatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::detail::Reset(m_logFolder.Path());
        ASSERT_TRUE(g_pending.empty());
        ASSERT_TRUE(g_installed.empty());
    }
    void TearDown() override {
        UndoAll();
        log::detail::Reset("");
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const std::string& text : log::AllLineTexts()) lines.push_back(text.substr(9));
        return lines;
    }
    ashen::test::TempFolder m_logFolder;
};

// ---- Machine code ------------------------------------------------------------

TEST(PatchCode, RegisterSavingBlock) {
    Bytes code;
    AppendSaveBlock(code, 0x00501000, 0x10002000);
    ASSERT_EQ(code.size(), kSaveBlockSize);
    EXPECT_EQ(code, Block(0x00501000, 0x10002000));
    // The call's displacement counts from the end of the call at offset 17.
    EXPECT_EQ(code[18], 0xEAu);
    EXPECT_EQ(code[19], 0x0Fu);
    EXPECT_EQ(code[20], 0xB0u);
    EXPECT_EQ(code[21], 0x0Fu);
}

TEST(PatchCode, WrapThunkForms) {
    const uint32_t thunk = 0x20000080, target = 0x00431490, before = 0x10001000, after = 0x10002000;
    struct Case {
        uint32_t before, after;
        Bytes want;
    };
    const Case cases[] = {
        {before, after,
         Join({Block(thunk, before), {0xE8}, Rel32(thunk + 30, target), Block(thunk + 35, after), {0xC3}})},
        {before, 0, Join({Block(thunk, before), {0xE9}, Rel32(thunk + 30, target)})},
        {0, after, Join({{0xE8}, Rel32(thunk, target), Block(thunk + 5, after), {0xC3}})},
        {0, 0, Join({{0xE9}, Rel32(thunk, target)})},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapThunk(thunk, target, c.before, c.after), c.want);
    EXPECT_EQ(WrapThunk(thunk, target, before, after).size(), 66u);
    EXPECT_EQ(WrapThunk(thunk, target, 0, after).size(), 36u);
}

TEST(PatchCode, MidThunkAndTheCallOverTheSite) {
    const Bytes store = {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00};
    const uint32_t thunk = 0x20000100, hook = 0x10003000;
    EXPECT_EQ(MidThunk(thunk, store.data(), store.size(), hook), Join({store, Block(thunk + 6, hook), {0xC3}}));
    EXPECT_EQ(MidThunk(thunk, store.data(), store.size(), 0), Join({store, {0xC3}}));
    EXPECT_EQ(CallBytes(0x00431F86, thunk, 6), Join({{0xE8}, Rel32(0x00431F86, thunk), {0x90}}));
    const Bytes sixteen = CallBytes(0x00431F86, thunk, 16);
    EXPECT_EQ(sixteen, Join({{0xE8}, Rel32(0x00431F86, thunk), Bytes(11, 0x90)}));
}

TEST(PatchCode, ThirtyTwoThunksFitInAPage) {
    // Go to the start of a fresh page.
    uintptr_t slot = TakeThunkSlot();
    ASSERT_NE(slot, 0u);
    while (slot % kThunkPageSize != 0) slot = TakeThunkSlot();
    const uintptr_t page = slot;
    EXPECT_LE(static_cast<uint64_t>(page) + kThunkPageSize, 0x100000000ull) << "thunks lie below 4 GB";
    for (int i = 1; i < 32; ++i) EXPECT_EQ(TakeThunkSlot(), page + 128 * i);
    const uintptr_t thirtyThird = TakeThunkSlot();
    EXPECT_TRUE(thirtyThird < page || thirtyThird >= page + kThunkPageSize);
    EXPECT_EQ(thirtyThird % kThunkPageSize, 0u);
}

// ---- Writes and undo ---------------------------------------------------------------

TEST_F(PatchTest, WritesAreUndoneNewestFirst) {
    Low code;
    code.Put(0, {1, 2, 3, 4, 5, 6, 7, 8});
    const uint8_t a[] = {0xAA, 0xAA, 0xAA, 0xAA};
    const uint8_t b[] = {0xBB, 0xBB};
    ASSERT_TRUE(WriteCode(code.At(2), a, 4));
    ASSERT_TRUE(WriteCode(code.At(4), b, 2));
    EXPECT_EQ(code.Read(0, 8), (Bytes{1, 2, 0xAA, 0xAA, 0xBB, 0xBB, 7, 8}));
    ASSERT_EQ(g_pending.size(), 2u);
    EXPECT_EQ(g_pending[1].bytes, (Bytes{0xAA, 0xAA}));
    UndoAll();
    EXPECT_EQ(code.Read(0, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(g_pending.empty());
}

TEST_F(PatchTest, CommittedWritesOutliveUndoPending) {
    Low code;
    code.Put(0, {1, 2, 3, 4});
    const uint8_t x[] = {9};
    ASSERT_TRUE(WriteCode(code.At(0), x, 1));
    CommitPending();
    ASSERT_TRUE(WriteCode(code.At(1), x, 1));
    EXPECT_EQ(g_installed.size(), 1u);
    EXPECT_EQ(g_pending.size(), 1u);
    UndoPending();
    EXPECT_EQ(code.Read(0, 4), (Bytes{9, 2, 3, 4}));
    UndoAll();
    EXPECT_EQ(code.Read(0, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(g_installed.empty());
}

TEST_F(PatchTest, MemoryThatCannotBeMadeWritable) {
    const uint8_t x[] = {9};
    EXPECT_FALSE(WriteCode(16, x, 1));
    EXPECT_TRUE(g_pending.empty());
    // A record that cannot be restored is dropped.
    KeepUndo(g_pending, Undo{16, {1}});
    UndoPending();
    EXPECT_TRUE(g_pending.empty());
}

TEST_F(PatchTest, FreeForgetsWithoutRestoring) {
    Low code;
    const uint8_t x[] = {9};
    ASSERT_TRUE(WriteCode(code.At(0), x, 1));
    CommitPending();
    ASSERT_TRUE(WriteCode(code.At(1), x, 1));
    FreePending();
    FreeInstalled();
    UndoAll();
    EXPECT_EQ(code.Read(0, 2), (Bytes{9, 9}));
}

// ---- Call wraps and detours ------------------------------------------------------------

TEST_F(PatchTest, WrapCallRedirectsTheSiteThroughItsThunk) {
    Low code;
    const uint32_t site = code.At32(0x10), target = code.At32(0x100);
    const Bytes original = Join({{0xE8}, Rel32(site, target)});
    code.Put(0x10, original);
    const Hook before = HookAt(code.At(0x200)), after = HookAt(code.At(0x300));
    ASSERT_TRUE(WrapCall(code.At(0x10), target, before, after));
    ASSERT_EQ(*(code + 0x10), 0xE8);
    uint32_t displacement;
    std::memcpy(&displacement, code + 0x11, 4);
    const uint32_t thunk = site + 5 + displacement;
    const Bytes want = WrapThunk(thunk, target, code.At32(0x200), code.At32(0x300));
    EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(thunk)),
                    reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(thunk)) + want.size()),
              want);
    UndoAll();
    EXPECT_EQ(code.Read(0x10, 5), original);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PatchTest, WrapCallRefusesASiteThatIsNotTheCall) {
    Low code;
    const uint32_t site = code.At32(0x10);
    code.Put(0x10, Join({{0xE8}, Rel32(site, code.At32(0x100))}));
    code.Put(0x20, Join({{0xE9}, Rel32(code.At32(0x20), code.At32(0x100))}));
    EXPECT_FALSE(WrapCall(code.At(0x10), code.At(0x104), nullptr, nullptr));
    EXPECT_FALSE(WrapCall(code.At(0x20), code.At(0x100), nullptr, nullptr));
    char first[80], second[80];
    std::snprintf(first, sizeof first, "ERROR WrapCall: %08X is not a call to %08X", site, code.At32(0x104));
    std::snprintf(second, sizeof second, "ERROR WrapCall: %08X is not a call to %08X", code.At32(0x20),
                  code.At32(0x100));
    EXPECT_EQ(Lines(), (std::vector<std::string>{first, second}));
    EXPECT_TRUE(g_pending.empty());
}

TEST_F(PatchTest, InsertMidLengths) {
    Low code;
    Bytes sixteen;
    for (int i = 0; i < 17; ++i) sixteen.push_back(static_cast<uint8_t>(0x40 + i));
    code.Put(0x40, sixteen);
    const Hook hook = HookAt(code.At(0x300));
    EXPECT_FALSE(InsertMid(code.At(0x40), sixteen.data(), 17, hook));
    EXPECT_FALSE(InsertMid(code.At(0x40), sixteen.data(), 4, hook));
    Bytes other = sixteen;
    other[15] ^= 1;
    EXPECT_FALSE(InsertMid(code.At(0x40), other.data(), 16, hook));
    char line[80];
    std::snprintf(line, sizeof line, "ERROR InsertMid: unexpected code at %08X", code.At32(0x40));
    EXPECT_EQ(Lines(), (std::vector<std::string>(3, line)));

    ASSERT_TRUE(InsertMid(code.At(0x40), sixteen.data(), 16, hook));
    const Bytes written = code.Read(0x40, 17);
    EXPECT_EQ(written[0], 0xE8);
    EXPECT_EQ(Bytes(written.begin() + 5, written.begin() + 16), Bytes(11, 0x90));
    EXPECT_EQ(written[16], 0x50) << "the byte after the site stays";
    uint32_t displacement;
    std::memcpy(&displacement, &written[1], 4);
    const uint32_t thunk = code.At32(0x40) + 5 + displacement;
    const Bytes want = MidThunk(thunk, sixteen.data(), 16, code.At32(0x300));
    const uint8_t* at = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(thunk));
    EXPECT_EQ(Bytes(at, at + want.size()), want);
    UndoAll();
    EXPECT_EQ(code.Read(0x40, 17), sixteen);
}

// A 64-bit build's thunks cannot run; their records carry the hooks in full
// width, also hooks above 4 GB, which the thunk's code leaves out.
int g_recorded = 0;
void RecordedBefore() { g_recorded += 1; }
void RecordedAfter() { g_recorded += 10; }

TEST_F(PatchTest, ThunkRecordsNameTheHooksOfAPatchedSite) {
    Low code;
    const uint32_t site = code.At32(0x10), target = code.At32(0x100);
    code.Put(0x10, Join({{0xE8}, Rel32(site, target)}));
    code.Put(0x40, {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00});
    EXPECT_EQ(ThunkRecordAt(code.At(0x10)), nullptr) << "the client's own call";
    EXPECT_EQ(ThunkRecordAt(code.At(0x40)), nullptr) << "no call at all";

    ASSERT_TRUE(WrapCall(code.At(0x10), target, &RecordedBefore, &RecordedAfter));
    const uint8_t store[] = {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00};
    ASSERT_TRUE(InsertMid(code.At(0x40), store, sizeof store, &RecordedAfter));
    const ThunkRecord* wrap = ThunkRecordAt(code.At(0x10));
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->target, target);
    EXPECT_EQ(wrap->before, &RecordedBefore);
    EXPECT_EQ(wrap->after, &RecordedAfter);
    const ThunkRecord* mid = ThunkRecordAt(code.At(0x40));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->target, 0u);
    EXPECT_EQ(mid->before, nullptr);
    EXPECT_EQ(mid->after, &RecordedAfter);
    if (reinterpret_cast<uintptr_t>(&RecordedBefore) > 0xFFFFFFFFu) {
        // Out of the thunk's reach: its code is the plain jump to the target.
        uint32_t displacement;
        std::memcpy(&displacement, code + 0x11, 4);
        const uint32_t thunk = site + 5 + displacement;
        const Bytes want = WrapThunk(thunk, target, 0, 0);
        EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(thunk)),
                        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(thunk)) + want.size()),
                  want);
    }
    UndoAll();
    EXPECT_EQ(ThunkRecordAt(code.At(0x10)), nullptr);
    EXPECT_EQ(ThunkRecordAt(code.At(0x40)), nullptr);
}

// ---- Pointer tables ------------------------------------------------------------------

struct Speaker {
    virtual int Say() const { return 1; }
};

int Replacement(const Speaker*) { return 99; }

__attribute__((noinline)) const Speaker* Hidden(const Speaker* s) {
    asm volatile("" : "+r"(s));
    return s;
}

TEST_F(PatchTest, ReplacePointerInAMethodTable) {
    // The method table lies in read-only data: the write goes through the
    // protection change.
    const Speaker speaker;
    void* table = *reinterpret_cast<void* const*>(&speaker);
    void* replacement = reinterpret_cast<void*>(&Replacement);
    ASSERT_EQ(Hidden(&speaker)->Say(), 1);

    void* old = ReplacePointer(table, 0, replacement);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(Hidden(&speaker)->Say(), 99);
    EXPECT_EQ(g_pending.size(), 1u);

    // A second device sharing the table is not patched twice.
    EXPECT_EQ(ReplacePointer(table, 0, replacement), nullptr);
    EXPECT_EQ(g_pending.size(), 1u);

    UndoAll();
    EXPECT_EQ(Hidden(&speaker)->Say(), 1);
    EXPECT_EQ(*static_cast<void**>(table), old);
}

// ---- Import tables ---------------------------------------------------------------------

// A PE image of this build's pointer size in low memory, importing
// KERNEL32.dll!GetTickCount, !Sleep and an ordinal, and USER32.dll by ordinal only.
class ImportImage {
public:
    ImportImage() : m_low(0x2000) {
        const bool wide = sizeof(void*) == 8;
        Put16(0, 0x5A4D);
        Put32(0x3C, 0x80);
        Put32(0x80, 0x00004550);
        const uint32_t optional = 0x98;
        Put16(optional, wide ? 0x20B : 0x10B);
        Put32(optional + (wide ? 108 : 92), 16);
        Put32(optional + (wide ? 112 : 96) + 8, 0x400);  // import directory

        const uint32_t entry = wide ? 8 : 4;
        const uint64_t ordinal = wide ? (1ull << 63) : (1ull << 31);
        Name(0x600, 0, "GetTickCount");
        Name(0x620, 0, "Sleep");
        Text(0x700, "KERNEL32.dll");
        Text(0x720, "USER32.dll");
        // KERNEL32: lookup at 0x800, slots at 0x900.
        Entry(0x800, entry, 0x600);
        Entry(0x800 + entry, entry, ordinal | 7);
        Entry(0x800 + 2 * entry, entry, 0x620);
        for (int i = 0; i < 3; ++i) Entry(0x900 + entry * i, entry, 0x1111000 + i);
        // USER32: ordinals only.
        Entry(0xA00, entry, ordinal | 3);
        Entry(0xB00, entry, 0x2222000);
        Descriptor(0x400, 0x800, 0x700, 0x900);
        Descriptor(0x414, 0xA00, 0x720, 0xB00);
    }
    uintptr_t Module() const { return m_low.At(0); }
    uintptr_t Slot(uint32_t offset) const { return m_low.At(offset); }
    Low m_low;

private:
    void Put16(uint32_t at, uint16_t v) { std::memcpy(m_low + at, &v, 2); }
    void Put32(uint32_t at, uint32_t v) { std::memcpy(m_low + at, &v, 4); }
    void Entry(uint32_t at, uint32_t size, uint64_t v) { std::memcpy(m_low + at, &v, size); }
    void Text(uint32_t at, const char* text) { std::memcpy(m_low + at, text, std::strlen(text) + 1); }
    void Name(uint32_t at, uint16_t hint, const char* name) {
        Put16(at, hint);
        Text(at + 2, name);
    }
    void Descriptor(uint32_t at, uint32_t lookup, uint32_t name, uint32_t slots) {
        Put32(at, lookup);
        Put32(at + 12, name);
        Put32(at + 16, slots);
    }
};

TEST_F(PatchTest, ImportSlotsOfAnImage) {
    ImportImage image;
    const uintptr_t entry = sizeof(void*);
    EXPECT_EQ(FindImportSlot(image.Module(), "KERNEL32.dll", "GetTickCount"), image.Slot(0x900));
    EXPECT_EQ(FindImportSlot(image.Module(), "kernel32.DLL", "Sleep"), image.Slot(0x900 + 2 * entry));
    EXPECT_EQ(FindImportSlot(image.Module(), "KERNEL32.dll", "sleep"), 0u) << "function names are exact";
    EXPECT_EQ(FindImportSlot(image.Module(), "KERNEL32.dll", "ExitProcess"), 0u);
    EXPECT_EQ(FindImportSlot(image.Module(), "USER32.dll", "ShowWindow"), 0u) << "imported by ordinal only";
    EXPECT_EQ(FindImportSlot(image.Module(), "GDI32.dll", "GetTickCount"), 0u);
    EXPECT_EQ(FindImportSlot(0, "KERNEL32.dll", "GetTickCount"), 0u);

    void* replacement = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5555000));
    EXPECT_EQ(PatchImportIn(image.Module(), "KERNEL32.dll", "Sleep", replacement),
              reinterpret_cast<void*>(static_cast<uintptr_t>(0x1111002)));
    EXPECT_EQ(*reinterpret_cast<void**>(image.Slot(0x900 + 2 * entry)), replacement);
    EXPECT_EQ(PatchImportIn(image.Module(), "USER32.dll", "ShowWindow", replacement), nullptr);
    UndoAll();
    EXPECT_EQ(*reinterpret_cast<void**>(image.Slot(0x900 + 2 * entry)),
              reinterpret_cast<void*>(static_cast<uintptr_t>(0x1111002)));
}

#if defined(_WIN32)
uint32_t __stdcall FakeProcessId() { return 424242; }

TEST_F(PatchTest, ThisProgramsOwnImport) {
    const uint32_t real = platform::ProcessId();
    ASSERT_NE(real, 424242u);
    void* old = PatchImport("kernel32.dll", "GetCurrentProcessId", reinterpret_cast<void*>(&FakeProcessId));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(platform::ProcessId(), 424242u);
    EXPECT_EQ(PatchImport("kernel32.dll", "NoSuchFunction", reinterpret_cast<void*>(&FakeProcessId)), nullptr);
    UndoAll();
    EXPECT_EQ(platform::ProcessId(), real);
}
#else
TEST_F(PatchTest, NoImportsWithoutAWindowsExecutable) {
    EXPECT_EQ(PatchImport("kernel32.dll", "GetCurrentProcessId", reinterpret_cast<void*>(&Replacement)), nullptr);
}
#endif

}  // namespace
}  // namespace ashen::patch
