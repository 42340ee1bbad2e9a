#include "host/sdl/view_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/host/sdl/reference_view.h"

namespace {

TEST(ViewScaler, MatchesTheIntegerUpscaleThenLinearScalingWithinTwo) {
    const NoisePicture picture;
    const struct {
        int width, height;
    } views[] = {
        {320, 240},    // the smallest window, upscale 2
        {640, 480},    // the test window: whole blocks down, thirds across
        {1280, 960},   // the default window under a 1280 × 1024 display, upscale 5
        {900, 675},    // a resized window
        {333, 250},    // odd sizes
        {1920, 1440},  // full screen, the upscale capped at 8
        {400, 200},    // exactly the screen's rows
    };
    ViewScaler scaler;
    for (const auto& v : views) {
        SCOPED_TRACE(std::to_string(v.width) + "x" + std::to_string(v.height));
        // Drawn into a wider surface: the pitch is not the view's width,
        // and the pixels around the view stay as they were.
        const int pitch_pixels = v.width + 7;
        std::vector<uint32_t> surface(static_cast<size_t>(pitch_pixels) * static_cast<size_t>(v.height), 0xDEADBEEF);
        scaler.resize(v.width, v.height);
        scaler.draw(picture.screen.data(), picture.colours.data(), reinterpret_cast<uint8_t*>(surface.data()),
                    pitch_pixels * 4);
        const std::vector<uint32_t> want = reference_view(picture.screen, picture.colours, v.width, v.height);
        int worst = 0;
        for (int y = 0; y < v.height; ++y) {
            for (int x = 0; x < v.width; ++x)
                worst = std::max(worst, largest_channel_difference(
                                            surface[static_cast<size_t>(y * pitch_pixels + x)],
                                            want[static_cast<size_t>(y * v.width + x)]));
            for (int x = v.width; x < pitch_pixels; ++x)
                ASSERT_EQ(surface[static_cast<size_t>(y * pitch_pixels + x)], 0xDEADBEEF);
        }
        EXPECT_LE(worst, 2);
    }
}

// Where the view is a whole multiple of the screen, no pixel is blended:
// each is exactly its screen pixel's colour (sharp).
TEST(ViewScaler, WholeMultiplesAreSharpBlocks) {
    const NoisePicture picture;
    ViewScaler scaler;
    for (const int k : {1, 2, 3}) {
        const int w = SCREEN_WIDTH * k, h = SCREEN_HEIGHT * k;
        std::vector<uint32_t> view(static_cast<size_t>(w) * static_cast<size_t>(h));
        scaler.resize(w, h);
        scaler.draw(picture.screen.data(), picture.colours.data(), reinterpret_cast<uint8_t*>(view.data()), w * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(view[static_cast<size_t>(y * w + x)],
                          picture.colours[picture.screen[static_cast<size_t>(y / k * SCREEN_WIDTH + x / k)]])
                    << k << ": " << x << "," << y;
    }
}

}  // namespace

namespace {

// Changes of every kind the show makes: a few pixels, bands, whole rows,
// colours alone, pixels and colours, every colour (a fade), nothing.
struct Change {
    const char* name;
    int pixels;       // pixels changed at random
    int band_top;     // rows [band_top, band_top + band_rows) changed all across
    int band_rows;
    int colours;      // colour entries changed at random; 256 = all of them
};
constexpr Change CHANGES[] = {
    {"nothing", 0, 0, 0, 0},
    {"one pixel", 1, 0, 0, 0},
    {"a few pixels", 12, 0, 0, 0},
    {"many pixels", 3000, 0, 0, 0},
    {"a band", 0, 37, 11, 0},
    {"the bottom rows", 0, 190, 10, 0},
    {"a few colours", 0, 0, 0, 3},
    {"pixels and colours", 40, 100, 4, 9},
    {"every colour", 0, 0, 0, 256},
};

void apply(const Change& c, uint32_t seed, std::vector<uint8_t>& screen, std::vector<uint32_t>& colours) {
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < c.pixels; ++i) screen[next() % SCREEN_BYTES] = static_cast<uint8_t>(next() >> 24);
    for (int y = c.band_top; y < c.band_top + c.band_rows; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) screen[static_cast<size_t>(y * SCREEN_WIDTH + x)] ^= 0x5A;
    for (int i = 0; i < c.colours; ++i) colours[c.colours == 256 ? static_cast<size_t>(i) : next() % 256] ^= 0x00010203u;
}

}  // namespace

// Every pixel whose index or colour changed lies in one of the parts found,
// the parts go top to bottom without overlapping, and each is as narrow as
// the changes in it.
TEST(ScreenChanges, CoverEveryChangedPixelAndNoMore) {
    const NoisePicture picture;
    for (const Change& c : CHANGES) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::vector<uint8_t> after = picture.screen;
            std::vector<uint32_t> colours = picture.colours;
            apply(c, seed, after, colours);
            PixelRect parts[MAX_SCREEN_CHANGES];
            const int count = find_screen_changes(picture.screen.data(), after.data(), picture.colours.data(),
                                                  colours.data(), parts);
            ASSERT_LE(count, MAX_SCREEN_CHANGES);
            std::vector<int> covered(SCREEN_BYTES, 0);
            for (int i = 0; i < count; ++i) {
                const PixelRect& p = parts[i];
                ASSERT_TRUE(p.w > 0 && p.h > 0 && p.x >= 0 && p.y >= 0 && p.x + p.w <= SCREEN_WIDTH &&
                            p.y + p.h <= SCREEN_HEIGHT);
                if (i > 0) {
                    ASSERT_GE(p.y, parts[i - 1].y + parts[i - 1].h);
                }
                for (int y = p.y; y < p.y + p.h; ++y)
                    for (int x = p.x; x < p.x + p.w; ++x) ++covered[static_cast<size_t>(y * SCREEN_WIDTH + x)];
            }
            auto changed = [&](int x, int y) {
                const size_t at = static_cast<size_t>(y * SCREEN_WIDTH + x);
                return picture.screen[at] != after[at] || picture.colours[after[at]] != colours[after[at]];
            };
            int changes = 0;
            for (int y = 0; y < SCREEN_HEIGHT; ++y)
                for (int x = 0; x < SCREEN_WIDTH; ++x)
                    if (changed(x, y)) {
                        ++changes;
                        ASSERT_EQ(covered[static_cast<size_t>(y * SCREEN_WIDTH + x)], 1) << x << "," << y;
                    }
            if (!changes) {
                EXPECT_EQ(count, 0);
            }
            // Tight: each part's first and last rows and columns hold a change.
            for (int i = 0; i < count; ++i) {
                const PixelRect& p = parts[i];
                bool top = false, bottom = false, left = false, right = false;
                for (int x = p.x; x < p.x + p.w; ++x) {
                    top |= changed(x, p.y);
                    bottom |= changed(x, p.y + p.h - 1);
                }
                for (int y = p.y; y < p.y + p.h; ++y) {
                    left |= changed(p.x, y);
                    right |= changed(p.x + p.w - 1, y);
                }
                EXPECT_TRUE(top && bottom && left && right) << i;
            }
        }
    }
}

// Drawing again only the view's parts that read a changed screen pixel
// leaves the view exactly as drawing all of it does, at any view size.
TEST(ViewScaler, DrawingTheChangedPartsEqualsAWholeRedraw) {
    const NoisePicture picture;
    ViewScaler scaler;
    // Smaller than the screen too: some screen pixels are then read by no view pixel.
    for (const auto& size : {std::pair{200, 150}, std::pair{320, 240}, std::pair{1280, 960}, std::pair{900, 675}, std::pair{333, 250},
                             std::pair{1920, 1440}, std::pair{3000, 2250}}) {
        const int w = size.first, h = size.second;
        scaler.resize(w, h);
        std::vector<uint32_t> view(static_cast<size_t>(w) * static_cast<size_t>(h));
        std::vector<uint32_t> whole(view.size());
        for (const Change& c : CHANGES) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", " + c.name);
            scaler.draw(picture.screen.data(), picture.colours.data(), reinterpret_cast<uint8_t*>(view.data()), w * 4);
            std::vector<uint8_t> after = picture.screen;
            std::vector<uint32_t> colours = picture.colours;
            apply(c, 7, after, colours);
            PixelRect parts[MAX_SCREEN_CHANGES];
            const int count = find_screen_changes(picture.screen.data(), after.data(), picture.colours.data(),
                                                  colours.data(), parts);
            for (int i = 0; i < count; ++i)
                scaler.draw(after.data(), colours.data(), reinterpret_cast<uint8_t*>(view.data()), w * 4,
                            scaler.view_of(parts[i]));
            scaler.draw(after.data(), colours.data(), reinterpret_cast<uint8_t*>(whole.data()), w * 4);
            size_t differ = 0;
            for (size_t i = 0; i < view.size(); ++i) differ += view[i] != whole[i];
            EXPECT_EQ(differ, 0u);
        }
    }
}

// A part of the view drawn alone is exactly that part of the whole view,
// and nothing outside it is written.
TEST(ViewScaler, DrawsAPartAloneAsTheWholeViewHasIt) {
    const NoisePicture picture;
    ViewScaler scaler;
    const int w = 900, h = 675;
    scaler.resize(w, h);
    std::vector<uint32_t> whole(static_cast<size_t>(w) * h);
    scaler.draw(picture.screen.data(), picture.colours.data(), reinterpret_cast<uint8_t*>(whole.data()), w * 4);
    const PixelRect parts[] = {{0, 0, 1, 1}, {899, 674, 1, 1}, {13, 7, 5, 300}, {1, 600, 898, 75}, {-5, -5, 20, 20},
                               {850, 650, 100, 100}};
    for (const PixelRect& part : parts) {
        SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y));
        std::vector<uint32_t> view(whole.size(), 0xDEADBEEF);
        scaler.draw(picture.screen.data(), picture.colours.data(), reinterpret_cast<uint8_t*>(view.data()), w * 4, part);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= part.x && x < part.x + part.w && y >= part.y && y < part.y + part.h;
                const size_t at = static_cast<size_t>(y * w + x);
                ASSERT_EQ(view[at], inside ? whole[at] : 0xDEADBEEF) << x << "," << y;
            }
    }
}
