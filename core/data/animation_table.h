// The Animations table (typed-table kind 5, "Data19", plain): each animation
// with one or eight facings and its named sequences of frame values.
//
//   u32 A; A animations: u32 id, facings, flag, a, b, c; u32 S;
//     S sequences: u32 L, L name bytes; u32 flag, flag, frame time, d; u32 F;
//                  F x facings frame values, facing by facing
//
// facings is 8 when the facings word is not zero, else 1. Ids are 0 or more
// and unique.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/typed_tables.h"

namespace ashen::data {

struct AnimationSequence {
    std::string name;
    bool firstFlag = false;
    bool secondFlag = false;
    int32_t frameTime = 0;  // in ticks of 15 ms
    int32_t numberD = 0;
    int32_t frameCount = 0;
    // frameCount x facings values; frame f at facing d is frames[f + frameCount x d].
    std::vector<int32_t> frames;

    bool operator==(const AnimationSequence&) const = default;
};

struct Animation {
    int32_t id = 0;
    int32_t numberA = 0;
    int32_t numberB = 0;
    int32_t numberC = 0;
    bool eightFacings = false;
    bool secondFlag = false;
    std::vector<AnimationSequence> sequences;

    bool operator==(const Animation&) const = default;
};

struct AnimationTable {
    bool loaded = false;
    std::vector<Animation> animations;
    uint64_t stamp = kNeverRead;

    bool Load(const std::string& path);
    bool Decode(std::string_view bytes);
    void Clear();
};

// The table read from the data folder's "Data19". Game thread only.
const AnimationTable& Animations();

// The frame value of the first sequence named `name` (case matters) at that
// frame and facing; -1 when there is none.
int32_t FrameOf(const Animation& animation, std::string_view name, int32_t frame, int32_t facing);
// The shape of an item: a frame of its animation when its object type is
// animated (the type's icon names the animation), else the "shape" of the
// map tile its icon names; -1 when there is none.
int32_t ItemShape(int32_t item, std::string_view name, int32_t frame, int32_t facing);

}  // namespace ashen::data
