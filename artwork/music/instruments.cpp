#include "artwork/music/instruments.h"

#include <algorithm>

#include "artwork/music/synth.h"

namespace jungle {

namespace {

using synth::exponential;
using synth::Noise;
using synth::OnePole;
using synth::sine_cycles;
using synth::soft_clip;

// The drums are rendered at the rate they sound at when played at DRUM_NOTE.
const double DRUM_RATE = synth::PAULA / 160.0;

using Buffer = std::vector<double>;

int seconds(double s) { return static_cast<int>(s * DRUM_RATE); }

void mix(Buffer& into, const Buffer& voice, int at, double gain) {
    for (size_t i = 0; i < voice.size() && at + i < into.size(); ++i) into[at + i] += gain * voice[i];
}

// Ends a voice smoothly over its last `s` seconds.
void fade_tail(Buffer& v, double s) {
    const size_t n = std::min(v.size(), static_cast<size_t>(seconds(s)));
    for (size_t i = 0; i < n; ++i) v[v.size() - 1 - i] *= double(i) / double(n);
}

// A sine sweeping from ~150 Hz down to ~45 Hz with a short click on top.
Buffer kick_voice(double decay) {
    Buffer out(static_cast<size_t>(seconds(0.34)));
    Noise noise(0x6b1c4u);
    OnePole click_filter(3000.0, DRUM_RATE);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / DRUM_RATE;
        const double f = 45.0 + 105.0 * exponential(-t / 0.028) + 40.0 * exponential(-t / 0.004);
        phase += f / DRUM_RATE;
        const double attack = std::min(1.0, t / 0.0015);
        const double body = sine_cycles(phase) * exponential(-t / decay) * attack;
        const double click = click_filter.low(noise.next()) * exponential(-t / 0.003);
        out[i] = soft_clip(1.8 * body + 0.6 * click);
    }
    return out;
}

// A noise burst over a ~180 Hz body.
Buffer snare_voice(double decay, uint32_t seed) {
    Buffer out(static_cast<size_t>(seconds(std::min(0.3, 4.0 * decay + 0.04))));
    Noise noise(seed);
    OnePole low(7500.0, DRUM_RATE), high(1200.0, DRUM_RATE);
    double phase = 0.0, phase2 = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / DRUM_RATE;
        phase += (180.0 + 40.0 * exponential(-t / 0.01)) / DRUM_RATE;
        phase2 += 330.0 / DRUM_RATE;
        const double attack = std::min(1.0, t / 0.0008);
        const double body = (0.8 * sine_cycles(phase) * exponential(-t / 0.045) +
                             0.3 * sine_cycles(phase2) * exponential(-t / 0.02));
        const double hiss = high.high(low.low(noise.next())) *
                            (exponential(-t / decay) + 0.8 * exponential(-t / 0.008));
        out[i] = soft_clip(1.4 * attack * (body + 1.6 * hiss));
    }
    fade_tail(out, 0.03);
    return out;
}

// High-passed noise with a little metallic ring.
Buffer hat_voice(double decay, double length, uint32_t seed) {
    Buffer out(static_cast<size_t>(seconds(length)));
    Noise noise(seed);
    OnePole h1(5500.0, DRUM_RATE), h2(5500.0, DRUM_RATE);
    double ring = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / DRUM_RATE;
        ring += 8120.0 / DRUM_RATE;
        const double n = h2.high(h1.high(noise.next())) + 0.12 * sine_cycles(ring);
        const double env = exponential(-t / decay) * std::min(1.0, t / 0.0005);
        out[i] = n * env;
    }
    fade_tail(out, 0.01);
    return out;
}

Buffer crash_voice() {
    Buffer out(static_cast<size_t>(seconds(1.7)));
    Noise noise(0xc7a5bu);
    OnePole h1(3200.0, DRUM_RATE), h2(2500.0, DRUM_RATE), lp(9000.0, DRUM_RATE);
    double r1 = 0.0, r2 = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / DRUM_RATE;
        r1 += 5310.0 / DRUM_RATE;
        r2 += 7770.0 / DRUM_RATE;
        const double n = lp.low(h2.high(h1.high(noise.next()))) +
                         0.05 * (sine_cycles(r1) + sine_cycles(r2)) * exponential(-t / 0.3);
        const double env = (0.7 * exponential(-t / 0.55) + 0.3 * exponential(-t / 0.06)) * std::min(1.0, t / 0.002);
        out[i] = n * env;
    }
    // Reaches silence at the end, so that the reversed swell starts quietly.
    for (size_t i = 0; i < out.size(); ++i) out[i] *= std::min(1.0, double(out.size() - i) / double(seconds(0.4)));
    return out;
}

// One hit of the break: a kick, snare, ghost snare, hat or open hat.
enum Hit { K, S, G, H, O };
struct BreakStep {
    int slice;
    Hit hit;
    double gain;
};

// Two bars in sixteenths: kicks and snares of a rolling break, ghost notes
// between, hats on every eighth and softer on the sixteenths.
const BreakStep BREAK_STEPS[] = {
    {0, K, 1.0},   {2, K, 0.8},   {4, S, 1.0},   {7, G, 0.35},  {9, G, 0.45},  {10, K, 0.9},
    {12, S, 1.0},  {15, G, 0.4},  {16, K, 1.0},  {18, K, 0.7},  {20, S, 1.0},  {23, G, 0.35},
    {25, S, 0.55}, {26, K, 0.9},  {28, S, 1.0},  {30, G, 0.45}, {31, S, 0.7},
};

Buffer break_voice() {
    // Two bytes short of 64 KiB: ProTracker's longest sample (players take
    // longer ones for another tracker's files).
    Buffer out(32 * BREAK_SLICE - 2, 0.0);
    const Buffer kick = kick_voice(0.16), snare = snare_voice(0.05, 0x51a2eu), ghost = snare_voice(0.025, 0x93f0du);
    const Buffer hat = hat_voice(0.018, 0.06, 0x2d4e1u), open = hat_voice(0.11, 0.3, 0x77b13u);
    for (const BreakStep& s : BREAK_STEPS) {
        const Buffer& v = s.hit == K ? kick : (s.hit == S ? snare : ghost);
        mix(out, v, s.slice * BREAK_SLICE, s.gain);
    }
    for (int slice = 0; slice < 32; ++slice) {
        const bool eighth = slice % 2 == 0;
        const bool opened = slice == 14 || slice == 27;
        mix(out, opened ? open : hat, slice * BREAK_SLICE, opened ? 0.6 : (eighth ? 0.9 : 0.45));
    }
    // Squashed, as breaks were: the kick's peaks give way to the ghosts and hats.
    double top = 0.0;
    for (double x : out) top = std::max(top, x > 0 ? x : -x);
    for (double& x : out) x = soft_clip(2.2 * x / top);
    return out;
}

// A looping sample: two zero bytes, then the loop.
ModSample looped(const char* name, const std::vector<double>& loop, uint8_t volume, double peak = 126.0) {
    ModSample s;
    s.name = name;
    s.volume = volume;
    const std::vector<int8_t> body = synth::to_samples(loop, peak);
    s.data.assign(2, 0);
    s.data.insert(s.data.end(), body.begin(), body.end());
    s.loop_start = 2;
    s.loop_length = static_cast<uint32_t>(body.size());
    return s;
}

ModSample one_shot(const char* name, Buffer values, uint8_t volume) {
    if (values.size() % 2) values.push_back(0.0);
    ModSample s;
    s.name = name;
    s.volume = volume;
    s.data = synth::to_samples(values);
    s.data[0] = s.data[1] = 0;
    return s;
}

// A chord of band-limited saws, each voice three times, detuned by a cycle
// over the 16,384-byte loop (a slow chorus of about one beat a second).
std::vector<double> chord(const int (&cycles)[6]) {
    synth::Additive table(16384);
    for (int c : cycles) {
        const double gain = c == 128 ? 0.7 : 1.0;
        table.add_saw(c, gain, 1100.0);
        table.add_saw(c - 1, 0.7 * gain, 1100.0);
        table.add_saw(c + 1, 0.7 * gain, 1100.0);
    }
    // Gently compressed: the sum of many voices has rare high peaks.
    std::vector<double> v = table.values();
    double top = 0.0;
    for (double x : v) top = std::max(top, x > 0 ? x : -x);
    for (double& x : v) x = soft_clip(2.0 * x / top);
    return v;
}

}  // namespace

void add_instruments(Module& m) {
    auto& s = m.samples;
    for (ModSample& empty : s) empty.volume = 0;  // unused slots, as trackers save them
    s[KICK - 1] = one_shot("kick", kick_voice(0.2), 64);
    s[SNARE - 1] = one_shot("snare", snare_voice(0.065, 0x51a2eu), 56);
    s[HAT - 1] = one_shot("hat", hat_voice(0.015, 0.05, 0x2d4e1u), 40);
    s[OPEN_HAT - 1] = one_shot("open hat", hat_voice(0.12, 0.32, 0x77b13u), 36);
    s[BREAK - 1] = one_shot("break", break_voice(), 60);

    {
        synth::Additive sub(128);
        sub.add_partial(1, 1.0);
        sub.add_partial(2, 0.28);
        sub.add_partial(3, 0.12);
        std::vector<double> v = sub.values();
        for (double& x : v) x = soft_clip(1.2 * x);
        s[SUB - 1] = looped("sub bass", v, 48);
    }
    {
        synth::Additive reese(4096);
        for (int c : {31, 32, 33}) reese.add_saw(c, 1.0, 32.0 * 9.0);
        reese.add_partial(32, 0.9);
        std::vector<double> v = reese.values();
        for (double& x : v) x = soft_clip(0.9 * x);
        s[REESE - 1] = looped("reese bass", v, 32);
    }
    // Root C = 256 cycles, an octave below, and the chord tones nearest to
    // equal temperament.
    s[PAD_MINOR - 1] = looped("pad minor ninth", chord({128, 256, 304, 384, 456, 575}), 48);
    s[PAD_MAJOR - 1] = looped("pad major ninth", chord({128, 256, 323, 384, 483, 575}), 48);
    {
        synth::Additive lead(2048);
        lead.add_square(64, 1.0, 64.0 * 7.0);
        lead.add_saw(64, 0.45, 64.0 * 9.0);
        lead.add_saw(65, 0.2, 64.0 * 6.0);
        s[LEAD - 1] = looped("lead", lead.values(), 40);
    }
    {
        // Two-operator FM: the brightness dies faster than the tone.
        Buffer v(14000);
        for (size_t i = 0; i < v.size(); ++i) {
            const double n = double(i);
            const double index = 2.2 * exponential(-n / 1400.0) + 0.3;
            const double mod = synth::sine_cycles(n * 2.0 / 32.0);
            const double tine = 0.25 * synth::sine_cycles(n * 7.0 / 32.0) * exponential(-n / 500.0);
            v[i] = (synth::sine(2.0 * synth::PI * n / 32.0 + index * mod) + tine) * exponential(-n / 4200.0) *
                   std::min(1.0, n / 16.0);
        }
        s[BELL - 1] = one_shot("bell", v, 44);
    }
    {
        Buffer crash = crash_voice();
        s[CRASH - 1] = one_shot("crash", crash, 40);
        std::reverse(crash.begin(), crash.end());
        s[SWELL - 1] = one_shot("swell", crash, 40);
    }
    {
        synth::Additive air(16384);
        air.add_saw(256, 1.0, 700.0);
        air.add_saw(255, 0.8, 700.0);
        air.add_saw(257, 0.8, 700.0);
        air.add_partial(512, 0.25);
        air.add_partial(768, 0.1);
        s[AIR - 1] = looped("air", air.values(), 40);
    }
    s[REST - 1] = one_shot("rest", Buffer(32, 0.0), 0);
}

}  // namespace jungle
