// The screen as (r, g, b) rows at a whole multiple of its size, for
// recordings and screenshots.
#pragma once

#include <cstdint>

// The screen through the colour table (6-bit entries) at width × height,
// nearest pixel: at whole multiples of 320 × 200 every screen pixel becomes
// one block of the same size. `rgb` receives width × height × 3 bytes.
void scale_screen_rgb(const uint8_t* screen, const uint8_t* dac, int width, int height, uint8_t* rgb);
