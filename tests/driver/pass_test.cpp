/*
 * Drives the pass loops and the Escape tests on a virtual host, counting retraces instead of real
 * time. The loops take their work as callbacks, and the counters those callbacks raise are
 * compared with the host's retrace count. Each test installs the timer or keyboard handler before
 * its first wait.
 */
#include "driver/pass.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace {

// A pass that takes about two and a half retrace intervals to draw.
void slow_draw(Demo& demo) {
    for (int i = 0; i < 36; ++i) demo.host.idle();
}

TEST(Passes, CatchUpAdvancesEveryRetraceAndOneStepDoesNot) {
    for (const Steps steps : {Steps::CatchUp, Steps::One}) {
        TestDemo t;
        t.host.install_retrace_timer(1);
        t.host.wait_for_retrace();
        // Taken right after a wait, so counting starts on a retrace.
        const uint64_t start = t.host.retrace_count();
        int steps_taken = 0, passes = 0, presents = 0;
        uint64_t last_present = 0;
        run_passes(
            t.demo, steps,
            [&] {
                ++presents;
                // Overwritten at each present, leaving the retrace of the tenth.
                last_present = t.host.retrace_count();
            }, [&] { ++steps_taken; }, [&] { slow_draw(t.demo); },
            [&] { return ++passes == 10; });
        EXPECT_EQ(presents, 10);
        const uint64_t retraces = last_present - start;
        EXPECT_GE(retraces, 25u);  // each pass waits for the retrace after its drawing
        // Catching up takes one step for each elapsed retrace, however few passes there are; the
        // other mode takes one per pass, ten here.
        EXPECT_EQ(steps_taken, steps == Steps::CatchUp ? static_cast<int>(retraces) : 10);
    }
}

TEST(Passes, StepPassesLeaveTheScreenToTheSteps) {
    TestDemo t;
    t.host.install_retrace_timer(1);
    t.host.wait_for_retrace();
    t.host.screen()[0] = 7;
    const uint64_t start = t.host.retrace_count();
    int steps_taken = 0, passes = 0;
    run_step_passes(
        t.demo, Steps::One, [&] { ++steps_taken; }, [&] { return ++passes == 4; });
    EXPECT_EQ(steps_taken, 4);
    EXPECT_EQ(t.host.retrace_count() - start, 4u);
    EXPECT_EQ(t.host.screen()[0], 7);  // no present came between
}

TEST(Passes, EscapeTestsReadTheirOwnKeyboardState) {
    // The events pair a scan code with a retrace; 129 is Escape's code 1 with the release bit 0x80
    // set.
    HostOptions o = test_options();
    // Escape pressed at retrace 2 and released at 4; then another key at 6.
    o.key_events = {{1, 2}, {129, 4}, {0x39, 6}};
    TestDemo t(o);
    t.host.install_keyboard_handler(1);
    struct Seen {
        bool pressed, held, port;
    };
    std::vector<Seen> seen;
    for (int k = 1; k <= 7; ++k) {
        t.host.wait_for_retrace();
        seen.push_back({escape_pressed(t.demo), escape_held(t.demo), escape_on_port(t.demo)});
    }
    // The press stays latched after the release at 4 until another key arrives at 6; held and port
    // drop at the release.
    const std::vector<Seen> expected = {{false, false, false}, {true, true, true},   {true, true, true},
                                        {true, false, false},  {true, false, false}, {false, false, false},
                                        {false, false, false}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].pressed, expected[i].pressed) << "retrace " << i + 1;
        EXPECT_EQ(seen[i].held, expected[i].held) << "retrace " << i + 1;
        EXPECT_EQ(seen[i].port, expected[i].port) << "retrace " << i + 1;
    }
}

}  // namespace
