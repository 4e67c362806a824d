/*
 * Recognises numbered-copy file names: a fixed prefix, two decimal numbers each closed by a dot,
 * then exactly "dll"; the outputs are written only when the whole name matches.
 */
#include "loader/copy_name.h"

#include <cstring>

namespace loader {

namespace {

// Reads decimal digits up to `end`; false without a digit or past 32 bits.
bool ReadNumber(const char*& at, char end, uint32_t& number) {
    uint64_t value = 0;
    const char* start = at;
    while (*at >= '0' && *at <= '9') {
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        // Tested after each digit, so value stays under 2^36 and the 64-bit sum never overflows,
        // however long the run of digits.
        if (value > UINT32_MAX) return false;
        ++at;
    }
    if (at == start || *at != end) return false;
    ++at;
    number = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool ReadCopyName(const char* name, uint32_t& processId, uint32_t& number) {
    static constexpr char kWord[] = "Tarnwick.";
    if (!name || std::strncmp(name, kWord, sizeof kWord - 1) != 0) return false;
    const char* at = name + sizeof kWord - 1;
    uint32_t id = 0, copy = 0;
    if (!ReadNumber(at, '.', id) || !ReadNumber(at, '.', copy) || std::strcmp(at, "dll") != 0) return false;
    processId = id;
    number = copy;
    return true;
}

}  // namespace loader
