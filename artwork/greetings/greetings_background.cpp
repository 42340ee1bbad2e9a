// The greetings' background: a dusk sky over the jungle's far canopy, mist
// between the layers, palm fronds framing the corners and a few fireflies.
// Flat tones and rows of one colour, so the run-length body stays within the
// room; the middle is left quiet for the pebble and its text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "artwork/entries.h"
#include "artwork/greetings/greetings_art.h"
#include "artwork/pcx.h"
#include "artwork/canvas.h"
#include "artwork/noise.h"
#include "core/compile_time_math.h"

namespace greetings_art {

namespace {

using art::Canvas;
double hash(int i) { return art::hash1(i); }
double noise(double x) { return art::value_noise_1d(x); }

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;
using ct::PI;



int leaf(double level) { return LEAF_FIRST + static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * (LEAF_COUNT - 1))); }

// Sky: one colour per row, night violet above to a rose-gold glow low down.
void draw_sky(Canvas& c) {
    for (int y = 0; y < H; ++y) {
        const double t = std::pow(y / 150.0, 1.3);
        const int entry = SKY_FIRST + static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * (SKY_COUNT - 1)));
        for (int x = 0; x < W; ++x) c.set(x, y, entry);
    }
}

// A canopy layer: rounded crowns side by side, every column filled from the
// highest crown above it down, in one tone, with a thin lighter rim where the
// glow catches the crowns.
void draw_canopy(Canvas& c, double base, double height, double spacing, int seed, double tone, double rim) {
    std::vector<double> top(W, H);
    for (int k = -1; k * spacing < W + spacing; ++k) {
        const double cx = k * spacing + 0.4 * spacing * hash(seed * 101 + k);
        const double r = spacing * (0.7 + 0.35 * hash(seed * 211 + k));
        const double cy = base - height * (0.5 + 0.5 * std::abs(hash(seed * 307 + k))) + r;
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            if (x < 0 || x >= W) continue;
            const double d = (x - cx) / r;
            top[static_cast<size_t>(x)] = std::min(top[static_cast<size_t>(x)], cy - r * std::sqrt(std::max(0.0, 1 - d * d)));
        }
    }
    for (int x = 0; x < W; ++x) {
        const int t = static_cast<int>(std::lround(std::min(top[static_cast<size_t>(x)], base)));
        for (int y = std::max(t, 0); y < H; ++y) c.set(x, y, leaf(y < t + 2 ? rim : tone));
    }
}

// A band of mist: rows of a lighter tone where the layer is thin.
void draw_mist(Canvas& c, int y0, int y1, double tone) {
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < W; ++x) {
            const double thin = noise(x / 37.0 + y * 0.05) + 0.6 * std::sin((y - y0) * PI / (y1 - y0));
            if (thin > 0.55) c.set(x, y, leaf(tone));
        }
}

// A palm frond: a stem curving from (x0, y0) toward (x1, y1) through (cx, cy),
// with pairs of long leaflets; each leaflet's upper half lit, lower half dark.
void draw_frond(Canvas& c, double x0, double y0, double cx, double cy, double x1, double y1, double length,
                double droop, double light, double dark) {
    constexpr int LEAFLETS = 22;
    for (int k = 1; k <= LEAFLETS; ++k) {
        const double t = static_cast<double>(k) / (LEAFLETS + 1);
        const double px = (1 - t) * (1 - t) * x0 + 2 * t * (1 - t) * cx + t * t * x1;
        const double py = (1 - t) * (1 - t) * y0 + 2 * t * (1 - t) * cy + t * t * y1;
        const double dx = 2 * (1 - t) * (cx - x0) + 2 * t * (x1 - cx), dy = 2 * (1 - t) * (cy - y0) + 2 * t * (y1 - cy);
        const double along = std::atan2(dy, dx);
        const double size = length * (0.45 + 0.55 * std::sin(PI * (0.15 + 0.8 * t)));
        for (int side = -1; side <= 1; side += 2) {
            const double a = along + side * (0.9 + 0.25 * t) + droop;
            const double ex = std::cos(a), ey = std::sin(a);
            for (int s = 0; s <= static_cast<int>(size * 2); ++s) {
                const double u = s / (size * 2);
                const double width = 2.2 + 5.0 * std::sin(PI * u) * (1 - 0.5 * u);
                const double bend = 0.25 * u * u * size;  // leaflets hang a little
                const double lx = px + ex * u * size, ly = py + ey * u * size + bend;
                for (int w = static_cast<int>(-width); w <= static_cast<int>(width); ++w) {
                    const double nx = -ey, ny = ex;
                    c.set(static_cast<int>(lx + nx * w * 0.5), static_cast<int>(ly + ny * w * 0.5), leaf(w < 0 ? light : dark));
                    c.set(static_cast<int>(lx + nx * w * 0.5 + 0.5), static_cast<int>(ly + ny * w * 0.5), leaf(w < 0 ? light : dark));
                }
            }
        }
        // The stem.
        for (int w = -1; w <= 1; ++w) c.set(static_cast<int>(px), static_cast<int>(py) + w, leaf(dark * 0.6));
    }
}

// Fireflies: a gold spark with a dim halo (palette entries of the font).
void draw_fireflies(Canvas& c) {
    constexpr struct {
        int x, y;
    } FLIES[] = {{22, 132}, {51, 151}, {296, 121}, {271, 158}, {14, 176}, {305, 181}, {38, 108}, {284, 96}, {63, 186}};
    for (const auto& f : FLIES) {
        for (int d = -1; d <= 1; ++d) {
            c.set(f.x + d, f.y, 5);
            c.set(f.x, f.y + d, 5);
        }
        c.set(f.x, f.y, 1);
    }
}

}  // namespace

std::vector<uint8_t> draw_background() {
    Canvas c;
    draw_sky(c);
    draw_canopy(c, 150, 34, 23, 4, 0.30, 0.42);
    draw_mist(c, 150, 168, 0.40);
    draw_canopy(c, 176, 26, 17, 9, 0.16, 0.26);
    draw_mist(c, 178, 190, 0.26);
    draw_canopy(c, 196, 16, 11, 13, 0.05, 0.12);
    // Fronds reaching in from the four corners.
    draw_frond(c, -10, -6, 40, 10, 112, 52, 30, 0.25, 0.20, 0.06);
    draw_frond(c, 330, -8, 280, 14, 206, 44, 28, -0.25, 0.20, 0.06);
    draw_frond(c, -12, 205, 30, 170, 86, 150, 26, -0.2, 0.24, 0.08);
    draw_frond(c, 332, 206, 292, 172, 236, 158, 26, 0.2, 0.24, 0.08);
    draw_fireflies(c);
    return c.pixels;
}

namespace {

std::vector<uint8_t> write_background() {
    const Palette p = full_palette();
    return encode_pcx(draw_background(), p.data());
}

}  // namespace

}  // namespace greetings_art

namespace {
const bool registered = register_artwork({"greetings background", GREETINGS_BACKGROUND, greetings_art::write_background});
}  // namespace
