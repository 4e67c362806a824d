// Code memory and the process's executable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform/platform.h"

namespace ashen::platform {
namespace {

// The whole 4096-byte block must end at or below 2^32, so every address in it fits in 32 bits.
TEST(CodeMemory, AllocatedBelow4GAndWritable) {
    auto* block = static_cast<uint8_t*>(AllocCode(4096));
    ASSERT_NE(block, nullptr);
    EXPECT_LE(reinterpret_cast<uintptr_t>(block) + 4096, 0x100000000ull);
    block[0] = 0xC3;
    block[4095] = 0xCC;
    // The block is written right after allocation, so it must come back writable; the read after
    // the flush checks that the bytes are left alone.
    FlushCode(reinterpret_cast<uintptr_t>(block), 4096);
    EXPECT_EQ(block[0], 0xC3);
}

TEST(CodeMemory, ProtectionIsChangedAndGivenBack) {
    // A method table lies in read-only data.
    struct Shape {
        virtual int Sides() const { return 3; }
    };
    const Shape shape;
    // The first pointer-sized word of an object with a virtual method points at its method table;
    // the test unprotects that table's first entry.
    void** table = *reinterpret_cast<void** const*>(&shape);
    const uintptr_t at = reinterpret_cast<uintptr_t>(table);
    uint32_t previous = 0;
    ASSERT_TRUE(UnprotectMemory(at, sizeof(void*), previous));
    void* const old = table[0];
    // On a read-only page this store would fault; it writes back the same pointer, so the table is
    // unchanged.
    table[0] = old;  // writable now
    RestoreProtection(at, sizeof(void*), previous);
    // Asking again gives the same protection back.
    uint32_t again = 0;
    ASSERT_TRUE(UnprotectMemory(at, sizeof(void*), again));
    // A second unprotect reporting the same previous value shows that RestoreProtection put the
    // first protection back.
    EXPECT_EQ(again, previous);
    RestoreProtection(at, sizeof(void*), again);
    EXPECT_EQ(table[0], old);
}

TEST(CodeMemory, UnmappedMemoryCannotBeUnprotected) {
    uint32_t previous = 0;
    // Address 16 lies in the first page, where nothing is mapped, so the call fails.
    EXPECT_FALSE(UnprotectMemory(16, 4, previous));
}

TEST(Executable, PathAndRunningProcesses) {
    const std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    std::string image;
    ASSERT_TRUE(RunningProcessImage(ProcessId(), image));
    EXPECT_TRUE(SameName(image, path)) << image << " / " << path;
    EXPECT_FALSE(RunningProcessImage(0, image));
    // Process id 0 and an unlikely large id both have no running image.
    EXPECT_FALSE(RunningProcessImage(0x7FFFFFF0u, image));
}

TEST(Executable, MainImage) {
#if defined(_WIN32)
    const auto* image = reinterpret_cast<const char*>(MainImage());
    ASSERT_NE(image, nullptr);
    // On Windows the main module's image starts with the "MZ" signature; elsewhere MainImage gives
    // 0.
    EXPECT_EQ(std::memcmp(image, "MZ", 2), 0);
#else
    EXPECT_EQ(MainImage(), 0u);
#endif
}

}  // namespace
}  // namespace ashen::platform
