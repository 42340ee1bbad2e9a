// The water picture (resource entry at 0x4F270).
#pragma once

#include <cstdint>
#include <vector>

// The indices it uses: inside the water palette's ramp (69..177) with a
// margin on both sides, so that the brightness shift rarely wraps.
constexpr int WATER_PICTURE_LOWEST = 84;
constexpr int WATER_PICTURE_HIGHEST = 162;

// 320 × 200 indices into the water palette.
std::vector<uint8_t> draw_water_picture();
