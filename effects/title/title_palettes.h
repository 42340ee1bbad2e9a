// The three palettes of the title pictures, built into the program; the
// artwork draws the pictures with these same tables.
#pragma once

#include <array>
#include <cstdint>

#include "driver/palette.h"

// The first picture's palette: ramps with purposes, every key component at
// most 62 so that the last fade step lands on it exactly.
constexpr int TITLE_SKY_FIRST = 1, TITLE_SKY_COUNT = 63;       // indigo zenith down to the gold horizon
constexpr int TITLE_MIST_FIRST = 64, TITLE_MIST_COUNT = 48;    // teal hills into violet-grey mist
constexpr int TITLE_LEAF_FIRST = 112, TITLE_LEAF_COUNT = 48;   // foliage, black-green to gold-lit
constexpr int TITLE_GOLD_FIRST = 160, TITLE_GOLD_COUNT = 32;   // the logo's bevelled fill
constexpr int TITLE_VIOLET_FIRST = 192, TITLE_VIOLET_COUNT = 32;  // outline and dusk light
constexpr int TITLE_ROSE_FIRST = 224, TITLE_ROSE_COUNT = 32;   // warm glow around the sun
constexpr uint8_t TITLE_MAX_COMPONENT = 62;

// The sky's key colours, zenith to horizon (the artwork paints the sky's
// gradient with them).
constexpr KeyColour TITLE_SKY_KEYS[] = {{3, 2, 12},   {9, 4, 23},   {19, 7, 33},  {32, 12, 38},
                                        {46, 20, 34}, {56, 32, 26}, {61, 45, 24}, {62, 55, 36}};

namespace title_palette_detail {

constexpr KeyColour MIST[] = {{1, 5, 7}, {3, 12, 15}, {8, 21, 25}, {16, 29, 34}, {28, 35, 43}, {42, 42, 52}};
constexpr KeyColour LEAF[] = {{0, 2, 2}, {1, 8, 5}, {4, 17, 8}, {10, 28, 11}, {22, 39, 13}, {44, 50, 20}};
constexpr KeyColour GOLD[] = {{12, 5, 2}, {30, 15, 4}, {48, 30, 8}, {58, 44, 14}, {62, 55, 30}, {62, 62, 52}};
constexpr KeyColour VIOLET[] = {{3, 0, 8}, {12, 3, 24}, {25, 9, 40}, {39, 22, 52}, {52, 40, 62}};
constexpr KeyColour ROSE[] = {{8, 2, 6}, {23, 7, 15}, {39, 13, 21}, {53, 25, 25}, {62, 40, 30}};

constexpr PaletteRamp RAMPS[] = {
    {TITLE_SKY_FIRST, TITLE_SKY_COUNT, TITLE_SKY_KEYS},       {TITLE_MIST_FIRST, TITLE_MIST_COUNT, MIST},
    {TITLE_LEAF_FIRST, TITLE_LEAF_COUNT, LEAF},    {TITLE_GOLD_FIRST, TITLE_GOLD_COUNT, GOLD},
    {TITLE_VIOLET_FIRST, TITLE_VIOLET_COUNT, VIOLET}, {TITLE_ROSE_FIRST, TITLE_ROSE_COUNT, ROSE},
};

constexpr Palette make_first() {
    Palette p{};
    ramps(p, RAMPS);
    return p;
}

}  // namespace title_palette_detail

// Grey levels of entries 0 to 9 of the second and third palettes: a permuted
// ramp, so pictures map a level to its entry through this table.
constexpr uint8_t TITLE_GREY_LEVELS[10] = {0, 35, 21, 56, 14, 42, 7, 28, 63, 49};
constexpr int TITLE_GREY_COUNT = 10;

namespace title_palette_detail {

constexpr Palette make_grey() {
    Palette p{};
    for (int i = 0; i < TITLE_GREY_COUNT; ++i)
        for (int k = 0; k < 3; ++k) p[static_cast<size_t>(3 * i + k)] = TITLE_GREY_LEVELS[i];
    return p;
}

constexpr uint8_t max_component(const Palette& p) {
    uint8_t m = 0;
    for (uint8_t c : p) m = c > m ? c : m;
    return m;
}

}  // namespace title_palette_detail

constexpr Palette TITLE_PALETTE_1 = title_palette_detail::make_first();
constexpr Palette TITLE_PALETTE_2 = title_palette_detail::make_grey();
constexpr Palette TITLE_PALETTE_3 = title_palette_detail::make_grey();

static_assert(title_palette_detail::max_component(TITLE_PALETTE_1) <= TITLE_MAX_COMPONENT);
