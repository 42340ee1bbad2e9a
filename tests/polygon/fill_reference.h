// The triangle fill written plainly, each pixel's edges and texel position
// worked out on its own with hardware divisions: what the fast fill must draw
// bit for bit, whatever the corners.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/fixed_point.h"
#include "core/wrap.h"
#include "polygon/polygon.h"

namespace fill_reference {

inline int32_t fixed_16_16(int16_t value) { return wrap::add32(wrap::shl32(value, EDGE_FRACTION_BITS), EDGE_HALF); }

inline int32_t edge_step(int16_t from, int16_t to, int16_t height) {
    if (height == 0) return 0;
    return wrap::div32(wrap::shl32(wrap::sub16(to, from), EDGE_FRACTION_BITS), height);
}

// The low 16 bits of the quotient truncated toward zero.
inline int32_t gradient(int64_t n, int32_t d) { return static_cast<int16_t>(wrap::div64(n, d)); }

struct Edge {
    int32_t left_x, right_x, left_u, left_v;
};

// Row k of a part: its edges after k steps (as many wrapping additions).
inline Edge at_row(const Edge& e, const Edge& step, int32_t k) {
    return {wrap::add32(e.left_x, wrap::mul32(k, step.left_x)), wrap::add32(e.right_x, wrap::mul32(k, step.right_x)),
            wrap::add32(e.left_u, wrap::mul32(k, step.left_u)), wrap::add32(e.left_v, wrap::mul32(k, step.left_v))};
}

// The rows first .. first + rows − 1 of a part, those on screen drawn.
inline void draw_part(uint8_t* render, const uint8_t* texture, const Edge& e, const Edge& step, int32_t first,
                      int32_t rows, int32_t du, int32_t dv) {
    for (int32_t y = std::max(first, 0); y < std::min(first + rows, int32_t{SCREEN_HEIGHT}); ++y) {
        const Edge r = at_row(e, step, y - first);
        const int32_t left = r.left_x >> EDGE_FRACTION_BITS, right = r.right_x >> EDGE_FRACTION_BITS;
        // Column x of the span has the left end's texel position moved on x − left steps.
        const int32_t u = r.left_u >> (EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS);
        const int32_t v = r.left_v >> (EDGE_FRACTION_BITS - TEXEL_FRACTION_BITS);
        for (int32_t x = std::max(left, 0); x <= std::min(right, int32_t{SCREEN_WIDTH - 1}); ++x) {
            const int32_t ux = wrap::add32(u, wrap::mul32(x - left, du));
            const int32_t vx = wrap::add32(v, wrap::mul32(x - left, dv));
            render[y * SCREEN_WIDTH + x] = texture[(vx & 0xFF00) | ((ux >> 8) & 0xFF)];
        }
    }
}

// Corners in any order; those with equal y keep the order the swaps leave.
inline void fill(const TriangleVertex* triangle, uint8_t* render, const uint8_t* texture) {
    TriangleVertex top = triangle[0], middle = triangle[1], bottom = triangle[2];
    if (!(top.y < middle.y)) std::swap(top, middle);
    if (!(top.y < bottom.y)) std::swap(top, bottom);
    if (!(middle.y < bottom.y)) std::swap(middle, bottom);
    // Wholly beside the screen draws nothing, whatever its edges would wrap to.
    const auto [min_x, max_x] = std::minmax({top.x, middle.x, bottom.x});
    if (bottom.y < 0 || top.y >= SCREEN_HEIGHT || max_x < 0 || min_x >= SCREEN_WIDTH) return;
    const int16_t dy1 = wrap::sub16(middle.y, top.y), dy2 = wrap::sub16(bottom.y, top.y);
    const int32_t d = wrap::sub32(wrap::mul32(wrap::sub16(middle.x, top.x), dy2),
                                  wrap::mul32(dy1, wrap::sub16(bottom.x, top.x)));
    if (d == 0) return;
    const int16_t du1 = wrap::sub16(middle.u, top.u), du2 = wrap::sub16(bottom.u, top.u);
    const int16_t dv1 = wrap::sub16(middle.v, top.v), dv2 = wrap::sub16(bottom.v, top.v);
    const int32_t du = gradient((int64_t{du1} * dy2 - int64_t{du2} * dy1) * 256, d);
    const int32_t dv = gradient((int64_t{dv1} * dy2 - int64_t{dv2} * dy1) * 256, d);

    // The left edge turns at the middle corner when that lies on the left
    // (d < 0), the right one otherwise.
    const int16_t lower_height = wrap::sub16(bottom.y, middle.y);
    const int32_t long_x = edge_step(top.x, bottom.x, dy2);
    Edge e{fixed_16_16(top.x), fixed_16_16(top.x), fixed_16_16(top.u), fixed_16_16(top.v)};
    Edge upper{long_x, long_x, edge_step(top.u, bottom.u, dy2), edge_step(top.v, bottom.v, dy2)};
    Edge lower = upper;
    if (d < 0) {
        upper = {edge_step(top.x, middle.x, dy1), long_x, edge_step(top.u, middle.u, dy1),
                 edge_step(top.v, middle.v, dy1)};
        lower = {edge_step(middle.x, bottom.x, lower_height), long_x, edge_step(middle.u, bottom.u, lower_height),
                 edge_step(middle.v, bottom.v, lower_height)};
        if (dy1 == 0) {
            e.left_u = fixed_16_16(middle.u);
            e.left_v = fixed_16_16(middle.v);
        }
    } else {
        upper.right_x = edge_step(top.x, middle.x, dy1);
        lower.right_x = edge_step(middle.x, bottom.x, lower_height);
    }
    const int32_t upper_rows = int32_t{middle.y} - top.y;
    draw_part(render, texture, e, upper, top.y, upper_rows, du, dv);
    e = at_row(e, upper, upper_rows);
    (d < 0 ? e.left_x : e.right_x) = fixed_16_16(middle.x);
    draw_part(render, texture, e, lower, middle.y, int32_t{bottom.y} - middle.y + 1, du, dv);
}

}  // namespace fill_reference
