// The code patcher: call wraps, mid-function detours, pointer-table and
// import-table replacements, each write recorded with the bytes it replaced
// so that every patch can be undone, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ashen::patch {

// One write: where, and the bytes that stood there before.
struct Undo {
    uintptr_t address = 0;
    std::vector<uint8_t> bytes;
};
using UndoRecords = std::vector<Undo>;

// Writes since the last commit, and committed writes, in the order of writing.
extern UndoRecords g_pending;
extern UndoRecords g_installed;

// A hook called from a thunk: no arguments, no result, none of the game's
// registers to see.
using Hook = void (*)();

// Writes `length` bytes over `address` and records the undo in g_pending.
// False when the memory could not be made writable (nothing written).
bool WriteCode(uintptr_t address, const uint8_t* bytes, size_t length);
void KeepUndo(UndoRecords& list, Undo record);
// Restores a list's records from the last to the first and empties it.
void UndoList(UndoRecords& list);

// Redirects the call at `site` (E8 rel32 to `expectedTarget`) through a thunk
// that calls `before`, the target, then `after`. Either hook may be null.
bool WrapCall(uintptr_t site, uintptr_t expectedTarget, Hook before, Hook after);
// Replaces `length` (5..16) bytes at `site`, which must equal
// `expectedBytes`, by a call of a thunk that runs those bytes and then `hook`.
bool InsertMid(uintptr_t site, const uint8_t* expectedBytes, size_t length, Hook hook);
// Puts `replacement` in entry `index` of a table of pointers. Answers the
// pointer that stood there, or null when nothing was replaced.
void* ReplacePointer(void* table, size_t index, void* replacement);
// Replaces the executable's import of `functionName` from `dllName`. Answers
// the pointer that stood in the import slot, or null.
void* PatchImport(const char* dllName, const char* functionName, void* replacement);

void CommitPending();
void UndoPending();
void UndoAll();
// Forget the records without touching the game (static clean-up at unload).
void FreePending();
void FreeInstalled();

// ---- The machine code, built apart from the writing so tests can check it.
inline constexpr size_t kThunkPageSize = 4096;
inline constexpr size_t kThunkSlotSize = 128;
inline constexpr size_t kSaveBlockSize = 30;

// Appends the register-saving block that calls `hook`; `at` is the address
// of the block's first byte.
void AppendSaveBlock(std::vector<uint8_t>& code, uint32_t at, uint32_t hook);
// The thunk of WrapCall, to stand at `thunk` (hooks 0 when absent).
std::vector<uint8_t> WrapThunk(uint32_t thunk, uint32_t target, uint32_t before, uint32_t after);
// The thunk of InsertMid, to stand at `thunk` (hook 0 when absent).
std::vector<uint8_t> MidThunk(uint32_t thunk, const uint8_t* displaced, size_t length, uint32_t hook);
// E8 rel32 from `from` to `to`, followed by NOPs up to `length` bytes (>= 5).
std::vector<uint8_t> CallBytes(uint32_t from, uint32_t to, size_t length);

// A free 128-byte slot of thunk memory (pages of 4096 bytes, never freed), or
// 0 when no page could be had.
uintptr_t TakeThunkSlot();

// A 64-bit build cannot run the 32-bit thunks, and its hooks may lie above
// 4 GB, out of the thunks' reach. Its thunk slots therefore also hold, behind
// the code, what the thunk runs in full width, so that a program playing the
// client on such a build can run the hooks of a patched site itself. The
// shipped 32-bit build writes no record.
struct ThunkRecord {
    uint64_t mark = 0;       // kThunkRecordMark
    uintptr_t target = 0;    // the function a wrapped call calls; 0 for a detour
    Hook before = nullptr;   // runs before the target
    Hook after = nullptr;    // runs after the target, or after a detour's displaced bytes
};
inline constexpr size_t kThunkRecordOffset = 96;
inline constexpr uint64_t kThunkRecordMark = 0x6B6E756854574B54ull;
// The record of the thunk that the E8 call at `site` leads to; null when the
// site holds no call, or its call leads to no thunk with a record. The call's
// destination must be readable memory (a site of the caller's own fake code).
const ThunkRecord* ThunkRecordAt(uintptr_t site);

// The import address table slot of `functionName` from `dllName` in the PE
// image mapped at `module` (PE32 or PE32+), or 0.
uintptr_t FindImportSlot(uintptr_t module, const char* dllName, const char* functionName);
// PatchImport on the image mapped at `module`.
void* PatchImportIn(uintptr_t module, const char* dllName, const char* functionName, void* replacement);

}  // namespace ashen::patch
