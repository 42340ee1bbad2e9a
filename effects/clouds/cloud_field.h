// The cloud field generator: a small cellular heat simulation whose
// successive time steps become the depth slices of the CloudField at the
// start of the WorkArena.
#pragma once

#include <cstdint>

#include "core/fixed_point.h"

#include "driver/state.h"

// CloudField layout: slices of CLOUD_ROWS × CLOUD_COLUMNS class bytes, laid
// end to end, so row 9 of one slice runs straight into row 0 of the next.
constexpr int CLOUD_ROWS = 10;
constexpr int CLOUD_COLUMNS = 70;
constexpr int CLOUD_SLICE_BYTES = CLOUD_ROWS * CLOUD_COLUMNS;  // 700
constexpr int CLOUD_EMPTY_SLICES = 36;                         // zero slices before and after the frames
constexpr int CLOUD_GENERATED_SLICES = 464;
constexpr int CLOUD_FIELD_SLICES = CLOUD_EMPTY_SLICES + CLOUD_GENERATED_SLICES + CLOUD_EMPTY_SLICES;  // 536
constexpr int CLOUD_FIELD_BYTES = CLOUD_FIELD_SLICES * CLOUD_SLICE_BYTES;                           // 375,200
constexpr uint32_t CLOUD_SEED = 0x12345678u;

// Heat thresholds of the cell classes 1 (cloud) and 2 (dense cloud).
constexpr uint8_t CLOUD_CLASS_1_HEAT = 80;
constexpr uint8_t CLOUD_CLASS_2_HEAT = 180;
// Density in 8.8 fixed point: starts at 10.0, rises by 75/256 a frame until
// its integer part reaches 100, then falls by 159/256 a frame.
constexpr uint16_t CLOUD_START_DENSITY = 10 << DENSITY_FRACTION_BITS;
constexpr uint16_t CLOUD_RISING_STEP = 0x004B;
constexpr uint16_t CLOUD_FALLING_STEP = 0xFF61;
constexpr uint8_t CLOUD_TURN_DENSITY = 100;

// The next byte of the generator's shift register; the first bit produced
// is the byte's most significant bit.
uint8_t cloud_random_byte(CloudFieldState& state);

// One smoothing pass: every cell receives the mean of its four linear-index
// neighbours (so rows wrap into each other); indices outside the grid read 0.
void smooth_heat_grid(const HeatGrid& from, HeatGrid& to);

// One generated frame: advance the density, write the grid's classes to the
// 700 bytes at `slice`, cool and seed, smooth twice.
void generate_cloud_frame(CloudFieldState& state, uint8_t* slice);

// Writes all 536 slices of the CloudField at the start of demo.work_arena.
void generate_cloud_field(Demo& demo);
