#include "artwork/music/song.h"

#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/music/instruments.h"
#include "driver/cues.h"

namespace jungle {

namespace {

// Channels: the Amiga pans 0 and 3 left, 1 and 2 right; the break and the
// melody on the left, the bass and the pads on the right, so that the two
// sides carry about the same weight and bass and melody stand apart.
constexpr int DRUMS = 0, BASS = 1, PADS = 2, LEAD_CH = 3;

// The clouds' tempo: the flight's 500 frames after the insect's fade last
// 81 of its rows (see clouds()).
constexpr uint8_t CLOUD_TEMPO = 151;
// Volumes of the breakdowns against the full sections (about -5.2 dB).
constexpr double BREAKDOWN_GAIN = 0.55;

// The sections begin where the show's cue sheet has the effects begin.
constexpr int TITLE_BUILD_ORDER = cue_order(ShowEffect::Title, 0);  // the second picture
constexpr int INSECT_ORDER = end_order(ShowEffect::Title);
constexpr int CLOUDS_ORDER = seek_order(ShowEffect::Insect);
constexpr int WATER_ORDER = seek_order(ShowEffect::Clouds);
constexpr int BOBS_ORDER = seek_order(ShowEffect::Water);
constexpr std::array<int, 6> BOB_STAGE_ORDERS = cue_orders<6>(ShowEffect::Bobs);
constexpr int FAR_AWAY_ORDER = BOB_STAGE_ORDERS[1];  // the figure turns far off from here to the next stage
constexpr int DISSOLVE_ORDER = seek_order(ShowEffect::Bobs);
constexpr int CLOSING_ORDER = end_order(ShowEffect::Greetings);
static_assert(CLOSING_ORDER == MUSIC_LAST_CUE_ORDER);

// The orders whose pads and drums trade channels: the intro, the water, the
// figure far away and the dissolve.
constexpr int SWAPPED_PADS[] = {0,
                                1,
                                WATER_ORDER,
                                WATER_ORDER + 1,
                                WATER_ORDER + 2,
                                WATER_ORDER + 3,
                                FAR_AWAY_ORDER,
                                DISSOLVE_ORDER,
                                DISSOLVE_ORDER + 1,
                                DISSOLVE_ORDER + 2};

// Effect numbers used by the song.
enum Fx : uint8_t {
    ARPEGGIO = 0x0,
    TONE_PORTA = 0x3,
    VIBRATO = 0x4,
    OFFSET = 0x9,
    VOLUME_SLIDE = 0xA,
    VOLUME = 0xC,
    BREAK_TO = 0xD,
    EXTENDED = 0xE,
    SPEED_TEMPO = 0xF,
};
constexpr uint8_t RETRIGGER = 0x90, NOTE_CUT = 0xC0, LOOP = 0x60;

struct Chord {
    Instrument pad;
    int pad_note;
    int root;  // bass note
};
const Chord AM{PAD_MINOR, A2, A1}, FM{PAD_MAJOR, F2, F1}, DM{PAD_MINOR, D2, D2}, EM{PAD_MINOR, E2, E2};
using Bars = std::array<Chord, 4>;
const Bars X{AM, AM, FM, FM}, Y{DM, DM, EM, EM};

// One pattern while it is written: the cells, and how many rows it plays.
struct Pat {
    ModPattern cells{};
    int rows = 64;
    int loop_start = 0;
    int loop_end = -1;  // rows loop_start..loop_end play twice

    ModNote& at(int row, int ch) {
        if (row < 0 || row >= 64) throw std::out_of_range("row outside the pattern");
        return cells[static_cast<size_t>(row)][static_cast<size_t>(ch)];
    }
    bool empty(int row, int ch) { return at(row, ch).period == 0 && at(row, ch).sample == 0 && at(row, ch).effect == 0 && at(row, ch).param == 0; }
    void note(int row, int ch, int ins, int n, uint8_t fx = 0, uint8_t param = 0) {
        ModNote& c = at(row, ch);
        c.sample = static_cast<uint8_t>(ins);
        c.period = n < 0 ? 0 : mod_period(n);
        c.effect = fx;
        c.param = param;
    }
    // An effect on a row of a channel that has none yet.
    bool effect(int row, int ch, uint8_t fx, uint8_t param) {
        ModNote& c = at(row, ch);
        if (c.effect != 0 || c.param != 0) return false;
        c.effect = fx;
        c.param = param;
        return true;
    }
    // Puts a song-control effect on any channel free at that row.
    void control(int row, uint8_t fx, uint8_t param) {
        for (int ch : {LEAD_CH, PADS, BASS, DRUMS})
            if (effect(row, ch, fx, param)) return;
        throw std::logic_error("no free effect column for a song control");
    }
};

int slice_of(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'v') return c - 'a' + 10;
    return -1;
}

// A bar of the break: a slice letter (0-9, a-v) starts that slice on the row,
// '.' lets it run on, '-' cuts it. With a volume the first trigger (slice 0,
// instrument and volume) sets it and the others keep it.
void break_bar(Pat& p, int row, std::string_view bar, int volume = -1) {
    bool first = true;
    for (int i = 0; i < static_cast<int>(bar.size()); ++i) {
        const char c = bar[static_cast<size_t>(i)];
        const int s = slice_of(c);
        if (c == '-') p.effect(row + i, DRUMS, EXTENDED, NOTE_CUT);
        if (s < 0) continue;
        const uint8_t offset = static_cast<uint8_t>(s * BREAK_SLICE / 256);
        if (volume >= 0 && first && s == 0)
            p.note(row + i, DRUMS, BREAK, DRUM_NOTE, VOLUME, static_cast<uint8_t>(volume));
        else if (volume >= 0)
            p.note(row + i, DRUMS, 0, DRUM_NOTE, s ? OFFSET : 0, offset);
        else
            p.note(row + i, DRUMS, BREAK, DRUM_NOTE, s ? OFFSET : 0, offset);
        first = false;
    }
}

// Single drums on a channel: k kick, s snare, g ghost snare, r snare roll,
// h hat, o open hat, c crash, w swell; '.' nothing. Volume 0 keeps the
// sample's own.
void kit(Pat& p, int ch, int row, std::string_view bar, int volume = 0) {
    for (int i = 0; i < static_cast<int>(bar.size()); ++i) {
        const char c = bar[static_cast<size_t>(i)];
        const int r = row + i;
        const uint8_t vol = static_cast<uint8_t>(volume);
        switch (c) {
            case 'k': p.note(r, ch, KICK, DRUM_NOTE, volume ? VOLUME : 0, volume ? vol : 0); break;
            case 's': p.note(r, ch, SNARE, DRUM_NOTE, volume ? VOLUME : 0, volume ? vol : 0); break;
            case 'g': p.note(r, ch, SNARE, DRUM_NOTE, VOLUME, 14); break;
            case 'r': p.note(r, ch, SNARE, DRUM_NOTE, EXTENDED, RETRIGGER | 3); break;
            case 'h': p.note(r, ch, HAT, DRUM_NOTE, volume ? VOLUME : 0, volume ? vol : 0); break;
            case 'o': p.note(r, ch, OPEN_HAT, DRUM_NOTE, volume ? VOLUME : 0, volume ? vol : 0); break;
            case 'c': p.note(r, ch, CRASH, DRUM_NOTE); break;
            case 'w': p.note(r, ch, SWELL, DRUM_NOTE); break;
            default: break;
        }
    }
}

// A snare roll over `rows` rows: sixteenths rising in volume, then
// retriggered thirty-seconds at the sample's volume.
void snare_roll(Pat& p, int ch, int row, int rows, int from, int to) {
    for (int i = 0; i < rows; ++i) {
        const int vol = from + (to - from) * i / std::max(1, rows - 1);
        if (i >= rows / 2)
            p.note(row + i, ch, SNARE, DRUM_NOTE, EXTENDED, RETRIGGER | 3);
        else
            p.note(row + i, ch, SNARE, DRUM_NOTE, VOLUME, static_cast<uint8_t>(vol));
    }
}

struct Step {
    int row;
    int offset;  // semitones from the root
    bool slide;
};
constexpr Step BASS_HOLD[] = {{0, 0, false}};
constexpr Step BASS_DRIVE[] = {{0, 0, false}, {6, 0, false}, {10, 7, true}, {12, 0, true}};
constexpr Step BASS_ROLL[] = {{0, 0, false}, {3, 0, false}, {8, 0, false}, {11, 12, true}, {14, 0, true}};
constexpr Step BASS_WALK[] = {{0, 0, false}, {8, -2, true}, {10, 0, true}, {14, 3, false}};

void bass_bar(Pat& p, int row, const Chord& c, std::span<const Step> steps, Instrument ins, int volume = 0) {
    for (const Step& s : steps) {
        const int n = c.root + s.offset;
        if (s.slide)
            p.note(row + s.row, BASS, 0, n, TONE_PORTA, 0x20);
        else if (volume)
            p.note(row + s.row, BASS, ins, n, VOLUME, static_cast<uint8_t>(volume));
        else
            p.note(row + s.row, BASS, ins, n);
    }
}

// Pads: the chord at the bar's start when it changes (the loop sustains it).
void pad_bars(Pat& p, int row, const Bars& bars, int count, int volume, const Chord* before = nullptr) {
    for (int b = 0; b < count; ++b) {
        const Chord& c = bars[static_cast<size_t>(b % 4)];
        const Chord* prev = b ? &bars[static_cast<size_t>((b - 1) % 4)] : before;
        if (prev && prev->pad == c.pad && prev->pad_note == c.pad_note) continue;
        p.note(row + 16 * b, PADS, c.pad, c.pad_note, VOLUME, static_cast<uint8_t>(volume));
    }
}

// Short chord stabs on the given rows of each bar, each faded out quickly.
void pad_stabs(Pat& p, int row, const Bars& bars, int count, std::initializer_list<int> hits, int volume) {
    for (int b = 0; b < count; ++b) {
        const Chord& c = bars[static_cast<size_t>(b % 4)];
        for (int h : hits) {
            const int r = row + 16 * b + h;
            p.note(r, PADS, c.pad, c.pad_note, VOLUME, static_cast<uint8_t>(volume));
            p.effect(r + 1, PADS, VOLUME_SLIDE, 0x06);
            if (r + 2 < 64) p.effect(r + 2, PADS, VOLUME_SLIDE, 0x0F);
        }
    }
}

struct Tone {
    int row;
    int note;
    int length;
};

// A melody: vibrato from the third row of a note. Into a rest the note is
// echoed, repeated quieter every three rows as a tape delay would, or faded.
void melody(Pat& p, int ch, int row, std::initializer_list<Tone> tones, Instrument ins, int volume, bool echo,
            int until = 64) {
    const std::vector<Tone> list(tones);
    for (size_t i = 0; i < list.size(); ++i) {
        const Tone& t = list[i];
        const int r = row + t.row;
        if (r >= until) break;
        const int next = i + 1 < list.size() ? std::min(until, row + list[i + 1].row) : until;
        p.note(r, ch, ins, t.note, VOLUME, static_cast<uint8_t>(volume));
        const int end = std::min(r + t.length, next);
        for (int k = r + 2; k < end; ++k) p.effect(k, ch, VIBRATO, 0x53);
        if (end >= next) continue;
        if (!echo) {
            p.effect(end, ch, VOLUME_SLIDE, 0x0C);
            continue;
        }
        int v = volume / 2;
        for (int e = end; e < next && v >= 4; e += 3, v /= 2) {
            p.note(e, ch, 0, t.note, VOLUME, static_cast<uint8_t>(v));
            for (int k = e + 1; k < std::min(e + 3, next); ++k) p.effect(k, ch, VOLUME_SLIDE, 0x02);
        }
    }
}

// Bell notes, each with two echoes, quieter and quieter.
void bells(Pat& p, int ch, int row, std::initializer_list<Tone> tones, int volume) {
    for (const Tone& t : tones) {
        const int r = row + t.row;
        p.note(r, ch, BELL, t.note, VOLUME, static_cast<uint8_t>(volume));
        for (int e = 1; e <= 2; ++e) {
            const int er = r + 3 * e;
            if (er < 64 && er < r + t.length && p.empty(er, ch))
                p.note(er, ch, BELL, t.note, VOLUME, static_cast<uint8_t>(volume >> (e + 0)));
        }
    }
}

// An arpeggiated chord held over `rows` rows.
void arpeggio(Pat& p, int ch, int row, int rows, Instrument ins, int n, uint8_t xy, int volume) {
    p.note(row, ch, ins, n, VOLUME, static_cast<uint8_t>(volume));
    for (int i = 1; i < rows; ++i) p.effect(row + i, ch, ARPEGGIO, xy);
}

// Arpeggio intervals for the chords: minor and major triads over the root.
uint8_t arp_of(const Chord& c) { return c.pad == PAD_MINOR ? 0x37 : 0x47; }
// The chord's root an octave up where its arpeggio stays inside the table.
int high(const Chord& c) { return c.pad_note + 12 + 7 <= B3 ? c.pad_note + 12 : c.pad_note; }

// Melodies, in rows of a four-bar phrase.
#define HOOK_X {0, E3, 4}, {6, D3, 2}, {8, E3, 4}, {12, G3, 4}, {16, A3, 6}, {26, G3, 2}, {28, E3, 4}, \
               {32, C3, 6}, {38, D3, 2}, {40, C3, 4}, {44, A2, 4}, {48, C3, 6}, {56, D3, 4}, {60, E3, 4}
#define HOOK_Y {0, F3, 4}, {6, E3, 2}, {8, D3, 4}, {12, A2, 4}, {16, D3, 8}, {28, E3, 4}, \
               {32, G3, 4}, {38, F3, 2}, {40, E3, 4}, {44, D3, 4}, {48, E3, 8}
// The answers to the hooks, over the same chords.
#define HOOK_Z {0, A3, 3}, {3, F3, 3}, {6, D3, 6}, {12, E3, 4}, {16, F3, 4}, {20, E3, 4}, {24, D3, 4}, \
               {28, A2, 4}, {32, B2, 4}, {36, E3, 4}, {40, G3, 6}, {46, F3, 2}, {48, E3, 8}, {58, D3, 2}, {60, E3, 4}
#define HOOK_W {0, C3, 2}, {2, E3, 2}, {4, A3, 8}, {14, G3, 2}, {16, E3, 6}, {22, D3, 2}, {24, C3, 8}, \
               {32, F3, 4}, {36, A3, 4}, {40, G3, 4}, {44, F3, 4}, {48, E3, 10}, {60, D3, 4}

// The lead of a groove: the hooks over A minor and F (X), D minor and E
// minor (Y), and their answers, so that no phrase comes back too often.
enum class Hook { X_HOOK, Y_HOOK, Z_OVER_Y, W_OVER_X };

// The break's bars: straight, and chopped.
constexpr std::string_view STRAIGHT_A = "0...4...8...c...", STRAIGHT_B = "g...k...o...s...";
constexpr std::string_view CHOP_A = "0.2.4..7.9ac..f.", CHOP_B = "g.i.k..n0.2.s.4.";
constexpr std::string_view CHOP_C = "0.0.4.4.8.ac4.cc", CHOP_D = "g..jk.k.o.q.s.ss";

void groove(Pat& p, int row, int bars, bool chopped) {
    for (int b = 0; b < bars; ++b) {
        const bool second = b % 2 == 1;
        std::string_view bar = second ? STRAIGHT_B : STRAIGHT_A;
        if (chopped) bar = (b % 4 == 1) ? CHOP_B : (b % 4 == 3 ? CHOP_D : (b % 4 == 2 ? CHOP_C : STRAIGHT_A));
        break_bar(p, row + 16 * b, bar);
    }
}

// The sections, each filling one pattern.

Pat intro_swell() {
    Pat p;
    p.note(0, PADS, AM.pad, AM.pad_note, VOLUME, 6);
    for (int r = 1; r <= 17; r += 2) p.effect(r, PADS, VOLUME_SLIDE, 0x10);
    pad_bars(p, 0, X, 4, 52, &AM);
    p.note(0, BASS, SUB, A1, VOLUME, 44);
    for (int r = 4; r < 28; r += 2) p.effect(r, BASS, VOLUME_SLIDE, 0x01);
    p.note(32, BASS, SUB, F1, VOLUME, 28);
    for (int r = 36; r < 60; r += 3) p.effect(r, BASS, VOLUME_SLIDE, 0x01);
    bells(p, LEAD_CH, 16, {{0, A2, 8}, {6, E3, 8}, {12, C3, 8}, {24, B2, 8}, {32, A2, 8}, {38, C3, 8}, {44, G2, 8}}, 40);
    kit(p, DRUMS, 48, "h...h...h...h.h.", 12);
    return p;
}

Pat intro_bells() {
    Pat p;
    pad_bars(p, 0, X, 4, 52, &FM);
    p.note(0, BASS, SUB, A1, VOLUME, 32);
    p.note(32, BASS, SUB, F1, VOLUME, 30);
    bells(p, LEAD_CH, 0, {{0, E3, 6}, {6, D3, 6}, {12, E3, 4}, {16, A3, 12}, {28, G3, 4}, {32, C3, 6}, {38, D3, 8}}, 40);
    kit(p, LEAD_CH, 46, "w");
    for (int b = 0; b < 4; ++b) kit(p, DRUMS, 16 * b, b < 3 ? "h.h.h.h.h.h.h.hh" : "h.h.h.hhh.hhhhhh", 14 + 4 * b);
    return p;
}

// Rows 0-31 under the second picture, rows 32-63 under the third: the break
// comes in and rolls into the drop.
Pat title_build() {
    Pat p;
    pad_bars(p, 0, Y, 4, 50);
    bass_bar(p, 0, DM, BASS_HOLD, SUB, 38);
    bass_bar(p, 16, DM, BASS_WALK, SUB, 38);
    bass_bar(p, 32, EM, BASS_HOLD, SUB, 40);
    bass_bar(p, 48, EM, BASS_WALK, SUB, 40);
    kit(p, DRUMS, 0, "k.h.h.hhk.h.k.h.", 40);
    kit(p, DRUMS, 16, "k.h.h.hhk.h.k.hh", 40);
    break_bar(p, 32, STRAIGHT_A, 34);
    break_bar(p, 40, "0...4..", 34);
    snare_roll(p, DRUMS, 52, 12, 20, 56);
    p.effect(51, DRUMS, EXTENDED, NOTE_CUT | 3);
    arpeggio(p, LEAD_CH, 32, 14, AIR, E2, 0x37, 24);
    kit(p, LEAD_CH, 46, "w");
    return p;
}

// The drop: the whole break, the reese bass, stabs.
Pat drop() {
    Pat p;
    groove(p, 0, 4, false);
    for (int b = 0; b < 4; ++b) bass_bar(p, 16 * b, X[static_cast<size_t>(b)], b % 2 ? std::span<const Step>(BASS_ROLL) : std::span<const Step>(BASS_DRIVE), REESE);
    pad_stabs(p, 0, X, 4, {0, 6, 10}, 56);
    kit(p, LEAD_CH, 0, "c");
    melody(p, LEAD_CH, 32, {{0, A3, 3}, {3, G3, 3}, {6, E3, 4}, {16, C3, 3}, {19, D3, 3}, {22, E3, 10}}, LEAD, 34, true);
    return p;
}

// A full groove with the hook; `looped` plays rows 0-31 twice.
Pat groove_hook(const Bars& bars, Hook hook, bool looped, bool fill) {
    Pat p;
    if (looped) p.loop_end = 31;
    groove(p, 0, 4, true);
    for (int b = 0; b < 4; ++b)
        bass_bar(p, 16 * b, bars[static_cast<size_t>(b)], b % 2 ? std::span<const Step>(BASS_ROLL) : std::span<const Step>(BASS_DRIVE), REESE);
    pad_bars(p, 0, bars, 4, 44);
    switch (hook) {
        case Hook::X_HOOK: melody(p, LEAD_CH, 0, {HOOK_X}, LEAD, 30, true); break;
        case Hook::Y_HOOK: melody(p, LEAD_CH, 0, {HOOK_Y}, LEAD, 30, true); break;
        case Hook::Z_OVER_Y: melody(p, LEAD_CH, 0, {HOOK_Z}, LEAD, 30, true); break;
        case Hook::W_OVER_X: melody(p, LEAD_CH, 0, {HOOK_W}, LEAD, 30, true); break;
    }
    if (fill) {
        for (int r = 48; r < 64; ++r) p.at(r, DRUMS) = {};
        break_bar(p, 48, "g.i.k.k.");
        snare_roll(p, DRUMS, 56, 8, 30, 60);
    }
    return p;
}

// Over the clouds, at CLOUD_TEMPO: airy pads, a light half-time kit and
// arpeggios up high. Row 0 is a breath that strikes nothing, since the
// insect's end plays it twice. The flight then runs rows 1-32 twice and the
// closing bar 33-48, and jumps to the water on the bar line after row 48;
// rows 49-63 (held one row longer, to end on the bar) lead on to order 8
// when the module plays on its own.
Pat clouds() {
    Pat p;
    p.loop_start = 1;
    p.loop_end = 32;
    p.control(0, SPEED_TEMPO, CLOUD_TEMPO);
    const Chord bars[4] = {AM, FM, EM, EM};
    for (int b = 0; b < 4; ++b) {
        const Chord& c = bars[b];
        const int r = 1 + 16 * b;
        const int length = b == 3 ? 15 : 16;
        // No drum on a bar's first and last rows: the loop commands sit there.
        kit(p, DRUMS, r, b == 3 ? "....h...s...h.h" : "....h...s...h.h.", 22);
        if (b == 3) kit(p, DRUMS, r + 12, "r");
        bass_bar(p, r, c, BASS_HOLD, SUB, 34);
        p.note(r, PADS, c.pad, c.pad_note, VOLUME, 50);
        arpeggio(p, LEAD_CH, r, length, AIR, high(c), arp_of(c), 44);
        // The second half of each bar opens the arpeggio to fifth and octave.
        for (int k = 8; k < length; ++k) p.at(r + k, LEAD_CH).param = 0x7C;
    }
    // The closing bar fades the arpeggio toward the cut.
    for (int r = 41; r <= 48; ++r) p.at(r, LEAD_CH) = {0, 0, VOLUME_SLIDE, 0x03};
    p.control(63, EXTENDED, 0xE1);
    return p;
}

// Full on (normally jumped over by the flight): chopped break, hook, reese.
Pat full_on(const Bars& bars, Hook hook) {
    Pat p = groove_hook(bars, hook, false, false);
    for (int r = 0; r < 64; ++r) p.at(r, DRUMS) = {};
    break_bar(p, 0, CHOP_C);
    break_bar(p, 16, CHOP_D);
    break_bar(p, 32, CHOP_A);
    break_bar(p, 48, "g.i.k..n0.0.rrrr");
    return p;
}

// Calm over the water: pad, soft sub, bells with echoes, a light hat.
Pat water(const Bars& bars, int part) {
    Pat p;
    pad_bars(p, 0, bars, 4, 50);
    for (int b = 0; b < 4; ++b) {
        bass_bar(p, 16 * b, bars[static_cast<size_t>(b)], BASS_HOLD, SUB, 30);
        kit(p, DRUMS, 16 * b, part >= 2 ? "k..h..h.k.h...h." : "...h...h...h...h", part >= 2 ? 26 : 18);
    }
    if (part % 2 == 0)
        bells(p, LEAD_CH, 0, {{0, E3, 8}, {8, A2, 8}, {16, C3, 6}, {22, B2, 10}, {32, A2, 8}, {40, C3, 8}, {48, G2, 16}}, 34);
    else
        bells(p, LEAD_CH, 0, {{0, F3, 8}, {8, D3, 8}, {16, A2, 16}, {32, G3, 8}, {40, E3, 8}, {48, B2, 16}}, 34);
    return p;
}

// The beat comes back for the dots. Bar 0 holds the water's last chord
// and strikes nothing: the water fades for about ten rows of it before its
// seek plays the order again from row 0, so the repeat is never heard.
Pat bobs_rise() {
    Pat p;
    pad_bars(p, 16, X, 3, 46);
    bass_bar(p, 16, AM, BASS_HOLD, SUB);
    bass_bar(p, 32, FM, BASS_DRIVE, REESE);
    bass_bar(p, 48, FM, BASS_DRIVE, REESE);
    kit(p, LEAD_CH, 12, "w");
    kit(p, DRUMS, 16, "k.h.s.h.k.h.s.hh");
    break_bar(p, 32, STRAIGHT_A);
    break_bar(p, 48, "g...k...o.q.s.ss");
    arpeggio(p, LEAD_CH, 16, 16, BELL, A2, 0x37, 28);
    melody(p, LEAD_CH, 32, {{0, A2, 4}, {4, C3, 4}, {8, E3, 4}, {12, G3, 4}, {16, A3, 16}}, LEAD, 34, true);
    return p;
}

// The figure flies away (48 rows): the bass climbs.
Pat fly_away() {
    Pat p;
    p.rows = 48;
    groove(p, 0, 3, true);
    pad_bars(p, 0, X, 3, 46);
    bass_bar(p, 0, AM, BASS_DRIVE, REESE);
    bass_bar(p, 16, AM, BASS_ROLL, REESE);
    p.note(32, BASS, REESE, F1);
    p.note(40, BASS, 0, C2, TONE_PORTA, 0x04);
    for (int r = 41; r < 48; ++r) p.effect(r, BASS, TONE_PORTA, 0);
    melody(p, LEAD_CH, 0, {{0, E3, 4}, {4, G3, 4}, {8, A3, 8}, {16, B3, 8}, {24, A3, 8}, {32, C3, 4}, {36, E3, 4}, {40, G3, 8}}, LEAD, 38, true, 48);
    return p;
}

// It turns far away: the break drops out, bells and pads.
Pat far_away() {
    Pat p;
    pad_bars(p, 0, Y, 4, 50);
    for (int b = 0; b < 4; ++b) {
        bass_bar(p, 16 * b, Y[static_cast<size_t>(b)], BASS_HOLD, SUB, 34);
        kit(p, DRUMS, 16 * b, b < 3 ? "k.......k..h...." : "k.......k.k.rrrr", 30);
    }
    bells(p, LEAD_CH, 0, {{0, F3, 8}, {8, A3, 8}, {16, D3, 16}, {32, G3, 8}, {40, B3, 8}, {48, E3, 16}}, 36);
    return p;
}

// It comes back (44 rows), the break building.
Pat come_back() {
    Pat p;
    p.rows = 44;
    groove(p, 0, 2, false);
    break_bar(p, 32, "0.2.4.");
    snare_roll(p, DRUMS, 38, 6, 36, 60);
    pad_bars(p, 0, X, 3, 46);
    bass_bar(p, 0, AM, BASS_DRIVE, REESE);
    bass_bar(p, 16, AM, BASS_ROLL, REESE);
    p.note(32, BASS, REESE, F1);
    melody(p, LEAD_CH, 0, {{0, A3, 6}, {6, G3, 2}, {8, E3, 8}, {16, D3, 4}, {20, E3, 4}, {24, G3, 8}, {32, A3, 12}}, LEAD, 38, true, 44);
    return p;
}

// The outline drifts away (40 rows).
Pat drift() {
    Pat p;
    p.rows = 40;
    groove(p, 0, 2, true);
    break_bar(p, 32, "0.2.");
    snare_roll(p, DRUMS, 36, 4, 40, 60);
    pad_bars(p, 0, Y, 3, 46);
    bass_bar(p, 0, DM, BASS_DRIVE, REESE);
    bass_bar(p, 16, DM, BASS_ROLL, REESE);
    bass_bar(p, 32, EM, BASS_HOLD, REESE);
    arpeggio(p, LEAD_CH, 0, 16, BELL, D3, 0x37, 30);
    arpeggio(p, LEAD_CH, 16, 16, BELL, A2, 0x58, 30);
    arpeggio(p, LEAD_CH, 32, 8, BELL, E3, 0x37, 30);
    return p;
}

// Under the dissolve: no break, pads and a high arpeggio, bells.
Pat dissolve(const Chord& c, bool hats) {
    Pat p;
    p.rows = 32;
    p.note(0, PADS, c.pad, c.pad_note, VOLUME, 52);
    bass_bar(p, 0, c, BASS_HOLD, SUB, 32);
    bass_bar(p, 16, c, BASS_HOLD, SUB, 28);
    arpeggio(p, LEAD_CH, 0, 32, AIR, high(c), arp_of(c), 26);
    if (hats) {
        for (int b = 0; b < 2; ++b) kit(p, DRUMS, 16 * b, "..h...h...h...hh", 18);
    } else {
        // Falling chord tones on the free drum channel, with their echoes.
        const int third = c.pad == PAD_MINOR ? 3 : 4;
        bells(p, DRUMS, 0, {{0, c.pad_note + 12, 8}, {8, c.pad_note + 7, 8}, {16, c.pad_note + third, 8}, {24, c.pad_note, 8}}, 30);
    }
    return p;
}

// The greetings: a singing lead over the break, two bars an order.
Pat greetings(const Chord& c, std::initializer_list<Tone> tune, int chop, bool reese) {
    Pat p;
    p.rows = 32;
    const std::string_view bars[3][2] = {{STRAIGHT_A, STRAIGHT_B}, {CHOP_A, CHOP_B}, {CHOP_C, CHOP_D}};
    break_bar(p, 0, bars[chop][0]);
    break_bar(p, 16, bars[chop][1]);
    p.note(0, PADS, c.pad, c.pad_note, VOLUME, 42);
    bass_bar(p, 0, c, BASS_DRIVE, reese ? REESE : SUB);
    bass_bar(p, 16, c, BASS_ROLL, reese ? REESE : SUB);
    melody(p, LEAD_CH, 0, tune, LEAD, 32, true, 32);
    return p;
}

// One-bar fills between greetings phrases.
Pat greetings_fill(const Chord& c, bool roll) {
    Pat p;
    p.rows = 16;
    break_bar(p, 0, "g.i.k..n");
    if (roll)
        snare_roll(p, DRUMS, 8, 8, 30, 58);
    else
        break_bar(p, 8, "0.q.s.ss");
    p.note(0, PADS, c.pad, c.pad_note, VOLUME, 44);
    bass_bar(p, 0, c, BASS_WALK, REESE);
    arpeggio(p, LEAD_CH, 0, 16, BELL, high(c), arp_of(c), 32);
    return p;
}

// The last chord under the closing fade.
Pat final_chord() {
    Pat p;
    p.note(0, PADS, PAD_MINOR, A2, VOLUME, 48);
    p.note(0, BASS, SUB, A1, VOLUME, 48);
    p.note(0, LEAD_CH, CRASH, DRUM_NOTE);
    p.note(0, DRUMS, KICK, DRUM_NOTE);
    bells(p, LEAD_CH, 8, {{0, A3, 8}, {8, E3, 8}, {16, C3, 16}}, 30);
    for (int r = 8; r < 62; r += 5) {
        p.effect(r, PADS, VOLUME_SLIDE, 0x01);
        p.effect(r + 1, BASS, VOLUME_SLIDE, 0x01);
    }
    return p;
}

#define GREET_1 {0, E3, 4}, {6, G3, 2}, {8, A3, 6}, {16, B3, 4}, {20, A3, 4}, {24, G3, 5}
#define GREET_2 {0, A3, 8}, {10, G3, 2}, {12, E3, 4}, {16, C3, 6}, {24, D3, 4}, {28, E3, 4}
#define GREET_3 {0, F3, 4}, {6, E3, 2}, {8, D3, 6}, {16, A3, 6}, {24, G3, 4}, {28, F3, 4}
// The answers, on every other pass.
#define ANSWER_1 {0, A3, 4}, {4, G3, 2}, {6, E3, 2}, {8, G3, 6}, {16, A3, 4}, {20, B3, 4}, {24, A3, 6}
#define ANSWER_2 {0, C3, 4}, {4, E3, 4}, {8, A3, 6}, {16, G3, 4}, {20, E3, 4}, {24, C3, 6}
#define ANSWER_3 {0, D3, 4}, {4, F3, 4}, {8, A3, 6}, {16, G3, 2}, {18, F3, 2}, {20, E3, 4}, {24, D3, 6}

// The pattern `by` rows later: the rows before stay empty.
Pat delayed(Pat p, int by) {
    Pat out;
    out.rows = p.rows + by;
    if (out.rows > 64 || p.loop_end >= 0) throw std::logic_error("no room to delay the pattern");
    for (int r = 0; r < p.rows; ++r) out.cells[static_cast<size_t>(r + by)] = p.cells[static_cast<size_t>(r)];
    return out;
}

// Scales every volume the pattern sets by `gain`; a note that would sound at
// its sample's own volume gets that volume, scaled, where its cell has room.
void soften(Pat& p, const Module& m, double gain) {
    for (int r = 0; r < p.rows; ++r) {
        for (int ch = 0; ch < 4; ++ch) {
            ModNote& c = p.at(r, ch);
            if (c.effect == VOLUME)
                c.param = static_cast<uint8_t>(std::lround(c.param * gain));
            else if (c.sample && c.effect == 0 && c.param == 0)
                p.effect(r, ch, VOLUME, static_cast<uint8_t>(std::lround(m.samples[c.sample - 1u].volume * gain)));
        }
    }
}

// Trades two channels' parts, e.g. to put a quiet section's pads on the
// side its sparse drums leave light.
void swap_channels(Pat& p, int a, int b) {
    for (ModRow& row : p.cells) std::swap(row[static_cast<size_t>(a)], row[static_cast<size_t>(b)]);
}

// Writes the pattern's length and loop as song controls.
ModPattern finish(Pat p) {
    if (p.rows < 64) p.control(p.rows - 1, BREAK_TO, 0);
    if (p.loop_end >= 0) {
        // Loop start and end on one channel.
        bool placed = false;
        for (int c : {LEAD_CH, PADS, BASS, DRUMS}) {
            const int a = p.loop_start, b = p.loop_end;
            if (placed || p.at(a, c).effect || p.at(a, c).param || p.at(b, c).effect || p.at(b, c).param) continue;
            p.effect(a, c, EXTENDED, LOOP);
            p.effect(p.loop_end, c, EXTENDED, LOOP | 1);
            placed = true;
        }
        if (!placed) throw std::logic_error("no free column for the pattern loop");
    }
    for (int r = p.rows; r < 64; ++r)
        for (int c = 0; c < 4; ++c) p.at(r, c) = {};
    return p.cells;
}

// Throws unless the next order pushed is `order`: the song keeps to the cue sheet.
void expect_order(const std::vector<Pat>& song, int order, const char* section) {
    if (song.size() != static_cast<size_t>(order))
        throw std::logic_error(std::string(section) + " must begin at order " + std::to_string(order));
}

}  // namespace

void add_song(Module& m) {
    std::vector<Pat> song;
    song.push_back(intro_swell());                              // 0
    song.push_back(intro_bells());                              // 1
    expect_order(song, TITLE_BUILD_ORDER, "the title's build");
    song.push_back(title_build());                              // 2
    expect_order(song, INSECT_ORDER, "the insect's drop");
    song.push_back(drop());                                     // 3
    song.push_back(groove_hook(Y, Hook::Y_HOOK, true, false));  // 4
    song.push_back(groove_hook(X, Hook::X_HOOK, false, false)); // 5
    song.push_back(groove_hook(Y, Hook::Z_OVER_Y, true, true)); // 6
    song.back().rows = 63;  // order 7's breath row ends its last bar
    expect_order(song, CLOUDS_ORDER, "the clouds");
    song.push_back(clouds());                                   // 7
    song.push_back(full_on(X, Hook::W_OVER_X));                 // 8
    song.back().control(0, SPEED_TEMPO, TEMPO);
    song.push_back(full_on(Y, Hook::Y_HOOK));                   // 9
    song.push_back(groove_hook(X, Hook::X_HOOK, false, true));  // 10
    expect_order(song, WATER_ORDER, "the water");
    for (int i = 0; i < 4; ++i) song.push_back(water(i % 2 ? Y : X, i));  // 11-14
    // The flight jumps here from the clouds' slower tempo: the tempo back,
    // and the drum still sounding there ended.
    if (!song[WATER_ORDER].empty(0, DRUMS)) throw std::logic_error("the water's first drum row is taken");
    song[WATER_ORDER].note(0, DRUMS, REST, DRUM_NOTE, SPEED_TEMPO, TEMPO);
    expect_order(song, BOBS_ORDER, "the bobs");
    song.push_back(bobs_rise());                                // 15
    song.push_back(groove_hook(Y, Hook::Z_OVER_Y, false, false)); // 16
    song.push_back(groove_hook(X, Hook::W_OVER_X, false, true));  // 17
    expect_order(song, BOB_STAGE_ORDERS[0], "the figure's flight");
    song.push_back(fly_away());                                 // 18
    expect_order(song, BOB_STAGE_ORDERS[1], "the figure far away");
    song.push_back(far_away());                                 // 19
    expect_order(song, BOB_STAGE_ORDERS[2], "the figure's return");
    song.push_back(come_back());                                // 20
    expect_order(song, BOB_STAGE_ORDERS[3], "the outline's drift");
    song.push_back(drift());                                    // 21
    expect_order(song, BOB_STAGE_ORDERS[4], "the outline's turn");
    song.push_back(groove_hook(X, Hook::X_HOOK, false, false)); // 22
    song.push_back(groove_hook(Y, Hook::Y_HOOK, false, true));  // 23
    song.back().rows = 63;  // order 24's breath row ends its last bar
    // The bobs end on reaching order 24 and seek it: its row 0 is a breath.
    expect_order(song, DISSOLVE_ORDER, "the dissolve");
    song.push_back(delayed(dissolve(AM, false), 1));            // 24
    song.push_back(dissolve(FM, false));                        // 25
    song.push_back(dissolve(DM, true));                         // 26
    const Chord cycle[4] = {AM, FM, DM, EM};
    for (int phrase = 0; phrase < 4; ++phrase) {          // 27-41
        const bool last = phrase == 3;
        const bool answer = phrase % 2 == 1;
        song.push_back(answer ? greetings(cycle[0], {ANSWER_1}, 1, true) : greetings(cycle[0], {GREET_1}, 0, phrase > 0));
        song.push_back(answer ? greetings(cycle[1], {ANSWER_2}, 0, true) : greetings(cycle[1], {GREET_2}, 0, phrase > 0));
        if (!last) song.push_back(answer ? greetings(cycle[2], {ANSWER_3}, 0, true) : greetings(cycle[2], {GREET_3}, 2, phrase > 0));
        song.push_back(greetings_fill(cycle[3], phrase % 2 == 1));
    }
    expect_order(song, CLOSING_ORDER, "the closing chord");
    song.push_back(final_chord());                              // 42

    // Where the drums are sparse, the pads go left beside the bells and
    // arpeggios, so the quiet sections do not lean right.
    for (int order : SWAPPED_PADS) swap_channels(song[static_cast<size_t>(order)], PADS, DRUMS);
    // The breakdowns sit well below the full sections.
    for (int order : {CLOUDS_ORDER, WATER_ORDER, WATER_ORDER + 1, WATER_ORDER + 2, WATER_ORDER + 3, FAR_AWAY_ORDER,
                      DISSOLVE_ORDER, DISSOLVE_ORDER + 1, DISSOLVE_ORDER + 2})
        soften(song[static_cast<size_t>(order)], m, BREAKDOWN_GAIN);

    song[0].control(0, SPEED_TEMPO, SPEED);
    song[0].control(0, SPEED_TEMPO, TEMPO);
    m.orders.clear();
    m.patterns.clear();
    for (size_t i = 0; i < song.size(); ++i) {
        m.orders.push_back(static_cast<uint8_t>(i));
        m.patterns.push_back(finish(song[i]));
    }
}

}  // namespace jungle
