// Persistent state of the cloud field generator (part of Demo): the heat
// grids, the density and the random register; never reset.
#pragma once

#include <array>
#include <cstdint>

#include "core/fixed_point.h"

constexpr int HEAT_GRID_CELLS = 700;  // 10 rows × 70 columns, linear index 70·row + column

struct HeatGrid {
    std::array<uint8_t, HEAT_GRID_CELLS> cells{};
};

struct CloudFieldState {
    HeatGrid heat;       // the simulated grid
    HeatGrid smoothed;   // target of the first smoothing pass
    uint16_t density = 10 << DENSITY_FRACTION_BITS;  // unsigned 8.8
    uint16_t step = 0x004B;      // signed 8.8, two's complement
    uint32_t random = 0x12345678u;
};
