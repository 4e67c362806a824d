// A library that starts a worker through RunOnThread and is then freed by
// its test while the worker still runs its code.
#include <windows.h>

#include "core/host/guard.h"

// Starts a worker that hands its own thread handle to the caller, signals
// `started`, and returns only once `go` is signalled.
extern "C" __declspec(dllexport) void StartWorker(HANDLE go, HANDLE started, HANDLE* thread) {
    ashen::internal::RunOnThread([=] {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), thread, SYNCHRONIZE, FALSE, 0);
        SetEvent(started);
        WaitForSingleObject(go, INFINITE);
    });
}
