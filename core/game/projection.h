// Screen projection: where the client draws a map tile or an object, which
// tile lies under a screen point, the mouse position and the window in front.
//
// The client draws its world into an 800 x 600 view of 39 x 26 pixel tiles,
// each row of tiles shifted left by half its height, and stretches the view
// into its world window's inner area (its width less 3 by its height less 19).
#pragma once

#include <array>
#include <cstdint>

namespace ashen::game {

inline constexpr int kTileWidth = 39;
inline constexpr int kTileHeight = 26;
inline constexpr int kViewPixelsX = 800;
inline constexpr int kViewPixelsY = 600;

// What ViewGeometry fills: the world pixel of the view's top-left corner, the
// screen position of that corner and the screen pixels per view pixel.
struct ViewFrame {
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Top-left, top-right, bottom-right, bottom-left.
struct TileQuad {
    std::array<ScreenPoint, 4> corners{};
};

// False without a view or a world window, or when the world window is too
// small (the scroll values are written then).
bool ViewGeometry(ViewFrame& frame);
bool WorldViewRect(float& x, float& y, float& width, float& height);
// The screen corners of a tile; tiles outside the view give points outside it.
bool TileToScreen(int32_t tileX, int32_t tileY, TileQuad* quad);
// False when the tile's centre lies outside the view.
bool TileCenterToScreen(int32_t tileX, int32_t tileY, float& x, float& y);
// False outside the view.
bool ScreenToTile(float screenX, float screenY, int32_t& tileX, int32_t& tileY);
bool TileSizeOnScreen(float& width, float& height);
// The centre and size of the object's sprite on the screen; false when it is not drawn.
bool ObjectOnScreen(uint32_t objectId, float& centreX, float& centreY, float& width, float& height);
bool ObjectAnchorOnScreen(uint32_t objectId, float& x, float& y);
bool MousePosition(float& x, float& y);
// The bounds of the window held in front; false (nothing written) without a
// shown one, else whether it has an area.
bool FocusWindowRect(float& left, float& top, float& right, float& bottom);

}  // namespace ashen::game
