// Textures in memory in place of the device's, for the map tests.
#pragma once

#include <cstdint>
#include <vector>

#include "core/overlay/textures.h"

namespace ashen::map::test {

// Holds one 32-bit value per pixel, width times height, all zero at creation; `writes` counts the
// locks that were not read-only.
struct MemoryTexture {
    int width, height;
    std::vector<uint32_t> pixels;
    int writes = 0;
};

// Lock ignores the rectangle it is asked for and always hands out the whole buffer, with a pitch
// of width times 4 bytes; unlock does nothing and release deletes the texture.
inline const overlay::TextureCalls kMemoryCalls{
    [](void*, int width, int height) -> void* {
        return new MemoryTexture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
    },
    [](void* texture, bool readOnly, int, int, uint8_t*& bits, int& pitch) {
        auto* t = static_cast<MemoryTexture*>(texture);
        if (!readOnly) ++t->writes;
        bits = reinterpret_cast<uint8_t*>(t->pixels.data());
        pitch = t->width * 4;
        return true;
    },
    [](void*) {},
    [](void* texture) { delete static_cast<MemoryTexture*>(texture); },
};

}  // namespace ashen::map::test
