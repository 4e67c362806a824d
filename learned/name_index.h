// A store's rows found by a name compared ignoring case, for the lookups a
// window makes for each of its rows each frame: made again when the store's
// generation, size or storage changes, and each hit checked against the
// row's name, so that a stale index is never believed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/text/text.h"
#include "learned/store.h"

namespace ashen::learned {

namespace detail {

// Names hashed and compared ignoring case, so that a lookup makes no
// lower-cased copy.
struct LowerHash {
    size_t operator()(const std::string& name) const {
        // FNV-1a over the lower-cased characters.
        uint64_t hash = 14695981039346656037ull;
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(text::LowerChar(c));
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};
struct SameLower {
    bool operator()(const std::string& a, const std::string& b) const { return text::SameLower(a, b); }
};

}  // namespace detail

template <class T>
class NameIndex {
public:
    // The name a row is found by; null leaves the row out of the index.
    using NameOf = const std::string* (*)(const T& row);

    explicit NameIndex(NameOf nameOf) : m_nameOf(nameOf) {}

    // The first row of the name (ignoring case) in the store; null when
    // none. `search(name)` walks the rows instead when a row was changed in
    // place since the index was made.
    template <class Search>
    T* Find(Store<T>& store, const std::string& name, Search&& search) {
        if (name.empty()) return nullptr;
        std::vector<T>& rows = store.m_rows;
        if (!m_built || m_generation != store.Generation() || m_data != rows.data() || m_size != rows.size()) Build(store);
        const auto found = m_at.find(name);
        if (found == m_at.end()) return nullptr;
        if (found->second < rows.size()) {
            const std::string* held = m_nameOf(rows[found->second]);
            if (held && text::SameLower(*held, name)) return &rows[found->second];
        }
        m_built = false;  // the rows were changed in place: search them
        return search(name);
    }

private:
    void Build(const Store<T>& store) {
        const std::vector<T>& rows = store.m_rows;
        m_built = true;
        m_generation = store.Generation();
        m_data = rows.data();
        m_size = rows.size();
        m_at.clear();
        // The first row of a name wins, as in the store's own search.
        for (size_t i = 0; i < rows.size(); ++i)
            if (const std::string* name = m_nameOf(rows[i])) m_at.emplace(*name, i);
    }

    NameOf m_nameOf;
    bool m_built = false;
    int32_t m_generation = 0;
    const T* m_data = nullptr;
    size_t m_size = 0;
    std::unordered_map<std::string, size_t, detail::LowerHash, detail::SameLower> m_at;
};

}  // namespace ashen::learned
