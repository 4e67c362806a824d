/*
 * Draws the map window's picture of the world around the player. Draw sizes the view from the
 * space available and the zoom, and calls Rebuild only when the shown tile rectangle or its step
 * has changed, the timer has run out, or a drag that deferred the tiles has ended. It then shows
 * the used corner of one fixed-size texture with the player's dot on it. Rebuild fills a packed
 * buffer of cell colours from the game's tiles and the world picture, spreads it to a padded
 * stride and uploads it. Presses, drags and the wheel move the centre and change the zoom; since
 * they come after the rebuild check, they take effect from the next Draw.
 */
#include "modules/map/map_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/host/tick.h"
#include "places/player_map.h"
#include "places/world_picture.h"

namespace ashen::map {

namespace {

// Colour of a cell that no source filled. Zero itself marks a cell still to be filled, so a source
// colour of 0 also ends up as this.
constexpr uint32_t kUnknownCell = 0xFF101010u;
constexpr uint32_t kDotShadow = 0xC8000000u;
constexpr uint32_t kDotColour = 0xFFFFFFFFu;
// How long a rebuilt picture stands before the timer rebuilds it. The shorter time applies when
// each cell is one tile.
constexpr uint64_t kRefreshNearMs = 3000;
constexpr uint64_t kRefreshFarMs = 10000;
// The fewest cells a side, even when the window is smaller than that.
constexpr int32_t kFewestCells = 32;

// Zoom n >= 1 gives n pixels to a one-tile cell. Zoom -k gives one-pixel cells of 2^k tiles, with
// k capped at 3, so zoom -2 gives 4 tiles a cell and 0.25 pixels a tile.
int32_t PixelsPerCell(int32_t zoom) { return zoom >= 1 ? zoom : 1; }
int32_t TilesPerCell(int32_t zoom) { return zoom >= 1 ? 1 : 1 << std::min(-zoom, 3); }
float PixelsPerTile(int32_t zoom) {
    return static_cast<float>(PixelsPerCell(zoom)) / static_cast<float>(TilesPerCell(zoom));
}

// Cells a side that fit the available pixels, kept within kFewestCells..kViewTextureSize. A NaN
// fails the first test and gives the fewest. With 700 px at zoom 3 this gives 233 cells.
int32_t Cells(float available, int32_t pixelsPerCell) {
    const float cells = available / static_cast<float>(pixelsPerCell);
    if (!(cells >= static_cast<float>(kFewestCells))) return kFewestCells;
    if (cells >= static_cast<float>(kViewTextureSize)) return kViewTextureSize;
    return static_cast<int32_t>(cells);
}

// A quotient truncated toward zero, kept within the range of a tile number.
int32_t Truncated(float value) {
    // Infinite, NaN or huge quotients give 0 rather than a conversion out of the int range.
    if (!(std::fabs(value) < 1e9f)) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

// Maps any value onto a member of kZoomLevels. 0 goes to 1, 5 to 4 and 7 to 6; values past either
// end go to -3 or 8.
int32_t SnapZoom(int32_t value) {
    if (value <= -3) return -3;
    if (value <= 1) return value == 0 ? 1 : value;
    if (value <= 3) return value;
    if (value <= 5) return 4;
    if (value <= 7) return 6;
    return 8;
}

MapView::~MapView() { overlay::DropTexture(m_texture); }

void MapView::SetZoom(int32_t value) {
    const int32_t level = SnapZoom(value);
    // A changed level clears the refresh time, so the next Draw rebuilds.
    if (level != m_zoom) m_nextRefresh = 0;
    m_zoom = level;
}

void MapView::StepZoom(int32_t direction) {
    const int32_t* end = std::end(kZoomLevels);
    const int32_t* at = std::find(std::begin(kZoomLevels), end, m_zoom);
    // A level not in the table is snapped onto it instead of stepped.
    if (at == end) {
        SetZoom(m_zoom);
        return;
    }
    const auto index = at - std::begin(kZoomLevels);
    // Clamped to the table, so stepping down from -3 stays at -3.
    const auto next = std::clamp<std::ptrdiff_t>(index + (direction > 0 ? 1 : -1), 0, std::size(kZoomLevels) - 1);
    SetZoom(kZoomLevels[next]);
}

void MapView::Rebuild(int32_t left, int32_t top, int32_t across, int32_t down, int32_t step, bool dragging,
                      uint64_t now) {
    // Cells are first written packed, `across` to a row, from the start of m_pixels. The buffer
    // only grows, and it is sized for the padded copy made below.
    const size_t cells = static_cast<size_t>(across) * static_cast<size_t>(down);
    // One more column and row copying the last ones, so that the filtering at
    // the picture's edges meets no older pixels.
    const int32_t padX = across < kViewTextureSize ? 1 : 0, padY = down < kViewTextureSize ? 1 : 0;
    const int32_t stride = across + padX;
    const size_t padded = static_cast<size_t>(stride) * static_cast<size_t>(down + padY);
    if (m_pixels.size() < padded) m_pixels.resize(padded);
    // Only the packed part needs clearing, since zero means no source has filled the cell yet.
    std::fill_n(m_pixels.begin(), cells, 0u);
    uint32_t* pixels = m_pixels.data();
    const int32_t mode = nav::PictureMode();
    const int32_t map = nav::PlayerMap();
    m_deferred = false;

    // With one tile a cell, the tiles' colours are used, with the world picture copied over them
    // unless the mode is 0. Coarser steps sample the tiles when there is no picture to use. With
    // mode 1 the samples come first and the picture fills what they left; while dragging, the
    // sampling is skipped and m_deferred asks for a rebuild once the drag ends. Any other mode
    // takes the picture alone.
    if (step == 1) {
        nav::TileColours(left, top, across, down, pixels);
        if (mode != 0) nav::CopyPicture(map, left, top, across, down, pixels, mode == 2);
    } else if (mode == 0 || !nav::PictureAvailable(map)) {
        nav::SampleTileColours(left, top, step, across, down, pixels);
    } else {
        if (mode == 1 && dragging) {
            m_deferred = true;
        } else if (mode == 1) {
            nav::SampleTileColours(left, top, step, across, down, pixels);
        }
        for (int32_t r = 0; r < down; ++r) {
            for (int32_t c = 0; c < across; ++c) {
                uint32_t& cell = pixels[static_cast<size_t>(r) * across + c];
                // The picture is read at the tile in the middle of the cell. With step 4, cell (c,
                // r) reads tile (left + 4c + 2, top + 4r + 2).
                if (cell == 0) cell = nav::PicturePixel(map, left + c * step + step / 2, top + r * step + step / 2);
            }
        }
    }
    std::replace(m_pixels.begin(), m_pixels.begin() + static_cast<std::ptrdiff_t>(cells), 0u, kUnknownCell);

    if (padX != 0) {
        // Rows are spread to the wider stride from the bottom up. Row r lands at r * (across + 1),
        // never before its own source, so no unmoved row is overwritten; memmove handles the
        // overlap within a row.
        for (int32_t r = down - 1; r >= 0; --r) {
            uint32_t* row = pixels + static_cast<size_t>(r) * static_cast<size_t>(stride);
            std::memmove(row, pixels + static_cast<size_t>(r) * static_cast<size_t>(across),
                         static_cast<size_t>(across) * sizeof(uint32_t));
            row[across] = row[across - 1];
        }
    }
    // The extra row repeats the last one, pad column included.
    if (padY != 0) {
        std::copy_n(pixels + static_cast<size_t>(down - 1) * static_cast<size_t>(stride), stride,
                    pixels + static_cast<size_t>(down) * static_cast<size_t>(stride));
    }
    // The upload is stride by down + padY texels; the UVs in Draw show only across by down of it.
    overlay::WriteTexture(m_texture, stride, down + padY, pixels);
    // Records what was drawn, so Draw can tell when the view no longer matches.
    m_drawnLeft = left;
    m_drawnTop = top;
    m_drawnWidth = across;
    m_drawnHeight = down;
    m_drawnStep = step;
    m_nextRefresh = now + (step == 1 ? kRefreshNearMs : kRefreshFarMs);
}

void MapView::HandleButton(int button, bool hovered, bool& pressed, bool& dragged, bool& clicked) {
    // A press begins only with a click over the picture. It ends on release, or when the button is
    // no longer down. It counts as a click only when released over the picture without a drag.
    if (hovered && ImGui::IsMouseClicked(button, false)) {
        pressed = true;
        dragged = false;
    }
    if (!pressed) return;
    if (ImGui::IsMouseDragging(button)) dragged = true;
    const bool released = ImGui::IsMouseReleased(button);
    if (released || !ImGui::IsMouseDown(button)) {
        clicked = released && !dragged && hovered;
        pressed = dragged = false;
    }
}

MapViewFrame MapView::Draw(const char* name) {
    MapViewFrame frame;
    ImGui::BeginChild(name, ImVec2(0, 0), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Set before any return, so the caller ends the child even when nothing is drawn.
    m_childOpen = true;

    int32_t player[2] = {0, 0};
    // Without a player tile, the frame comes back with shown false.
    if (!nav::PlayerTile(player)) return frame;
    const int32_t map = nav::PlayerMap();
    // Following the player, or a change of map, recentres the view on the player.
    if (m_follow || map != m_map) {
        m_centreX = player[0];
        m_centreY = player[1];
        m_map = map;
    }

    const int32_t pixelsPerCell = PixelsPerCell(m_zoom), step = TilesPerCell(m_zoom);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const int32_t across = Cells(available.x, pixelsPerCell), down = Cells(available.y, pixelsPerCell);
    frame.tilesWide = across * step;
    frame.tilesHigh = down * step;
    // The view is centred on the centre tile: 233 cells of one tile put left at the centre minus
    // 116.
    frame.left = m_centreX - frame.tilesWide / 2;
    frame.top = m_centreY - frame.tilesHigh / 2;
    frame.pixelsPerTile = PixelsPerTile(m_zoom);

    // One texture of kViewTextureSize a side is made once; each picture fills its top-left corner.
    if (!m_texture) m_texture = overlay::MakeTexture(kViewTextureSize, kViewTextureSize);
    if (!m_texture) {
        ImGui::TextDisabled("the overlay is not ready yet");
        return frame;
    }

    // Uses the press state left by the last frame's HandleButton.
    const bool dragging = (m_pressedLeft && m_draggedLeft) || (m_pressedRight && m_draggedRight);
    const uint64_t now = sdk::MsSinceStart();
    if (frame.left != m_drawnLeft || frame.top != m_drawnTop || across != m_drawnWidth || down != m_drawnHeight ||
        step != m_drawnStep || now >= m_nextRefresh || (m_deferred && !dragging)) {
        Rebuild(frame.left, frame.top, across, down, step, dragging, now);
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    frame.imageX = origin.x;
    frame.imageY = origin.y;
    frame.imageWidth = static_cast<float>(across * pixelsPerCell);
    frame.imageHeight = static_cast<float>(down * pixelsPerCell);
    const auto size = static_cast<float>(kViewTextureSize);
    // The UVs take only the across by down texels that were written, leaving out the padding.
    ImGui::Image(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<uintptr_t>(overlay::TextureOf(m_texture)))),
                 ImVec2(frame.imageWidth, frame.imageHeight), ImVec2(0, 0),
                 ImVec2(static_cast<float>(across) / size, static_cast<float>(down) / size));
    frame.shown = true;
    ImGui::SetCursorScreenPos(origin);
    // Catches both buttons over the picture, so IsItemHovered and the press handling below refer
    // to it.
    ImGui::InvisibleButton("##map", ImVec2(frame.imageWidth, frame.imageHeight),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    frame.hovered = ImGui::IsItemHovered();

    // The dot sits at the middle of the player's tile.
    const float dotX = frame.imageX + (static_cast<float>(player[0] - frame.left) + 0.5f) * frame.pixelsPerTile;
    const float dotY = frame.imageY + (static_cast<float>(player[1] - frame.top) + 0.5f) * frame.pixelsPerTile;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(ImVec2(dotX, dotY), 4.5f, kDotShadow);
    draw->AddCircleFilled(ImVec2(dotX, dotY), 3.5f, kDotColour);

    const ImGuiIO& io = ImGui::GetIO();
    frame.mouseX = frame.left + Truncated((io.MousePos.x - frame.imageX) / frame.pixelsPerTile);
    frame.mouseY = frame.top + Truncated((io.MousePos.y - frame.imageY) / frame.pixelsPerTile);

    HandleButton(ImGuiMouseButton_Left, frame.hovered, m_pressedLeft, m_draggedLeft, frame.clickedLeft);
    HandleButton(ImGuiMouseButton_Right, frame.hovered, m_pressedRight, m_draggedRight, frame.clickedRight);

    // Pixel motion collects in the rest values, and only whole tiles move the centre, against the
    // mouse so the map follows it. The remainder carries over: at 4 px a tile, 10 px moves 2 tiles
    // and keeps 2 px; at 0.25 px a tile, 3 px moves 12 tiles.
    if ((m_pressedLeft && m_draggedLeft) || (m_pressedRight && m_draggedRight)) {
        m_restX += io.MouseDelta.x;
        m_restY += io.MouseDelta.y;
        const int32_t dx = Truncated(m_restX / frame.pixelsPerTile), dy = Truncated(m_restY / frame.pixelsPerTile);
        if (dx != 0 || dy != 0) {
            m_centreX -= dx;
            m_centreY -= dy;
            m_follow = false;
            m_restX -= static_cast<float>(dx) * frame.pixelsPerTile;
            m_restY -= static_cast<float>(dy) * frame.pixelsPerTile;
        }
    } else {
        // Cleared between drags, so leftovers do not shift the next one.
        m_restX = m_restY = 0.0f;
    }

    if (frame.hovered && io.MouseWheel != 0.0f) {
        StepZoom(io.MouseWheel > 0.0f ? 1 : -1);
        // When not following, the new centre keeps the tile under the pointer near the same spot
        // at the new scale. When following, the player stays in the middle.
        if (!m_follow) {
            const float p = PixelsPerTile(m_zoom);
            m_centreX = frame.mouseX - Truncated((io.MousePos.x - (frame.imageX + frame.imageWidth * 0.5f)) / p);
            m_centreY = frame.mouseY - Truncated((io.MousePos.y - (frame.imageY + frame.imageHeight * 0.5f)) / p);
        }
    }
    return frame;
}

}  // namespace ashen::map
