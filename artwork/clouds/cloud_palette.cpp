#include <algorithm>
#include <cmath>

#include "artwork/clouds/cloud_art.h"
#include "artwork/entries.h"
#include "effects/clouds/clouds.h"

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Sums of up to about 32 are what the flight shows; beyond, it only brightens.
struct Stop {
    double sum;
    Rgb colour;
};
constexpr Stop RAMP[] = {
    {0, {9, 7, 27}},     // blue-violet sky
    {3, {20, 13, 36}},   // violet haze
    {8, {36, 21, 40}},   // dusky rose
    {14, {50, 31, 37}},  // warm pink
    {20, {58, 41, 33}},  // peach
    {26, {62, 50, 34}},  // gold
    {33, {63, 57, 43}},  // cream
    {48, {63, 61, 52}},
    {64, {63, 63, 58}},
};

Rgb ramp(double sum) {
    for (size_t i = 1; i < std::size(RAMP); ++i)
        if (sum <= RAMP[i].sum) {
            const double t = (sum - RAMP[i - 1].sum) / (RAMP[i].sum - RAMP[i - 1].sum);
            // Smoothstep between stops, so the bands carry no visible kinks.
            return mix(RAMP[i - 1].colour, RAMP[i].colour, t * t * (3 - 2 * t));
        }
    return RAMP[std::size(RAMP) - 1].colour;
}

constexpr Rgb SHADES[SPRITE_SHADES] = {
    {4, 14, 20},   // body: dark metallic teal
    {10, 36, 38},  // body highlight
    {40, 46, 56},  // wing membrane, pale and cool
    {14, 18, 30},  // veins and wing edges
    {52, 24, 8},   // amber eyes
    {63, 58, 40},  // glints on the eyes and thorax
};

void put(std::vector<uint8_t>& palette, int index, Rgb c) {
    palette[3 * index] = static_cast<uint8_t>(std::clamp(std::lround(c.r), 0L, 63L));
    palette[3 * index + 1] = static_cast<uint8_t>(std::clamp(std::lround(c.g), 0L, 63L));
    palette[3 * index + 2] = static_cast<uint8_t>(std::clamp(std::lround(c.b), 0L, 63L));
}

}  // namespace

uint8_t sprite_colour(SpriteShade shade) { return static_cast<uint8_t>(SPRITE_SHADE_BASE + SPRITE_SHADE_RAMP * shade); }

std::vector<uint8_t> write_cloud_palette() {
    std::vector<uint8_t> palette(768, 0);
    for (int j = 0; j < CLOUD_RAMP_ENTRIES; ++j) put(palette, j, ramp(j));
    for (int s = 0; s < SPRITE_SHADES; ++s)
        for (int j = 0; j < SPRITE_SHADE_RAMP; ++j) {
            // Cloud of sum j in front: the sprite fades into lit cloud.
            const double cover = 1 - std::exp(-j / 7.0);
            put(palette, SPRITE_SHADE_BASE + SPRITE_SHADE_RAMP * s + j, mix(SHADES[s], ramp(14 + j * 0.6), cover));
        }
    for (int i = SPRITE_SHADE_BASE + SPRITE_SHADE_RAMP * SPRITE_SHADES; i < 256; ++i) put(palette, i, ramp(64));
    return palette;
}

namespace {

const bool registered = register_artwork({"cloud palette", CLOUD_PALETTE, write_cloud_palette});

}  // namespace
