/*
 * Widens the palette's 6-bit components to 8 bits; the 32-bit pixels are built from those same
 * bytes, so both forms give the same colours.
 */
#include "host/colour_table.h"

void dac_rgb(const uint8_t* dac, uint8_t* rgb) {
    for (int i = 0; i < DAC_BYTES; ++i) rgb[i] = dac_to_8bit(dac[i]);
}

void dac_pixels(const uint8_t* dac, uint32_t* pixels, int red_shift, int green_shift, int blue_shift, uint32_t alpha) {
    uint8_t rgb[DAC_BYTES];
    dac_rgb(dac, rgb);
    for (int i = 0; i < 256; ++i)
        pixels[i] = uint32_t{rgb[3 * i]} << red_shift | uint32_t{rgb[3 * i + 1]} << green_shift |
                    uint32_t{rgb[3 * i + 2]} << blue_shift | alpha;
}
