// The interface block that the loader owns and hands to the main library's
// AshenStart. The two libraries are built apart and meet only here, so the
// order of the ten words is fixed; in the shipped 32-bit build every word is
// 32 bits wide and the block is 40 bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

struct _EXCEPTION_POINTERS;

namespace loader {

using CrashCallback = void (*)(_EXCEPTION_POINTERS* pointers);

struct LoaderBlock {
    uint32_t size = 0;                      // 0: 40, the block's size in bytes
    uint32_t version = 0;                   // 1: 1; 0 from a loader that cannot reload
    uint32_t reloads = 0;                   // 2: reloads done in this game process
    const char* installedPath = nullptr;    // 3: the installed main library, or null
    // 4: the named 64-bit value, or the default (low and high words) when unknown.
    int64_t (*GetValue)(const char* name, uint32_t low, uint32_t high) = nullptr;
    // 5: creates or changes a named value.
    void (*SetValue)(const char* name, uint32_t low, uint32_t high) = nullptr;
    // 6: sets the crash callback, or clears it with null.
    void (*SetCrashCallback)(CrashCallback callback) = nullptr;
    // 7: puts the loader's exception filter in front again.
    void (*ReinstallCrashFilter)() = nullptr;
    // 8: asks for a reload on a timer of the given game window.
    void (*RequestReload)(void* window) = nullptr;
    // 9: the text of the last reload request's outcome; never null.
    const char* (*ReloadStatus)() = nullptr;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(LoaderBlock) == 40, "the loader block is ten 32-bit words");
#endif

// Reads a named value through the block; the default when the block has no
// reader.
inline int64_t GetValue(const LoaderBlock& block, const char* name, int64_t fallback) {
    if (!block.GetValue) return fallback;
    const uint64_t bits = static_cast<uint64_t>(fallback);
    return block.GetValue(name, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

// The installed main library's path that the block names, or empty where it
// names none or one longer than a Windows path.
inline std::string_view InstalledPath(const LoaderBlock& block) {
    constexpr size_t kLongestPath = 260;
    if (!block.installedPath) return {};
    const size_t length = strnlen(block.installedPath, kLongestPath + 1);
    return length <= kLongestPath ? std::string_view(block.installedPath, length) : std::string_view();
}

inline void SetValue(const LoaderBlock& block, const char* name, int64_t value) {
    if (!block.SetValue) return;
    const uint64_t bits = static_cast<uint64_t>(value);
    block.SetValue(name, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

}  // namespace loader
