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
