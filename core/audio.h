// The music's mixing rate, as start-up asks the player for it, and the
// position the music reports.
#pragma once

#include <cstdint>

constexpr int MUSIC_SAMPLE_RATE = 44000;

// Stereo frames in one tick of the music at most (the slowest tempo, 32 BPM,
// takes 3,437 at this rate).
constexpr int MUSIC_MAX_TICK_FRAMES = 4096;

// The mixer's stereo width in percent (0 mono, 100 the module's hard left and
// right): 70 unless --stereo says otherwise, which every recording is made with.
constexpr int DEFAULT_STEREO_PERCENT = 70;

struct MusicPosition {
    int8_t order;  // song position, compared as a signed byte
    int16_t row;   // row counter: n + 1 while row n plays
};
