// Positions of rows (0, 1, ...) found again by a key of the caller's: an
// open-addressed table of positions filed by the key's hash, which makes no
// allocation per row. The caller hashes its keys and tells whether the row
// at a position has the key looked for; each key is added once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ashen::record {

class PositionIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void Clear() {
        m_slots.clear();
        m_mask = 0;
        m_count = 0;
    }
    // Takes every position out, keeping the room.
    void Forget() {
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
        m_count = 0;
    }
    // Room for `count` positions in all without growing.
    void Reserve(size_t count) {
        if (2 * count > m_slots.size()) Rehash(count);
    }
    // The position filed under `hash` whose row `has(position)` the key;
    // kNone when there is none.
    template <class Has>
    uint32_t Find(uint64_t hash, Has has) const {
        if (m_mask == 0) return kNone;
        const uint32_t tag = Tag(hash);
        for (size_t at = Start(tag);; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.position == kNone) return kNone;
            if (slot.tag == tag && has(slot.position)) return slot.position;
        }
    }
    // Files the position under `hash`; no position of the same key is filed yet.
    void Add(uint64_t hash, uint32_t position) {
        if (2 * (m_count + 1) > m_slots.size()) Rehash(m_count + 1);
        const uint32_t tag = Tag(hash);
        PlaceAt({tag, position}, Start(tag));
        ++m_count;
    }

private:
    struct Slot {
        uint32_t tag = 0;  // the hash folded to 32 bits
        uint32_t position = kNone;
    };

    static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
    // Where the probe for a tag begins: the tag spread over the table.
    size_t Start(uint32_t tag) const {
        return static_cast<size_t>((tag * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }
    void PlaceAt(Slot slot, size_t at) {
        while (m_slots[at].position != kNone) at = (at + 1) & m_mask;
        m_slots[at] = slot;
    }
    // Room for at least twice `count` slots, the filed positions kept.
    void Rehash(size_t count) {
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        for (const Slot& slot : old)
            if (slot.position != kNone) PlaceAt(slot, Start(slot.tag));
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;  // the slots' count less one, once there are slots
    size_t m_count = 0;
};

}  // namespace ashen::record
