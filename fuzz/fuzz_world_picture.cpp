// Fuzzes the readers of the built-in overworld data: the first byte picks the
// terrain blob reader (even) or the JPEG decoding of the world picture (odd);
// the rest is the blob or the picture. A terrain blob that is read covers the
// world exactly; a decoded picture has every pixel.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "places/world_picture.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const unsigned char> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        std::vector<uint8_t> bits;
        const bool read = ashen::nav::detail::ReadTerrain(rest, bits);
        Check(bits.size() == (read ? ashen::nav::kWorldTiles / 8 : 0));
    } else {
        std::vector<uint16_t> picture;
        std::string failure;
        const bool decoded = ashen::nav::detail::DecodePicture(rest, picture, failure);
        Check(decoded ? picture.size() == ashen::nav::kWorldTiles : picture.empty() && !failure.empty());
    }
    return 0;
}
