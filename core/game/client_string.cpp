/*
 * Reads and builds the client's 24-byte texts. ReadClientString checks the size and capacity words
 * at offsets 16 and 20, then copies the characters from the inline buffer or from the pointer in
 * the first word. MakeClientString fills a ClientString either inline or with a 32-bit pointer to
 * the caller's characters.
 */
#include "core/game/client_string.h"

#include <cstring>

#include "core/game/memory.h"

namespace ashen::game {

bool ReadClientString(uintptr_t address, std::string& text) {
    if (!address) return false;
    const uint32_t size = Read<uint32_t>(address + 16);
    const uint32_t capacity = Read<uint32_t>(address + 20);
    if (size < 1 || size > kClientStringLongest || capacity < size) return false;
    // A capacity of 15 or less means the characters start at the record itself; a larger one means
    // its first word points at them. For example, size 20 with capacity 31 follows the pointer.
    const uintptr_t characters = capacity <= kClientStringInline ? address : ReadPointer(address);
    if (!characters) return false;
    text = ReadBytes(characters, size);
    return true;
}

bool MakeClientString(const char* text, size_t length, ClientString& out) {
    // Resetting first zeroes the whole buffer, so bytes after a short text are zero.
    out = ClientString{};
    out.size = static_cast<uint32_t>(length);
    if (length <= kClientStringInline) {
        if (length) std::memcpy(out.buffer, text, length);
        out.capacity = kClientStringInline;
        return true;
    }
    const uintptr_t characters = reinterpret_cast<uintptr_t>(text);
    if (characters > UINT32_MAX) return false;
    const uint32_t pointer = static_cast<uint32_t>(characters);
    std::memcpy(out.buffer, &pointer, sizeof pointer);
    out.capacity = static_cast<uint32_t>(length);
    return true;
}

}  // namespace ashen::game
