// The insect fly-by's background: a jungle clearing at dusk, a misty glow
// between far trunks, near trunks, vines and big leaves framing it. Drawn in
// palette entries 128..255 of the effect's palette, in flat bands so that the
// run-length body stays small.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "artwork/entries.h"
#include "artwork/insect/jungle_background.h"
#include "artwork/pcx.h"
#include "effects/insect/insect_palette.h"
#include "artwork/canvas.h"
#include "artwork/noise.h"

namespace {

using art::Canvas;
double noise(double x) { return art::value_noise_1d(x); }

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;



int ramp_index(int first, int count, double level) {
    const int k = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * (count - 1)));
    return first + k;
}

// Posterised to `bands` steps, so that shading makes long runs.
double bands(double level, int steps) { return std::floor(std::clamp(level, 0.0, 0.999) * steps) / (steps - 1); }

void draw_mist(Canvas& c) {
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double dx = (x - 168) / 110.0, dy = (y - 96) / 70.0;
            const double glow = std::exp(-(dx * dx + dy * dy));
            // Shafts of light fanning down from above the glow.
            const double fan = std::atan2(x - 175.0, y + 90.0);
            const double shaft = std::pow(std::max(0.0, std::sin(fan * 17.0 + 0.6 * noise(fan * 9.0))), 6.0);
            const double level = 0.10 + 0.80 * glow + 0.08 * (1.0 - y / 199.0) + 0.12 * shaft * (0.3 + glow);
            c.set(x, y, ramp_index(JUNGLE_MIST_FIRST, JUNGLE_MIST_COUNT, bands(level, 32)));
        }
    }
}

// A trunk leaning with `lean` pixels per row and swaying a little; lit from
// the left, its shade in a few bands across it.
void draw_trunk(Canvas& c, double x0, double width, double lean, int first, int count, double dark, double light,
                int seed, int top = 0) {
    for (int y = top; y < H; ++y) {
        const double centre = x0 + lean * (y - 100) + 4.0 * noise(y / 40.0 + seed * 7.3);
        const double w = width * (1.0 + 0.25 * (y / 199.0)) + 1.5 * noise(y / 23.0 + seed);
        const int left = static_cast<int>(std::floor(centre - w / 2)), right = static_cast<int>(std::ceil(centre + w / 2));
        for (int x = left; x <= right; ++x) {
            const double across = (x - (centre - w / 2)) / std::max(w, 1.0);
            double level = light - (light - dark) * bands(across, 5);
            // Grooves of the bark on the near trunks.
            if (width > 20 && std::fmod(x - centre + 100.0 + 3.0 * noise(y / 17.0 + seed), 9.0) < 1.3) level -= 0.25;
            c.set(x, y, ramp_index(first, count, level));
        }
    }
}

// A hanging vine: a sagging curve from the top, two pixels wide, with small
// leaves every so often.
void draw_vine(Canvas& c, double x0, double x1, double bottom, int seed) {
    for (int y = 0; y <= static_cast<int>(bottom); ++y) {
        const double t = y / bottom;
        const double x = x0 + (x1 - x0) * t + 6.0 * std::sin(t * 3.1 + seed) + 2.0 * noise(y / 9.0 + seed);
        for (int k = 0; k < 2; ++k) c.set(static_cast<int>(x) + k, y, JUNGLE_BARK_FIRST + 4 + 3 * k);
        if (y % 14 == 7) {
            const int side = (y / 14) % 2 ? 1 : -1;
            for (int j = 0; j < 7; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (std::abs(i) + j / 3 < 3)
                        c.set(static_cast<int>(x) + side * (2 + j), y + i + j / 3,
                              JUNGLE_LEAF_FIRST + 10 + (i < 0 ? 8 : 0));
        }
    }
}

// A big leaf: an elongated blade from `base` along `angle`, lit across its
// width, with a darker midrib and side veins.
void draw_leaf(Canvas& c, double bx, double by, double angle, double length, double width, double light) {
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double vx = -uy, vy = ux;
    const int reach = static_cast<int>(length + width) + 2;
    for (int y = static_cast<int>(by) - reach; y <= static_cast<int>(by) + reach; ++y) {
        for (int x = static_cast<int>(bx) - reach; x <= static_cast<int>(bx) + reach; ++x) {
            const double px = x - bx, py = y - by;
            const double s = (px * ux + py * uy) / length;  // 0 at the base, 1 at the tip
            const double t = (px * vx + py * vy);
            if (s < 0 || s > 1) continue;
            const double half = width * std::sin(3.14159 * std::pow(s, 0.75)) * (1.0 - 0.3 * s);
            if (std::abs(t) > half) continue;
            const double across = t / std::max(half, 0.5);  // -1..1
            double level = light * (0.55 + 0.45 * bands(0.5 - 0.5 * across, 4)) * (0.75 + 0.25 * (1 - s));
            if (std::abs(t) < 0.9) level *= 0.55;  // midrib
            // Side veins running out and toward the tip.
            const double vein = std::fmod(s * length - std::abs(t) * 0.8 + 200.0, 11.0);
            if (vein < 1.0 && std::abs(t) > 2) level *= 0.7;
            c.set(x, y, ramp_index(JUNGLE_LEAF_FIRST, JUNGLE_LEAF_COUNT, level));
        }
    }
}

// A fern frond: a curved stem with leaflets on both sides shrinking to the tip.
void draw_frond(Canvas& c, double bx, double by, double angle, double bend, double length, double light) {
    double x = bx, y = by, a = angle;
    const int steps = static_cast<int>(length);
    for (int i = 0; i < steps; ++i) {
        const double s = static_cast<double>(i) / steps;
        x += std::cos(a);
        y += std::sin(a);
        a += bend / length;
        c.set(static_cast<int>(x), static_cast<int>(y), JUNGLE_LEAF_FIRST + 6);
        if (i % 4 == 0) {
            const double leaflet = 16.0 * (1.0 - s) + 2;
            for (int side = -1; side <= 1; side += 2) {
                const double la = a + side * 1.1;
                for (int j = 0; j < static_cast<int>(leaflet); ++j) {
                    const double lx = x + std::cos(la) * j + std::cos(a) * j * 0.35;
                    const double ly = y + std::sin(la) * j + std::sin(a) * j * 0.35;
                    const double level = light * (side < 0 ? 1.0 : 0.7) * (1.0 - 0.4 * s);
                    c.set(static_cast<int>(lx), static_cast<int>(ly), ramp_index(JUNGLE_LEAF_FIRST, JUNGLE_LEAF_COUNT, level));
                    c.set(static_cast<int>(lx), static_cast<int>(ly) + 1,
                          ramp_index(JUNGLE_LEAF_FIRST, JUNGLE_LEAF_COUNT, level * 0.8));
                }
            }
        }
    }
}

void draw_far_canopy(Canvas& c) {
    // Leaf masses hanging into the glow from the top, and undergrowth along
    // the ground, both in the mist's far greens.
    for (int x = 0; x < W; ++x) {
        const double top = 26 + 16 * noise(x / 21.0) + 8 * noise(x / 7.0 + 30);
        const double ground = 168 + 8 * noise(x / 17.0 + 60) + 4 * noise(x / 5.0 + 90);
        for (int y = 0; y < H; ++y) {
            if (y < top) {
                const double level = 0.35 + 0.5 * bands(y / std::max(top, 1.0), 4);
                c.set(x, y, ramp_index(JUNGLE_FAR_FIRST, JUNGLE_FAR_COUNT, level * 0.8));
            } else if (y > ground) {
                const double level = 0.55 - 0.45 * bands((y - ground) / (H - ground), 4);
                c.set(x, y, ramp_index(JUNGLE_FAR_FIRST, JUNGLE_FAR_COUNT, level));
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> draw_jungle_background() {
    Canvas c;
    draw_mist(c);
    // The farthest trunks, pale in the mist; then nearer ones, darker.
    const double far_trunks[][3] = {{52, 5, 0.02}, {118, 4, -0.01}, {205, 5, 0.015}, {248, 4, -0.02}, {96, 3, 0.0}};
    int seed = 1;
    for (const auto& t : far_trunks)
        draw_trunk(c, t[0], t[1], t[2], JUNGLE_FAR_FIRST, JUNGLE_FAR_COUNT, 0.55, 0.85, seed++);
    draw_far_canopy(c);
    const double mid_trunks[][3] = {{70, 10, -0.04}, {232, 11, 0.05}, {150, 6, 0.01}};
    for (const auto& t : mid_trunks)
        draw_trunk(c, t[0], t[1], t[2], JUNGLE_FAR_FIRST, JUNGLE_FAR_COUNT, 0.08, 0.42, seed++);
    // Near trunks framing the picture.
    draw_trunk(c, 14, 34, 0.06, JUNGLE_BARK_FIRST, JUNGLE_BARK_COUNT, 0.15, 0.95, seed++);
    draw_trunk(c, 300, 40, -0.05, JUNGLE_BARK_FIRST, JUNGLE_BARK_COUNT, 0.1, 0.8, seed++);
    draw_vine(c, 44, 58, 120, 3);
    draw_vine(c, 96, 88, 70, 5);
    draw_vine(c, 262, 250, 138, 7);
    draw_vine(c, 286, 270, 96, 9);
    draw_vine(c, 190, 198, 46, 11);
    // Ferns and big leaves along the bottom and in the upper corners.
    for (int i = 0; i < 7; ++i) {
        const double x = 30 + i * 45 + 10 * noise(i * 3.7);
        draw_frond(c, x, 200, -1.57 + 0.5 * noise(i * 1.3 + 5), (i % 2 ? 1.4 : -1.4), 55 + 15 * noise(i * 2.1), 0.7);
    }
    draw_leaf(c, -6, 200, -0.85, 120, 26, 0.95);
    draw_leaf(c, 10, 205, -0.45, 95, 20, 0.8);
    draw_leaf(c, 326, 200, -2.2, 125, 28, 0.9);
    draw_leaf(c, 310, 206, -2.75, 90, 19, 0.75);
    draw_leaf(c, -4, -6, 0.55, 100, 22, 0.7);
    draw_leaf(c, 324, -4, 2.45, 105, 22, 0.75);
    draw_leaf(c, 150, -8, 1.35, 48, 12, 0.6);
    return c.pixels;
}

namespace {

std::vector<uint8_t> write_jungle_background() {
    return encode_pcx(draw_jungle_background(), INSECT_PALETTE.data());
}

const bool registered = register_artwork({"insect background", INSECT_BACKGROUND, write_jungle_background});

}  // namespace
