#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/sdl/presentation_fixture.h"
#include "tests/host/sdl/reference_view.h"

namespace {

using namespace std::chrono_literals;

// Both presentations show the integer upscale smoothed to the 4:3 view,
// within 2/255 per channel, at the opened size and after resizing.
TEST_P(SdlPresentation, ShowsTheIntegerUpscaleSmoothedToTheView) {
    draw_noise();
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = host->dac() + 3 * i;
        colours[static_cast<size_t>(i)] = uint32_t{Host::dac_to_8bit(c[0])} << 16 |
                                          uint32_t{Host::dac_to_8bit(c[1])} << 8 | Host::dac_to_8bit(c[2]);
    }
    const std::vector<uint8_t> screen(host->screen(), host->screen() + SCREEN_BYTES);
    for (const auto& size : {std::pair{0, 0}, std::pair{900, 600}}) {
        if (size.first) resize(size.first, size.second);
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        ASSERT_TRUE(host->sdl().video().read_window(rgb, w, h));
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        int vw = w, vh = h;
        if (w * 3 > h * 4) vw = h * 4 / 3;
        else vh = w * 3 / 4;
        const int vx = (w - vw) / 2, vy = (h - vh) / 2;
        const std::vector<uint32_t> want = reference_view(screen, colours, vw, vh);
        int worst = 0;
        for (int y = 0; y < vh; ++y)
            for (int x = 0; x < vw; ++x) {
                const size_t at = static_cast<size_t>(y + vy) * static_cast<size_t>(w) + static_cast<size_t>(x + vx);
                const uint8_t* p = &rgb[at * 3];
                const uint32_t got = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                worst = std::max(worst, largest_channel_difference(got, want[static_cast<size_t>(y * vw + x)]));
            }
        EXPECT_LE(worst, 2);
        if (vx > 0) {
            const uint8_t* edge = &rgb[(static_cast<size_t>(h / 2) * static_cast<size_t>(w)) * 3];
            EXPECT_EQ(edge[0] | edge[1] | edge[2], 0);  // black beside the view
        }
    }
}

// The window is presented again only when the screen, the colour table or
// the window changed; every retrace still writes its frame.
TEST_P(SdlPresentation, PresentsOnlyWhenThePictureChanges) {
    draw_noise();
    host->wait_for_retrace();
    const struct {
        const char* name;
        void (*change)(SdlPresentation&);
        bool presents;
    } steps[] = {
        {"nothing", [](SdlPresentation&) {}, false},
        {"one screen byte", [](SdlPresentation& t) { t.host->screen()[SCREEN_BYTES - 1] ^= 1; }, true},
        {"the same colours again",
         [](SdlPresentation& t) {
             uint8_t same[768];
             std::copy(t.host->dac(), t.host->dac() + 768, same);
             t.host->write_dac(0, same, 256);
         },
         false},
        {"one colour",
         [](SdlPresentation& t) {
             const uint8_t c[3] = {static_cast<uint8_t>(t.host->dac()[3 * 200] ^ 1), 0, 0};
             t.host->write_dac(200, c, 1);
         },
         true},
        {"the window's size",
         [](SdlPresentation& t) {
             t.resize(700, 520);
             // The window system's own events for the new size (exposes) come in too.
             for (int i = 0; i < 20; ++i) t.host->wait_for_retrace();
         },
         true},
        {"nothing after the resize", [](SdlPresentation&) {}, false},
        {"an expose",
         [](SdlPresentation& t) {
             t.push_expose();
             t.host->sdl().poll_events();
         },
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t before = host->sdl().video().presents(), exposes_before = host->sdl().video().exposes();
        step.change(*this);
        for (int i = 0; i < 3; ++i) host->wait_for_retrace();
        // The window system may expose the window at any time (other windows
        // on the same display come and go): each expose presents once.
        const uint64_t exposes = host->sdl().video().exposes() - exposes_before;
        if (step.presents)
            EXPECT_GE(host->sdl().video().presents() - before, 1u);
        else
            EXPECT_EQ(host->sdl().video().presents() - before, exposes);
    }
    // One frame per retrace, presented or not.
    size_t written = 0;
    for (const auto& f : std::filesystem::directory_iterator(frames)) written += f.path().extension() == ".png";
    EXPECT_EQ(written, host->retrace_count());
}

INSTANTIATE_TEST_SUITE_P(Presenters, SdlPresentation, ::testing::Values("cpu", "gpu"));

}  // namespace
