// What the three dissolve pictures share: the emblem's layout, noise, and the
// step from a colour function to palette indices.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "artwork/dissolve/dissolve_art.h"
#include "artwork/noise.h"
#include "core/compile_time_math.h"

namespace dissolve_art {

struct Rgb {
    double r, g, b;  // 6-bit scale, 0..63
};

using ct::PI;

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

// A pointed leaf of length 2·half_length and width 2·half_width along its
// own axis: > 0 inside (1 on the midrib), the outline where it is 0.
inline double leaf_shape(double along, double across, double half_length, double half_width) {
    const double t = along / half_length;
    if (t <= -1 || t >= 1) return -1;
    const double w = half_width * std::pow(1 - t * t, 0.8) * (1 + 0.25 * t);
    return 1 - std::abs(across) / w;
}

// The emblem's parts at (x, y):
// the frame band (depth from its inner edge, and the lozenges sunk along it:
// lozenge < LOZENGE_SIZE inside one);
struct FramePoint {
    bool inside;
    double depth;
    double lozenge;
};
constexpr double LOZENGE_SIZE = 4.6;
FramePoint frame_at(double x, double y);
// the rays round the sun: units inside a ray's edge (< 0 outside), twelve
// pointed rays alternately long and short, within SUN_RADIUS..RAY_OUTER;
double ray_inside(double x, double y, bool& long_ray);
// the wreath: the leaf under (x, y), shape <= 0 where there is none.
struct LeafPoint {
    double shape;   // 1 on the midrib, 0 at the outline
    double across;  // units from the midrib
};
LeafPoint wreath_leaf_at(double x, double y);

using art::hash2;
using art::value_noise;
double fbm(double x, double y, int seed, int octaves);

Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb a, double k);
// Colour at t (0..1) along the key colours of ramp `index` of DISSOLVE_RAMPS,
// unrounded (the palette holds it rounded at its entries).
Rgb ramp_at(int index, double t);

// The nearest palette entry, weighing green most as the eye does.
uint8_t nearest_entry(Rgb c);

// Supersampling: 3 × 3 samples per texel, SAMPLE_SIDE a row; sample (i, j)
// lies at picture units (sample_x(i), sample_y(j)).
constexpr int SUBSAMPLES = 3;
constexpr int SAMPLE_SIDE = TEXTURE_SIDE * SUBSAMPLES;
inline double sample_x(int i) { return ((i + 0.5) / SUBSAMPLES - VISIBLE_CENTRE) * UNITS_PER_TEXEL_X; }
inline double sample_y(int j) { return ((j + 0.5) / SUBSAMPLES - VISIBLE_CENTRE) * UNITS_PER_TEXEL_Y; }
// The mean of each texel's samples mapped to palette entries.
std::vector<uint8_t> texels_from_samples(const std::vector<Rgb>& samples);

// Samples `colour(x, y)` (picture units) 3 × 3 times per texel over the
// whole 256 × 256 texture and maps the mean to palette entries.
std::vector<uint8_t> render_texture(const std::function<Rgb(double x, double y)>& colour);

}  // namespace dissolve_art
