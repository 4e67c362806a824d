// Build markers for test files, made at run time: a whole marker literal in
// this program would be one more marker in its own file.
#pragma once

#include <string>

#include "core/update/build_identity.h"

namespace ashen::test {

inline std::string CurrentPrefix() { return std::string(internal::MarkerPrefix(), internal::MarkerPrefixLength()); }

inline std::string Marker(const std::string& number, const std::string& commit) {
    return CurrentPrefix() + number + "|" + commit + "|";
}

inline std::string Marker(int number, const std::string& commit) { return Marker(std::to_string(number), commit); }

inline std::string FormerMarker(int number, const std::string& commit) {
    std::string word = "Quillmere";
    return word + "|build|" + std::to_string(number) + "|" + commit + "|";
}

// A library file: `size` bytes of filler with `marker` at `at`.
inline std::string LibraryBytes(size_t size, size_t at, const std::string& marker) {
    std::string bytes(size, 'x');
    bytes.replace(at, marker.size(), marker);
    return bytes;
}

}  // namespace ashen::test
