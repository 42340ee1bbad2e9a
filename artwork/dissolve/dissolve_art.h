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

#include "driver/state.h"

namespace dissolve_art {

struct Rgb {
    double r, g, b;  // 6-bit scale, 0..63
};

struct RampStop {
    double at;  // 0..1 along the ramp
    Rgb colour;
};

struct Ramp {
    int first, count;  // palette entries
    std::array<RampStop, 7> stops;
    int stop_count;
};

// Purposeful ramps, dark to light. Neighbouring pictures meet in them: the
// gold serves the mosaic's sun, the gilded carving and the sky's glow; the
// greens and teals the tesserae and the leaves; the violets the emblem's field
// and the dusk; the browns and stone the wood and the grout.
inline constexpr Ramp DISSOLVE_RAMPS[] = {
    {1, 47, {{{0, {1, 4, 2}}, {0.15, {3, 10, 5}}, {0.32, {6, 18, 9}}, {0.5, {12, 28, 11}}, {0.68, {22, 38, 13}},
              {0.85, {36, 48, 19}}, {1, {52, 59, 33}}}}, 7},
    {48, 32, {{{0, {1, 5, 7}}, {0.2, {3, 13, 16}}, {0.4, {6, 22, 25}}, {0.6, {12, 33, 34}}, {0.8, {24, 45, 44}},
               {1, {44, 59, 56}}}}, 6},
    {80, 40, {{{0, {3, 1, 7}}, {0.17, {9, 4, 18}}, {0.34, {17, 8, 29}}, {0.5, {27, 14, 38}}, {0.67, {38, 24, 46}},
               {0.84, {50, 38, 54}}, {1, {60, 53, 60}}}}, 7},
    {120, 48, {{{0, {8, 4, 1}}, {0.17, {20, 10, 2}}, {0.34, {34, 19, 4}}, {0.5, {46, 30, 8}}, {0.67, {56, 42, 14}},
                {0.84, {62, 52, 26}}, {1, {63, 61, 46}}}}, 7},
    {168, 40, {{{0, {4, 2, 1}}, {0.17, {10, 5, 2}}, {0.34, {18, 9, 4}}, {0.5, {27, 15, 7}}, {0.67, {36, 22, 11}},
                {0.84, {45, 30, 16}}, {1, {54, 40, 24}}}}, 7},
    {208, 24, {{{0, {3, 3, 3}}, {0.2, {10, 9, 9}}, {0.4, {20, 18, 17}}, {0.6, {32, 30, 27}}, {0.8, {46, 44, 40}},
                {1, {60, 58, 54}}}}, 6},
    {232, 24, {{{0, {22, 9, 27}}, {0.25, {36, 14, 32}}, {0.5, {48, 22, 28}}, {0.75, {58, 33, 22}},
                {1, {62, 45, 26}}}}, 5},
};

// DISSOLVE_RAMPS in order.
enum RampIndex { LEAF, TEAL, VIOLET, GOLD, WOOD, STONE, DUSK };

constexpr Rgb ramp_colour(const Ramp& ramp, double t) {
    for (int i = 1; i < ramp.stop_count; ++i) {
        const RampStop& a = ramp.stops[static_cast<size_t>(i - 1)];
        const RampStop& b = ramp.stops[static_cast<size_t>(i)];
        if (t <= b.at) {
            const double k = (t - a.at) / (b.at - a.at);
            return {a.colour.r + (b.colour.r - a.colour.r) * k, a.colour.g + (b.colour.g - a.colour.g) * k,
                    a.colour.b + (b.colour.b - a.colour.b) * k};
        }
    }
    return ramp.stops[static_cast<size_t>(ramp.stop_count - 1)].colour;
}

constexpr uint8_t component(double c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 63 ? 63 : c + 0.5); }

// Entry 0 is black: the screen round the sheet.
constexpr Palette make_dissolve_palette() {
    Palette p{};
    for (const Ramp& ramp : DISSOLVE_RAMPS)
        for (int i = 0; i < ramp.count; ++i) {
            const Rgb c = ramp_colour(ramp, ramp.count == 1 ? 0.0 : static_cast<double>(i) / (ramp.count - 1));
            const size_t e = static_cast<size_t>(3 * (ramp.first + i));
            p[e] = component(c.r);
            p[e + 1] = component(c.g);
            p[e + 2] = component(c.b);
        }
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
