// What the three dissolve pictures share: the emblem's layout, noise, and the
// step from a colour function to palette indices.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "artwork/dissolve/dissolve_art.h"

namespace dissolve_art {

constexpr double PI = 3.14159265358979323846;

// The emblem, in picture units round the centre of the visible window.
constexpr double SUN_RADIUS = 24;
constexpr int RAY_COUNT = 12;
constexpr double RAY_OUTER = 47;
constexpr double RING_INNER = 55;   // gold line, wreath, gold line
constexpr double WREATH_INNER = 58;
constexpr double WREATH_OUTER = 70;
constexpr double RING_OUTER = 73;
constexpr double FRAME_X = 128;     // the frame band beyond these
constexpr double FRAME_Y = 76;
constexpr int WREATH_LEAVES = 20;

// Wreath leaf k: its centre angle; leaves lean alternately along the ring.
constexpr double wreath_leaf_angle(int k) { return 2 * PI * (k + 0.5) / WREATH_LEAVES; }

// A pointed leaf of length 2·half_length and width 2·half_width along its
// own axis: > 0 inside (1 on the midrib), the outline where it is 0.
inline double leaf_shape(double along, double across, double half_length, double half_width) {
    const double t = along / half_length;
    if (t <= -1 || t >= 1) return -1;
    const double w = half_width * std::pow(1 - t * t, 0.8) * (1 + 0.25 * t);
    return 1 - std::abs(across) / w;
}

double hash2(int x, int y, int seed);
double value_noise(double x, double y, int seed);
double fbm(double x, double y, int seed, int octaves);

Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb a, double k);
// Colour at t (0..1) of ramp `index` of DISSOLVE_RAMPS.
Rgb ramp_at(int index, double t);
enum RampIndex { LEAF, TEAL, VIOLET, GOLD, WOOD, STONE, DUSK };

// The nearest palette entry, weighing green most as the eye does.
uint8_t nearest_entry(Rgb c);

// Samples `colour(x, y)` (picture units) 3 × 3 times per texel over the
// whole 256 × 256 texture and maps the mean to palette entries.
std::vector<uint8_t> render_texture(const std::function<Rgb(double x, double y)>& colour);

}  // namespace dissolve_art
