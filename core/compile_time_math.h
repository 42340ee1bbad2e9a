// Functions for generating tables at compile time, where <cmath> is not
// constexpr: square root, sine and cosine in double, rounding half away
// from zero.
#pragma once

#include <cstdint>

namespace ct {

constexpr double PI = 3.14159265358979323846;

constexpr double square_root(double v) {
    if (v <= 0) return 0;
    double r = v > 1 ? v : 1;
    for (int i = 0; i < 60; ++i) r = 0.5 * (r + v / r);
    return r;
}

// Taylor series after reducing the angle to [-π, π].
constexpr double sine(double x) {
    while (x > PI) x -= 2 * PI;
    while (x < -PI) x += 2 * PI;
    double term = x, sum = x;
    for (int n = 1; n < 20; ++n) {
        term = -term * x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}
constexpr double cosine(double x) { return sine(x + PI / 2); }

constexpr int64_t round_to_int(double v) {
    return v >= 0 ? static_cast<int64_t>(v + 0.5) : -static_cast<int64_t>(-v + 0.5);
}

}  // namespace ct
