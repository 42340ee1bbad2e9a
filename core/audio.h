// The music's mixing rate, as start-up asks the player for it.
#pragma once

constexpr int MUSIC_SAMPLE_RATE = 44000;

// The show waits for every order from 0 to this one, in sequence.
constexpr int MUSIC_LAST_CUE_ORDER = 42;
