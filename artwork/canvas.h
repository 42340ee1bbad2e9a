// A 320 × 200 picture being drawn in palette indices; points off the picture are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace art {

struct Canvas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(SCREEN_BYTES, 0);
    void set(int x, int y, int index) {
        if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT)
            pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)] = static_cast<uint8_t>(index);
    }
};

}  // namespace art
