// The music's mixing rate, as start-up asks the player for it.
#pragma once

constexpr int MUSIC_SAMPLE_RATE = 44000;
