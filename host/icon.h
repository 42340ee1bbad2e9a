// The program's icon, one shape at every size: a jungle leaf with a drip tip,
// its veins lit gold, on nothing (transparent around it). The desktop's icons
// at each size and the window's icon.
#pragma once

#include <cstdint>
#include <vector>

// size × size pixels of (r, g, b, a), alpha not premultiplied, rows from the top.
std::vector<uint8_t> draw_icon(int size);
