/*
 * Makes repeatable noise by hashing integer lattice points and blending the hashes between them.
 * value_noise mixes the four corners around a point, value_noise_1d the two neighbours, and both
 * ease the blend so that the slope vanishes at lattice points. Nothing is stored between calls.
 */
#include "artwork/noise.h"

#include <cmath>
#include <cstdint>

namespace art {

double hash2(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, int seed) {
    // floor rather than a plain cast, so -0.25 falls in cell -1 with fraction 0.75.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash2(xi, yi, seed), b = hash2(xi + 1, yi, seed);
    const double c = hash2(xi, yi + 1, seed), d = hash2(xi + 1, yi + 1, seed);
    const double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

double hash1(int i) {
    uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B1u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    // 0 maps to -1 and 65535 to 65535 / 32767.5 - 1 = 1.
    return static_cast<double>(h & 0xFFFF) / 32767.5 - 1.0;
}

double value_noise_1d(double x) {
    const double f = std::floor(x);
    const double t = x - f;
    const double s = t * t * (3 - 2 * t);
    const int i = static_cast<int>(f);
    return hash1(i) * (1 - s) + hash1(i + 1) * s;
}

}  // namespace art
