// Second title picture: the makers' name and "présente", in the ten greys.
#include <cmath>

#include "artwork/entries.h"
#include "artwork/title/title_art.h"
#include "effects/title/title_palettes.h"

namespace title_art {
namespace {

// Adds `text` centred on column 160 with its ink's top at `top`, ink scaled by `level`.
void place(std::vector<double>& ink, const Mask& text, int top, double level) {
    const int left = (W - text.width) / 2;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const int px = left + x, py = top + y;
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            double& v = ink[static_cast<size_t>(py * W + px)];
            v = std::max(v, text.at(x, y) * level);
        }
}

std::vector<uint8_t> write_title_picture_2() {
    std::vector<double> ink(static_cast<size_t>(W * H), 0.0);
    const Mask group = render_text(ITALIC_SERIF, GROUP_NAME, 30, 0.5);
    const Mask presents = render_text(ROMAN_SERIF, "pr\xC3\xA9sente", 15, 3.0);
    place(ink, group, 74, 1.0);
    place(ink, presents, 74 + group.height + 16, 0.72);
    // Two fine rules framing the words, dim and flat: cheap rows.
    for (int x = 110; x < 210; ++x) {
        const double fade = 1.0 - std::abs(x - 159.5) / 50.0;
        ink[static_cast<size_t>(60 * W + x)] = 0.33 * fade;
        ink[static_cast<size_t>((74 + group.height + 16 + presents.height + 14) * W + x)] = 0.33 * fade;
    }
    std::vector<uint8_t> pixels(ink.size());
    for (size_t i = 0; i < ink.size(); ++i) pixels[i] = grey_entry(ink[i]);
    return picture_file(pixels, TITLE_PALETTE_2);
}

const bool registered = register_artwork({"title picture 2", TITLE_PICTURE_2, write_title_picture_2});

}  // namespace
}  // namespace title_art
