/*
 * Shows three title pictures in time with the music, fading in the first and cutting to the
 * others. The cloud field is generated while the first picture stands; the waits test for "at or
 * past" a cue, so a slow generator delays the next picture without missing its cue.
 */
#include "driver/title.h"

#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "driver/title_palettes.h"

void run_title_sequence(Demo& demo, void (*generate_cloud_field)(Demo&)) {
    decode_picture(demo, TITLE_PICTURE_1);
    show_picture(demo);

    // One retrace per step whatever FrameTicks says; the volume follows the
    // step, so it ends at 62.
    Palette& fade = demo.fade_palette;
    fade.fill(0);
    for (int k = 1; k <= FADE_STEPS; ++k) {
        set_palette(demo, 0, 256, fade.data());
        demo.host.wait_for_retrace();
        for (size_t i = 0; i < fade.size(); ++i)
            if (fade[i] < TITLE_PALETTE_1[i]) ++fade[i];
        demo.host.set_music_volume(k - 1);
    }

    generate_cloud_field(demo);

    wait_for_music(demo, [](MusicPosition p) { return p.order >= TITLE_SECOND_PICTURE_ORDER; });
    // Decoded off screen first, so that the new palette and its pixels follow each other closely.
    decode_picture(demo, TITLE_PICTURE_2);
    set_palette(demo, 0, 256, TITLE_PALETTE_2.data());
    show_picture(demo);

    wait_for_music(demo, [](MusicPosition p) { return p.row >= TITLE_THIRD_PICTURE_ROW; });
    decode_picture(demo, TITLE_PICTURE_3);
    set_palette(demo, 0, 256, TITLE_PALETTE_3.data());
    show_picture(demo);

    wait_for_music(demo, [](MusicPosition p) { return p.order >= TITLE_END_ORDER; });
}
