// The water ripple effect: a grey picture seen through a two-field wave
// simulation driven by a fixed cycle of drops.
#pragma once

#include <array>
#include <cstdint>

#include "core/screen.h"
#include "driver/cues.h"
#include "driver/state.h"

constexpr int FIELD_WIDTH = SCREEN_WIDTH;
constexpr int FIELD_HEIGHT = SCREEN_HEIGHT;
constexpr int FIELD_CELLS = FIELD_WIDTH * FIELD_HEIGHT;

// 320 × 200 signed 16-bit heights, row-major; only rows 1..198 and columns
// 1..318 are ever computed, the border stays 0 as a fixed rim.
struct HeightField {
    std::array<int16_t, FIELD_CELLS> cells;

    int16_t& at(int row, int column) { return cells[row * FIELD_WIDTH + column]; }
    int16_t at(int row, int column) const { return cells[row * FIELD_WIDTH + column]; }
};
constexpr uint32_t HEIGHT_FIELD_BYTES = sizeof(HeightField);
static_assert(HEIGHT_FIELD_BYTES == 128000);

constexpr int WATER_END_ORDER = end_order(ShowEffect::Water);

// Where the drops fall: the entry of the drop table and the ramp position.
struct WaterDropState {
    int cell = 0;  // 0..34
    int k = 0;     // 0..30
};

struct WaterDropCell {
    int16_t row;
    int16_t column;
};

constexpr int WATER_DROP_COUNT = 35;
constexpr std::array<WaterDropCell, WATER_DROP_COUNT> WATER_DROP_CELLS{{
    {66, 275}, {4, 95},   {94, 245}, {51, 90},  {75, 125}, {82, 310},  {43, 295}, {85, 100}, {2, 25},
    {4, 170},  {39, 285}, {96, 250}, {99, 215}, {5, 175},  {87, 80},   {54, 75},  {19, 310}, {37, 35},
    {92, 175}, {91, 125}, {30, 190}, {17, 180}, {62, 235}, {84, 80},   {23, 155}, {97, 175}, {84, 270},
    {80, 310}, {18, 315}, {70, 135}, {15, 25},  {97, 120}, {58, 200},  {32, 130}, {59, 155},
}};

// A rising quarter sine: the amounts one drop adds on 31 successive half-steps.
constexpr int WATER_DROP_STEPS = 31;
constexpr std::array<int16_t, WATER_DROP_STEPS> WATER_DROP_RAMP{
    245,  490,  733,  975,  1214, 1451, 1684, 1912, 2137, 2356, 2569, 2777, 2977, 3171, 3356, 3534,
    3703, 3864, 4015, 4156, 4287, 4408, 4519, 4618, 4707, 4784, 4849, 4903, 4945, 4976, 4994};

// Grey levels of entries 64..183; below is black, above white.
constexpr std::array<uint8_t, 120> WATER_LEVELS_64_TO_183{
    0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  2,  2,
    3,  3,  3,  3,  4,  4,  4,  4,  5,  5,  6,  6,  6,  7,  8,  8,  8,  9,  10, 10, 11, 12, 12, 14,
    14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 50, 52, 52, 53, 54, 54, 55, 56, 56, 56, 57, 58, 58, 58, 59,
    59, 60, 60, 60, 60, 61, 61, 61, 61, 62, 62, 62, 62, 62, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63};

constexpr uint8_t water_level(int entry) {
    return entry < 64 ? 0 : entry > 183 ? 63 : WATER_LEVELS_64_TO_183[static_cast<size_t>(entry - 64)];
}

constexpr Palette make_water_palette() {
    Palette p{};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) p[static_cast<size_t>(3 * i + k)] = water_level(i);
    return p;
}

// The grey ramp: black up to entry 68, rising from 1 at 69 to 63 at 177.
inline constexpr Palette WATER_PALETTE = make_water_palette();
constexpr int WATER_RAMP_FIRST = 69;
constexpr int WATER_RAMP_LAST = 177;

// Adds the current ramp amount to the drop cell of `field` (wrapping) and
// moves the drop state on: 31 steps per drop, then the next cell, the first
// again after the 35th.
void add_drop(WaterDropState& drop, HeightField& field);

// One half-step in one fused pass: the new heights of `source`'s inner cells
// go into `target` (which holds the state of two half-steps ago), and each
// cell's colour, displaced and shaded from `picture` (64,000 bytes), goes
// straight to `screen` at row R - 2, column c + 1. Cell row 1 is not shown.
void ripple_half_step(const HeightField& source, HeightField& target, const uint8_t* picture, uint8_t* screen);
// The same half-step's new heights alone, for a screen the next half-step
// writes over before anything shows it.
void ripple_heights(const HeightField& source, HeightField& target);

void run_water_effect(Demo& demo);
