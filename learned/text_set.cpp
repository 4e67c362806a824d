/*
 * Looks up one member of a JSON object by exact name and, when that member is an array, replaces a
 * string set with the array's string items, skipping items of any other kind.
 */
#include "learned/text_set.h"

#include <cstring>

namespace ashen::learned {

bool ReadTextSet(const json::Json& value, const char* name, std::set<std::string>& texts) {
    if (value.kind != json::Object) return false;
    const size_t length = name ? std::strlen(name) : 0;
    for (const auto& [key, member] : value.members) {
        // A null name gives length 0, so only an empty key matches it, and memcmp is skipped
        // because there are no bytes to compare.
        if (key.size() != length || (length > 0 && std::memcmp(key.data(), name, length) != 0)) continue;
        if (member.kind != json::Array) return false;
        texts.clear();
        for (const json::Json& item : member.items) {
            if (item.kind == json::String) texts.insert(item.text);
        }
        return true;
    }
    return false;
}

}  // namespace ashen::learned
