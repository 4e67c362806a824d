// Sparse files: the Windows side. Moving the end of an empty file writes
// nothing; under wine it becomes a truncate of the host's file.
#if defined(_WIN32)

#include <windows.h>

#include "tests/support/test_support.h"

namespace ashen::test {

bool MakeSparseFile(const std::string& path, uint64_t bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(bytes);
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    return CloseHandle(file) && sized;
}

}  // namespace ashen::test

#endif
