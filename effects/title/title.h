// The title: the first picture fades in with the music, the cloud field is
// computed while it stands, the second and third follow on their music cues.
#pragma once

#include "driver/cues.h"
#include "driver/state.h"

// Orders and row of the title's music cues, from the cue sheet.
constexpr int TITLE_SECOND_PICTURE_ORDER = cue_order(ShowEffect::Title, 0);
constexpr int TITLE_THIRD_PICTURE_ROW = row_cue(ShowEffect::Title).row;  // row counter: row 31 has begun
constexpr int TITLE_END_ORDER = end_order(ShowEffect::Title);

// `generate_cloud_field` is passed in: one effect does not include another.
// Returns with the third picture on screen, the volume at 62 and the music
// just at order 3.
void run_title_sequence(Demo& demo, void (*generate_cloud_field)(Demo&));
