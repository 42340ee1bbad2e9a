// The three dissolve textures and the one palette they share: a tiled mosaic
// emblem, the same emblem carved in wood, and a jungle canopy at dusk seen
// from below. All three keep the emblem's layout (a glowing disc in the middle
// of the visible window, a ring of leaves round it, a darker frame), so that
// a scattered dissolve between two of them reads as one picture turning into
// the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/palette.h"

namespace dissolve_art {

// Purposeful ramps, dark to light. Neighbouring pictures meet in them: the
// gold serves the mosaic's sun, the gilded carving and the sky's glow; the
// greens and teals the tesserae and the leaves; the violets the emblem's field
// and the dusk; the browns and stone the wood and the grout.
inline constexpr KeyColour LEAF_KEYS[] = {{1, 4, 2},    {3, 10, 5},   {6, 18, 9},  {12, 28, 11},
                                          {22, 38, 13}, {36, 48, 19}, {52, 59, 33}};
inline constexpr KeyColour TEAL_KEYS[] = {{1, 5, 7}, {3, 13, 16}, {6, 22, 25}, {12, 33, 34}, {24, 45, 44}, {44, 59, 56}};
inline constexpr KeyColour VIOLET_KEYS[] = {{3, 1, 7},    {9, 4, 18},   {17, 8, 29}, {27, 14, 38},
                                            {38, 24, 46}, {50, 38, 54}, {60, 53, 60}};
inline constexpr KeyColour GOLD_KEYS[] = {{8, 4, 1},    {20, 10, 2},  {34, 19, 4}, {46, 30, 8},
                                          {56, 42, 14}, {62, 52, 26}, {63, 61, 46}};
inline constexpr KeyColour WOOD_KEYS[] = {{4, 2, 1},    {10, 5, 2},   {18, 9, 4}, {27, 15, 7},
                                          {36, 22, 11}, {45, 30, 16}, {54, 40, 24}};
inline constexpr KeyColour STONE_KEYS[] = {{3, 3, 3}, {10, 9, 9}, {20, 18, 17}, {32, 30, 27}, {46, 44, 40}, {60, 58, 54}};
inline constexpr KeyColour DUSK_KEYS[] = {{22, 9, 27}, {36, 14, 32}, {48, 22, 28}, {58, 33, 22}, {62, 45, 26}};

// In this order; entry 0 is black, the screen round the sheet.
enum RampIndex { LEAF, TEAL, VIOLET, GOLD, WOOD, STONE, DUSK };
inline constexpr PaletteRamp DISSOLVE_RAMPS[] = {
    {1, 47, LEAF_KEYS},      {48, 32, TEAL_KEYS},  {80, 40, VIOLET_KEYS}, {120, 48, GOLD_KEYS},
    {168, 40, WOOD_KEYS},    {208, 24, STONE_KEYS}, {232, 24, DUSK_KEYS},
};

constexpr Palette make_dissolve_palette() {
    Palette p{};
    ramps(p, DISSOLVE_RAMPS);
    return p;
}

inline constexpr Palette DISSOLVE_PALETTE = make_dissolve_palette();

constexpr int TEXTURE_SIDE = 256;
// The sheet shows texels 0..240 both ways, about 1.2 pixels a texel across
// and 0.625 down; the pictures are drawn in undistorted units centred on the
// middle of that window (x within ±144, y within ±90 across it).
constexpr double VISIBLE_CENTRE = 120.0;
constexpr double UNITS_PER_TEXEL_X = 1.2;
constexpr double UNITS_PER_TEXEL_Y = 0.75;

// The texels of each picture (65,536 indices into DISSOLVE_PALETTE).
std::vector<uint8_t> draw_mosaic_texture();
std::vector<uint8_t> draw_carved_wood_texture();
std::vector<uint8_t> draw_canopy_texture();

// A TextureRecord: 10-byte header, DISSOLVE_PALETTE, the texels.
std::vector<uint8_t> write_texture_record(const std::vector<uint8_t>& texels);

}  // namespace dissolve_art
