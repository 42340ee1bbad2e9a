// The insect fly-by's background picture (entries 128..255 of its palette).
#pragma once

#include <cstdint>
#include <vector>

// 320 × 200 palette indices.
std::vector<uint8_t> draw_jungle_background();
