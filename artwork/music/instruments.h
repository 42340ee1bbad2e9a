// The instruments of jungle.mod and the note names the song is written in.
#pragma once

#include "artwork/music/mod_writer.h"

namespace jungle {

// Sample numbers as the patterns name them (1..31; the rest stay empty).
enum Instrument : uint8_t {
    KICK = 1,
    SNARE,
    HAT,
    OPEN_HAT,
    BREAK,      // a two-bar break, 32 slices of 2,048 bytes, chopped with 9xx
    SUB,        // sub bass, one cycle of 128 bytes
    REESE,      // three detuned saws
    PAD_MINOR,  // a minor ninth chord, root C at C-3
    PAD_MAJOR,  // a major ninth chord, root C at C-3
    LEAD,       // square and saw, C at C-2
    BELL,       // FM pluck for arpeggios and echoes, C at C-2
    CRASH,
    SWELL,      // the crash reversed
    AIR,        // soft single-note pad, C at C-3
    REST,       // silence: a note of it ends the channel's voice and can carry any effect
    INSTRUMENT_COUNT = REST
};

// Tracker notes, index into MOD_PERIODS: C1 is C-1 (period 856) ... B3 (113).
enum Note : int {
    C1, Cs1, D1, Ds1, E1, F1, Fs1, G1, Gs1, A1, As1, B1,
    C2, Cs2, D2, Ds2, E2, F2, Fs2, G2, Gs2, A2, As2, B2,
    C3, Cs3, D3, Ds3, E3, F3, Fs3, G3, Gs3, A3, As3, B3,
};

// The note the drums sound at as sampled (period 160, 22,168 Hz).
constexpr Note DRUM_NOTE = F3;
// Bytes per slice of the break: one row at the song's tempo.
constexpr int BREAK_SLICE = 2048;

void add_instruments(Module& module);

}  // namespace jungle
