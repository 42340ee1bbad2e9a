// The triangle fill's edge steps without the division they are defined by:
// a multiply with a reciprocal of the height, which gives the truncated
// quotient exactly (the tests check every input below the table's end).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/fixed_point.h"
#include "core/wrap.h"

// Heights below this are stepped by reciprocal; taller ones (only triangles
// that reach far off screen) divide.
constexpr int EDGE_RECIPROCAL_HEIGHTS = 256;

namespace fill_detail {

// ⌈2^48 / h⌉; 0 for h = 0, whose step is 0.
constexpr std::array<uint64_t, EDGE_RECIPROCAL_HEIGHTS> make_edge_reciprocals() {
    std::array<uint64_t, EDGE_RECIPROCAL_HEIGHTS> r{};
    for (size_t h = 1; h < EDGE_RECIPROCAL_HEIGHTS; ++h) r[h] = ((uint64_t{1} << 48) + h - 1) / h;
    return r;
}
inline constexpr std::array<uint64_t, EDGE_RECIPROCAL_HEIGHTS> EDGE_RECIPROCALS = make_edge_reciprocals();

}  // namespace fill_detail

// (to − from) · 2^16 / height rounded toward zero, for 0 ≤ height <
// EDGE_RECIPROCAL_HEIGHTS: (to − from) · ⌈2^48 / height⌉ / 2^32, which for
// a = |to − from| ≤ 2^15 exceeds the quotient in magnitude by less than
// a / 2^32 ≤ 2^-17, while the quotient lies at least 1 / height short of the
// next integer away from zero: rounded toward zero, both are that integer.
constexpr int32_t edge_step_by_reciprocal(int16_t from, int16_t to, int16_t height) {
    const int64_t delta = wrap::sub16(to, from);
    const auto product = static_cast<int64_t>(
        static_cast<uint64_t>(delta) * fill_detail::EDGE_RECIPROCALS[static_cast<uint16_t>(height)]);
    // Adding 2^32 − 1 before the (flooring) shift rounds a negative one up
    // (the sign's bits, without a branch); −2^31 narrows to itself, as the
    // division wrapped it.
    const auto round_up = static_cast<int64_t>(static_cast<uint64_t>(delta >> 63) >> 32);
    return static_cast<int32_t>((product + round_up) >> 32);
}

// Per-row step of a 16-bit quantity over `height` rows: (to − from) · 2^16 /
// height rounded toward zero as a 32-bit division, 0 for height 0.
constexpr int32_t edge_step(int16_t from, int16_t to, int16_t height) {
    if (static_cast<uint16_t>(height) < EDGE_RECIPROCAL_HEIGHTS) return edge_step_by_reciprocal(from, to, height);
    return wrap::div32(wrap::shl32(wrap::sub16(to, from), EDGE_FRACTION_BITS), height);
}
