#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/resource.h"
#include "tests/support.h"

TEST(TitlePictures, DecodeToWholeScreensOfTheirPalettesWithinTheirRooms) {
    const std::vector<uint8_t> image = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
    struct Case {
        ResourceEntry entry;
        int colours;  // entries of the palette in use
    };
    const Case cases[] = {{TITLE_PICTURE_1, 256}, {TITLE_PICTURE_2, 10}, {TITLE_PICTURE_3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.offset);
        const uint8_t* p = image.data() + c.entry.offset;
        // Walk the runs: exactly 64,000 pixels, no run across the end, the
        // palette marker and palette behind them, all inside the room.
        size_t at = PCX_HEADER_BYTES, pixels = 0;
        std::vector<int> used(256, 0);
        while (pixels < SCREEN_BYTES && at + 1 < c.entry.room) {
            const uint8_t b = p[at++];
            const size_t n = b >= 0xC0 ? b - 0xC0u : 1u;
            const uint8_t v = b >= 0xC0 ? p[at++] : b;
            pixels += n;
            if (n) used[v] = 1;
        }
        EXPECT_EQ(pixels, size_t{SCREEN_BYTES});
        EXPECT_LE(at + 1 + 768, c.entry.room);
        EXPECT_EQ(p[at], 0x0C);
        for (int v = c.colours; v < 256; ++v) EXPECT_EQ(used[static_cast<size_t>(v)], 0) << "index " << v;
        // The picture uses more than a handful of its entries.
        EXPECT_GT(std::count(used.begin(), used.end(), 1), c.colours / 2);
    }
}
