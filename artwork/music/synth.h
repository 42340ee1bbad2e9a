// Building blocks of the instrument synthesis. Only +, -, *, / and sqrt on
// doubles (no libm transcendentals), so every build makes the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/compile_time_math.h"

namespace synth {

using ct::PI;
// The Paula clock over two: a sample played at period p runs at PAULA / p Hz.
constexpr double PAULA = 3546895.0;

double sine(double x);         // sin(x), any x
double exponential(double x);  // e^x for x <= 0 (envelopes)
double soft_clip(double x);    // tanh-like, odd, |result| < 1

// A sine of a phase given in cycles (only the fraction counts).
inline double sine_cycles(double cycles) { return sine(2.0 * PI * cycles); }

// Fixed-seed 32-bit linear congruential noise in [-1, 1).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
    }
};

// One-pole low-pass; coefficient from a cutoff in Hz at a sample rate.
struct OnePole {
    double a;
    double y = 0.0;
    OnePole(double cutoff, double rate) : a(2.0 * PI * cutoff / (rate + 2.0 * PI * cutoff)) {}
    double low(double x) { return y += a * (x - y); }
    double high(double x) { return x - low(x); }
};

// A periodic table of `length` samples (a power of two up to 65,536) holding
// whole cycles: partial h of a voice with c cycles over the table is
// sin(2 pi c h n / length), exact through the integer phase.
class Additive {
public:
    explicit Additive(int length);
    // Adds a band-limited saw of `cycles` cycles over the table: harmonics up
    // to half the table, rolled off by a two-pole low-pass at `cutoff` cycles.
    void add_saw(int cycles, double gain, double cutoff);
    // Adds a band-limited square (odd harmonics only), same roll-off.
    void add_square(int cycles, double gain, double cutoff);
    void add_partial(int cycles, double gain);
    const std::vector<double>& values() const { return values_; }

private:
    void add_harmonics(int cycles, double gain, double cutoff, int step);
    std::vector<double> values_;
    std::vector<double> sines_;
};

// Scales to a peak of `peak` (at most 127) and rounds to 8-bit samples.
std::vector<int8_t> to_samples(const std::vector<double>& values, double peak = 126.0);

}  // namespace synth
