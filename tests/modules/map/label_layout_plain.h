// The label layout written plainly, with none of LabelLayout's short cuts:
// every candidate made, every test done in full. Tests compare the two.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/map/map_label_layout.h"

namespace label_layout_plain {

using ashen::map::LabelPlacement;
using ashen::map::MapLabel;
using Rect = ashen::map::LabelLayout::Rect;

// What one arrangement leaves for the next: each placed label's offset from
// its anchor, by identity.
using Offsets = std::unordered_map<uint64_t, std::pair<float, float>>;

// One arrangement; `offsets` is read as last frame's and replaced.
std::vector<LabelPlacement> Arrange(const Rect& bounds, const std::vector<Rect>& obstacles,
                                    const std::vector<MapLabel>& labels, Offsets& offsets);

}  // namespace label_layout_plain
