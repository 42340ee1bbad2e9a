// Wrapping integer arithmetic, as the original's registers behaved.
// Signed overflow is undefined in C++, so every wrapping sum or product goes
// through unsigned types here; narrowing conversions are modular since C++20.
#pragma once

#include <cstdint>

namespace wrap {

constexpr int16_t add16(int32_t a, int32_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}
constexpr int16_t sub16(int32_t a, int32_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}
constexpr int16_t mul16(int32_t a, int32_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
}
constexpr int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t neg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// Arithmetic shift right (toward minus infinity); defined for negatives in C++20.
constexpr int32_t sar32(int32_t a, int s) { return a >> s; }
// Shift left without the undefined behaviour of shifting negative values.
constexpr int32_t shl32(int32_t a, int s) { return static_cast<int32_t>(static_cast<uint32_t>(a) << s); }
// Division truncating toward zero; a zero divisor or INT32_MIN / -1 would trap
// on the original, callers never produce them.
constexpr int32_t div32(int32_t a, int32_t b) {
    return (b == -1) ? neg32(a) : a / b;
}
// a / b rounded toward zero as div32 gives it, for b ≠ 0 and a quotient that
// fits (not INT32_MIN / −1), in double precision so that loops of them go in
// vector lanes: both are exact and the quotient is rounded once; when it is
// not a whole number it lies at least 1/|b| from one, more than the rounding
// can move it (|a / b| · 2^-53 < 1/|b|), so truncating gives the same integer.
constexpr int32_t div32_in_lanes(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<double>(a) / static_cast<double>(b));
}
constexpr int64_t div64(int64_t a, int64_t b) { return (b == -1) ? static_cast<int64_t>(0ull - static_cast<uint64_t>(a)) : a / b; }

}  // namespace wrap
