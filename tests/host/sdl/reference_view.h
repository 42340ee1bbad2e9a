// What the window shows, worked out plainly, for the presentation tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/host.h"

// The GPU path's picture, worked out plainly: every screen pixel an
// upscale × upscale block, then linear filtering with pixel centres at
// halves, clamped at the edges; per channel, rounded.
inline std::vector<uint32_t> reference_view(const std::vector<uint8_t>& screen, const std::vector<uint32_t>& colours,
                                     int width, int height) {
    const int upscale = std::clamp(static_cast<int>(std::ceil(height / 200.0)), 1, 8);
    const int uw = SCREEN_WIDTH * upscale, uh = SCREEN_HEIGHT * upscale;
    auto texel = [&](int x, int y) { return colours[screen[static_cast<size_t>(y / upscale * SCREEN_WIDTH + x / upscale)]]; };
    auto position = [](int i, int upscaled, int target) {
        return std::clamp((i + 0.5) * upscaled / target - 0.5, 0.0, upscaled - 1.0);
    };
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const double sy = position(y, uh, height);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, uh - 1);
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const double sx = position(x, uw, width);
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, uw - 1);
            const double fx = sx - x0;
            const uint32_t p[4] = {texel(x0, y0), texel(x1, y0), texel(x0, y1), texel(x1, y1)};
            uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto c = [&](int i) { return static_cast<double>(p[i] >> shift & 0xFF); };
                const double v = (c(0) * (1 - fx) + c(1) * fx) * (1 - fy) + (c(2) * (1 - fx) + c(3) * fx) * fy;
                pixel |= static_cast<uint32_t>(std::lround(v)) << shift;
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixel;
        }
    }
    return out;
}

inline int largest_channel_difference(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return d;
}

// Noise through a colour table of far-apart colours: every blend shows.
struct NoisePicture {
    NoisePicture() {
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (uint32_t& c : colours) c = next();
        for (uint8_t& b : screen) b = static_cast<uint8_t>(next() >> 24);
    }
    std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_BYTES);
    std::vector<uint32_t> colours = std::vector<uint32_t>(256);
};
