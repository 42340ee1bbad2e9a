/*
 * Scales the paletted screen to RGB by nearest pixel, converting the colour table once up front
 * and copying output rows that repeat a screen row.
 */
#include "host/scaled_screen.h"

#include <cstring>

#include "core/screen.h"
#include "host/colour_table.h"

void scale_screen_rgb(const uint8_t* screen, const uint8_t* dac, int width, int height, uint8_t* rgb) {
    uint8_t colour[DAC_BYTES];
    dac_rgb(dac, colour);
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    // No screen row is -1, so y = 0 is drawn in full and the copy below has a row above it.
    int source_row = -1;
    for (int y = 0; y < height; ++y) {
        uint8_t* out = rgb + static_cast<size_t>(y) * row_bytes;
        // At height 400, y = 0 and 1 give row 0, and y = 399 gives row 199.
        const int sy = y * SCREEN_HEIGHT / height;
        if (sy == source_row) {
            // The same screen row again (a taller scale): copy the one above.
            std::memcpy(out, out - row_bytes, row_bytes);
            continue;
        }
        source_row = sy;
        const uint8_t* row = screen + sy * SCREEN_WIDTH;
        for (int x = 0; x < width; ++x) {
            const uint8_t* c = colour + row[x * SCREEN_WIDTH / width] * 3;
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            out += 3;
        }
    }
}
