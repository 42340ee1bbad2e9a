// What the window system shows after presents of only what changed is what
// it shows after a whole redraw, read back from the X server itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/sdl/presentation_fixture.h"

// After GoogleTest: X11 defines None, which GoogleTest uses as a name.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace {

class PartialPresents : public SdlPresentation {
public:
    // The window's pixels as the X server has them (0x00RRGGBB).
    std::vector<uint32_t> window_image(int& width, int& height) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* window = host->sdl().video().window();
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
        // The X server's own idea of the window's size (SDL's can lag behind).
        XSync(info.info.x11.display, False);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
            attributes.map_state != IsViewable)
            return {};
        width = attributes.width;
        height = attributes.height;
        XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y * width + x)] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixels;
    }

    // Other tests' windows on the same display may lie over this one: kept
    // off-screen (Composite), the window's own pixels are read back whatever covers it.
    bool redirect_window() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(host->sdl().video().window(), &info) || info.subsystem != SDL_SYSWM_X11) return false;
        Display* d = info.info.x11.display;
        int event = 0, error = 0;
        if (!XCompositeQueryExtension(d, &event, &error)) return false;
        XCompositeRedirectWindow(d, info.info.x11.window, CompositeRedirectAutomatic);
        XSync(d, False);
        return true;
    }

    void retraces(int n) {
        for (int i = 0; i < n; ++i) host->wait_for_retrace();
    }

    void change_pixels(int count, uint32_t seed) {
        for (int i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            host->screen()[seed % SCREEN_BYTES] ^= static_cast<uint8_t>(seed >> 24 | 1);
        }
    }
    void change_colours(int first, int count) {
        uint8_t rgb[768];
        for (int i = 0; i < 3 * count; ++i) rgb[i] = static_cast<uint8_t>(host->dac()[3 * first + i] ^ 0x15);
        host->write_dac(static_cast<uint8_t>(first), rgb, count);
    }
};

TEST_P(PartialPresents, LeaveTheWindowAsAWholeRedrawWould) {
    if (!redirect_window()) GTEST_SKIP() << "the X server has no Composite extension";
    draw_noise();
    retraces(2);
    const struct {
        const char* name;
        void (*change)(PartialPresents&);
    } steps[] = {
        {"one pixel", [](PartialPresents& t) { t.host->screen()[8 * SCREEN_WIDTH + SCREEN_WIDTH - 1] ^= 3; }},
        {"pixels in a few bands", [](PartialPresents& t) { t.change_pixels(25, 3); }},
        {"a whole row and its neighbour's edge",
         [](PartialPresents& t) {
             for (int x = 0; x < SCREEN_WIDTH; ++x) t.host->screen()[100 * SCREEN_WIDTH + x] ^= 0x40;
             t.host->screen()[101 * SCREEN_WIDTH] ^= 1;
         }},
        {"only colours", [](PartialPresents& t) { t.change_colours(10, 3); }},
        {"pixels and colours",
         [](PartialPresents& t) {
             t.change_pixels(300, 5);
             t.change_colours(200, 1);
         }},
        {"every colour", [](PartialPresents& t) { t.change_colours(0, 256); }},
        {"a resize, then pixels",
         [](PartialPresents& t) {
             t.resize(700, 520);
             t.retraces(10);
             t.change_pixels(40, 9);
         }},
        {"full screen, then pixels",
         [](PartialPresents& t) {
             t.host->sdl().video().toggle_fullscreen();
             t.retraces(5);
             t.change_pixels(40, 11);
         }},
        // Without a window manager SDL keeps the full screen's size, but
        // makes the window a new surface (at the same address, as it happens).
        {"back from full screen, then pixels",
         [](PartialPresents& t) {
             t.host->sdl().video().toggle_fullscreen();
             t.retraces(5);
             t.change_pixels(40, 13);
         }},
        {"the windowed size again, then pixels",
         [](PartialPresents& t) {
             t.resize(640, 480);
             t.retraces(5);
             t.change_pixels(40, 14);
         }},
        {"minimised and restored, pixels changed meanwhile",
         [](PartialPresents& t) {
             SDL_Window* w = t.host->sdl().video().window();
             SDL_MinimizeWindow(w);
             t.retraces(3);
             t.change_pixels(40, 15);
             t.retraces(2);
             SDL_RestoreWindow(w);
             t.retraces(3);
         }},
        {"hidden and shown again, pixels changed meanwhile",
         [](PartialPresents& t) {
             SDL_Window* w = t.host->sdl().video().window();
             SDL_HideWindow(w);
             t.retraces(3);
             t.change_pixels(500, 17);
             t.change_colours(50, 20);
             t.retraces(2);
             SDL_ShowWindow(w);
             t.retraces(3);
             t.change_pixels(5, 19);
         }},
        {"an expose, then pixels",
         [](PartialPresents& t) {
             t.push_expose();
             t.retraces(1);
             t.change_pixels(40, 21);
         }},
    };
    int presents_checked = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t presents = host->sdl().video().presents();
        step.change(*this);
        retraces(3);
        presents_checked += host->sdl().video().presents() > presents;
        // The window server's picture, and the presenter's own (the
        // surface, or the renderer drawing from the texture as the partial
        // uploads left it), then both after a whole redraw.
        int w = 0, h = 0, rw = 0, rh = 0;
        const std::vector<uint32_t> partial = window_image(w, h);
        ASSERT_FALSE(partial.empty()) << "the X server did not give the window's picture";
        std::vector<uint8_t> partial_rgb, whole_rgb;
        ASSERT_TRUE(host->sdl().video().read_window(partial_rgb, rw, rh));
        host->sdl().video().exposed();
        int whole_w = 0, whole_h = 0;
        const std::vector<uint32_t> whole = window_image(whole_w, whole_h);
        ASSERT_TRUE(host->sdl().video().read_window(whole_rgb, rw, rh));
        ASSERT_EQ(w, whole_w);
        ASSERT_EQ(h, whole_h);
        size_t differ = 0;
        for (size_t i = 0; i < whole.size(); ++i) differ += partial[i] != whole[i];
        EXPECT_EQ(differ, 0u) << w << "x" << h;
        // Where SDL and the X server agree on the window's size: without a
        // window manager they need not after a change to full screen, and
        // then GL reads its back buffer as a size that it does not have.
        if ((rw != w || rh != h) && !host->sdl().video().cpu_presentation()) continue;
        ASSERT_EQ(partial_rgb.size(), whole_rgb.size());
        differ = 0;
        for (size_t i = 0; i < whole_rgb.size(); ++i) differ += partial_rgb[i] != whole_rgb[i];
        EXPECT_EQ(differ, 0u) << "the presenter's picture";
    }
    EXPECT_GE(presents_checked, 11);
}

INSTANTIATE_TEST_SUITE_P(Presenters, PartialPresents, ::testing::Values("cpu", "gpu"));

}  // namespace
