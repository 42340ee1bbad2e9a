/*
 * Runs one greetings object-view step on the insect mesh and checks that roll, first spin angle
 * and scroll move while the view offset stays.
 */
#include <gtest/gtest.h>

#include "effects/greetings/greetings.h"
#include "effects/insect/insect.h"
#include "tests/polygon/polygon_support.h"

namespace {

TEST(ObjectView, StepMovesRollFirstSpinAndScroll) {
    MeshDemo t;
    t.demo.polygon.current_description = INSECT_DESCRIPTION;  // a mesh of many faces
    build_mesh(t.demo.polygon);
    PolygonState& p = t.demo.polygon;
    p.view_offset = {25, -20, 1400};
    t.host.install_retrace_timer(1);
    t.host.wait_for_retrace();
    // Idling to start + 2 leaves one retrace for the step's own wait, hence n = 3: roll 3 · 3 = 9,
    // first angle -1756 + 3 = -1753.
    const uint64_t start = t.host.retrace_count();
    while (t.host.retrace_count() < start + 2) t.host.idle();
    GreetingsScroll scroll;
    step_object_view(t.demo, scroll);  // n = 3
    EXPECT_EQ(scroll.scroll_countdown, 1);
    EXPECT_EQ(scroll.scroll_row, 1);
    EXPECT_EQ(scroll.scroll_count, 1279);
    EXPECT_EQ(p.view_angles[2], 9);
    EXPECT_EQ(p.view_offset, (std::array<int32_t, 3>{25, -20, 1400}));
    EXPECT_EQ(p.object_angles, (std::array<int16_t, 3>{-1753, 0, -1500}));
    EXPECT_GT(p.draw_list.count, 100u);
}

}  // namespace
