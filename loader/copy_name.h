// The names of the numbered copies of the main library in the work folder.
// Portable: the host tests check which names are read.
#pragma once

#include <cstdint>

namespace loader {

// Reads "Tarnwick.<process id>.<copy number>.dll", both numbers decimal and
// within 32 bits. A name with anything else in it (a word in place of a
// number, text after a number) is not a copy: false.
bool ReadCopyName(const char* name, uint32_t& processId, uint32_t& number);

}  // namespace loader
