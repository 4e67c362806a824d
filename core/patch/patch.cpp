/*
 * Patches code in the running process and can take every patch back. WrapCall and InsertMid
 * redirect a 32-bit call site to a small generated thunk. ReplacePointer and the import patchers
 * overwrite a pointer slot in a table. Each byte write goes through WriteCode, which records the
 * old bytes in g_pending. CommitPending moves those records to g_installed, and UndoPending or
 * UndoAll write the bytes back, newest first. Thunks come from fixed-size slots of pages allocated
 * on demand, and on a 64-bit build each slot also holds a ThunkRecord that ThunkRecordAt reads
 * back.
 */
#include "core/patch/patch.h"

#include <cstring>
#include <string>

#include "core/log/log.h"
#include "core/platform/platform.h"

namespace ashen::patch {

UndoRecords g_pending;
UndoRecords g_installed;

namespace {

// The current thunk page and the offset of its next free slot; the first
// request allocates a page.
uintptr_t g_thunkPage = 0;
// Starting the offset at the page size makes the first TakeThunkSlot find no room and allocate a
// page.
size_t g_thunkOffset = kThunkPageSize;

constexpr uint8_t kCall = 0xE8;
constexpr uint8_t kJump = 0xE9;
constexpr uint8_t kReturn = 0xC3;
constexpr uint8_t kNop = 0x90;

void AppendRel32(std::vector<uint8_t>& code, uint8_t opcode, uint32_t at, uint32_t to) {
    // The displacement counts from the end of the 5-byte instruction. From 0x1000 to 0x2000 it is
    // 0x2000 - 0x1005 = 0xFFB. Unsigned wrap-around gives backward targets.
    const uint32_t displacement = to - (at + 5);
    code.push_back(opcode);
    // The displacement is stored little-endian, low byte first.
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(displacement >> (8 * i)));
}

bool Fits32(uint64_t value) { return value <= 0xFFFFFFFFull; }

// A hook's address in a thunk's code. On a 64-bit build, whose thunks never
// run, a hook above 4 GB is left out of the code and found in the thunk's record.
uint32_t Address32(Hook hook) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(hook);
    // Zero means "no hook" to WrapThunk and MidThunk, so such a hook gets no call in the code.
    return Fits32(address) ? static_cast<uint32_t>(address) : 0;
}

// Writes a thunk's code into its slot (and, on a 64-bit build, its record).
void WriteThunk(uintptr_t thunk, const std::vector<uint8_t>& code, const ThunkRecord& record) {
    std::memcpy(reinterpret_cast<void*>(thunk), code.data(), code.size());
#if UINTPTR_MAX > 0xFFFFFFFFu
    // Guarantees the record ends inside its own slot.
    static_assert(kThunkRecordOffset + sizeof(ThunkRecord) <= kThunkSlotSize);
    std::memcpy(reinterpret_cast<void*>(thunk + kThunkRecordOffset), &record, sizeof record);
#else
    (void)record;
#endif
    platform::FlushCode(thunk, code.size());
}

// Writes over memory that may be read-only code, with the protection given
// back and the instruction cache flushed. False when it could not be made writable.
bool Overwrite(uintptr_t address, const void* bytes, size_t length) {
    uint32_t previous = 0;
    if (!platform::UnprotectMemory(address, length, previous)) return false;
    std::memcpy(reinterpret_cast<void*>(address), bytes, length);
    platform::RestoreProtection(address, length, previous);
    platform::FlushCode(address, length);
    return true;
}

template <typename T>
T Load(uintptr_t address) {
    // Goes through memcpy, so unaligned addresses are read without a cast-and-dereference.
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

}  // namespace

// Wraps a call to `hook` so that all general registers, the flags and the FPU/SSE state are as
// before when it returns. `at` is the block's own address, needed because the call's displacement
// is relative to where the call sits. fxsave needs a 16-byte-aligned area, hence the rounding down
// after reserving 512 bytes.
void AppendSaveBlock(std::vector<uint8_t>& code, uint32_t at, uint32_t hook) {
    static const uint8_t kHead[] = {
        0x60,                                // pushad
        0x9C,                                // pushfd
        0x89, 0xE5,                          // mov ebp, esp
        0x81, 0xEC, 0x00, 0x02, 0x00, 0x00,  // sub esp, 512
        0x83, 0xE4, 0xF0,                    // and esp, -16
        0x0F, 0xAE, 0x04, 0x24,              // fxsave [esp]
    };
    static const uint8_t kTail[] = {
        0x0F, 0xAE, 0x0C, 0x24,  // fxrstor [esp]
        0x89, 0xEC,              // mov esp, ebp
        0x9D,                    // popfd
        0x61,                    // popad
    };
    code.insert(code.end(), kHead, kHead + sizeof kHead);
    // The call sits right after the head, so its address is `at` plus the head's size.
    AppendRel32(code, kCall, at + static_cast<uint32_t>(sizeof kHead), hook);
    code.insert(code.end(), kTail, kTail + sizeof kTail);
}

// With only `before`: a save block, then a jump to the target, which returns straight to the
// original caller. With `after`: a call to the target, then a save block for `after`, then a
// return. Because the save block restores all registers, `after` leaves the target's register
// results unchanged. Each piece's address is `thunk` plus the bytes emitted so far.
std::vector<uint8_t> WrapThunk(uint32_t thunk, uint32_t target, uint32_t before, uint32_t after) {
    std::vector<uint8_t> code;
    if (before) AppendSaveBlock(code, thunk, before);
    if (after) {
        AppendRel32(code, kCall, thunk + static_cast<uint32_t>(code.size()), target);
        AppendSaveBlock(code, thunk + static_cast<uint32_t>(code.size()), after);
        code.push_back(kReturn);
    } else {
        AppendRel32(code, kJump, thunk + static_cast<uint32_t>(code.size()), target);
    }
    return code;
}

// The displaced instructions are copied as they stand to the thunk's start. The hook's save block
// follows them, and the final return goes back to the instruction after the call at the site.
std::vector<uint8_t> MidThunk(uint32_t thunk, const uint8_t* displaced, size_t length, uint32_t hook) {
    std::vector<uint8_t> code(displaced, displaced + length);
    if (hook) AppendSaveBlock(code, thunk + static_cast<uint32_t>(code.size()), hook);
    code.push_back(kReturn);
    return code;
}

// Pads with no-ops up to `length`. The call returns to from + 5, and the leftover bytes then do
// nothing. For example, a length of 7 gives the 5-byte call and 2 no-ops.
std::vector<uint8_t> CallBytes(uint32_t from, uint32_t to, size_t length) {
    std::vector<uint8_t> code;
    AppendRel32(code, kCall, from, to);
    while (code.size() < length) code.push_back(kNop);
    return code;
}

uintptr_t TakeThunkSlot() {
    // A full page is not freed, since thunks in it stay live. A new page is taken, and the offset
    // only moves forward.
    if (g_thunkOffset + kThunkSlotSize > kThunkPageSize) {
        void* page = platform::AllocCode(kThunkPageSize);
        // A failed allocation returns 0 and leaves the state unchanged, so the next request tries
        // again.
        if (!page) return 0;
        g_thunkPage = reinterpret_cast<uintptr_t>(page);
        g_thunkOffset = 0;
    }
    const uintptr_t slot = g_thunkPage + g_thunkOffset;
    g_thunkOffset += kThunkSlotSize;
    return slot;
}

bool WriteCode(uintptr_t address, const uint8_t* bytes, size_t length) {
    uint32_t previous = 0;
    if (!platform::UnprotectMemory(address, length, previous)) return false;
    Undo record;
    record.address = address;
    // The old bytes are read after unprotecting, so the copy is taken from memory already
    // writable.
    record.bytes.assign(reinterpret_cast<const uint8_t*>(address), reinterpret_cast<const uint8_t*>(address) + length);
    std::memcpy(reinterpret_cast<void*>(address), bytes, length);
    platform::RestoreProtection(address, length, previous);
    platform::FlushCode(address, length);
    // Only the write itself is undoable. The thunk's slot is not recorded.
    KeepUndo(g_pending, std::move(record));
    return true;
}

void KeepUndo(UndoRecords& list, Undo record) { list.push_back(std::move(record)); }

void UndoList(UndoRecords& list) {
    // Newest first, so a spot written twice ends with its original bytes. The second record holds
    // the first patch's bytes, and the first record's bytes are written last.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!it->bytes.empty()) Overwrite(it->address, it->bytes.data(), it->bytes.size());
    list.clear();
}

bool WrapCall(uintptr_t site, uintptr_t expectedTarget, Hook before, Hook after) {
    // The site must hold a call whose target, computed modulo 2^32 from its displacement, is the
    // expected one.
    const bool isCall = Fits32(site) && Load<uint8_t>(site) == kCall &&
                        static_cast<uint32_t>(site) + 5 + Load<uint32_t>(site + 1) == expectedTarget;
    if (!isCall) {
        log::Error("WrapCall: %08X is not a call to %08X", static_cast<unsigned>(site),
                   static_cast<unsigned>(expectedTarget));
        return false;
    }
    const uintptr_t thunk = TakeThunkSlot();
    // The thunk's rel32 calls reach only 32-bit addresses (always so in the game's process).
    if (thunk == 0 || !Fits32(thunk)) return false;
    const std::vector<uint8_t> code = WrapThunk(static_cast<uint32_t>(thunk), static_cast<uint32_t>(expectedTarget),
                                                Address32(before), Address32(after));
    // The record keeps the full-width hook pointers, even those that Address32 left out of the
    // code.
    WriteThunk(thunk, code, ThunkRecord{kThunkRecordMark, expectedTarget, before, after});
    const std::vector<uint8_t> call = CallBytes(static_cast<uint32_t>(site), static_cast<uint32_t>(thunk), 5);
    return WriteCode(site, call.data(), call.size());
}

bool InsertMid(uintptr_t site, const uint8_t* expectedBytes, size_t length, Hook hook) {
    // The site must have room for the 5-byte call and match the expected bytes exactly. Anything
    // else is refused before anything is written.
    const bool expected = length >= 5 && length <= 16 && Fits32(site) && expectedBytes &&
                          std::memcmp(reinterpret_cast<const void*>(site), expectedBytes, length) == 0;
    if (!expected) {
        log::Error("InsertMid: unexpected code at %08X", static_cast<unsigned>(site));
        return false;
    }
    const uintptr_t thunk = TakeThunkSlot();
    if (thunk == 0 || !Fits32(thunk)) return false;
    const std::vector<uint8_t> code = MidThunk(static_cast<uint32_t>(thunk), expectedBytes, length, Address32(hook));
    // A target of 0 in the record marks a mid insert rather than a wrapped call.
    WriteThunk(thunk, code, ThunkRecord{kThunkRecordMark, 0, nullptr, hook});
    const std::vector<uint8_t> call = CallBytes(static_cast<uint32_t>(site), static_cast<uint32_t>(thunk), length);
    return WriteCode(site, call.data(), call.size());
}

void* ReplacePointer(void* table, size_t index, void* replacement) {
    if (!table) return nullptr;
    const uintptr_t entry = reinterpret_cast<uintptr_t>(table) + sizeof(void*) * index;
    void* old = Load<void*>(entry);
    // Null when the pointer is already the replacement or the write failed; otherwise the previous
    // pointer.
    if (old == replacement) return nullptr;
    if (!WriteCode(entry, reinterpret_cast<const uint8_t*>(&replacement), sizeof replacement)) return nullptr;
    return old;
}

const ThunkRecord* ThunkRecordAt(uintptr_t site) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    if (site == 0 || !Fits32(site) || Load<uint8_t>(site) != kCall) return nullptr;
    // The thunk's address is the call's target, worked out as a 32-bit value.
    const uintptr_t thunk = static_cast<uint32_t>(static_cast<uint32_t>(site) + 5 + Load<uint32_t>(site + 1));
    // Thunks start on a slot boundary of thunk memory.
    if (thunk == 0 || thunk % kThunkSlotSize != 0) return nullptr;
    const auto* record = reinterpret_cast<const ThunkRecord*>(thunk + kThunkRecordOffset);
    return record->mark == kThunkRecordMark ? record : nullptr;
#else
    (void)site;
    return nullptr;
#endif
}

uintptr_t FindImportSlot(uintptr_t module, const char* dllName, const char* functionName) {
    // Both header signature checks must pass, or the image is not read.
    if (!module || !dllName || !functionName || Load<uint16_t>(module) != 0x5A4D) return 0;
    // The offset of the next headers is stored at 0x3C of the image.
    const uintptr_t nt = module + Load<uint32_t>(module + 0x3C);
    if (Load<uint32_t>(nt) != 0x00004550) return 0;
    const uintptr_t optional = nt + 0x18;
    const uint16_t magic = Load<uint16_t>(optional);
    bool wide = false;
    if (magic == 0x20B)
        wide = true;
    else if (magic != 0x10B)
        return 0;
    // Slots are pointer-sized: only an image of this build's own format.
    if (wide != (sizeof(void*) == 8)) return 0;
    // The data directories and their count sit at different offsets in the two layouts. The import
    // directory is the second one, 8 bytes in.
    const uintptr_t directories = optional + (wide ? 112 : 96);
    const uint32_t directoryCount = Load<uint32_t>(optional + (wide ? 108 : 92));
    if (directoryCount < 2) return 0;
    const uint32_t importRva = Load<uint32_t>(directories + 8);
    if (importRva == 0) return 0;

    const size_t entrySize = wide ? 8 : 4;
    const uint64_t ordinalFlag = wide ? (1ull << 63) : (1ull << 31);
    const std::string wanted = dllName;
    // Bounded walks: a damaged table cannot hang the caller.
    for (uintptr_t d = module + importRva, n = 0; n < 4096; d += 20, ++n) {
        const uint32_t nameRva = Load<uint32_t>(d + 12);
        if (nameRva == 0) break;
        const uint32_t lookupRva = Load<uint32_t>(d);
        const uint32_t slotsRva = Load<uint32_t>(d + 16);
        if (lookupRva == 0 || !platform::SameName(reinterpret_cast<const char*>(module + nameRva), wanted)) continue;
        for (size_t i = 0; i < 65536; ++i) {
            const uintptr_t lookup = module + lookupRva + entrySize * i;
            const uint64_t entry = wide ? Load<uint64_t>(lookup) : Load<uint32_t>(lookup);
            if (entry == 0) break;
            // Entries imported by ordinal have no name to compare and are skipped.
            if (entry & ordinalFlag) continue;
            // The name follows a 2-byte field at the start of the entry.
            const char* name = reinterpret_cast<const char*>(module + static_cast<uint32_t>(entry) + 2);
            // The address table runs parallel to the lookup table, so the same index gives the
            // slot.
            if (std::strcmp(name, functionName) == 0) return module + slotsRva + entrySize * i;
        }
    }
    return 0;
}

void* PatchImportIn(uintptr_t module, const char* dllName, const char* functionName, void* replacement) {
    const uintptr_t slot = FindImportSlot(module, dllName, functionName);
    if (slot == 0) return nullptr;
    void* old = Load<void*>(slot);
    // Goes through WriteCode, so the import patch is undone like any other.
    if (!WriteCode(slot, reinterpret_cast<const uint8_t*>(&replacement), sizeof replacement)) return nullptr;
    return old;
}

void* PatchImport(const char* dllName, const char* functionName, void* replacement) {
    return PatchImportIn(platform::MainImage(), dllName, functionName, replacement);
}

void CommitPending() {
    // Moves the pending records to the end of g_installed, keeping their order, so UndoAll still
    // restores newest first.
    for (Undo& record : g_pending) g_installed.push_back(std::move(record));
    g_pending.clear();
}

void UndoPending() { UndoList(g_pending); }

void UndoAll() {
    UndoList(g_pending);
    UndoList(g_installed);
}

// Swapping with an empty vector frees the records' memory without writing anything back.
void FreePending() { UndoRecords().swap(g_pending); }

void FreeInstalled() { UndoRecords().swap(g_installed); }

}  // namespace ashen::patch
