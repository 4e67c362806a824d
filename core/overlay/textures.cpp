/*
 * Overlay textures that outlive a device. Each Texture holds either a Direct3D texture or, while
 * the device is away, a copy of its pixels, and EnsureTexture turns the copy back into a texture.
 * MakeTexture, TextureOf and WriteTexture all go through EnsureTexture, so a texture is rebuilt on
 * the next device the first time it is used. SaveTexturesBack is the reverse step and runs over
 * every listed texture. A texture sits in g_textures from MakeTexture until DropTexture, which
 * also deletes the object; the device calls come from Calls().
 */
#include "core/overlay/textures.h"

#include <algorithm>
#include <cstring>

#include "core/overlay/overlay.h"

namespace ashen::overlay {

std::vector<Texture*> g_textures;

namespace {

const TextureCalls* g_calls = nullptr;

// The test's calls when some were set, otherwise the build's device calls.
const TextureCalls& Calls() { return g_calls ? *g_calls : backend::DeviceTextureCalls(); }

}  // namespace

void detail::UseTextureCalls(const TextureCalls* calls) { g_calls = calls; }

bool EnsureTexture(Texture* texture) {
    if (!texture) return false;
    if (texture->texture) return true;
    const TextureCalls& calls = Calls();
    // Without a device this returns false and the texture stays as pixels, so a later call can
    // still build it.
    if (!g_device || !calls.create) return false;
    texture->texture = calls.create(g_device, texture->width, texture->height);
    if (!texture->texture) return false;
    if (!texture->pixels.empty()) {
        uint8_t* bits = nullptr;
        int pitch = 0;
        // Rows are copied one at a time because the locked pitch may exceed the row: with a width
        // of 10, each row copies 40 bytes, and the next row starts at pitch bytes.
        if (calls.lock(texture->texture, false, texture->width, texture->height, bits, pitch)) {
            const size_t row = static_cast<size_t>(texture->width) * 4;
            for (int y = 0; y < texture->height; ++y)
                std::memcpy(bits + static_cast<size_t>(y) * pitch, texture->pixels.data() + y * texture->width, row);
            calls.unlock(texture->texture);
        }
        // Once a texture exists the kept pixels are freed, shrink_to_fit included, so pixels holds
        // memory only while texture is null.
        texture->pixels.clear();
        texture->pixels.shrink_to_fit();
    }
    return true;
}

void* TextureOf(Texture* texture) { return EnsureTexture(texture) ? texture->texture : nullptr; }

Texture* MakeTexture(int width, int height) {
    if (!g_device || width <= 0 || height <= 0) return nullptr;
    auto* texture = new Texture;
    texture->width = width;
    texture->height = height;
    // A texture that cannot be made is deleted and never enters g_textures.
    if (!EnsureTexture(texture)) {
        delete texture;
        return nullptr;
    }
    g_textures.push_back(texture);
    return texture;
}

bool WriteTexture(Texture* texture, int width, int height, const uint32_t* pixels) {
    // Too large a size is refused before any device work, so nothing is written past the texture's
    // edge.
    if (!texture || !pixels || width > texture->width || height > texture->height) return false;
    if (!EnsureTexture(texture)) return false;
    // A size of 0 or less writes nothing but still counts as success once the texture exists.
    if (width <= 0 || height <= 0) return true;
    const TextureCalls& calls = Calls();
    uint8_t* bits = nullptr;
    int pitch = 0;
    if (!calls.lock(texture->texture, false, width, height, bits, pitch)) return false;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * pitch);
        // Source rows are `width` wide, not the texture's width; ToDevicePixel swaps red and blue,
        // so 0x80112233 becomes 0x80332211.
        for (int x = 0; x < width; ++x) row[x] = ToDevicePixel(pixels[static_cast<size_t>(y) * width + x]);
    }
    calls.unlock(texture->texture);
    return true;
}

void DropTexture(Texture* texture) {
    if (!texture) return;
    // Removes every entry for this texture, so dropping one that was never listed also works.
    g_textures.erase(std::remove(g_textures.begin(), g_textures.end(), texture), g_textures.end());
    if (texture->texture && Calls().release) Calls().release(texture->texture);
    delete texture;
}

void SaveTexturesBack() {
    const TextureCalls& calls = Calls();
    for (Texture* texture : g_textures) {
        if (!texture->texture) continue;
        uint8_t* bits = nullptr;
        int pitch = 0;
        // Reads the whole texture with a read-only lock and stores it in Dear ImGui's byte order
        // as the device holds it.
        if (calls.lock(texture->texture, true, texture->width, texture->height, bits, pitch)) {
            texture->pixels.resize(static_cast<size_t>(texture->width) * texture->height);
            const size_t row = static_cast<size_t>(texture->width) * 4;
            for (int y = 0; y < texture->height; ++y)
                std::memcpy(texture->pixels.data() + y * texture->width, bits + static_cast<size_t>(y) * pitch, row);
            calls.unlock(texture->texture);
        }
        calls.release(texture->texture);
        // Null marks the texture as away, which makes EnsureTexture rebuild it from pixels.
        texture->texture = nullptr;
    }
}

}  // namespace ashen::overlay
