// The system's fixed-point formats, by their fraction bits.
#pragma once

#include <cstdint>

// 16.16: triangle edge positions and the layer scaler's steps.
constexpr int EDGE_FRACTION_BITS = 16;
constexpr int32_t EDGE_HALF = 1 << (EDGE_FRACTION_BITS - 1);
// 8.8: texture gradients across a span, and the cloud density.
constexpr int TEXEL_FRACTION_BITS = 8;
constexpr int DENSITY_FRACTION_BITS = 8;
// 1.10: rotation matrices and unit vectors (VIEW_ONE stands for 1.0).
constexpr int VIEW_FRACTION_BITS = 10;
constexpr int32_t VIEW_ONE = 1 << VIEW_FRACTION_BITS;
