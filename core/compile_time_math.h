// Functions for generating tables at compile time, where <cmath> is not
// constexpr: square root, sine and cosine in double, the 1024-unit sine in
// long double, rounding half away from zero.
#pragma once

#include <cstdint>

namespace ct {

constexpr double PI = 3.14159265358979323846;
constexpr long double PI_LONG = 3.141592653589793238462643383279502884L;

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

// sin and cos of |a| <= pi/4 by series in long double (compile time), exact
// enough that every truncation comes out right.
constexpr long double series_sin(long double a) {
    long double term = a, sum = a;
    for (int k = 1; k < 14; ++k) {
        term = -term * a * a / static_cast<long double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}
constexpr long double series_cos(long double a) {
    long double term = 1, sum = 1;
    for (int k = 1; k < 14; ++k) {
        term = -term * a * a / static_cast<long double>((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}
// 1024·sin(2πi/1024), unrounded: reduced to within 1/8 turn of a quarter point.
constexpr long double scaled_sin(int i) {
    i &= 1023;
    const int quarter = (i + 128) / 256;  // 0..4
    const long double a = static_cast<long double>(i - quarter * 256) * PI_LONG / 512.0L;
    long double r = 0;
    switch (quarter & 3) {
        case 0: r = series_sin(a); break;
        case 1: r = series_cos(a); break;
        case 2: r = -series_sin(a); break;
        case 3: r = -series_cos(a); break;
    }
    return 1024.0L * r;
}

constexpr int64_t round_to_int(double v) {
    return v >= 0 ? static_cast<int64_t>(v + 0.5) : -static_cast<int64_t>(-v + 0.5);
}

}  // namespace ct
