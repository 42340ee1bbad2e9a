/*
 * Checks the insect effect from a single tick up to whole traced runs. Ticks are first applied
 * straight to a polygon state and compared with formulas, then drawn frames show that grouping
 * ticks into one pass changes nothing, and chosen palette entries are held to fixed values. The
 * last two tests run the title and the insect from the real show sequence and read the order and
 * timing of events from the trace. The title must run first there, because it leaves the music
 * position and a pressed key for the insect to find.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "app/sequence.h"
#include "driver/startup.h"
#include "effects/insect/insect.h"
#include "effects/insect/insect_palette.h"
#include "tests/polygon/polygon_support.h"

namespace {

TEST(InsectEffect, TicksRollApproachAndSpin) {
    PolygonState p;
    p.view_offset = INSECT_START_OFFSET;
    const int ticks[] = {1, 3, 341, 1000, 3000};
    int done = 0;
    for (int t : ticks) {
        // The count carries over between the listed values, so t = 3 applies only two more ticks
        // to the state that t = 1 left.
        for (; done < t; ++done) advance_insect_tick(p);
        EXPECT_EQ(p.view_offset[2], 35000 - 5 * t);
        // Compared modulo 1024: after 341 ticks the angle is 3·341 = 1023, the last value before
        // the wrap, and after 1000 it is 3000 - 2·1024 = 952.
        EXPECT_EQ(p.view_angles[2] & 1023, (3 * t) % 1024);
        EXPECT_EQ(p.view_offset[0], 500);
        EXPECT_EQ(p.view_offset[1], -400);
        // No mask here: these angles must run on past 1024, reaching 1244, 3000 and 1500 after
        // 3000 ticks.
        EXPECT_EQ(p.object_angles, (std::array<int16_t, 3>{static_cast<int16_t>(-1756 + t), static_cast<int16_t>(t),
                                                           static_cast<int16_t>(-1500 + t)}));
    }
}

TEST(InsectEffect, AThreeTickPassEqualsThreeOneTickPasses) {
    // Same state after n = 3 in one pass as after three passes of n = 1.
    MeshDemo one, three;
    for (MeshDemo* t : {&one, &three}) {
        t->demo.polygon.current_description = INSECT_DESCRIPTION;
        build_mesh(t->demo.polygon);
        build_light_map(t->demo.texture_buffer);
        t->demo.polygon.view_offset = INSECT_START_OFFSET;
        t->host.install_retrace_timer(1);
        t->host.wait_for_retrace();
    }
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_EQ(one.host.wait_for_retrace(), 1u);
        advance_insect_tick(one.demo.polygon);
        std::memset(one.demo.render_buffer, 0, SCREEN_BYTES);  // each pass draws on a fresh frame
        draw_object_view(one.demo.polygon, one.demo.render_buffer, one.demo.texture_buffer);
    }
    while (three.host.retrace_count() < one.host.retrace_count() - 1) three.host.idle();
    // The idling above stops one retrace short, so this wait ends on the same retrace as the last
    // of the three single passes and reports all three at once.
    const uint32_t n = three.host.wait_for_retrace();
    ASSERT_EQ(n, 3u);
    for (uint32_t i = 0; i < n; ++i) advance_insect_tick(three.demo.polygon);
    draw_object_view(three.demo.polygon, three.demo.render_buffer, three.demo.texture_buffer);
    const PolygonState &a = one.demo.polygon, &b = three.demo.polygon;
    EXPECT_EQ(a.view_offset, b.view_offset);
    EXPECT_EQ(a.view_angles, b.view_angles);
    EXPECT_EQ(a.spin_angles, b.spin_angles);
    EXPECT_EQ(a.object_angles, b.object_angles);
    // One side has drawn three times and the other once, so anything that drawing left to pile up
    // in the state would show as a difference.
    EXPECT_EQ(a.draw_list.count, b.draw_list.count);
    EXPECT_TRUE(std::equal(one.demo.render_buffer, one.demo.render_buffer + SCREEN_BYTES, three.demo.render_buffer));
}

TEST(InsectEffect, PaletteRampAndHighlights) {
    const auto entry = [](int i) {
        const size_t e = static_cast<size_t>(3 * i);
        return std::array<int, 3>{INSECT_PALETTE[e], INSECT_PALETTE[e + 1], INSECT_PALETTE[e + 2]};
    };
    EXPECT_EQ(entry(0), (std::array<int, 3>{12, 2, 31}));
    // The third component follows the same ramp: 31 + 30·60/119 = 46.1.
    EXPECT_EQ(entry(60), (std::array<int, 3>{30, 16, 46}));  // 12 + 36·60/119 = 30.2, 2 + 28·60/119 = 16.1
    EXPECT_EQ(entry(119), (std::array<int, 3>{48, 30, 61}));
    // The ramp's last colour is repeated as the first of the highlights, which then climb to full
    // white at 127.
    EXPECT_EQ(entry(120), (std::array<int, 3>{48, 30, 61}));
    EXPECT_EQ(entry(121), (std::array<int, 3>{49, 36, 60}));
    EXPECT_EQ(entry(127), (std::array<int, 3>{63, 63, 63}));
    for (int i = 128; i < 256; ++i)
        for (int c : entry(i)) EXPECT_LE(c, 63);
}

// Entry i of both vectors comes from the same trace line, so an index found in the events also
// gives its retrace.
struct ShowTrace {
    int code = -1;
    std::vector<std::string> events;  // without the retrace counts
    std::vector<uint64_t> retraces;
};

ShowTrace run_title_and_insect(const std::string& name, std::vector<KeyEvent> keys) {
    const std::span<const EffectEntry> show = show_sequence();
    const auto insect = std::find_if(show.begin(), show.end(),
                                     [](const EffectEntry& e) { return std::string(e.name) == "run_insect_effect"; });
    EXPECT_NE(insect, show.end());
    EXPECT_STREQ(show[0].name, "run_title_sequence");
    const std::vector<EffectEntry> two = {show[0], *insect};
    HostOptions o = test_options();
    o.key_events = std::move(keys);
    const TracedShow run = run_traced_show(name, two, o);
    ShowTrace r;
    r.code = run.code;
    for (const TraceLine& line : run.trace) {
        r.retraces.push_back(line.retrace);
        r.events.push_back(line.event);
    }
    return r;
}

// The events of the insect effect after its start.
std::vector<std::string> insect_events(const ShowTrace& r, size_t& start) {
    // With no such line, start becomes the number of events and the result is empty, which the
    // callers' size checks catch.
    start = static_cast<size_t>(
        std::find_if(r.events.begin(), r.events.end(),
                     [](const std::string& e) { return e.rfind("effect run_insect_effect", 0) == 0; }) -
        r.events.begin());
    return {r.events.begin() + static_cast<std::ptrdiff_t>(start), r.events.end()};
}

TEST(InsectEffect, EscapeDuringTheTitleEndsAfterTheFirstPass) {
    const ShowTrace r = run_title_and_insect("insect-escape", {{1, 100}, {129, 105}});
    EXPECT_EQ(r.code, 0);
    size_t start = 0;
    const std::vector<std::string> e = insect_events(r, start);
    ASSERT_GE(e.size(), 1u + 11 + 1 + 1 + 11 + 63);
    std::vector<std::string> expected = {e[0]};
    for (uint32_t bytes : MESH_BUFFER_BYTES) expected.push_back("alloc " + std::to_string(bytes) + " ok");
    expected.push_back("palette 0 256");
    // The seek is expected although the music has not reached order 7 yet, so an early end still
    // leaves it there for what follows.
    expected.push_back("seek 7");
    for (int i = 0; i < 11; ++i) expected.push_back("free");
    for (int i = 0; i < 63; ++i) expected.push_back("palette 0 256");
    // Only the leading events are compared, since the trace goes on after the fade. Index 0 is the
    // effect line, 1 to 11 the allocations, 12 the palette and 13 the seek.
    EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    // One pass: the seek comes at the first retrace after the set-up.
    EXPECT_EQ(r.retraces[start + 13], r.retraces[start] + 1);
}

TEST(InsectEffect, RunsUntilOrderSevenThenSeeksThere) {
    const ShowTrace r = run_title_and_insect("insect-cue", {});
    EXPECT_EQ(r.code, 0);
    size_t start = 0;
    const std::vector<std::string> e = insect_events(r, start);
    ASSERT_GE(e.size(), 14u);
    // The 26 characters end with the 3, so the rest of the line is not compared.
    EXPECT_EQ(e[0].substr(0, 26), "effect run_insect_effect 3");
    EXPECT_EQ(e[13], "seek 7");
    EXPECT_GT(r.retraces[start + 13] - r.retraces[start], 1000u);  // orders 3 to 6 played
}

}  // namespace
