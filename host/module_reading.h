// What the music player reads from a loaded module's pattern data itself.
#pragma once

#include <xmp.h>

#include <string>

#include "core/audio.h"

// The EEx delay of row `row` of pattern `pattern`, as the player reads it:
// with several on one row the last channel's wins; 0 outside the module.
int module_row_delay(const xmp_module* module, int pattern, int row);

// Why play from order 0 would not reach order `last` in sequence and the
// row counter `row_cue.row` at an order from `row_cue.order` on; "" if it does.
std::string module_cue_problem(const xmp_module* module, int last, MusicPosition row_cue);
