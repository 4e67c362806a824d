// The client's 24-byte text: a 16-byte inline buffer (or, for a capacity
// above 15, a 32-bit pointer to the characters in its first word), the size
// and the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ashen::game {

struct ClientString {
    unsigned char buffer[16] = {};
    uint32_t size = 0;
    uint32_t capacity = 0;
};
static_assert(sizeof(ClientString) == 24);

inline constexpr uint32_t kClientStringInline = 15;
inline constexpr uint32_t kClientStringLongest = 4096;

// The text at `address`, read by the client's rule: valid only when
// 1 <= size <= 4096, the capacity holds the size and the characters are
// there; exactly `size` bytes are copied. False (text untouched) when it is
// not valid: such a text counts as absent.
bool ReadClientString(uintptr_t address, std::string& text);

// A text for the client to read. Up to 15 characters are copied in; a longer
// text is not: the first word points at the caller's own zero-terminated
// characters, which must stay alive while the client reads them. False when
// those characters lie out of a 32-bit pointer's reach (only on 64-bit builds).
bool MakeClientString(const char* text, size_t length, ClientString& out);

}  // namespace ashen::game
