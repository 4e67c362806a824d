// The thread starter keeps the library that started a worker mapped until
// the worker has left its code.
#if defined(_WIN32)

#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Event {
    HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Event() { CloseHandle(handle); }
};

TEST(RunOnThread, KeepsTheLibraryMappedUntilTheWorkerReturns) {
    HMODULE library = LoadLibraryA("test_pinned.dll");
    ASSERT_NE(library, nullptr);
    using StartWorker = void (*)(HANDLE, HANDLE, HANDLE*);
    auto start = reinterpret_cast<StartWorker>(reinterpret_cast<void*>(GetProcAddress(library, "StartWorker")));
    ASSERT_NE(start, nullptr);

    Event go;
    Event started;
    HANDLE thread = nullptr;
    start(go.handle, started.handle, &thread);
    ASSERT_EQ(WaitForSingleObject(started.handle, 10000), WAIT_OBJECT_0);
    ASSERT_NE(thread, nullptr);

    // The last reference the test holds goes; the worker's keeps it mapped.
    FreeLibrary(library);
    EXPECT_EQ(GetModuleHandleA("test_pinned.dll"), library);

    SetEvent(go.handle);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(GetModuleHandleA("test_pinned.dll"), nullptr);
}

}  // namespace

#endif
