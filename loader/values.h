// The named 64-bit values that the loader keeps for the main library across
// reloads. Portable: the host tests check the table directly.
#pragma once

#include <atomic>
#include <cstdint>

namespace loader {

constexpr int kValueRows = 64;
constexpr int kNameChars = 23;  // a name's characters that count; the 24th is always NUL

struct NamedValue {
    char name[kNameChars + 1];
    alignas(8) int64_t value;
};

// Two names are the same when their first 23 characters are equal.
bool SameName(const char* a, const char* b);

// The value of `name` among the first `count` rows, or `fallback` when the
// name is null or not there.
int64_t FindValue(const NamedValue* rows, const std::atomic<int32_t>& count, const char* name, int64_t fallback);

// Changes the row of `name`, or appends one; a null name, or a new name when
// every row is used, changes nothing. One thread writes at a time; readers on
// other threads see a new row only once it is whole.
void StoreValue(NamedValue* rows, std::atomic<int32_t>& count, const char* name, int64_t value);

}  // namespace loader
