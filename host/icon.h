// The program's small icon, drawn for 48 × 48 as few bold shapes with strong
// contrast (a sun on the horizon, a stepped temple before it, one palm in
// front, fireflies in the undergrowth): the desktop's 48 × 48 icon and the
// window's icon.
#pragma once

#include <cstdint>
#include <vector>

// size × size pixels of (r, g, b), rows from the top.
std::vector<uint8_t> draw_small_icon(int size);
