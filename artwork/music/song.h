// The patterns and order list of jungle.mod.
#pragma once

#include "artwork/music/mod_writer.h"

namespace jungle {

// Speed and tempo of the whole song: six ticks a row at 162 BPM, so a row
// lasts 92.6 ms, one slice of the break.
constexpr int SPEED = 6;
constexpr int TEMPO = 162;

// Fills the orders and patterns of `module`.
void add_song(Module& module);

}  // namespace jungle
