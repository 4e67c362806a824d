// The kit's image of the client's imports: a PE32+ image of headers and one
// import table, whose slots hold functions of the kit that play the system's.
#include <cstring>
#include <string>

#include "core/game/memory.h"
#include "core/game/window.h"
#include "core/patch/patch.h"
#include "sim/kit/fake_game.h"

namespace ashen::sim {

namespace {

// Size of the whole image; every header, table and name below is placed inside it at fixed
// offsets.
constexpr size_t kImportsBytes = 0x1000;
constexpr uint32_t kImportsNtHeaders = 0x80;
// RVA of the import descriptors; the lookup tables, slots and names follow them.
constexpr uint32_t kDescriptors = 0x200;
// Returned when the caller's buffer is missing or too small, with *length set to the size needed.
constexpr unsigned long kBufferOverflow = 111;

// One import: the library, the function, and the kit function stored in its slot.
struct ImportedName {
    const char* dll;
    const char* function;
    void* player;
};

// The host has no Direct3D: the game gets no object.
void* PlayDirect3DCreate9(unsigned) { return nullptr; }

int PlayShowWindow(uintptr_t window, int command) {
    if (FakeGame* game = FakeGame::Current()) game->shownWindows.emplace_back(window, command);
    return 1;
}

int PlaySetWindowPos(uintptr_t window, uintptr_t, int x, int y, int cx, int cy, uint32_t flags) {
    if (FakeGame* game = FakeGame::Current()) game->windowPositions.push_back({window, x, y, cx, cy, flags});
    return 1;
}

// Follows the two-call pattern: a null or short buffer gets the needed size, e.g. 2 adapters need
// 2 * sizeof(game::AdapterRecord) bytes; 87 comes back without a length pointer, 232 with no
// adapters.
unsigned long PlayGetAdaptersInfo(void* adapters, unsigned long* length) {
    if (!length) return 87;
    const FakeGame* game = FakeGame::Current();
    const int count = game ? game->adapters : 0;
    if (count <= 0) return 232;
    const unsigned long needed = static_cast<unsigned long>(count * sizeof(game::AdapterRecord));
    if (!adapters || *length < needed) {
        *length = needed;
        return kBufferOverflow;
    }
    auto* records = static_cast<game::AdapterRecord*>(adapters);
    std::memset(records, 0, needed);
    for (int i = 0; i < count; ++i) {
        game::AdapterRecord& record = records[i];
        const std::string name = "adapter " + std::to_string(i + 1);
        std::memcpy(record.adapterName, name.c_str(), name.size() + 1);
        record.index = static_cast<uint32_t>(i + 1);
        // Records are chained through next in array order, the last ending with nullptr; each
        // points its current address and gateway list at its own ipAddressList.
        record.next = i + 1 < count ? &records[i + 1] : nullptr;
        record.currentIpAddress = &record.ipAddressList;
        record.gatewayList.next = &record.ipAddressList;
    }
    return 0;
}

const ImportedName kNames[] = {
    {"d3d9.dll", "Direct3DCreate9", reinterpret_cast<void*>(&PlayDirect3DCreate9)},
    {"USER32.dll", "ShowWindow", reinterpret_cast<void*>(&PlayShowWindow)},
    {"USER32.dll", "SetWindowPos", reinterpret_cast<void*>(&PlaySetWindowPos)},
    {"IPHLPAPI.DLL", "GetAdaptersInfo", reinterpret_cast<void*>(&PlayGetAdaptersInfo)},
};

}  // namespace

void FakeGame::LayImports() {
    m_imports = std::make_unique<LowBlock>(kImportsBytes);
    const uintptr_t image = m_imports->At();
    // DOS signature, then at 0x3C the offset of the NT headers; the optional header starts 0x18
    // past them, after the 4-byte signature and 20-byte file header.
    game::Write<uint16_t>(image, 0x5A4D);
    game::Write<uint32_t>(image + 0x3C, kImportsNtHeaders);
    game::Write<uint32_t>(image + kImportsNtHeaders, 0x00004550);
    const uintptr_t optional = image + kImportsNtHeaders + 0x18;
    // 0x20B marks a PE32+ optional header, in which offset 108 counts the data directories and the
    // directory array starts at 112; entry 1, 8 bytes in, is the import directory, set to
    // kDescriptors.
    game::Write<uint16_t>(optional, 0x20B);
    game::Write<uint32_t>(optional + 108, 16);
    game::Write<uint32_t>(optional + 112 + 8, kDescriptors);

    // One descriptor per library, each with a lookup table and its slots,
    // then the names.
    const char* const dlls[] = {"d3d9.dll", "USER32.dll", "IPHLPAPI.DLL"};
    // Room for four 20-byte descriptors, one more than the libraries, before the first lookup
    // table.
    uint32_t next = kDescriptors + 20 * 4;
    uint32_t descriptor = kDescriptors;
    for (const char* dll : dlls) {
        size_t count = 0;
        for (const ImportedName& name : kNames) count += std::strcmp(name.dll, dll) == 0 ? 1 : 0;
        const uint32_t lookup = next;
        // Lookup table and slots each hold count entries plus one spare. Traced for d3d9.dll
        // (count 1): lookup 0x250, slots 0x260, its name entry at 0x270.
        const uint32_t slots = lookup + static_cast<uint32_t>(8 * (count + 1));
        next = slots + static_cast<uint32_t>(8 * (count + 1));
        size_t i = 0;
        for (const ImportedName& name : kNames) {
            if (std::strcmp(name.dll, dll) != 0) continue;
            const uint32_t hint = next;
            // Each name entry is a 2-byte hint followed by the function name, rounded up to 8
            // bytes: "Direct3DCreate9" takes 2 + 15 + 1 = 18, so 24.
            std::memcpy(reinterpret_cast<void*>(image + hint + 2), name.function, std::strlen(name.function) + 1);
            next += static_cast<uint32_t>((2 + std::strlen(name.function) + 1 + 7) & ~size_t{7});
            // The lookup entry holds the name entry's RVA, while the slot holds the kit function's
            // address where a loader would put the bound one.
            game::Write<uint64_t>(image + lookup + 8 * i, hint);
            std::memcpy(reinterpret_cast<void*>(image + slots + 8 * i), &name.player, sizeof name.player);
            ++i;
        }
        std::memcpy(reinterpret_cast<void*>(image + next), dll, std::strlen(dll) + 1);
        // Descriptor fields at 0, 12 and 16: lookup table, library name and slots.
        game::Write<uint32_t>(image + descriptor, lookup);
        game::Write<uint32_t>(image + descriptor + 12, next);
        game::Write<uint32_t>(image + descriptor + 16, slots);
        next += static_cast<uint32_t>((std::strlen(dll) + 1 + 7) & ~size_t{7});
        descriptor += 20;
    }
    // Import reads this image from here on, until UseImportsOf points it elsewhere.
    m_played.imports = image;
}

void FakeGame::UseImportsOf(uintptr_t image) { m_played.imports = image; }

// Reads the pointer in the slot FindImportSlot finds; nullptr when it finds none.
void* FakeGame::Import(const char* dll, const char* function) const {
    const uintptr_t slot = patch::FindImportSlot(m_played.imports, dll, function);
    if (slot == 0) return nullptr;
    void* value = nullptr;
    std::memcpy(&value, reinterpret_cast<const void*>(slot), sizeof value);
    return value;
}

}  // namespace ashen::sim
