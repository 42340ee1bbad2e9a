/*
 * Runs one show effect from setup to fade-out. Setup builds the mesh, light map, background and
 * palette, then places the view. The passes share the polygon state: the tick callback moves it
 * and the draw callback renders it, until the end order or Escape.
 */
#include "effects/insect/insect.h"

#include "core/wrap.h"
#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "effects/insect/insect_palette.h"
#include "polygon/polygon.h"

namespace {

// Starting from a z offset of 35000, 7000 ticks would bring it to 0.
constexpr int32_t APPROACH_PER_TICK = 5;

}  // namespace

void advance_insect_tick(PolygonState& p) {
    p.view_angles[2] = wrap::add16(p.view_angles[2], VIEW_ROLL_PER_TICK);
    p.view_offset[2] = wrap::sub32(p.view_offset[2], APPROACH_PER_TICK);
    // All three angles step together, so their differences stay constant.
    for (int16_t& a : p.spin_angles) a = wrap::add16(a, 1);
    p.object_angles = p.spin_angles;
}

void run_insect_effect(Demo& demo) {
    PolygonState& p = demo.polygon;
    allocate_mesh_buffers(demo.host, demo.polygon);
    // The description's start-up value: the insect is the first object built.
    p.current_description = INSECT_DESCRIPTION;
    // Takes only the polygon state, so the description must be set by now.
    build_mesh(p);
    build_light_map(demo.texture_buffer);
    decode_picture(demo, INSECT_BACKGROUND);
    // The effect's copy, faded in place at its end.
    Palette palette = INSECT_PALETTE;
    set_palette(demo, 0, 256, palette.data());
    p.view_offset = INSECT_START_OFFSET;
    p.view_angles = {0, 0, 0};

    run_passes(
        demo, Steps::CatchUp, [&] { present_with_background(demo); }, [&] { advance_insect_tick(p); },
        [&] {
            // A skipped drawing doesn't slow the motion, which advances only in the tick callback.
            if (!demo.host.frame_unseen()) draw_object_view(demo.polygon, demo.render_buffer, demo.texture_buffer);
        },
        [&] { return music_order(demo) == INSECT_END_ORDER || escape_pressed(demo); });

    hand_on_to(demo, seek_order(ShowEffect::Insect));
    // One block is released per mesh buffer size.
    for (size_t i = 0; i < MESH_BUFFER_BYTES.size(); ++i) demo.host.free_last_block();
    fade_out(demo, palette);
}
