// Overlay textures: pictures that modules draw with Dear ImGui, kept as
// Direct3D textures of the overlay's device in the managed pool (a Reset keeps
// them). When the device goes, each texture's pixels are copied back to
// memory and the texture is built again from them on the next device, the
// first time it is asked for. Only the game's thread uses them.
#pragma once

#include <cstdint>
#include <vector>

namespace ashen::overlay {

struct Texture {
    int width = 0;
    int height = 0;
    void* texture = nullptr;        // IDirect3DTexture9; null while the device is away
    std::vector<uint32_t> pixels;   // A8R8G8B8, kept only while the texture is away
};

// The live textures in order of making; the list owns nothing.
extern std::vector<Texture*> g_textures;

// A texture of that size on the overlay's device; null without a device or
// for a size of 0 or less.
Texture* MakeTexture(int width, int height);
// The texture's Direct3D texture (made again when it is away), for Dear
// ImGui's image calls; null for a null texture or when it cannot be made.
void* TextureOf(Texture* texture);
// Writes width x height pixels (red in the lowest byte, then green, blue,
// alpha) into the top-left corner. False for a size larger than the texture.
bool WriteTexture(Texture* texture, int width, int height, const uint32_t* pixels);
void DropTexture(Texture* texture);
// The Direct3D texture is there, made when needed from the kept pixels.
bool EnsureTexture(Texture* texture);
// Every texture copies its pixels back and lets its Direct3D texture go.
void SaveTexturesBack();

// A pixel in Dear ImGui's order (red lowest) as A8R8G8B8.
inline uint32_t ToDevicePixel(uint32_t pixel) {
    return (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu);
}

// The device's texture calls: Direct3D on Windows; tests put their own.
struct TextureCalls {
    // A managed A8R8G8B8 texture of one level on `device`; null when it fails.
    void* (*create)(void* device, int width, int height) = nullptr;
    // Locks the top-left `width` x `height` pixels of level 0, `bits` at its
    // first; a lock for writing marks only that area to be uploaded again.
    // False when it fails.
    bool (*lock)(void* texture, bool readOnly, int width, int height, uint8_t*& bits, int& pitch) = nullptr;
    void (*unlock)(void* texture) = nullptr;
    void (*release)(void* texture) = nullptr;
};

namespace detail {
// The calls in use; null puts the build's own back.
void UseTextureCalls(const TextureCalls* calls);
}  // namespace detail

namespace backend {
const TextureCalls& DeviceTextureCalls();
}  // namespace backend

}  // namespace ashen::overlay
