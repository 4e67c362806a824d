// Sparse files: the POSIX side.
#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace ashen::test {

bool MakeSparseFile(const std::string& path, uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // ftruncate extends the empty file without writing; the descriptor is closed even when sizing
    // failed, and both steps must succeed.
    const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    return ::close(fd) == 0 && sized;
}

}  // namespace ashen::test

#endif
