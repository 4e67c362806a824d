// The built-in pictures of the overworld (map 0), one value per tile of its
// 4096 x 4096: a colour picture decoded from a JPEG and kept at 16 bits a
// pixel, and two terrain layers of one bit a tile read from run-length
// blobs. Each is decoded at most once, on first use; a failure is logged once
// and leaves it empty. Every call about another map answers false or 0.
//
// Game's thread only: the stores and flags are unguarded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ashen::nav {

inline constexpr int32_t kWorldSide = 4096;
inline constexpr size_t kWorldTiles = size_t{kWorldSide} * kWorldSide;

// The built-in data: the JPEG and the blobs of layers 0 and 1; empty when the
// build carries none. Tests may point them at bytes of their own.
extern std::span<const unsigned char> g_worldPictureData;
extern std::span<const unsigned char> g_terrainLayer0Data;
extern std::span<const unsigned char> g_terrainLayer1Data;

// The setting "mode" of section "Map picture": 0 no picture, 1 picture where
// unknown, 2 picture only. A stored value outside 0..2 reads as 1.
int32_t PictureMode();
// Keeps and stores the mode; a value outside 0..2 is taken as 1.
void SetPictureMode(int32_t mode);

// Decodes the picture on the first call; whether the picture is at hand.
bool DecodeWorldPicture();
// The picture is at hand or not yet tried; never decodes.
bool PictureAvailable(int32_t map);
// Pixels (x + c, y + r) into buffer entry r x width + c, for the pixels inside
// the picture; with overwrite false only into entries that are 0.
bool CopyPicture(int32_t map, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* buffer, bool overwrite);
// The pixel's colour; 0 outside the picture or without it.
uint32_t PicturePixel(int32_t map, int32_t x, int32_t y);
// A packed pixel (red 11-15, green 5-10, blue 0-4) as an overlay colour:
// 0xFF in the top byte, then blue, green, red.
uint32_t PictureColour(uint16_t packed);

// Layer 1 selects layer 1; any other value layer 0.
// Reads the layer on the first call; whether its bits are at hand.
bool BuildTerrain(int32_t layer);
// The layer is at hand or not yet tried; never reads.
bool TerrainAvailable(int32_t map, int32_t layer);
// The 16 rows of 16 bits of block (bx, by), each 0..255; bit j of row i is
// tile (bx x 16 + j, by x 16 + i).
bool TerrainBlock(int32_t map, int32_t bx, int32_t by, uint16_t rows[16], int32_t layer);
// The layer's bit of tile (x, y).
bool TerrainBit(int32_t map, int32_t x, int32_t y, int32_t layer);

namespace detail {
// Walks a JPEG's segments from its start to its end of image before the
// decoder sees them: every segment inside the data, Huffman and quantisation
// tables that fit their segment (at most 256 codes a Huffman table), one
// frame, and scans that name the frame's components and only tables defined
// before them. False with the reason, in the decoder's words, otherwise.
bool CheckJpegSegments(std::span<const unsigned char> jpeg, std::string& failure);
// Decodes a JPEG of 4096 x 4096 into `store`, packed; on failure the reason.
bool DecodePicture(std::span<const unsigned char> jpeg, std::vector<uint16_t>& store, std::string& failure);
// Reads a terrain blob into `bits` (bit i in byte i / 8 at bit i % 8); empty
// on failure.
bool ReadTerrain(std::span<const unsigned char> blob, std::vector<uint8_t>& bits);
// Forgets the stores, their flags and the mode, as a new load of the library does.
void ForgetWorldPicture();
}  // namespace detail

}  // namespace ashen::nav
