// Persistent state of the water effect (part of Demo).
#pragma once

#include <cstdint>

// Where the drops fall: the entry of the drop table and the ramp position.
struct WaterDropState {
    int cell = 0;  // 0..34
    int k = 0;     // 0..30
};

struct WaterState {
    // The effect's copy of the grey ramp; its fade-out lowers it in place.
    Palette palette{};
    WaterDropState drop;
};
