// The retrace clock of mode 13h: 25.175 MHz / (800 × 449) ≈ 70.086 Hz.
#pragma once

#include <cstdint>

#include "core/audio.h"

constexpr uint64_t RETRACE_RATE_NUMERATOR = 25175000;  // retraces per second = numerator / denominator
constexpr uint64_t RETRACE_RATE_DENOMINATOR = 800 * 449;
constexpr double RETRACES_PER_SECOND = static_cast<double>(RETRACE_RATE_NUMERATOR) / RETRACE_RATE_DENOMINATOR;
constexpr double RETRACE_SECONDS = static_cast<double>(RETRACE_RATE_DENOMINATOR) / RETRACE_RATE_NUMERATOR;

// The sample of the music's clock on which retrace k falls: floor(k · rate / retrace rate).
constexpr uint64_t retrace_sample(uint64_t k) {
    return k * MUSIC_SAMPLE_RATE * RETRACE_RATE_DENOMINATOR / RETRACE_RATE_NUMERATOR;
}

// A palette fade: one step a retrace.
constexpr int FADE_STEPS = 63;
// The longest a frame drawn in a pass can stay on the screen with no pass
// after it: the fade after an effect's last pass, which presents the frame
// drawn in the pass before (a present before the wait, as the bobs', one
// pass earlier still). A frame drawn further before a seek's moment is
// overwritten before anyone sees it.
constexpr uint64_t FRAME_SHOWN_RETRACES = FADE_STEPS + 3;
