/*
 * Looks up and sets named 64-bit values in a caller-owned table of at most kValueRows rows, whose
 * used count is an atomic. A lookup scans the used rows by name. A store overwrites a matching
 * row's value, or fills the next free row and only then publishes the larger count, so a reader
 * that sees the new count also sees the whole row.
 */
#include "loader/values.h"

#include <cstring>

namespace loader {

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kNameChars) == 0; }

namespace {

int Row(const NamedValue* rows, int32_t used, const char* name) {
    for (int i = 0; i < used; ++i)
        if (SameName(rows[i].name, name)) return i;
    return -1;
}

int32_t Used(const std::atomic<int32_t>& count) {
    const int32_t used = count.load(std::memory_order_acquire);
    // Clamps the count into 0..kValueRows (70 reads as 64, -1 as 0), so a scan never leaves the
    // array.
    return used < 0 ? 0 : used > kValueRows ? kValueRows : used;
}

}  // namespace

int64_t FindValue(const NamedValue* rows, const std::atomic<int32_t>& count, const char* name, int64_t fallback) {
    if (!name) return fallback;
    const int row = Row(rows, Used(count), name);
    if (row < 0) return fallback;
    return std::atomic_ref<const int64_t>(rows[row].value).load(std::memory_order_relaxed);
}

void StoreValue(NamedValue* rows, std::atomic<int32_t>& count, const char* name, int64_t value) {
    if (!name) return;
    const int32_t used = Used(count);
    const int row = Row(rows, used, name);
    if (row >= 0) {
        std::atomic_ref<int64_t>(rows[row].value).store(value, std::memory_order_relaxed);
        return;
    }
    if (used >= kValueRows) return;
    NamedValue& added = rows[used];
    std::memset(added.name, 0, sizeof added.name);
    std::strncpy(added.name, name, kNameChars);
    std::atomic_ref<int64_t>(added.value).store(value, std::memory_order_relaxed);
    count.store(used + 1, std::memory_order_release);
}

}  // namespace loader
