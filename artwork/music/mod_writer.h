// A 31-sample, 4-channel ProTracker module ("M.K.") and its file bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ModSample {
    std::string name;           // up to 22 bytes
    std::vector<int8_t> data;   // even length, at most 131,070 bytes
    uint8_t finetune = 0;       // 0..15
    uint8_t volume = 64;        // 0..64
    uint32_t loop_start = 0;    // bytes, even
    uint32_t loop_length = 0;   // bytes, even; 0 or 2 = no loop
};

struct ModNote {
    uint8_t sample = 0;   // 1..31, 0 = none
    uint16_t period = 0;  // 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
};

using ModRow = std::array<ModNote, 4>;
using ModPattern = std::array<ModRow, 64>;

struct Module {
    std::string title;  // up to 20 bytes
    std::array<ModSample, 31> samples;
    std::vector<uint8_t> orders;  // 1..128 pattern numbers
    std::vector<ModPattern> patterns;
};

// The ProTracker period table for finetune 0, C-1 to B-3 (856 down to 113).
extern const uint16_t MOD_PERIODS[36];
// The period of a note: 0 = C-1 ... 35 = B-3.
uint16_t mod_period(int note);

std::vector<uint8_t> write_module(const Module& module);
