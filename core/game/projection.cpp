/*
 * Converts between the client's world pixels, its 800 x 600 view and the screen. Measure reads the
 * view's centre and size and the world window's bounds into a Geometry on each call, and nothing
 * is cached. Project and the tile functions all apply the same skewed mapping, in which each view
 * x is shifted left by half of its view y, and ScreenToTile inverts it. The object readers find an
 * object's sprite by walking the view's draw list from its sentinel, then scale the sprite's
 * rectangle or anchor by the measured frame.
 */
#include "core/game/projection.h"

#include <cmath>

#include "core/game/addresses.h"
#include "core/game/client_call.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::game {

namespace {

// A world window 803 wide gives an inner width of 800 and therefore scaleX 1.0.
constexpr int64_t kFrameWidth = 3;
constexpr int64_t kFrameHeight = 19;
// The only sprite kind that Trimmed may shrink by the 8-pixel margin.
constexpr int32_t kTrimmedSpriteKind = 2;
constexpr int64_t kTrim = 8;
// Pixels added to a sprite's x and y to reach the anchor that ObjectAnchorOnScreen reports.
constexpr int32_t kAnchorOffset = 13;

// The view's frame with the world window's inner size; false as ViewGeometry.
struct Geometry {
    ViewFrame frame;
    float innerWidth = 0.0f;
    float innerHeight = 0.0f;
};

// A word of the client's image for a frame image id: the frame's width or height.
int64_t FrameWord(uint32_t imageId, uintptr_t offset) {
    // Answers 0 when there is no image cache or the client's lookup returns no image, so a missing
    // frame image adds nothing to the origin.
    const uintptr_t cache = ReadPointer(Addresses.pImageCache);
    if (!cache) return 0;
    const uintptr_t image = CallClient(Addresses.fnImageGet, cache + kImageCacheLookup, imageId);
    return image ? Read<int32_t>(image + offset) : 0;
}

bool Measure(Geometry& g) {
    const uintptr_t view = ReadPointer(Addresses.pView);
    const uintptr_t world = ReadPointer(Addresses.pWorldWindow);
    if (!view || !world) return false;
    // The client's 32-bit arithmetic: the scroll values wrap as its do.
    const int64_t scrollX = int64_t{Read<int32_t>(view + kViewCentreX)} -
                            int64_t{kTileWidth} * (Read<int32_t>(view + kViewWidth) / 2);
    // The view's centre less a tile size times half its tile count, the halving being integer: a
    // centre x of 4000 in a view 21 tiles wide gives 4000 - 39 * 10 = 3610.
    const int64_t scrollY = int64_t{Read<int32_t>(view + kViewCentreY)} -
                            int64_t{kTileHeight} * (Read<int32_t>(view + kViewHeight) / 2);
    // Only the low 32 bits are kept, so a value outside int32 wraps as the client's own arithmetic
    // would.
    g.frame.scrollX = static_cast<int32_t>(static_cast<uint32_t>(scrollX));
    g.frame.scrollY = static_cast<int32_t>(static_cast<uint32_t>(scrollY));
    const int64_t left = Read<int32_t>(world + kWindowLeft);
    const int64_t top = Read<int32_t>(world + kWindowTop);
    const int64_t innerWidth = Read<int32_t>(world + kWindowRight) - left - kFrameWidth;
    const int64_t innerHeight = Read<int32_t>(world + kWindowBottom) - top - kFrameHeight;
    // The scroll values are already written at this point; ViewGeometry copies the frame back even
    // on this failure, so they still reach its caller.
    if (innerWidth <= 0 || innerHeight <= 0) return false;
    g.frame.originX = 0.0f;
    g.frame.originY = 0.0f;
    // Only a shown window adds its frame images' left width and top height to the origin; a hidden
    // one leaves the origin at 0, 0.
    if (Read<uint32_t>(world + kWindowHidden) == 0) {
        const int64_t frameLeft = FrameWord(Read<uint32_t>(world + kWindowLeftFrame), kImageLeftWidth);
        const int64_t frameTop = FrameWord(Read<uint32_t>(world + kWindowTopFrame), kImageTopHeight);
        g.frame.originX = static_cast<float>(left + frameLeft);
        g.frame.originY = static_cast<float>(top + frameTop);
    }
    g.innerWidth = static_cast<float>(innerWidth);
    g.innerHeight = static_cast<float>(innerHeight);
    // An inner width of 1200 gives scaleX 1200 / 800 = 1.5.
    g.frame.scaleX = g.innerWidth / static_cast<float>(kViewPixelsX);
    g.frame.scaleY = g.innerHeight / static_cast<float>(kViewPixelsY);
    return true;
}

// Measure alone does not test InWorld; every public reader except ViewGeometry goes through this.
bool MeasureInWorld(Geometry& g) { return InWorld() && Measure(g); }

// The screen point of a world pixel.
ScreenPoint Project(const ViewFrame& f, int64_t px, int64_t py) {
    const float viewY = static_cast<float>(py - f.scrollY);
    // World pixel (100, 52) with a scroll of (0, 0) gives view y 52 and view x 100 - 26 = 74.
    const float viewX = static_cast<float>(px - f.scrollX) - viewY * 0.5f;
    return {f.originX + f.scaleX * viewX, f.originY + f.scaleY * viewY};
}

// The first sprite of the draw list showing the object; 0 for none.
uintptr_t FindSprite(uint32_t objectId) {
    const uintptr_t view = ReadPointer(Addresses.pView);
    const uintptr_t sentinel = view ? ReadPointer(view + kViewDrawSentinel) : 0;
    if (!sentinel) return 0;
    uint32_t count = Read<uint32_t>(view + kViewDrawCount);
    // The count is capped, and the walk also stops at a null node or on returning to the sentinel,
    // so it stays bounded by the cap.
    if (count > static_cast<uint32_t>(kMostListEntries)) count = kMostListEntries;
    uintptr_t node = ReadPointer(sentinel + kDrawNodeNext);
    for (uint32_t n = 0; n < count && node && node != sentinel; ++n) {
        const uintptr_t sprite = ReadPointer(node + kDrawNodeSprite);
        if (sprite && Read<uint32_t>(sprite + kSpriteObject) == objectId) return sprite;
        node = ReadPointer(node + kDrawNodeNext);
    }
    return 0;
}

// The tests and the search shared by the object readers.
uintptr_t DrawnSprite(uint32_t objectId, Geometry& g) {
    if (!MeasureInWorld(g) || objectId == 0) return 0;
    return FindSprite(objectId);
}

// Sprites of some creatures are drawn with an 8-pixel margin.
bool Trimmed(uintptr_t sprite, uint32_t objectId) {
    if (Read<int32_t>(sprite + kSpriteKind) != kTrimmedSpriteKind) return false;
    const uintptr_t def = ObjectType(ObjectById(objectId));
    // A missing object or type gives no trim; otherwise the type record's kTypeWord192 must be
    // non-zero or its kTypeWord196 zero.
    return def && (Read<uint32_t>(def + kTypeWord192) != 0 || Read<uint32_t>(def + kTypeWord196) == 0);
}

}  // namespace

bool ViewGeometry(ViewFrame& frame) {
    Geometry g;
    // Seeding the Geometry with the caller's frame keeps any field that Measure does not reach at
    // the caller's value.
    g.frame = frame;
    const bool measured = Measure(g);
    frame = g.frame;
    return measured;
}

bool WorldViewRect(float& x, float& y, float& width, float& height) {
    Geometry g;
    if (!MeasureInWorld(g)) return false;
    x = g.frame.originX;
    y = g.frame.originY;
    // The whole 800 x 600 view scaled, which comes back to the inner size that Measure found.
    width = g.frame.scaleX * static_cast<float>(kViewPixelsX);
    height = g.frame.scaleY * static_cast<float>(kViewPixelsY);
    return true;
}

bool TileToScreen(int32_t tileX, int32_t tileY, TileQuad* quad) {
    Geometry g;
    if (!quad || !MeasureInWorld(g)) return false;
    // The products are 64-bit, so large tile numbers cannot overflow before they are projected.
    const int64_t left = int64_t{kTileWidth} * tileX;
    const int64_t top = int64_t{kTileHeight} * tileY;
    const int64_t right = left + kTileWidth;
    const int64_t bottom = top + kTileHeight;
    // Tile (1, 1) with a zero scroll has its top-left corner at view (39 - 13, 26) = (26, 26).
    quad->corners = {Project(g.frame, left, top), Project(g.frame, right, top), Project(g.frame, right, bottom),
                     Project(g.frame, left, bottom)};
    return true;
}

bool TileCenterToScreen(int32_t tileX, int32_t tileY, float& x, float& y) {
    Geometry g;
    if (!MeasureInWorld(g)) return false;
    // Project's mapping applied in float to the tile's centre: tile (0, 0) with a zero scroll lies
    // at world (19.5, 13), giving view x 19.5 - 6.5 = 13.
    const float viewY = (static_cast<float>(tileY) + 0.5f) * kTileHeight - static_cast<float>(g.frame.scrollY);
    const float viewX =
        (static_cast<float>(tileX) + 0.5f) * kTileWidth - static_cast<float>(g.frame.scrollX) - viewY * 0.5f;
    // The test is negated so that a NaN coordinate fails too.
    if (!(viewX >= 0.0f && viewX < kViewPixelsX && viewY >= 0.0f && viewY < kViewPixelsY)) return false;
    x = g.frame.originX + g.frame.scaleX * viewX;
    y = g.frame.originY + g.frame.scaleY * viewY;
    return true;
}

bool ScreenToTile(float screenX, float screenY, int32_t& tileX, int32_t& tileY) {
    Geometry g;
    if (!MeasureInWorld(g)) return false;
    // Inverts Project: the view point is recovered from the screen, then world x is view x plus
    // half of view y plus the scroll.
    const float viewX = (screenX - g.frame.originX) / g.frame.scaleX;
    if (!(viewX >= 0.0f)) return false;
    const float viewY = (screenY - g.frame.originY) / g.frame.scaleY;
    if (!(viewY >= 0.0f && viewX < kViewPixelsX && viewY < kViewPixelsY)) return false;
    tileX = static_cast<int32_t>(
        std::floor((viewX + viewY * 0.5f + static_cast<float>(g.frame.scrollX)) / static_cast<float>(kTileWidth)));
    tileY = static_cast<int32_t>(std::floor((viewY + static_cast<float>(g.frame.scrollY)) / kTileHeight));
    return true;
}

bool TileSizeOnScreen(float& width, float& height) {
    Geometry g;
    if (!MeasureInWorld(g)) return false;
    width = g.frame.scaleX * kTileWidth;
    height = g.frame.scaleY * kTileHeight;
    return true;
}

bool ObjectOnScreen(uint32_t objectId, float& centreX, float& centreY, float& width, float& height) {
    Geometry g;
    const uintptr_t sprite = DrawnSprite(objectId, g);
    if (!sprite) return false;
    int64_t left = Read<int32_t>(sprite + kSpriteLeft);
    int64_t top = Read<int32_t>(sprite + kSpriteTop);
    int64_t right = Read<int32_t>(sprite + kSpriteRight);
    int64_t bottom = Read<int32_t>(sprite + kSpriteBottom);
    // The margin comes off all four sides, so a sprite 16 or fewer pixels wide or high has no area
    // left and is refused.
    if (Trimmed(sprite, objectId)) {
        left += kTrim;
        top += kTrim;
        right -= kTrim;
        bottom -= kTrim;
    }
    if (left >= right || top >= bottom) return false;
    const ViewFrame& f = g.frame;
    // Unlike Project, no scroll and no row shift are applied; the sprite's rectangle is only
    // scaled and offset.
    centreX = f.originX + f.scaleX * (static_cast<float>(left + right) * 0.5f);
    centreY = f.originY + f.scaleY * (static_cast<float>(top + bottom) * 0.5f);
    width = f.scaleX * static_cast<float>(right - left);
    height = f.scaleY * static_cast<float>(bottom - top);
    return true;
}

bool ObjectAnchorOnScreen(uint32_t objectId, float& x, float& y) {
    Geometry g;
    const uintptr_t sprite = DrawnSprite(objectId, g);
    if (!sprite) return false;
    const int64_t spriteX = Read<int32_t>(sprite + kSpriteX);
    const int64_t spriteY = Read<int32_t>(sprite + kSpriteY);
    // A sprite at (100, 200) with scale 1.5 and origin (10, 20) gives x = 113 * 1.5 + 10 = 179.5
    // and y = 213 * 1.5 + 20 = 339.5.
    x = static_cast<float>(spriteX + kAnchorOffset) * g.frame.scaleX + g.frame.originX;
    y = static_cast<float>(spriteY + kAnchorOffset) * g.frame.scaleY + g.frame.originY;
    return true;
}

bool MousePosition(float& x, float& y) {
    const uintptr_t mouse = ReadPointer(Addresses.pMouse);
    if (!mouse) return false;
    // Returned as the client stores it, with no view scaling.
    x = static_cast<float>(Read<int32_t>(mouse + kMouseX));
    y = static_cast<float>(Read<int32_t>(mouse + kMouseY));
    return true;
}

bool FocusWindowRect(float& left, float& top, float& right, float& bottom) {
    const uintptr_t manager = ReadPointer(Addresses.pDispatcher);
    const uintptr_t front = manager ? ReadPointer(manager + kManagerFront) : 0;
    if (!front || Read<uint32_t>(front + kWindowHidden) != 0) return false;
    left = static_cast<float>(Read<int32_t>(front + kWindowLeft));
    top = static_cast<float>(Read<int32_t>(front + kWindowTop));
    right = static_cast<float>(Read<int32_t>(front + kWindowRight));
    bottom = static_cast<float>(Read<int32_t>(front + kWindowBottom));
    // The bounds are written before this test, so a false answer here still leaves them in the
    // outputs.
    return right > left && bottom > top;
}

}  // namespace ashen::game
