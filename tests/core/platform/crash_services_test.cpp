// The services the crash report and the freeze watch ask of the platform:
// regions of memory, the loaded file that holds an address, and whether the
// game's window is minimised.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/platform/platform.h"

namespace {

namespace platform = ashen::platform;

__attribute__((noinline)) int SomeCode(int x) { return x * 3 + 1; }

TEST(PlatformCrashServices, RegionsOfCodeAndData) {
    const auto code = reinterpret_cast<uintptr_t>(&SomeCode);
    platform::MemoryRegion region;
    ASSERT_TRUE(platform::QueryMemory(code, region));
    EXPECT_TRUE(region.committed);
    EXPECT_TRUE(region.executable);
    EXPECT_GT(region.end, code);

    const auto data = std::make_unique<int[]>(64);
    const auto at = reinterpret_cast<uintptr_t>(data.get());
    ASSERT_TRUE(platform::QueryMemory(at, region));
    EXPECT_TRUE(region.committed);
    EXPECT_FALSE(region.executable);
    EXPECT_GE(region.end, at + 64 * sizeof(int));

    // Nothing is mapped at the first page.
    EXPECT_FALSE(platform::QueryMemory(0x10, region) && region.committed);
}

TEST(PlatformCrashServices, TheFileThatHoldsAnAddress) {
    std::string path;
    uintptr_t base = 0;
    ASSERT_TRUE(platform::ModuleOfAddress(reinterpret_cast<uintptr_t>(&SomeCode), path, base));
    EXPECT_NE(path.find("test_core_platform"), std::string::npos) << path;
    EXPECT_NE(base, 0u);
    EXPECT_LE(base, reinterpret_cast<uintptr_t>(&SomeCode));
    EXPECT_FALSE(platform::ModuleOfAddress(0x10, path, base));
}

TEST(PlatformCrashServices, FakeMinimisedWindow) {
    platform::UseFakeInput(true);
    EXPECT_FALSE(platform::ThreadWindowMinimised(platform::CurrentThreadId()));
    platform::SetFakeMinimised(true);
    EXPECT_TRUE(platform::ThreadWindowMinimised(platform::CurrentThreadId()));
    platform::UseFakeInput(true);
    EXPECT_FALSE(platform::ThreadWindowMinimised(platform::CurrentThreadId()));
    platform::UseFakeInput(false);
    // A thread without windows has none minimised.
    EXPECT_FALSE(platform::ThreadWindowMinimised(platform::CurrentThreadId()));
}

}  // namespace
