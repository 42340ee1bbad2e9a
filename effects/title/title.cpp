/*
 * Steps through three pictures in a straight line, each held by a wait on the music's position
 * rather than by a timer.
 */
#include "effects/title/title.h"

#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "effects/title/title_palettes.h"

void run_title_sequence(Demo& demo, void (*generate_cloud_field)(Demo&)) {
    decode_picture(demo, TITLE_PICTURE_1);
    show_picture(demo);

    // One retrace per step whatever FrameTicks says; the volume follows the
    // step, so it ends at 62.
    fade_in_with_music(demo, TITLE_PALETTE_1);

    // May run past the next cue: that wait tests with >=, so an order already passed still
    // satisfies it.
    generate_cloud_field(demo);

    wait_for_music(demo, [](MusicPosition p) { return p.order >= TITLE_SECOND_PICTURE_ORDER; });
    decode_picture(demo, TITLE_PICTURE_2);
    set_palette(demo, 0, 256, TITLE_PALETTE_2.data());
    show_picture(demo);

    // Only the row is compared, so a row at or past the cue ends this wait in whatever order it
    // occurs.
    wait_for_music(demo, [](MusicPosition p) { return p.row >= TITLE_THIRD_PICTURE_ROW; });
    decode_picture(demo, TITLE_PICTURE_3);
    set_palette(demo, 0, 256, TITLE_PALETTE_3.data());
    show_picture(demo);

    wait_for_music(demo, [](MusicPosition p) { return p.order >= TITLE_END_ORDER; });
}
