// The insect fly-by: the lit insect tumbles in front of the jungle picture,
// approaching and circling the screen centre, until order 7 or Escape.
#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "core/wrap.h"
#include "polygon/insect_palette.h"
#include "polygon/polygon.h"

namespace {

// At 1024 units to a turn, a full roll takes about 341 ticks.
constexpr int16_t ROLL_PER_TICK = 3;
constexpr int32_t APPROACH_PER_TICK = 5;

}  // namespace

void advance_insect_tick(PolygonState& p) {
    p.view_angles[2] = wrap::add16(p.view_angles[2], ROLL_PER_TICK);
    p.view_offset[2] = wrap::sub32(p.view_offset[2], APPROACH_PER_TICK);
    // 65536 is a whole number of 1024-unit turns, so the 16-bit wrap causes no jump in angle.
    for (int16_t& a : p.spin_angles) a = wrap::add16(a, 1);
    p.object_angles = p.spin_angles;
}

void draw_object_view(Demo& demo) {
    PolygonState& p = demo.polygon;
    p.view_matrix = build_rotation_matrix(p.view_angles[0], p.view_angles[1], p.view_angles[2]);
    // The transform appends to the list, so the previous frame's triangles have to go first.
    clear_draw_list(p.draw_list);
    transform_object(p, p.mesh);
    sort_draw_list(p.draw_list);
    draw_sorted_triangles(p.draw_list, demo.render_buffer, demo.texture_buffer);
}

void run_insect_effect(Demo& demo) {
    PolygonState& p = demo.polygon;
    allocate_mesh_buffers(demo);
    build_mesh(p);
    build_light_map(demo.texture_buffer);
    decode_picture(demo, INSECT_BACKGROUND);
    p.palette = INSECT_PALETTE;
    set_palette(demo, 0, 256, p.palette.data());
    p.view_offset = INSECT_START_OFFSET;
    p.view_angles = {0, 0, 0};

    run_passes(
        demo, Steps::CatchUp, [&] { present_with_background(demo); }, [&] { advance_insect_tick(p); },
        [&] { draw_object_view(demo); },
        [&] { return music_order(demo) == INSECT_END_ORDER || escape_pressed(demo); });

    // After Escape this moves the music to the order at which the effect would have ended by
    // itself.
    demo.host.seek_music(INSECT_END_ORDER, 0);
    demo.host.last_key = 0;
    // One free for each block taken by allocate_mesh_buffers. The pointers in p are not reset, so
    // the buffers must be allocated again before the next draw.
    for (size_t i = 0; i < MESH_BUFFER_BYTES.size(); ++i) demo.host.free_last_block();
    fade_out(demo, p.palette);
}

void step_object_view(Demo& demo) {
    PolygonState& p = demo.polygon;
    const uint32_t n = demo.host.wait_for_retrace();
    present_with_background(demo);
    // With n = 0 nothing moves and the same view is drawn again.
    for (uint32_t i = 0; i < n; ++i) {
        p.view_angles[2] = wrap::add16(p.view_angles[2], ROLL_PER_TICK);
        p.spin_angles[0] = wrap::add16(p.spin_angles[0], 1);
        p.object_angles = p.spin_angles;
        ScrollState& s = p.scroll;
        // The countdown restarts at 2 after each move, so the row then advances on every second
        // step.
        s.scroll_countdown -= 1;
        if (s.scroll_countdown <= 0) {
            s.scroll_row += 1;
            s.scroll_count = wrap::sub16(s.scroll_count, 1);
            s.scroll_countdown = 2;
        }
    }
    draw_object_view(demo);
}
