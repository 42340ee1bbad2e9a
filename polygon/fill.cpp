// The textured triangle fill: constant gradients across a row, 16.16 edges
// carried down row by row.
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "core/fixed_point.h"
#include "core/wrap.h"
#include "polygon/polygon.h"

namespace {

constexpr int32_t fixed_16_16(int16_t value) {
    return wrap::add32(wrap::shl32(value, EDGE_FRACTION_BITS), EDGE_HALF);
}

// Per-row step of a 16-bit quantity over `height` rows, 16.16 toward zero.
constexpr int32_t edge_step(int16_t from, int16_t to, int16_t height) {
    if (height == 0) return 0;
    return wrap::div32(wrap::shl32(wrap::sub16(to, from), EDGE_FRACTION_BITS), height);
}

// The low 16 bits of n / d rounding toward zero; a 32-bit division whenever
// the numerator fits, which gives the same quotient.
constexpr int32_t gradient(int64_t n, int32_t d) {
    const int64_t q = (n >= INT32_MIN && n <= INT32_MAX && d != -1) ? static_cast<int32_t>(n) / d : wrap::div64(n, d);
    return static_cast<int16_t>(q);
}

// The quantities carried down the two edges.
struct Edges {
    int32_t left_x, right_x, left_u, left_v;
};
struct EdgeSteps {
    int32_t left_x, right_x, left_u, left_v;
};

inline void advance(Edges& e, const EdgeSteps& s, int32_t rows) {
    e.left_x = wrap::add32(e.left_x, wrap::mul32(s.left_x, rows));
    e.right_x = wrap::add32(e.right_x, wrap::mul32(s.right_x, rows));
    e.left_u = wrap::add32(e.left_u, wrap::mul32(s.left_u, rows));
    e.left_v = wrap::add32(e.left_v, wrap::mul32(s.left_v, rows));
}

// The texel steps across a row; with SSE2 or wasm SIMD also as eight lanes
// of 16-bit positions (only their bits 8..15 are read, so 16 bits wrap as
// the 32-bit values would).
struct RowSteps {
    int32_t du, dv;
#if defined(__SSE2__)
    __m128i u_lanes, v_lanes;  // 0, d, 2d .. 7d
    __m128i u_eight, v_eight;  // 8d in every lane
#elif defined(__wasm_simd128__)
    v128_t u_lanes, v_lanes;
    v128_t u_eight, v_eight;
#endif
};

inline RowSteps row_steps(int32_t du, int32_t dv) {
    RowSteps r{};
    r.du = du;
    r.dv = dv;
#if defined(__SSE2__)
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i u = _mm_set1_epi16(static_cast<int16_t>(du)), v = _mm_set1_epi16(static_cast<int16_t>(dv));
    r.u_lanes = _mm_mullo_epi16(u, lanes);
    r.v_lanes = _mm_mullo_epi16(v, lanes);
    r.u_eight = _mm_slli_epi16(u, 3);
    r.v_eight = _mm_slli_epi16(v, 3);
#elif defined(__wasm_simd128__)
    const v128_t lanes = wasm_i16x8_make(0, 1, 2, 3, 4, 5, 6, 7);
    const v128_t u = wasm_i16x8_splat(static_cast<int16_t>(du)), v = wasm_i16x8_splat(static_cast<int16_t>(dv));
    r.u_lanes = wasm_i16x8_mul(u, lanes);
    r.v_lanes = wasm_i16x8_mul(v, lanes);
    r.u_eight = wasm_i16x8_shl(u, 3);
    r.v_eight = wasm_i16x8_shl(v, 3);
#endif
    return r;
}

// Columns left .. right of a row from 8.8 texel position (u, v), one at a time.
inline void draw_texels_one_by_one(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v, const RowSteps& s,
                                   const uint8_t* texture) {
    // Only bits 8..15 of u and v are read, so both go in one accumulator:
    // u's low 16 bits at the top (wrapping with it), v's below, where at most
    // 320 steps of under 2^16 never carry into u.
    uint64_t uv = uint64_t{static_cast<uint16_t>(u)} << 48 | static_cast<uint16_t>(v);
    const uint64_t step = uint64_t{static_cast<uint16_t>(s.du)} << 48 | static_cast<uint16_t>(s.dv);
    for (int32_t x = left; x <= right; ++x) {
        row[x] = texture[(static_cast<uint32_t>(uv) & 0xFF00u) | static_cast<uint32_t>(uv >> 56)];
        uv += step;
    }
}

// Columns left .. right eight at a time, `eight(out)` writing out[0..7] and
// stepping its lanes on, so that the short spans most rows have take no
// data-dependent branch. The up to seven written past the span's end are put
// back from a copy taken before, which stays inside the row.
template <class EightTexels>
inline void draw_texels_in_eights(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v, const RowSteps& s,
                                  const uint8_t* texture, EightTexels eight) {
    if (right > SCREEN_WIDTH - 9) {
        draw_texels_one_by_one(row, left, right, u, v, s, texture);
        return;
    }
    const int32_t count = right - left + 1;
    if (count <= 0) return;
    uint8_t kept[8];
    std::memcpy(kept, row + right + 1, sizeof kept);
    uint8_t* out = row + left;
    for (int32_t k = 0; k < count; k += 8) eight(out + k);
    std::memcpy(row + right + 1, kept, sizeof kept);
}

#if defined(__SSE2__)
// With u and v also given in all eight 16-bit lanes of `u8`, `v8`.
inline void draw_texels(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v, __m128i u8, __m128i v8,
                        const RowSteps& s, const uint8_t* texture) {
    __m128i lane_u = _mm_add_epi16(u8, s.u_lanes);
    __m128i lane_v = _mm_add_epi16(v8, s.v_lanes);
    const __m128i high_byte = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    draw_texels_in_eights(row, left, right, u, v, s, texture, [&](uint8_t* out) {
        // The texel index: v's bits 8..15 above u's.
        alignas(16) uint16_t index[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_or_si128(_mm_and_si128(lane_v, high_byte), _mm_srli_epi16(lane_u, 8)));
        for (int j = 0; j < 8; ++j) out[j] = texture[index[j]];
        lane_u = _mm_add_epi16(lane_u, s.u_eight);
        lane_v = _mm_add_epi16(lane_v, s.v_eight);
    });
}
#elif defined(__wasm_simd128__)
// The SSE2 step in wasm's 128-bit lanes.
inline void draw_texels_in_lanes(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v,
                                 const RowSteps& s, const uint8_t* texture) {
    v128_t lane_u = wasm_i16x8_add(wasm_i16x8_splat(static_cast<int16_t>(u)), s.u_lanes);
    v128_t lane_v = wasm_i16x8_add(wasm_i16x8_splat(static_cast<int16_t>(v)), s.v_lanes);
    const v128_t high_byte = wasm_i16x8_splat(static_cast<int16_t>(0xFF00));
    const v128_t texels_none = wasm_i64x2_const(0, 0);
    draw_texels_in_eights(row, left, right, u, v, s, texture, [&](uint8_t* out) {
        const v128_t index = wasm_v128_or(wasm_v128_and(lane_v, high_byte), wasm_u16x8_shr(lane_u, 8));
        // Widened to 32-bit lanes by the extend instructions (a shuffle
        // would load its mask on every step).
        const v128_t low = wasm_u32x4_extend_low_u16x8(index), high = wasm_u32x4_extend_high_u16x8(index);
        // The eight texels go into one register and out in one store.
        v128_t texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 0), texels_none, 0);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 1), texels, 1);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 2), texels, 2);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 3), texels, 3);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 0), texels, 4);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 1), texels, 5);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 2), texels, 6);
        texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 3), texels, 7);
        wasm_v128_store64_lane(out, texels, 0);
        lane_u = wasm_i16x8_add(lane_u, s.u_eight);
        lane_v = wasm_i16x8_add(lane_v, s.v_eight);
    });
}
#endif

inline void draw_texels(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v, const RowSteps& s,
                        const uint8_t* texture) {
#if defined(__SSE2__)
    draw_texels(row, left, right, u, v, _mm_set1_epi16(static_cast<int16_t>(u)), _mm_set1_epi16(static_cast<int16_t>(v)),
                s, texture);
#elif defined(__wasm_simd128__)
    draw_texels_in_lanes(row, left, right, u, v, s, texture);
#else
    draw_texels_one_by_one(row, left, right, u, v, s, texture);
#endif
}

// A row's span cut to the screen's columns, u and v moved on to its new
// first column; false when none of it is on screen.
inline bool clip_span(int32_t& left, int32_t& right, int32_t& u, int32_t& v, const RowSteps& s) {
    if (right < 0 || left > SCREEN_WIDTH - 1) return false;
    if (right > SCREEN_WIDTH - 1) right = SCREEN_WIDTH - 1;
    if (left < 0) {
        u = wrap::add32(u, wrap::mul32(-left, s.du));
        v = wrap::add32(v, wrap::mul32(-left, s.dv));
        left = 0;
    }
    return true;
}

template <bool Clipped>
inline void draw_span(uint8_t* row, const uint8_t* texture, const Edges& e, const RowSteps& steps) {
    // Edges in 16.16 to whole pixels, texel positions from 16.16 to 8.8.
    int32_t left = e.left_x >> EDGE_FRACTION_BITS;
    int32_t right = e.right_x >> EDGE_FRACTION_BITS;
    int32_t u = e.left_u >> (EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS);
    int32_t v = e.left_v >> (EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS);
    if constexpr (Clipped) {
        if (!clip_span(left, right, u, v, steps)) return;
    }
    draw_texels(row, left, right, u, v, steps, texture);
}

// Rows first_row .. first_row + rows − 1 with one set of steps; false once
// the clipped drawing has passed the last screen row.
template <bool Clipped>
inline bool draw_rows(uint8_t* render, const uint8_t* texture, Edges& e, const EdgeSteps& s, int32_t first_row,
                      int32_t rows, const RowSteps& steps) {
    int32_t y = first_row;
    const int32_t end = first_row + rows;
    if constexpr (Clipped) {
        if (y < 0) {
            // The edges step through the rows above the screen without drawing.
            const int32_t skipped = end < 0 ? rows : -y;
            advance(e, s, skipped);
            y += skipped;
        }
    }
#if defined(__SSE2__)
    if (y >= end) return true;
    if constexpr (Clipped) {
        if (y > SCREEN_HEIGHT - 1) return false;
    }
    // The left edge's u and v step down together in one register, from which
    // each row's 8.8 values go to all lanes without a scalar trip.
    __m128i uv = _mm_setr_epi32(e.left_u, e.left_v, 0, 0);
    const __m128i uv_step = _mm_setr_epi32(s.left_u, s.left_v, 0, 0);
    int32_t left_x = e.left_x, right_x = e.right_x;
    uint8_t* row = render + y * SCREEN_WIDTH;
    const int32_t first = y;
    for (; y < end; ++y, row += SCREEN_WIDTH) {
        if constexpr (Clipped) {
            if (y > SCREEN_HEIGHT - 1) return false;
        }
        const __m128i texel = _mm_srai_epi32(uv, EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS);
        int32_t left = left_x >> EDGE_FRACTION_BITS, right = right_x >> EDGE_FRACTION_BITS;
        int32_t u = _mm_cvtsi128_si32(texel), v = _mm_cvtsi128_si32(_mm_srli_si128(texel, 4));
        uv = _mm_add_epi32(uv, uv_step);
        left_x = wrap::add32(left_x, s.left_x);
        right_x = wrap::add32(right_x, s.right_x);
        if constexpr (Clipped) {
            const bool cut_on_the_left = left < 0;
            if (!clip_span(left, right, u, v, steps)) continue;
            if (cut_on_the_left) {  // u and v moved: the lanes are made again
                draw_texels(row, left, right, u, v, steps, texture);
                continue;
            }
        }
        draw_texels(row, left, right, u, v, _mm_shuffle_epi32(_mm_shufflelo_epi16(texel, 0x00), 0x00),
                    _mm_shuffle_epi32(_mm_shufflelo_epi16(texel, 0xAA), 0x00), steps, texture);
    }
    advance(e, s, end - first);
    return true;
#else
    for (; y < end; ++y) {
        if constexpr (Clipped) {
            if (y > SCREEN_HEIGHT - 1) return false;
        }
        draw_span<Clipped>(render + y * SCREEN_WIDTH, texture, e, steps);
        advance(e, s, 1);
    }
    return true;
#endif
}

template <bool Clipped>
void fill(const TriangleVertex& top, const TriangleVertex& middle, const TriangleVertex& bottom, int32_t d,
          uint8_t* render, const uint8_t* texture) {
    const int16_t dy1 = wrap::sub16(middle.y, top.y);
    const int16_t dy2 = wrap::sub16(bottom.y, top.y);
    const int16_t du1 = wrap::sub16(middle.u, top.u), du2 = wrap::sub16(bottom.u, top.u);
    const int16_t dv1 = wrap::sub16(middle.v, top.v), dv2 = wrap::sub16(bottom.v, top.v);
    // 8.8 gradients: the low 16 bits of a 64-bit quotient.
    const int64_t nu = (int64_t{du1} * dy2 - int64_t{du2} * dy1) * (1 << TEXEL_FRACTION_BITS);
    const int64_t nv = (int64_t{dv1} * dy2 - int64_t{dv2} * dy1) * (1 << TEXEL_FRACTION_BITS);
    const RowSteps steps = row_steps(gradient(nu, d), gradient(nv, d));

    const bool middle_left = d < 0;  // S = −D > 0
    const int16_t lower_height = wrap::sub16(bottom.y, middle.y);
    const int32_t long_x = edge_step(top.x, bottom.x, dy2);
    const int32_t upper_x = edge_step(top.x, middle.x, dy1);
    const int32_t lower_x = edge_step(middle.x, bottom.x, lower_height);

    Edges e{fixed_16_16(top.x), fixed_16_16(top.x), fixed_16_16(top.u), fixed_16_16(top.v)};
    EdgeSteps upper{}, lower{};
    if (middle_left) {
        upper = {upper_x, long_x, edge_step(top.u, middle.u, dy1), edge_step(top.v, middle.v, dy1)};
        lower = {lower_x, long_x, edge_step(middle.u, bottom.u, lower_height),
                 edge_step(middle.v, bottom.v, lower_height)};
        if (dy1 == 0) {
            e.left_u = fixed_16_16(middle.u);
            e.left_v = fixed_16_16(middle.v);
        }
    } else {
        const int32_t long_u = edge_step(top.u, bottom.u, dy2), long_v = edge_step(top.v, bottom.v, dy2);
        upper = {long_x, upper_x, long_u, long_v};
        lower = {long_x, lower_x, long_u, long_v};
    }

    if (!draw_rows<Clipped>(render, texture, e, upper, top.y, int32_t{middle.y} - top.y, steps)) return;
    // The middle corner's edge starts again exactly at the corner.
    (middle_left ? e.left_x : e.right_x) = fixed_16_16(middle.x);
    draw_rows<Clipped>(render, texture, e, lower, middle.y, int32_t{bottom.y} - middle.y + 1, steps);
}

bool on_screen_x(int16_t x) { return x >= 0 && x <= SCREEN_WIDTH - 1; }

}  // namespace

void fill_textured_triangle(const TriangleVertex* triangle, uint8_t* render_buffer, const uint8_t* texture) {
    TriangleVertex a = triangle[0], b = triangle[1], c = triangle[2];
    if (!(a.y < b.y)) std::swap(a, b);
    if (!(a.y < c.y)) std::swap(a, c);
    if (!(b.y < c.y)) std::swap(b, c);
    const TriangleVertex &top = a, &middle = b, &bottom = c;
    if (top.y == bottom.y) return;

    const bool unclipped = top.y >= 0 && bottom.y <= SCREEN_HEIGHT - 1 && on_screen_x(top.x) &&
                           on_screen_x(middle.x) && on_screen_x(bottom.x);
    if (!unclipped) {
        if (top.y > SCREEN_HEIGHT - 1 || bottom.y < 0) return;
        if (top.x < 0 && middle.x < 0 && bottom.x < 0) return;
        if (top.x > SCREEN_WIDTH - 1 && middle.x > SCREEN_WIDTH - 1 && bottom.x > SCREEN_WIDTH - 1) return;
    }

    const int16_t dx1 = wrap::sub16(middle.x, top.x), dy1 = wrap::sub16(middle.y, top.y);
    const int16_t dx2 = wrap::sub16(bottom.x, top.x), dy2 = wrap::sub16(bottom.y, top.y);
    const int32_t d = wrap::sub32(wrap::mul32(dx1, dy2), wrap::mul32(dy1, dx2));
    if (d == 0) return;

    if (unclipped)
        fill<false>(top, middle, bottom, d, render_buffer, texture);
    else
        fill<true>(top, middle, bottom, d, render_buffer, texture);
}
