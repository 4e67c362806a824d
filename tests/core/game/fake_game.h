// A whole synthetic game executable in which the pattern rows of a test table
// (the built-in rows, with the empty ones written for this image) find every
// one of the 118 names.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/patterns.h"
#include "tests/core/game/image_builder.h"

namespace ashen::game::test {

struct FakeGameOptions {
    uint32_t stamp = 0x6A0F1234;
    // A ninth call of fnComputeOutChecksum; the flush sites are then found by
    // byte rows of their own.
    bool ninthFlushCall = false;
    // Names left out of the image (their rows find nothing).
    std::vector<std::string> leftOut;
};

struct FakeGame {
    explicit FakeGame(const FakeGameOptions& options = {});

    ImageBuilder image;
    std::vector<AddressPattern> rows;  // 336 rows of the built-in shape
    AddressValues expected{};

private:
    std::deque<std::string> m_texts;
    const char* Keep(const std::string& text);
};

}  // namespace ashen::game::test
