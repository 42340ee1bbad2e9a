/*
 * Computes waveforms in double precision and turns them into 8-bit samples, starting from its own
 * series for sine and exponential. An Additive first fills a table with one sine cycle; its saw
 * and square calls go through add_harmonics to add_partial, which sums scaled readings of that
 * table into values_. Calls accumulate, and to_samples scales a finished buffer.
 */
#include "artwork/music/synth.h"

#include <cmath>
#include <stdexcept>

namespace synth {

double sine(double x) {
    // Reduce to [-pi, pi], then to [-pi/2, pi/2] by sin(pi - x) = sin(x).
    const double turns = std::floor(x / (2.0 * PI) + 0.5);
    // Takes off the nearest whole number of turns: 3 pi gives turns = 2 and leaves -pi, which the
    // fold below turns into 0.
    x -= turns * 2.0 * PI;
    if (x > PI / 2) x = PI - x;
    if (x < -PI / 2) x = -PI - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int k = 1; k <= 9; ++k) {
        term *= -x2 / double((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double exponential(double x) {
    if (x < -60.0) return 0.0;
    // e^x = (e^(x/1024))^1024, the small power by its series.
    const double y = x / 1024.0;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 8; ++k) {
        term *= y / k;
        sum += term;
    }
    // Ten squarings raise the sum to the power 2^10 = 1024, undoing the division above.
    for (int k = 0; k < 10; ++k) sum *= sum;
    return sum;
}

double soft_clip(double x) {
    // At 3 the quotient is 3 * 36 / 108 = 1; past that it would keep climbing, so the input is
    // held there.
    if (x > 3.0) return soft_clip(3.0);
    if (x < -3.0) return soft_clip(-3.0);
    const double x2 = x * x;
    return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

Additive::Additive(int length) : values_(static_cast<size_t>(length), 0.0), sines_(static_cast<size_t>(length)) {
    if (length < 2 || length > 65536 || (length & (length - 1)) != 0)
        throw std::invalid_argument("additive table length must be a power of two");
    for (int i = 0; i < length; ++i) sines_[static_cast<size_t>(i)] = sine(2.0 * PI * double(i) / double(length));
}

void Additive::add_partial(int cycles, double gain) {
    const int n = static_cast<int>(values_.size());
    const uint32_t mask = static_cast<uint32_t>(n - 1);
    // The mask takes cycles modulo the table length, which works only for a power of two.
    const uint32_t step = static_cast<uint32_t>(cycles) & mask;
    uint32_t phase = 0;
    for (int i = 0; i < n; ++i) {
        values_[static_cast<size_t>(i)] += gain * sines_[phase];
        phase = (phase + step) & mask;
    }
}

void Additive::add_harmonics(int cycles, double gain, double cutoff, int step) {
    const int nyquist = static_cast<int>(values_.size()) / 2;
    // Needs cycles above 0, or h * cycles would never reach the limit.
    for (int h = 1; h * cycles < nyquist; h += step) {
        const double r = double(h * cycles) / cutoff;
        const double rolloff = 1.0 / (1.0 + r * r * r * r);
        if (rolloff < 1e-4) break;
        add_partial(h * cycles, gain * rolloff / h);
    }
}

void Additive::add_saw(int cycles, double gain, double cutoff) { add_harmonics(cycles, gain, cutoff, 1); }
void Additive::add_square(int cycles, double gain, double cutoff) { add_harmonics(cycles, gain, cutoff, 2); }

std::vector<int8_t> to_samples(const std::vector<double>& values, double peak) {
    double top = 0.0;
    for (double v : values) top = std::max(top, std::fabs(v));
    // Silent input gets scale 0 instead of a division by zero.
    const double scale = top > 0.0 ? peak / top : 0.0;
    std::vector<int8_t> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const long v = std::lround(values[i] * scale);
        out[i] = static_cast<int8_t>(v > 127 ? 127 : (v < -128 ? -128 : v));
    }
    return out;
}

}  // namespace synth
