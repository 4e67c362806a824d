// The Map module's decisions apart from its drawing: the table of the twelve
// map layers, and which map requests of other pages the window takes.
#pragma once

#include <cstdint>
#include <string>

#include "places/list_helpers.h"

namespace ashen::map {

struct Layer {
    const char* title;
    const char* key;  // "show_" + key is the layer's setting
    uint32_t colour;  // Dear ImGui's packing: alpha, blue, green, red
    int32_t icon;     // 0 dot, 1 dot with a white centre, 2 square, 3 diamond, 4 and 5 triangles up and down
    const char* group;
};

inline constexpr int kLayerCount = 12;
extern const Layer kLayers[kLayerCount];

// The zoom as the tool bar shows it: "1/8" .. "1/2", "1x" .. "8x".
std::string ZoomText(int32_t zoom);

// Whether the window takes a request: one for the character's own map,
// while in the world.
bool TakesRequest(const places::MapRequest& request, bool inWorld, int32_t playerMap);

}  // namespace ashen::map
