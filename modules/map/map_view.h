// The map window's picture of the world around the player: zoomable,
// draggable, following the player, built from the game's tiles and the world
// picture into one overlay texture that is rebuilt only when the view moves,
// on a timer, or after a drag.
#pragma once

#include <cstdint>
#include <vector>

#include "core/overlay/textures.h"

namespace ashen::map {

// What one Draw drew. Tile (x, y) lies on screen at
// (imageX + (x - left) * pixelsPerTile, imageY + (y - top) * pixelsPerTile).
struct MapViewFrame {
    bool shown = false;
    bool hovered = false;
    int32_t mouseX = 0, mouseY = 0;  // the tile under the mouse
    bool clickedLeft = false;
    bool clickedRight = false;
    float imageX = 0.0f, imageY = 0.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    float pixelsPerTile = 1.0f;
    int32_t left = 0, top = 0;
    int32_t tilesWide = 0, tilesHigh = 0;
};

// The nine zoom levels, smallest first: -k draws 2^k tiles per pixel, n >= 1
// draws n pixels per tile.
inline constexpr int32_t kZoomLevels[9] = {-3, -2, -1, 1, 2, 3, 4, 6, 8};
inline constexpr int kViewTextureSize = 1024;

// The level a value snaps to.
int32_t SnapZoom(int32_t value);

class MapView {
public:
    MapView() = default;
    ~MapView();
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    int32_t m_zoom = 2;
    bool m_follow = true;
    bool m_childOpen = false;  // the caller ends the child region and clears it
    bool m_pressedLeft = false;
    bool m_pressedRight = false;
    bool m_draggedLeft = false;
    bool m_draggedRight = false;
    bool m_deferred = false;  // the game's tiles are still to be added after a drag
    int32_t m_centreX = 0, m_centreY = 0;
    int32_t m_map = -1;
    float m_restX = 0.0f, m_restY = 0.0f;
    overlay::Texture* m_texture = nullptr;
    int32_t m_drawnLeft = 0, m_drawnTop = 0;
    int32_t m_drawnWidth = 0, m_drawnHeight = 0;
    int32_t m_drawnStep = 1;
    uint64_t m_nextRefresh = 0;  // 0 forces a rebuild
    std::vector<uint32_t> m_pixels;

    // Opens the child region `name` and draws into it.
    MapViewFrame Draw(const char* name);
    void SetZoom(int32_t value);
    // One level up (+1) or down (-1), stopping at the ends.
    void StepZoom(int32_t direction);

private:
    void Rebuild(int32_t left, int32_t top, int32_t across, int32_t down, int32_t step, bool dragging, uint64_t now);
    void HandleButton(int button, bool hovered, bool& pressed, bool& dragged, bool& clicked);
};

}  // namespace ashen::map
