// Fuzzes the file-name pattern match with a pattern and a name split at the first NUL.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    const bool matched = ashen::platform::NameMatches(name, pattern);
    // A name always matches itself when it holds no wildcard.
    if (pattern.find_first_of("*?") == std::string::npos && !ashen::platform::NameMatches(pattern, pattern)) __builtin_trap();
    (void)matched;
    return 0;
}
