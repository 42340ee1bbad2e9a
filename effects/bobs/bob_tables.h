// The bobs' built-in tables: the angle tables (512 steps a turn, scale 512),
// the pixels of one bob and the bobs2 palette. Generated at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "core/compile_time_math.h"
#include "core/screen.h"
#include "driver/state.h"

namespace bob_tables_detail {

constexpr double TWO_PI = 2 * ct::PI;

// sin(2πk/512) for k in 0..128 (up to a quarter turn), by its Taylor series.
constexpr double quarter_sine(int k) {
    const double x = TWO_PI * k / 512.0;
    double term = x, sum = x;
    for (int n = 1; n < 30; ++n) {
        term = -term * x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// 512·sin(2πk/512), rounded to the nearest integer; the quadrants mirror the
// first one exactly.
constexpr int32_t rounded_sine(int k) {
    k = ((k % 512) + 512) % 512;
    const double s = k <= 128   ? quarter_sine(k)
                     : k <= 256 ? quarter_sine(256 - k)
                     : k <= 384 ? -quarter_sine(k - 256)
                                : -quarter_sine(512 - k);
    const double v = 512.0 * s;
    return v >= 0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(-v + 0.5);
}

constexpr std::array<int32_t, 513> make_sine_table(int quarter_shift) {
    std::array<int32_t, 513> t{};
    for (int k = 0; k <= 512; ++k) t[static_cast<size_t>(k)] = rounded_sine(k + quarter_shift);
    return t;
}

}  // namespace bob_tables_detail

constexpr int BOB_ANGLE_STEPS = 512;  // a full turn
// Entry k is 512·cos(2πk/512) (512·sin), rounded; entry 512 repeats entry 0.
inline constexpr std::array<int32_t, 513> BOB_COS_TABLE = bob_tables_detail::make_sine_table(128);
inline constexpr std::array<int32_t, 513> BOB_SIN_TABLE = bob_tables_detail::make_sine_table(0);

// --- one bob ---------------------------------------------------------------

struct BobShapeRow {
    int dy, dx_from, dx_to;  // both ends included
};
inline constexpr std::array<BobShapeRow, 9> BOB_SHAPE_ROWS{{
    {-4, -3, 2}, {-3, -4, 3}, {-2, -5, 3}, {-1, -5, 4}, {0, -5, 4}, {1, -5, 4}, {2, -5, 3}, {3, -4, 3}, {4, -3, 2},
}};

struct BobPixel {
    int dx, dy;
};
constexpr int BOB_SHAPE_PIXELS = 76;

constexpr std::array<BobPixel, BOB_SHAPE_PIXELS> make_bob_shape() {
    std::array<BobPixel, BOB_SHAPE_PIXELS> shape{};
    size_t n = 0;
    for (const BobShapeRow& row : BOB_SHAPE_ROWS)
        for (int dx = row.dx_from; dx <= row.dx_to; ++dx) shape[n++] = {dx, row.dy};
    return n == BOB_SHAPE_PIXELS ? shape : throw "the shape has 76 pixels";
}
// The pixels a bob covers, row after row, as offsets from its centre.
inline constexpr std::array<BobPixel, BOB_SHAPE_PIXELS> BOB_SHAPE = make_bob_shape();

constexpr std::array<int32_t, BOB_SHAPE_PIXELS> make_bob_shape_offsets() {
    std::array<int32_t, BOB_SHAPE_PIXELS> offsets{};
    for (size_t i = 0; i < BOB_SHAPE_PIXELS; ++i) offsets[i] = SCREEN_WIDTH * BOB_SHAPE[i].dy + BOB_SHAPE[i].dx;
    return offsets;
}
// The same as buffer offsets; unclipped, so a bob near the left or right edge
// goes on in the neighbouring row.
inline constexpr std::array<int32_t, BOB_SHAPE_PIXELS> BOB_SHAPE_OFFSETS = make_bob_shape_offsets();

// The shape as nine 16-byte windows, one per row, holding 1 where the bob
// covers: a bob is nine vector adds. The upper rows' windows start at the
// row's first pixel and the lower rows' end at its last, so every window lies
// between the shape's first and last pixels.
struct BobRowWindow {
    int32_t offset;  // of the window's first byte, from the centre
    std::array<uint8_t, 16> ones;
};
constexpr std::array<BobRowWindow, BOB_SHAPE_ROWS.size()> make_bob_row_windows() {
    std::array<BobRowWindow, BOB_SHAPE_ROWS.size()> windows{};
    for (size_t r = 0; r < BOB_SHAPE_ROWS.size(); ++r) {
        const BobShapeRow& row = BOB_SHAPE_ROWS[r];
        const int first = row.dy <= 0 ? row.dx_from : row.dx_to - 15;
        windows[r].offset = SCREEN_WIDTH * row.dy + first;
        for (int dx = row.dx_from; dx <= row.dx_to; ++dx) windows[r].ones[static_cast<size_t>(dx - first)] = 1;
    }
    return windows;
}
inline constexpr std::array<BobRowWindow, BOB_SHAPE_ROWS.size()> BOB_ROW_WINDOWS = make_bob_row_windows();

// --- the bobs2 palette -----------------------------------------------------

namespace bob_tables_detail {

struct Rgb {
    int r, g, b;
};

// Linear from `from` at entry `first` to `to` at entry `last`, halves rounded up.
constexpr void ramp(Palette& p, int first, int last, Rgb from, Rgb to) {
    const int span = last - first;
    const int a[3] = {from.r, from.g, from.b};
    const int z[3] = {to.r, to.g, to.b};
    for (int e = first; e <= last; ++e)
        for (int k = 0; k < 3; ++k) {
            // floor(a + (z - a)·i/span + 1/2); the numerator is never negative here.
            const int twice = 2 * (a[k] * span + (z[k] - a[k]) * (e - first)) + span;
            p[static_cast<size_t>(3 * e + k)] = static_cast<uint8_t>(twice / (2 * span));
        }
}

constexpr void set(Palette& p, int e, Rgb c) {
    p[static_cast<size_t>(3 * e)] = static_cast<uint8_t>(c.r);
    p[static_cast<size_t>(3 * e + 1)] = static_cast<uint8_t>(c.g);
    p[static_cast<size_t>(3 * e + 2)] = static_cast<uint8_t>(c.b);
}

// 63, 56, 52, then down by 4 to 0, in the components `mask` names.
constexpr void fall(Palette& p, int first, Rgb mask) {
    for (int i = 0; i < 16; ++i) {
        const int v = i == 0 ? 63 : i == 1 ? 56 : 52 - 4 * (i - 2);
        set(p, first + i, {mask.r * v, mask.g * v, mask.b * v});
    }
}

constexpr Palette make_bobs2_palette() {
    Palette p{};
    set(p, 0, {63, 0, 63});
    ramp(p, 1, 31, {48, 0, 48}, {63, 52, 14});
    ramp(p, 32, 95, {63, 52, 14}, {0, 32, 63});
    for (int e = 96; e <= 127; ++e) set(p, e, {0, e <= 111 ? 32 - (e - 96) : 15 - (e - 112), 63});
    fall(p, 128, {0, 1, 0});
    fall(p, 144, {1, 1, 0});
    fall(p, 160, {1, 0, 1});
    fall(p, 176, {0, 1, 1});
    ramp(p, 192, 207, {32, 32, 0}, {63, 63, 63});
    ramp(p, 208, 223, {32, 0, 32}, {63, 0, 0});
    set(p, 224, {63, 52, 14});
    for (int i = 0; i < 15; ++i) set(p, 225 + i, {63, i < 14 ? 4 + 4 * i : 63, i < 14 ? 4 + 4 * i : 63});
    for (int i = 0; i < 15; ++i) set(p, 240 + i, {4 * i, 63, 4 * i});
    set(p, 255, {61, 34, 57});
    return p;
}

}  // namespace bob_tables_detail

// Entry n is the colour of a pixel under n bobs: the magenta ground, a ramp
// from violet to gold (1-31), on to blue (32-95), deeper blue, then accents
// that only show where 128 or more bobs pile up.
inline constexpr Palette BOBS2_PALETTE = bob_tables_detail::make_bobs2_palette();
