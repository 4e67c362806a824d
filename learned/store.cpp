#include "learned/store.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "core/log/log.h"

namespace ashen::record {

bool HasNestedListMarker(const std::string& text) {
    return text.compare(0, sizeof kNestedListMarker - 1, kNestedListMarker) == 0;
}

}  // namespace ashen::record

namespace ashen::learned {

namespace {

// One object, made at the first store's joining, so that it outlives every
// store.
struct Registry {
    std::vector<Base*> stores;
    // The stores whose Load ran to its end in the last load walk.
    std::set<const Base*> loaded;
    // Sections that no store may write in this session.
    std::set<std::string> held;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool SharesWith(const Base* store, const std::string& title) { return store->Title() == title; }

}  // namespace

uint64_t FingerprintMore(uint64_t hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFingerprintPrime;
    }
    hash ^= 0x1F;
    hash *= kFingerprintPrime;
    return hash;
}

std::vector<Base*>& AllStores() { return TheRegistry().stores; }

void LoadAllStores() {
    Registry& walks = TheRegistry();
    walks.loaded.clear();
    // Stores are never added while the host walks; a copy keeps the walk
    // sound all the same.
    const std::vector<Base*> stores = AllStores();
    for (Base* store : stores) {
        store->Load();
        walks.loaded.insert(store);
    }
}

void SaveAllStores(uint64_t now, bool force) {
    const Registry& walks = TheRegistry();
    const std::vector<Base*> stores = AllStores();
    for (Base* store : stores) {
        const std::string& title = store->Title();
        if (walks.held.count(title)) continue;
        const bool sectionLoaded = std::all_of(stores.begin(), stores.end(), [&](const Base* other) {
            return !SharesWith(other, title) || walks.loaded.count(other) != 0;
        });
        if (!sectionLoaded) continue;
        store->SaveIfChanged(now, force);
    }
}

namespace detail {

int64_t ReadDecimal(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (!any) return 0;
    if (!negative) return static_cast<int64_t>(value);
    return value == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
}

uint64_t ReadHex(std::string_view text) {
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}

std::string Hex16(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

void LogNote(const std::string& title, const std::string& list, const std::string& text) {
    log::Info("%s: the list \"%s\" %s", title.c_str(), list.c_str(), text.c_str());
}

void Leave(Base* store) {
    std::vector<Base*>& stores = AllStores();
    const auto first = std::find(stores.begin(), stores.end(), store);
    if (first != stores.end()) stores.erase(std::remove(first, stores.end(), store), stores.end());
    TheRegistry().loaded.erase(store);
}

void HoldSection(const std::string& title) { TheRegistry().held.insert(title); }

bool ClaimedByAnother(const Base* self, const std::string& title, const std::string& key) {
    int number = 0;
    for (const Base* other : AllStores()) {
        // A store of the same list is the same kind of store: its keys are not another's.
        if (other == self || !SharesWith(other, title) || other->ListName() == self->ListName()) continue;
        const std::string& list = other->ListName();
        if (record::NumberAfter(key, list, number) || record::NumberAfter(key, list + ".gone", number) ||
            record::NumberAfter(key, list + ".from", number)) {
            return true;
        }
        for (const std::string& nested : other->Columns()) {
            if (record::NumberAfter(key, nested, number)) return true;
        }
    }
    return false;
}

}  // namespace detail

}  // namespace ashen::learned
