// The object view: one frame of the current object with the view state, and
// the pass the greetings run it by.
#include "core/wrap.h"
#include "driver/screen.h"
#include "polygon/polygon.h"

void draw_object_view(Demo& demo) {
    PolygonState& p = demo.polygon;
    p.view_matrix = build_rotation_matrix(p.view_angles[0], p.view_angles[1], p.view_angles[2]);
    clear_draw_list(p.draw_list);
    transform_object(p, p.mesh);
    sort_draw_list(p.draw_list);
    draw_sorted_triangles(p.draw_list, demo.render_buffer, demo.texture_buffer);
}

void step_object_view(Demo& demo) {
    PolygonState& p = demo.polygon;
    const uint32_t n = demo.host.wait_for_retrace();
    present_with_background(demo);
    for (uint32_t i = 0; i < n; ++i) {
        p.view_angles[2] = wrap::add16(p.view_angles[2], VIEW_ROLL_PER_TICK);
        p.spin_angles[0] = wrap::add16(p.spin_angles[0], 1);
        p.object_angles = p.spin_angles;
        ScrollState& s = p.scroll;
        s.scroll_countdown -= 1;
        if (s.scroll_countdown <= 0) {
            s.scroll_row += 1;
            s.scroll_count = wrap::sub16(s.scroll_count, 1);
            s.scroll_countdown = 2;
        }
    }
    draw_object_view(demo);
}
