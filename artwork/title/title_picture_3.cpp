// Third title picture: the show's name, in the ten greys.

#include "artwork/entries.h"
#include "artwork/title/title_art.h"
#include "effects/title/title_palettes.h"

namespace title_art {
namespace {

std::vector<uint8_t> write_title_picture_3() {
    const Mask name = render_text(BOLD_SERIF, SHOW_NAME, 36, 3.0);
    std::vector<uint8_t> pixels(static_cast<size_t>(W * H), grey_entry(0));
    const int left = (W - name.width) / 2, top = (H - name.height) / 2;
    for (int y = 0; y < name.height; ++y)
        for (int x = 0; x < name.width; ++x) {
            const int px = left + x, py = top + y;
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            pixels[static_cast<size_t>(py * W + px)] = grey_entry(name.at(x, y));
        }
    // Two dim rules framing the name: flat rows, a few bytes each.
    for (const int y : {top - 14, top + name.height + 13})
        for (int x = 100; x < 220; ++x) pixels[static_cast<size_t>(y * W + x)] = grey_entry(x < 102 || x > 217 ? 0.15 : 0.33);
    return picture_file(pixels, TITLE_PALETTE_3);
}

const bool registered = register_artwork({"title picture 3", TITLE_PICTURE_3, write_title_picture_3});

}  // namespace
}  // namespace title_art
