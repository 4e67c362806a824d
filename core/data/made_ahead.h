// A value made ahead on a worker thread and handed whole to the game's
// thread, as the read-ahead hands over the record tables, except that the
// game's thread never waits for it: asked for before it is finished (not
// begun, or still being made), the slot becomes the game's thread's, which
// makes the value itself; the worker then skips it, or drops what it made.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace ashen::data {

template <class Value>
class MadeAhead {
public:
    // Worker thread: makes the value with `make` unless the game's thread
    // has taken the slot first.
    template <class Maker>
    void Make(Maker&& make) {
        int32_t state = kNotBegun;
        if (!m_state.compare_exchange_strong(state, kMaking)) return;
        m_made = std::forward<Maker>(make)();
        state = kMaking;
        // The game's thread took the slot while the value was made: nobody
        // reads it now.
        if (!m_state.compare_exchange_strong(state, kMade)) m_made = Value{};
    }

    // Game thread: the finished value, once; nothing when it is not
    // finished (the slot is then taken, and the worker's value not used) or
    // was taken before. Never waits.
    std::optional<Value> Take() {
        int32_t state = m_state.load();
        while (state != kTaken) {
            if (state == kMade) {
                std::optional<Value> made(std::move(m_made));
                m_made = Value{};
                m_state.store(kTaken);
                return made;
            }
            if (m_state.compare_exchange_weak(state, kTaken)) return std::nullopt;
        }
        return std::nullopt;
    }

    // Game thread, no worker making: back to not begun (tests).
    void Forget() {
        m_made = Value{};
        m_state.store(kNotBegun);
    }

private:
    // The worker moves the slot from kNotBegun to kMaking to kMade; the
    // game's thread moves it from any of them to kTaken.
    static constexpr int32_t kNotBegun = 0;
    static constexpr int32_t kMaking = 1;
    static constexpr int32_t kMade = 2;
    static constexpr int32_t kTaken = 3;

    std::atomic<int32_t> m_state{kNotBegun};
    Value m_made{};  // the worker's while kMaking; the game's thread's once kMade
};

}  // namespace ashen::data
