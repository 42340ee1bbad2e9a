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
