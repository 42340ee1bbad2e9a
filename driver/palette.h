// The Palette and the ramps the built-in palettes are made of.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// 256 entries of red, green, blue, 6-bit components.
using Palette = std::array<uint8_t, 768>;

// A key colour of a palette ramp, 6-bit components.
struct KeyColour {
    uint8_t r, g, b;
};

// Fills `count` entries from `first` by linear steps through the key colours
// (at least two, evenly spaced along the ramp), each component rounded to the
// nearest.
constexpr void ramp(Palette& p, int first, int count, std::span<const KeyColour> keys) {
    const int segments = static_cast<int>(keys.size()) - 1;
    const auto mix = [](int a, int b, int f) { return static_cast<uint8_t>((a * (256 - f) + b * f + 128) / 256); };
    for (int i = 0; i < count; ++i) {
        const int pos = i * segments * 256 / (count - 1);  // 8-bit fraction along the keys
        const int seg = pos / 256 < segments ? pos / 256 : segments - 1;
        const int f = pos - seg * 256;
        const KeyColour a = keys[seg], b = keys[seg + 1];
        const size_t e = static_cast<size_t>(3 * (first + i));
        p[e] = mix(a.r, b.r, f);
        p[e + 1] = mix(a.g, b.g, f);
        p[e + 2] = mix(a.b, b.b, f);
    }
}

// One ramp of a palette: its entries and key colours.
struct PaletteRamp {
    int first, count;
    std::span<const KeyColour> keys;
};

constexpr void ramps(Palette& p, std::span<const PaletteRamp> list) {
    for (const PaletteRamp& r : list) ramp(p, r.first, r.count, r.keys);
}
