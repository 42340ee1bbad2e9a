// The waits that poll the music, on the real-time back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "host/sdl/sdl_backend.h"
#include "tests/support.h"

namespace {

// Without a sound device the position moves only as a tick is rendered, so
// an idle sleeps until the next tick or retrace: every one of them wakes the
// loop (none is seen late), and no wake-up is for nothing (a poll every
// millisecond would make about fifteen of those a retrace).
TEST(SdlIdle, WithoutASoundDeviceWakesForEachTickAndRetraceAlone) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::ostringstream console;
    HostOptions o = test_options();
    o.fast = false;
    o.console = &console;
    SdlHost host(o);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(host.sdl().audio().device());
    host.install_retrace_timer(1);
    host.start_music();  // no module: the silent clock, 880 frames a tick

    int idles = 0, for_nothing = 0, ticks = 0;
    const uint64_t first_retrace = host.retrace_count();
    while (host.retrace_count() < first_retrace + 30) {
        const uint64_t retraces = host.retrace_count(), pulled = host.music().pulled();
        host.idle();
        ++idles;
        const bool retrace = host.retrace_count() != retraces, tick = host.music().pulled() != pulled;
        ticks += tick;
        for_nothing += !retrace && !tick;
    }
    // 30 retraces are 0.43 s, about 21 ticks.
    EXPECT_GE(ticks, 15);
    EXPECT_LE(idles, 30 + ticks + 2);
    EXPECT_LE(for_nothing, 2);
}

}  // namespace
