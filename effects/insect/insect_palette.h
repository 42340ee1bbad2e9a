// The insect fly-by's palette, built into the program: entries 0..127 the
// violet shading ramp the light map indexes, 128..255 the jungle background's
// ramps. The artwork draws the background with this same table.
#pragma once

#include <array>
#include <cstdint>

#include "driver/palette.h"

// The background's ramps (first entry, entry count), each dark to light.
constexpr int JUNGLE_MIST_FIRST = 128, JUNGLE_MIST_COUNT = 32;     // sky glow behind the trees
constexpr int JUNGLE_FAR_FIRST = 160, JUNGLE_FAR_COUNT = 32;       // far trunks and leaves in the mist
constexpr int JUNGLE_LEAF_FIRST = 192, JUNGLE_LEAF_COUNT = 40;     // near foliage, black-green to lit
constexpr int JUNGLE_BARK_FIRST = 232, JUNGLE_BARK_COUNT = 24;     // near trunks and vines

namespace insect_palette_detail {

constexpr KeyColour MIST[] = {{2, 10, 12}, {6, 20, 20}, {16, 32, 26}, {32, 44, 30}, {50, 54, 36}};
constexpr KeyColour FAR[] = {{1, 7, 8}, {4, 16, 15}, {10, 26, 20}, {20, 36, 26}};
constexpr KeyColour LEAF[] = {{0, 3, 2}, {2, 12, 5}, {6, 24, 8}, {16, 38, 10}, {36, 52, 18}};
constexpr KeyColour BARK[] = {{1, 2, 1}, {6, 7, 3}, {14, 14, 7}, {26, 24, 13}};
constexpr PaletteRamp JUNGLE_RAMPS[] = {
    {JUNGLE_MIST_FIRST, JUNGLE_MIST_COUNT, MIST},
    {JUNGLE_FAR_FIRST, JUNGLE_FAR_COUNT, FAR},
    {JUNGLE_LEAF_FIRST, JUNGLE_LEAF_COUNT, LEAF},
    {JUNGLE_BARK_FIRST, JUNGLE_BARK_COUNT, BARK},
};

constexpr uint8_t round_between(int a, int b, int i, int n) {
    // a + (b − a)·i/n rounded to the nearest (never a tie for the ramps here).
    const int num = 2 * (a * n + (b - a) * i) + n;
    return static_cast<uint8_t>(num / (2 * n));
}

constexpr Palette make_insect_palette() {
    Palette p{};
    // 0..120: (12, 2, 31) to (48, 30, 61) over 119 steps; 120 repeats 119.
    for (int i = 0; i <= 120; ++i) {
        const int k = i < 119 ? i : 119;
        const size_t e = static_cast<size_t>(3 * i);
        p[e] = round_between(12, 48, k, 119);
        p[e + 1] = round_between(2, 30, k, 119);
        p[e + 2] = round_between(31, 61, k, 119);
    }
    constexpr KeyColour HIGHLIGHTS[7] = {{49, 36, 60}, {51, 40, 61}, {53, 44, 62}, {57, 49, 62},
                                               {59, 54, 62}, {61, 58, 63}, {63, 63, 63}};
    for (int i = 0; i < 7; ++i) {
        const size_t e = static_cast<size_t>(3 * (121 + i));
        p[e] = HIGHLIGHTS[i].r;
        p[e + 1] = HIGHLIGHTS[i].g;
        p[e + 2] = HIGHLIGHTS[i].b;
    }
    ramps(p, JUNGLE_RAMPS);
    return p;
}

}  // namespace insect_palette_detail

inline constexpr Palette INSECT_PALETTE = insect_palette_detail::make_insect_palette();
constexpr int INSECT_SHADING_ENTRIES = 128;
