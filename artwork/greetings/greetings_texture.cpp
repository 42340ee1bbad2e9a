// The greetings' texture record: its palette, and a mother-of-pearl map lit
// from the upper left and front. The polygon engine looks the texture up by
// the direction the surface faces (texel (128, 128) faces the viewer), so
// every texel is shaded as the pebble's surface facing that way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "artwork/entries.h"
#include "artwork/greetings/greetings_art.h"
#include "effects/greetings/greetings.h"
#include "artwork/noise.h"

namespace greetings_art {

namespace {

using art::hash2;
using art::value_noise;

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Piecewise-linear through evenly spaced stops.
template <size_t N>
Rgb through(const Rgb (&stops)[N], double t) {
    t = std::clamp(t, 0.0, 1.0) * (N - 1);
    const size_t i = std::min(static_cast<size_t>(t), N - 2);
    return mix(stops[i], stops[i + 1], t - static_cast<double>(i));
}

void put_ramp(Palette& p, int first, int count, auto colour) {
    for (int i = 0; i < count; ++i) {
        const Rgb c = colour(static_cast<double>(i) / (count - 1));
        const size_t at = static_cast<size_t>(3 * (first + i));
        p[at] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 63.0)));
        p[at + 1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 63.0)));
        p[at + 2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 63.0)));
    }
}


std::vector<uint8_t> write_texture_record() {
    const Palette p = full_palette();
    const std::vector<uint8_t> texels = draw_pearl_texture();
    std::vector<uint8_t> record(TEXTURE_RECORD_BYTES, 0);
    std::copy(p.begin(), p.end(), record.begin() + TEXTURE_PALETTE_OFFSET);
    std::copy(texels.begin(), texels.end(), record.begin() + TEXTURE_TEXELS_OFFSET);
    return record;
}

}  // namespace

Palette full_palette() {
    Palette p = GREETINGS_PALETTE;
    // The pearl: deep blue-violet in the shadow, rose-lilac in the body, a
    // warm white in the highlight.
    const Rgb pearl[] = {{6, 5, 14}, {14, 12, 26}, {24, 20, 34}, {34, 29, 40}, {42, 37, 45}, {49, 45, 50},
                         {55, 53, 54}, {60, 59, 57}, {63, 62, 58}};
    put_ramp(p, PEARL_FIRST, PEARL_COUNT, [&](double t) { return through(pearl, t); });
    // Foliage from near black to a dusky teal-green.
    const Rgb leaf[] = {{1, 3, 3}, {3, 8, 8}, {6, 15, 13}, {10, 22, 17}, {17, 30, 21}, {26, 38, 24}};
    put_ramp(p, LEAF_FIRST, LEAF_COUNT, [&](double t) { return through(leaf, t); });
    // The dusk sky: night violet above, rose and a last gold at the horizon.
    const Rgb sky[] = {{4, 2, 12}, {10, 5, 22}, {19, 9, 30}, {30, 14, 34}, {42, 22, 34}, {52, 34, 30}, {58, 46, 28}};
    put_ramp(p, SKY_FIRST, SKY_COUNT, [&](double t) { return through(sky, t); });
    return p;
}

std::vector<uint8_t> draw_pearl_texture() {
    std::vector<uint8_t> t(TEXTURE_TEXELS);
    // Toward the light: up, left and toward the viewer (z runs away from it).
    const double lx = -0.45, ly = -0.55, lz = -0.70;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int j = 0; j < 256; ++j) {
        for (int i = 0; i < 256; ++i) {
            // The normal this texel stands for; outside the disc, its rim.
            double nx = (i - 128) / 124.0, ny = (j - 128) / 124.0;
            const double d = std::sqrt(nx * nx + ny * ny);
            if (d > 1) {
                nx /= d;
                ny /= d;
            }
            const double nz = -std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
            // Blinn highlight with the viewer straight ahead (0, 0, -1).
            double hx = lx / ll, hy = ly / ll, hz = lz / ll - 1;
            const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
            hx /= hl;
            hy /= hl;
            hz /= hl;
            const double specular = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 40.0);
            // Nacre: soft swirling layers, stronger toward the rim.
            const double facing = -nz;
            const double swirl = value_noise(i / 22.0 + 2.0 * value_noise(j / 31.0, i / 31.0, 5), j / 22.0, 9);
            const double layers = 0.5 + 0.5 * std::sin(14.0 * swirl + 6.0 * (1 - facing));
            double level = 0.16 + 0.52 * diffuse + 0.10 * layers * (0.5 + 0.5 * (1 - facing)) + 0.32 * specular;
            level -= 0.12 * std::pow(1 - facing, 3.0);  // the rim turns away into shadow
            const int k = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * (PEARL_COUNT - 1)));
            t[static_cast<size_t>(j * 256 + i)] = static_cast<uint8_t>(PEARL_FIRST + std::clamp(k, 0, PEARL_COUNT - 1));
        }
    }
    return t;
}

}  // namespace greetings_art

namespace {
const bool registered = register_artwork({"greetings texture", GREETINGS_TEXTURE, greetings_art::write_texture_record});
}  // namespace
