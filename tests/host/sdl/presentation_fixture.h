// A real window (under Xvfb in the test run) drawn by either presentation,
// for the presentation tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "host/sdl/sdl_backend.h"
#include "tests/support.h"

// A real window (under Xvfb in the test run) drawn by either presentation:
// on the CPU into the window surface, or through SDL's renderer.
class SdlPresentation : public ::testing::TestWithParam<const char*> {
public:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SELVA_LUMEN_PRESENT", GetParam(), 1);
        // Held open for the whole run, as the window tests do (the leak
        // checker can then still name the system libraries SDL opened).
        static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        (void)held;
        frames = temp_dir(std::string("sdl-present-") + GetParam());
        HostOptions o = test_options();
        o.fast = false;
        o.scale = 2;
        o.console = &console;
        o.frames_dir = frames;
        host = std::make_unique<SdlHost>(o);
        host->install_retrace_timer(1);
        host->set_mode_13h();  // opens the window, choosing how to present
        unsetenv("SELVA_LUMEN_PRESENT");
        ASSERT_NE(host->sdl().video().window(), nullptr);
        const bool cpu = std::string(GetParam()) == "cpu";
        if (!cpu && host->sdl().video().cpu_presentation()) GTEST_SKIP() << "no renderer: " << host->sdl().video().presenter();
        ASSERT_EQ(host->sdl().video().cpu_presentation(), cpu) << host->sdl().video().presenter();
    }

    void resize(int width, int height) {
        SDL_SetWindowSize(host->sdl().video().window(), width, height);
        for (int i = 0; i < 50; ++i) {
            host->sdl().poll_events();
            int w = 0, h = 0;
            SDL_GetWindowSize(host->sdl().video().window(), &w, &h);
            if (w == width && h == height) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The window system says the window lost what it showed.
    void push_expose() {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        e.window.windowID = SDL_GetWindowID(host->sdl().video().window());
        SDL_PushEvent(&e);
    }

    // Noise through a colour table of noise (6-bit entries).
    void draw_noise() {
        uint8_t dac[768];
        uint32_t seed = 99;
        for (uint8_t& c : dac) c = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 26);
        host->write_dac(0, dac, 256);
        for (int i = 0; i < SCREEN_BYTES; ++i)
            host->screen()[i] = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    }

    std::string frames;
    std::ostringstream console;
    std::unique_ptr<SdlHost> host;
};
