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
#include "core/processor.h"
#include "core/wrap.h"
#include "polygon/fill_steps.h"
#include "polygon/polygon.h"

namespace {

constexpr int32_t fixed_16_16(int16_t value) {
    return wrap::add32(wrap::shl32(value, EDGE_FRACTION_BITS), EDGE_HALF);
}

// The low 16 bits of n / d rounding toward zero; a 32-bit division whenever
// the numerator fits, which gives the same quotient.
constexpr int32_t gradient(int64_t n, int32_t d) {
    const int64_t q = (n >= INT32_MIN && n <= INT32_MAX && d != -1) ? static_cast<int32_t>(n) / d : wrap::div64(n, d);
    return static_cast<int16_t>(q);
}

// 16.16 edge values to whole pixels, and texel positions from 16.16 to 8.8.
constexpr int32_t pixel(int32_t x) { return x >> EDGE_FRACTION_BITS; }
constexpr int32_t texel(int32_t u) { return u >> (EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS); }

// The quantities carried down the two edges, and their steps a row.
struct Edges {
    int32_t left_x, right_x, left_u, left_v;
};

inline Edges advanced(const Edges& e, const Edges& s, int32_t rows) {
    return {wrap::add32(e.left_x, wrap::mul32(s.left_x, rows)), wrap::add32(e.right_x, wrap::mul32(s.right_x, rows)),
            wrap::add32(e.left_u, wrap::mul32(s.left_u, rows)), wrap::add32(e.left_v, wrap::mul32(s.left_v, rows))};
}

// The texel index of 8.8 position (u, v): v's bits 8..15 above u's.
constexpr uint32_t texel_index(int32_t u, int32_t v) {
    return (static_cast<uint32_t>(v) & 0xFF00u) | ((static_cast<uint32_t>(u) >> 8) & 0xFFu);
}

// Columns 0 .. count − 1 of `out` from 8.8 texel position (u, v), one at a time.
[[gnu::always_inline]] inline void draw_texels_one_by_one(uint8_t* out, int32_t count, int32_t u, int32_t v, int32_t du,
                                                          int32_t dv, const uint8_t* texture) {
    // Only bits 8..15 of u and v are read, so both go in one accumulator:
    // u's low 16 bits at the top (wrapping with it), v's below, where at most
    // 320 steps of under 2^16 never carry into u.
    uint64_t uv = uint64_t{static_cast<uint16_t>(u)} << 48 | static_cast<uint16_t>(v);
    const uint64_t step = uint64_t{static_cast<uint16_t>(du)} << 48 | static_cast<uint16_t>(dv);
    for (int32_t x = 0; x < count; ++x) {
        out[x] = texture[(static_cast<uint32_t>(uv) & 0xFF00u) | static_cast<uint32_t>(uv >> 56)];
        uv += step;
    }
}

#if defined(__SSE2__) || defined(__wasm_simd128__)

// Eight columns a step in 16-bit lanes (only bits 8..15 of each position are
// read, so 16 bits wrap as the 32-bit values would), in the compiler's vector
// type: SSE2 and wasm SIMD128 do its few operations alike.
using Lanes = uint16_t __attribute__((vector_size(16)));

inline Lanes splat16(int32_t x) { return Lanes{} + static_cast<uint16_t>(x); }
// The same 128 bits as another vector type (the intrinsics' own).
template <class To, class From>
inline To as(From v) {
    return __builtin_bit_cast(To, v);
}
constexpr Lanes LANE_NUMBERS{0, 1, 2, 3, 4, 5, 6, 7};

// The texel steps across a row, also as lanes 0, d, 2d .. 7d and 8d in all.
struct Gradients {
    int32_t du, dv;
    Lanes u_lanes, v_lanes, u_eight, v_eight;
};

inline Gradients gradients(int32_t du, int32_t dv) {
    const Lanes u = splat16(du), v = splat16(dv);
    return {du, dv, u * LANE_NUMBERS, v * LANE_NUMBERS, u << 3, v << 3};
}

// The eight texels of lanes u, v into out[0..7].
[[gnu::always_inline]] inline void eight_texels(uint8_t* out, Lanes u, Lanes v, const uint8_t* texture) {
    const Lanes index = (v & 0xFF00) | (u >> 8);
#if defined(__wasm_simd128__)
    // Widened to 32-bit lanes by the extend instructions (a shuffle would
    // load its mask on every step); the eight texels go into one register
    // and out in one store.
    const v128_t low = wasm_u32x4_extend_low_u16x8(as<v128_t>(index));
    const v128_t high = wasm_u32x4_extend_high_u16x8(as<v128_t>(index));
    v128_t texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 0), wasm_i64x2_const(0, 0), 0);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 1), texels, 1);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 2), texels, 2);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(low, 3), texels, 3);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 0), texels, 4);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 1), texels, 5);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 2), texels, 6);
    texels = wasm_v128_load8_lane(texture + wasm_u32x4_extract_lane(high, 3), texels, 7);
    wasm_v128_store64_lane(out, texels, 0);
#else
    for (int j = 0; j < 8; ++j) out[j] = texture[index[j]];
#endif
}

// Columns out .. end − 1 (at least one) from texel lanes u, v, eight at a
// time, so that the short spans most rows have take no data-dependent
// branch. The up to seven written past the end are put back from a copy
// taken before: the caller keeps end + 7 inside the row.
[[gnu::always_inline]] inline void draw_span_in_eights(uint8_t* out, uint8_t* end, Lanes u, Lanes v, const Gradients& g,
                                                       const uint8_t* texture) {
    uint64_t kept;
    std::memcpy(&kept, end, sizeof kept);
    do {
        eight_texels(out, u, v, texture);
        u += g.u_eight;
        v += g.v_eight;
        out += 8;
    } while (out < end);
    std::memcpy(end, &kept, sizeof kept);
}

// Columns left .. right of a row from 8.8 texel position (u, v); nothing
// when right < left.
[[gnu::always_inline]] inline void draw_span(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v,
                                             const Gradients& g, const uint8_t* texture) {
    if (right < left) return;
    const Lanes u_lanes = splat16(u) + g.u_lanes, v_lanes = splat16(v) + g.v_lanes;
    if (right <= SCREEN_WIDTH - 9) {
        draw_span_in_eights(row + left, row + right + 1, u_lanes, v_lanes, g, texture);
        return;
    }
    // Near the row's end: eights up to the last eight columns, which take a
    // step of their own ending at the span's end (no bytes past it to keep).
    const int32_t count = right - left + 1;
    if (count < 8) {
        draw_texels_one_by_one(row + left, count, u, v, g.du, g.dv, texture);
        return;
    }
    if (count > 8) draw_span_in_eights(row + left, row + right - 7, u_lanes, v_lanes, g, texture);
    const int32_t last = count - 8;
    eight_texels(row + right - 7, splat16(wrap::add32(u, wrap::mul32(last, g.du))) + g.u_lanes,
                 splat16(wrap::add32(v, wrap::mul32(last, g.dv))) + g.v_lanes, texture);
}

// The rows of a part on screen, spans within columns 0 .. 311 (so that eight
// columns from a span's end stay in its row).
[[gnu::always_inline]] inline void draw_rows_on_screen(uint8_t* row, int32_t rows, const Edges& e, const Edges& s,
                                                       const Gradients& g, const uint8_t* texture) {
    int32_t left_x = e.left_x, right_x = e.right_x;
#if defined(__SSE2__)
    // The left edge's u and v step down together in one register, from which
    // each row's 8.8 values go to all lanes without a scalar trip.
    __m128i uv = _mm_setr_epi32(e.left_u, e.left_v, 0, 0);
    const __m128i uv_step = _mm_setr_epi32(s.left_u, s.left_v, 0, 0);
#else
    int32_t left_u = e.left_u, left_v = e.left_v;
#endif
    for (int32_t k = 0; k < rows; ++k, row += SCREEN_WIDTH) {
        const int32_t left = pixel(left_x), right = pixel(right_x);
        left_x = wrap::add32(left_x, s.left_x);
        right_x = wrap::add32(right_x, s.right_x);
#if defined(__SSE2__)
        const __m128i t = _mm_srai_epi32(uv, EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS);
        uv = _mm_add_epi32(uv, uv_step);
        const Lanes u = as<Lanes>(_mm_shuffle_epi32(_mm_shufflelo_epi16(t, 0x00), 0x00)) + g.u_lanes;
        const Lanes v = as<Lanes>(_mm_shuffle_epi32(_mm_shufflelo_epi16(t, 0xAA), 0x00)) + g.v_lanes;
#else
        const Lanes u = splat16(texel(left_u)) + g.u_lanes, v = splat16(texel(left_v)) + g.v_lanes;
        left_u = wrap::add32(left_u, s.left_u);
        left_v = wrap::add32(left_v, s.left_v);
#endif
        if (right < left) continue;
        draw_span_in_eights(row + left, row + right + 1, u, v, g, texture);
    }
}

// One row on screen; a single column (where the edges meet, at the top and
// the bottom corner) without lanes.
[[gnu::always_inline]] inline void draw_row_on_screen(uint8_t* row, const Edges& r, const Gradients& g,
                                                      const uint8_t* texture) {
    const int32_t left = pixel(r.left_x), right = pixel(r.right_x);
    const int32_t u = texel(r.left_u), v = texel(r.left_v);
    if (left == right) {
        row[left] = texture[texel_index(u, v)];
        return;
    }
    if (right < left) return;
    draw_span_in_eights(row + left, row + right + 1, splat16(u) + g.u_lanes, splat16(v) + g.v_lanes, g, texture);
}

#else

struct Gradients {
    int32_t du, dv;
};
inline Gradients gradients(int32_t du, int32_t dv) { return {du, dv}; }

[[gnu::always_inline]] inline void draw_span(uint8_t* row, int32_t left, int32_t right, int32_t u, int32_t v,
                                             const Gradients& g, const uint8_t* texture) {
    if (right >= left) draw_texels_one_by_one(row + left, right - left + 1, u, v, g.du, g.dv, texture);
}

[[gnu::always_inline]] inline void draw_row_on_screen(uint8_t* row, const Edges& r, const Gradients& g,
                                                      const uint8_t* texture) {
    draw_span(row, pixel(r.left_x), pixel(r.right_x), texel(r.left_u), texel(r.left_v), g, texture);
}

[[gnu::always_inline]] inline void draw_rows_on_screen(uint8_t* row, int32_t rows, const Edges& e, const Edges& s,
                                                       const Gradients& g, const uint8_t* texture) {
    for (int32_t k = 0; k < rows; ++k, row += SCREEN_WIDTH) draw_row_on_screen(row, advanced(e, s, k), g, texture);
}

#endif

// Rows first .. first + rows − 1 of a part that may reach off screen; the
// edges step through the rows above the screen without drawing, and none is
// drawn below it. Returns the edges after the part.
[[gnu::always_inline]] inline Edges draw_rows_clipped(uint8_t* render, int32_t first, int32_t rows, const Edges& e,
                                                      const Edges& s, const Gradients& g, const uint8_t* texture) {
    const int32_t from = first < 0 ? 0 : first;
    const int32_t to = first + rows < SCREEN_HEIGHT ? first + rows : SCREEN_HEIGHT;
    Edges r = advanced(e, s, from - first);
    for (int32_t y = from; y < to; ++y, r = advanced(r, s, 1)) {
        int32_t left = pixel(r.left_x), right = pixel(r.right_x);
        int32_t u = texel(r.left_u), v = texel(r.left_v);
        if (right < 0 || left > SCREEN_WIDTH - 1) continue;
        if (right > SCREEN_WIDTH - 1) right = SCREEN_WIDTH - 1;
        if (left < 0) {
            u = wrap::add32(u, wrap::mul32(-left, g.du));
            v = wrap::add32(v, wrap::mul32(-left, g.dv));
            left = 0;
        }
        draw_span(render + y * SCREEN_WIDTH, left, right, u, v, g, texture);
    }
    return advanced(e, s, rows);
}

// Corners sorted by y; OnScreen: every corner within rows 0 .. 199 and
// columns 0 .. 311, so no span needs cutting.
static_assert(SCREEN_HEIGHT <= EDGE_RECIPROCAL_HEIGHTS);

template <bool OnScreen>
[[gnu::always_inline]] inline void fill(const TriangleVertex& top, const TriangleVertex& middle,
                                        const TriangleVertex& bottom, int32_t d, uint8_t* render,
                                        const uint8_t* texture) {
    const int16_t dy1 = wrap::sub16(middle.y, top.y);
    const int16_t dy2 = wrap::sub16(bottom.y, top.y);
    const int16_t lower_height = wrap::sub16(bottom.y, middle.y);
    const int16_t du1 = wrap::sub16(middle.u, top.u), du2 = wrap::sub16(bottom.u, top.u);
    const int16_t dv1 = wrap::sub16(middle.v, top.v), dv2 = wrap::sub16(bottom.v, top.v);
    // 8.8 gradients: the low 16 bits of a 64-bit quotient.
    const int64_t nu = (int64_t{du1} * dy2 - int64_t{du2} * dy1) * (1 << TEXEL_FRACTION_BITS);
    const int64_t nv = (int64_t{dv1} * dy2 - int64_t{dv2} * dy1) * (1 << TEXEL_FRACTION_BITS);
    const Gradients g = gradients(gradient(nu, d), gradient(nv, d));

    // With the middle corner on the left (S = −D > 0) the left edge turns
    // there and the right one is the long edge; otherwise the other way round.
    const bool middle_left = d < 0;
    // On screen every height is below 200: no need to ask for the division.
    const auto edge_step = [](int16_t from, int16_t to, int16_t height) {
        return OnScreen ? edge_step_by_reciprocal(from, to, height) : ::edge_step(from, to, height);
    };
    const int32_t long_x = edge_step(top.x, bottom.x, dy2);
    const int32_t upper_x = edge_step(top.x, middle.x, dy1);
    const int32_t lower_x = edge_step(middle.x, bottom.x, lower_height);
    Edges start{fixed_16_16(top.x), fixed_16_16(top.x), fixed_16_16(top.u), fixed_16_16(top.v)};
    Edges upper{}, lower{};
    if (middle_left) {
        upper = {upper_x, long_x, edge_step(top.u, middle.u, dy1), edge_step(top.v, middle.v, dy1)};
        lower = {lower_x, long_x, edge_step(middle.u, bottom.u, lower_height),
                 edge_step(middle.v, bottom.v, lower_height)};
        if (dy1 == 0) {
            start.left_u = fixed_16_16(middle.u);
            start.left_v = fixed_16_16(middle.v);
        }
    } else {
        const int32_t long_u = edge_step(top.u, bottom.u, dy2), long_v = edge_step(top.v, bottom.v, dy2);
        upper = {long_x, upper_x, long_u, long_v};
        lower = {long_x, lower_x, long_u, long_v};
    }
    const int32_t upper_rows = int32_t{middle.y} - top.y, lower_rows = int32_t{bottom.y} - middle.y + 1;
    Edges e;
    if constexpr (OnScreen) {
        // The edges start together at the top corner and end together at the
        // bottom one: those rows are the top and bottom corner's column alone
        // (but for a flat top or bottom), drawn as such.
        uint8_t* row = render + top.y * SCREEN_WIDTH;
        if (upper_rows > 0) {
            draw_row_on_screen(row, start, g, texture);
            draw_rows_on_screen(row + SCREEN_WIDTH, upper_rows - 1, advanced(start, upper, 1), upper, g, texture);
        }
        e = advanced(start, upper, upper_rows);
        (middle_left ? e.left_x : e.right_x) = fixed_16_16(middle.x);
        row = render + middle.y * SCREEN_WIDTH;
        draw_rows_on_screen(row, lower_rows - 1, e, lower, g, texture);
        draw_row_on_screen(row + (lower_rows - 1) * SCREEN_WIDTH, advanced(e, lower, lower_rows - 1), g, texture);
    } else {
        e = draw_rows_clipped(render, top.y, upper_rows, start, upper, g, texture);
        // The middle corner's edge starts again exactly at the corner.
        (middle_left ? e.left_x : e.right_x) = fixed_16_16(middle.x);
        draw_rows_clipped(render, middle.y, lower_rows, e, lower, g, texture);
    }
}

// The fill's body, built twice: as it stands and for AVX2, whose
// three-operand forms spare the register copies of the lanes.
[[gnu::always_inline]] inline void fill_triangle(const TriangleVertex* triangle, uint8_t* render_buffer,
                                                 const uint8_t* texture) {
    TriangleVertex a = triangle[0], b = triangle[1], c = triangle[2];
    if (!(a.y < b.y)) std::swap(a, b);
    if (!(a.y < c.y)) std::swap(a, c);
    if (!(b.y < c.y)) std::swap(b, c);
    const TriangleVertex &top = a, &middle = b, &bottom = c;
    if (top.y == bottom.y) return;

    // One unsigned compare a corner: within columns 0 .. 311 and rows 0 .. 199.
    const auto inside = [](const TriangleVertex& p) {
        return static_cast<uint16_t>(p.x) <= SCREEN_WIDTH - 9 && static_cast<uint16_t>(p.y) <= SCREEN_HEIGHT - 1;
    };
    const bool on_screen = inside(top) && inside(middle) && inside(bottom);
    if (!on_screen) {
        if (top.y > SCREEN_HEIGHT - 1 || bottom.y < 0) return;
        if (top.x < 0 && middle.x < 0 && bottom.x < 0) return;
        if (top.x > SCREEN_WIDTH - 1 && middle.x > SCREEN_WIDTH - 1 && bottom.x > SCREEN_WIDTH - 1) return;
    }

    const int16_t dx1 = wrap::sub16(middle.x, top.x), dy1 = wrap::sub16(middle.y, top.y);
    const int16_t dx2 = wrap::sub16(bottom.x, top.x), dy2 = wrap::sub16(bottom.y, top.y);
    const int32_t d = wrap::sub32(wrap::mul32(dx1, dy2), wrap::mul32(dy1, dx2));
    if (d == 0) return;

    if (on_screen)
        fill<true>(top, middle, bottom, d, render_buffer, texture);
    else
        fill<false>(top, middle, bottom, d, render_buffer, texture);
}

// The triangles of a list in its order, in one call.
[[gnu::always_inline]] inline void fill_sorted(const DrawList& list, uint8_t* render_buffer, const uint8_t* texture) {
    for (uint32_t i = 0; i < list.count; ++i)
        fill_triangle(list.triangles + 3 * size_t{list.entries[i].triangle}, render_buffer, texture);
}

}  // namespace

void fill_textured_triangle(const TriangleVertex* triangle, uint8_t* render_buffer, const uint8_t* texture) {
    run_best_build([&]() __attribute__((always_inline)) { fill_triangle(triangle, render_buffer, texture); });
}

void draw_sorted_triangles(const DrawList& list, uint8_t* render_buffer, const uint8_t* texture) {
    run_best_build([&]() __attribute__((always_inline)) { fill_sorted(list, render_buffer, texture); });
}
