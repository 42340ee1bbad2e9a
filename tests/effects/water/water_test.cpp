#include "effects/water/water.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "tests/support.h"

namespace {

constexpr int W = FIELD_WIDTH;
constexpr uint8_t UNTOUCHED = 0xEE;

// Two fields, a picture of varied values and a screen filled with a marker.
struct Ripple {
    std::unique_ptr<HeightField> source = std::make_unique<HeightField>();
    std::unique_ptr<HeightField> target = std::make_unique<HeightField>();
    std::vector<uint8_t> picture = std::vector<uint8_t>(SCREEN_BYTES);
    std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_BYTES, UNTOUCHED);

    Ripple() {
        *source = {};
        *target = {};
        std::mt19937 rng(5);
        for (uint8_t& p : picture) p = static_cast<uint8_t>(80 + rng() % 80);
    }
    void step() { ripple_half_step(*source, *target, picture.data(), screen.data()); }
    uint8_t pic(int y, int x) const { return picture[static_cast<size_t>(y * W + x)]; }
    uint8_t scr(int y, int x) const { return screen[static_cast<size_t>(y * W + x)]; }
};

TEST(RippleHalfStep, FlatSurfaceShowsThePictureOneUpOneLeftAndLeavesTheRest) {
    Ripple r;
    r.step();
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < W; ++x) {
            const bool written = y <= 196 && x >= 2;
            ASSERT_EQ(r.scr(y, x), written ? r.pic(y + 1, x + 1) : UNTOUCHED) << y << "," << x;
        }
    for (int16_t h : r.target->cells) ASSERT_EQ(h, 0);
}

// One inner cell of the target (two half-steps ago) and its four source
// neighbours, everything else 0: the new height of that cell.
struct HeightCase {
    int16_t old_height;
    int16_t up, left, right, down;
    int16_t expected;
};

class RippleHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(RippleHeight, DampsAndWrapsIn16Bits) {
    const HeightCase& c = GetParam();
    Ripple r;
    const int row = 120, col = 200;
    r.target->at(row, col) = c.old_height;
    r.source->at(row - 1, col) = c.up;
    r.source->at(row, col - 1) = c.left;
    r.source->at(row, col + 1) = c.right;
    r.source->at(row + 1, col) = c.down;
    r.step();
    EXPECT_EQ(r.target->at(row, col), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RippleHeight,
    ::testing::Values(
        // v = 0 - old: 1..511 stay, -512..-1 gain 1, beyond that about 1/512 goes.
        HeightCase{-1, 0, 0, 0, 0, 1}, HeightCase{-511, 0, 0, 0, 0, 511}, HeightCase{-512, 0, 0, 0, 0, 511},
        HeightCase{1, 0, 0, 0, 0, 0}, HeightCase{512, 0, 0, 0, 0, -511}, HeightCase{513, 0, 0, 0, 0, -511},
        HeightCase{-32767, 0, 0, 0, 0, 32704}, HeightCase{-32768, 0, 0, 0, 0, -32704},
        // The neighbour sum halves with sign, and wraps before it is halved.
        HeightCase{0, 3, 0, 0, 0, 1}, HeightCase{0, -3, 0, 0, 0, -1}, HeightCase{0, 16384, 16384, 16384, 16384, 0},
        HeightCase{0, 16384, 16384, 16384, 16383, 0}, HeightCase{0, 20000, 20000, 0, 0, -12743},
        HeightCase{0, -20000, -20000, 0, 0, 12744},
        // Half minus the old height wraps too.
        HeightCase{-32768, 2, 0, 0, 0, -32703}));

TEST(RippleHalfStep, DisplacementComesFromTheCellBeforeAndShadesByItsChange) {
    // New height 200 (d = 1) at cell (R, c - 1): cell (R, c) samples one byte
    // further and brightens by 1; cell (R, c + 1) is back at d = 0, darkened by 1.
    Ripple r;
    const int row = 50, col = 100;
    r.target->at(row, col - 1) = -200;
    r.picture[static_cast<size_t>((row - 1) * W + col + 3)] = 255;
    r.step();
    EXPECT_EQ(r.scr(row - 2, col + 1), 0);  // 255 + 1 wraps
    EXPECT_EQ(r.scr(row - 2, col + 2), static_cast<uint8_t>(r.pic(row - 1, col + 3) - 1));
    EXPECT_EQ(r.scr(row - 2, col), r.pic(row - 1, col + 1));
    EXPECT_EQ(r.scr(row - 2, col + 3), r.pic(row - 1, col + 4));
}

struct RowStartCase {
    int16_t v;  // before damping, at cell (R - 1, 318)
    int16_t new_height;
    int d;
};

class RippleRowStart : public ::testing::TestWithParam<RowStartCase> {};

TEST_P(RippleRowStart, FirstCellTakesTheRowAboveAndTheWholeDisplacementAsShade) {
    const RowStartCase& c = GetParam();
    Ripple r;
    const int row = 150;
    r.target->at(row - 1, 318) = static_cast<int16_t>(-c.v);
    r.step();
    ASSERT_EQ(r.target->at(row - 1, 318), c.new_height);
    const int sample = (row - 1) * W + 3 + c.d;
    EXPECT_EQ(r.scr(row - 2, 2), static_cast<uint8_t>(r.picture[static_cast<size_t>(sample)] + c.d));
    // The next cell is back at d = 0 and shaded by -d.
    EXPECT_EQ(r.scr(row - 2, 3), static_cast<uint8_t>(r.pic(row - 1, 4) - c.d));
}

INSTANTIATE_TEST_SUITE_P(Cases, RippleRowStart,
                         ::testing::Values(RowStartCase{255, 255, 1}, RowStartCase{-128, -127, -1},
                                           RowStartCase{-130, -129, -2}, RowStartCase{511, 511, 3}));

// The pass cell by cell, as the carried values describe it.
void reference_half_step(const HeightField& source, HeightField& target, const uint8_t* picture, uint8_t* screen) {
    int prev_new_height = 0, prev_displacement = 0;
    for (int r = 1; r <= 198; ++r) {
        prev_displacement = 0;
        for (int c = 1; c <= 318; ++c) {
            const int sum = static_cast<int16_t>(source.at(r - 1, c) + source.at(r, c - 1) + source.at(r, c + 1) +
                                                 source.at(r + 1, c));
            const int v = static_cast<int16_t>((sum >> 1) - target.at(r, c));
            const int n = static_cast<int16_t>(v - (v >> 9));
            target.at(r, c) = static_cast<int16_t>(n);
            const int d = prev_new_height >> 7;
            if (r >= 2) {  // row 1 is above the screen
                const int p = picture[320 * (r - 1) + (c + 2) + d];
                screen[(r - 2) * 320 + c + 1] = static_cast<uint8_t>(p + d - prev_displacement);
            }
            prev_displacement = d;
            prev_new_height = n;
        }
    }
}

TEST(RippleHalfStep, MatchesTheCellByCellPassOnRoughWater) {
    Ripple r;
    Ripple ref;
    std::mt19937 rng(11);
    for (int row = 1; row <= 198; ++row)
        for (int col = 1; col <= 318; ++col) {
            // Mostly small heights, some at the extremes.
            const int16_t a = static_cast<int16_t>(rng() % 8 == 0 ? rng() : rng() % 4001 - 2000);
            const int16_t b = static_cast<int16_t>(rng() % 8 == 0 ? rng() : rng() % 4001 - 2000);
            r.source->at(row, col) = ref.source->at(row, col) = a;
            r.target->at(row, col) = ref.target->at(row, col) = b;
        }
    for (int i = 0; i < 3; ++i) {
        r.step();
        reference_half_step(*ref.source, *ref.target, ref.picture.data(), ref.screen.data());
        std::swap(r.source, r.target);
        std::swap(ref.source, ref.target);
    }
    EXPECT_EQ(r.screen, ref.screen);
    EXPECT_EQ(r.source->cells, ref.source->cells);
    EXPECT_EQ(r.target->cells, ref.target->cells);
}

// Groups of cells whose samples lie close together (gathered a group at a
// time), at and just past the width that allows, steep ones and whole rows
// displaced to either extreme, against the cell-by-cell pass. The picture
// is of exact size, so the sanitizers see any read outside it.
TEST(RippleHalfStep, MatchesTheCellByCellPassFromGentleToSteepWater) {
    struct Case {
        const char* name;
        int slope;       // new height added per column (128 = one pixel of displacement)
        int offset;      // new height of column 0
        int noise;       // random heights up to this much on top
        int spike_rate;  // one cell in this many takes any height (0 = none)
    };
    const Case cases[] = {
        {"still", 0, 0, 0, 0},
        {"gentle", 0, 0, 300, 0},
        {"gentle with spikes", 0, 0, 300, 97},
        {"samples two apart: the widest group", 128, -20000, 0, 0},
        {"just wider", 145, -20000, 0, 0},
        {"falling", -128, 20000, 0, 0},
        {"steep", 700, 0, 0, 0},
        {"all the way up", 0, 32767, 0, 0},
        {"all the way down", 0, -32768, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ripple r;
        Ripple ref;
        std::mt19937 rng(23);
        for (int row = 1; row <= 198; ++row)
            for (int col = 1; col <= 318; ++col) {
                int v = c.offset + c.slope * col;
                if (c.noise) v += static_cast<int>(rng() % static_cast<unsigned>(2 * c.noise + 1)) - c.noise;
                if (c.spike_rate && rng() % static_cast<unsigned>(c.spike_rate) == 0) v = static_cast<int>(rng());
                // From a still source the new height is about minus the old one.
                r.target->at(row, col) = ref.target->at(row, col) = static_cast<int16_t>(-v);
            }
        for (int i = 0; i < 2; ++i) {
            r.step();
            reference_half_step(*ref.source, *ref.target, ref.picture.data(), ref.screen.data());
            EXPECT_EQ(r.screen, ref.screen) << "half-step " << i;
            EXPECT_EQ(r.target->cells, ref.target->cells) << "half-step " << i;
            std::swap(r.source, r.target);
            std::swap(ref.source, ref.target);
        }
    }
}

TEST(RippleHalfStep, ExtremeHeightsStayInsideThePictureAndTheScreen) {
    // Heights that swing to the limits in every cell: every sample and write
    // must stay in bounds (the sanitizers watch the exact-size buffers).
    Ripple r;
    for (int i = 0; i < FIELD_CELLS; ++i) {
        const int row = i / W, col = i % W;
        if (row == 0 || row == 199 || col == 0 || col == 319) continue;
        r.source->cells[static_cast<size_t>(i)] = static_cast<int16_t>((row + col) % 2 ? 32767 : -32768);
        r.target->cells[static_cast<size_t>(i)] = static_cast<int16_t>((row * 7 + col) % 3 ? -32768 : 32767);
    }
    auto picture = std::make_unique<uint8_t[]>(SCREEN_BYTES);
    auto screen = std::make_unique<uint8_t[]>(SCREEN_BYTES);
    std::copy(r.picture.begin(), r.picture.end(), picture.get());
    ripple_half_step(*r.source, *r.target, picture.get(), screen.get());
    for (int y = 197; y < 200; ++y) EXPECT_EQ(screen[static_cast<size_t>(y * W + 5)], 0);
}

TEST(RippleHeights, AreTheHalfStepsHeightsOnAnyWater) {
    // Calm, rough and extreme water: the heights alone, as the shading
    // half-step leaves them.
    std::mt19937 rng(9);
    for (const int amplitude : {0, 300, 4000, 32767}) {
        Ripple shaded, unshaded;
        for (int i = 0; i < FIELD_CELLS; ++i) {
            const int row = i / W, col = i % W;
            if (row == 0 || row == 199 || col == 0 || col == 319) continue;
            const auto height = [&] {
                return static_cast<int16_t>(static_cast<int>(rng() % (2 * amplitude + 1)) - amplitude);
            };
            shaded.source->cells[static_cast<size_t>(i)] = unshaded.source->cells[static_cast<size_t>(i)] = height();
            shaded.target->cells[static_cast<size_t>(i)] = unshaded.target->cells[static_cast<size_t>(i)] = height();
        }
        shaded.step();
        ripple_heights(*unshaded.source, *unshaded.target);
        ASSERT_EQ(unshaded.target->cells, shaded.target->cells) << "amplitude " << amplitude;
    }
}

TEST(WaterDrops, ThirtyOneStepsPerCellThenTheNextAndRoundAgain) {
    auto field = std::make_unique<HeightField>();
    *field = {};
    WaterDropState drop;
    const int ramp_sum = std::accumulate(WATER_DROP_RAMP.begin(), WATER_DROP_RAMP.end(), 0);
    for (int i = 0; i < WATER_DROP_STEPS; ++i) {
        EXPECT_EQ(drop.cell, 0);
        EXPECT_EQ(drop.k, i);
        add_drop(drop, *field);
    }
    EXPECT_EQ(field->at(66, 275), static_cast<int16_t>(ramp_sum));
    EXPECT_EQ(drop.cell, 1);
    EXPECT_EQ(drop.k, 0);
    for (int i = WATER_DROP_STEPS; i < WATER_DROP_COUNT * WATER_DROP_STEPS; ++i) add_drop(drop, *field);
    // Every cell has had its whole ramp once, and the first comes next.
    for (const WaterDropCell& c : WATER_DROP_CELLS) EXPECT_EQ(field->at(c.row, c.column), static_cast<int16_t>(ramp_sum));
    EXPECT_EQ(drop.cell, 0);
    EXPECT_EQ(drop.k, 0);
    add_drop(drop, *field);
    EXPECT_EQ(field->at(66, 275), static_cast<int16_t>(ramp_sum + 245));
}

TEST(WaterDrops, AddsWrapIn16Bits) {
    auto field = std::make_unique<HeightField>();
    *field = {};
    field->at(66, 275) = 32700;
    WaterDropState drop;
    add_drop(drop, *field);
    EXPECT_EQ(field->at(66, 275), static_cast<int16_t>(32700 + 245 - 65536));
}

TEST(WaterPalette, GreyRampFromEntry69ToWhiteAt177) {
    struct Level {
        int entry, level;
    };
    for (const Level l : {Level{0, 0}, Level{68, 0}, Level{69, 1}, Level{100, 6}, Level{128, 32}, Level{176, 62},
                          Level{177, 63}, Level{183, 63}, Level{255, 63}}) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(WATER_PALETTE[static_cast<size_t>(3 * l.entry + k)], l.level) << l.entry;
    }
    for (int i = 1; i < 256; ++i) EXPECT_GE(WATER_PALETTE[static_cast<size_t>(3 * i)], WATER_PALETTE[static_cast<size_t>(3 * i - 3)]);
}

// --- the whole effect in a show ---

// Records every music order the effects see.
class OrderWatchingHost : public WatchedHost {
public:
    explicit OrderWatchingHost(const HostOptions& options) : WatchedHost(options) {
        watch().on_read = [this](MusicPosition& p) { orders.push_back(p.order); };
    }
    std::vector<int> orders;
};

struct WaterShow {
    std::vector<TraceLine> lines;  // all but the keys
    std::vector<TraceLine> keys;
    std::vector<int> orders;
    size_t begin = 0;  // index of the water's "effect" line
    int code = -1;

    // Index of the first line at or after `from` whose event starts with `prefix`.
    size_t find(const std::string& prefix, size_t from) const {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].event.rfind(prefix, 0) == 0) return i;
        return lines.size();
    }
};

void seek_to_14(Demo& demo) { demo.host.seek_music(14, 0); }
void seek_to_15(Demo& demo) { demo.host.seek_music(15, 0); }

WaterShow run_water_show(const std::string& name, std::vector<EffectEntry> sequence,
                         std::vector<KeyEvent> keys = {}) {
    HostOptions o = test_options();
    o.key_events = std::move(keys);
    WaterShow show;
    const TracedShow run = run_traced_show<OrderWatchingHost>(
        name, sequence, o, [&](OrderWatchingHost& host) { show.orders = host.orders; });
    show.code = run.code;
    for (const TraceLine& t : run.trace) (t.event.rfind("key ", 0) == 0 ? show.keys : show.lines).push_back(t);
    show.begin = show.find("effect run_water_effect", 0);
    return show;
}

// Checks the effect's own trace: two fields, the fade-in and the exact
// palette, the passes, then 63 fade-out uploads, the seek and two releases.
// Returns the index of the first fade-out upload.
size_t check_water_trace(const WaterShow& s) {
    const auto& l = s.lines;
    EXPECT_LT(s.begin + 132, l.size());
    if (s.begin + 132 >= l.size()) return l.size();
    EXPECT_EQ(l[s.begin + 1].event, "alloc 128000 ok");
    EXPECT_EQ(l[s.begin + 2].event, "alloc 128000 ok");
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(l[s.begin + 3 + i].event, "palette 0 256") << i;
    // Nothing is traced while the passes run.
    const size_t fade_out = s.begin + 67;
    for (size_t i = 0; i < 63; ++i) {
        EXPECT_EQ(l[fade_out + i].event, "palette 0 256");
        EXPECT_EQ(l[fade_out + i].retrace, l[fade_out].retrace + i);
    }
    EXPECT_EQ(l[fade_out + 63].event, "seek 15");
    EXPECT_EQ(l[fade_out + 63].retrace, l[fade_out].retrace + 63);
    EXPECT_EQ(l[fade_out + 64].event, "free");
    EXPECT_EQ(l[fade_out + 65].event, "free");
    return fade_out;
}

TEST(WaterEffect, EndsOnOrder15WithTheFadeTheSeekAndTwoReleases) {
    const WaterShow s = run_water_show("water-cue", {{"seek", seek_to_14}, {"run_water_effect", run_water_effect}});
    ASSERT_EQ(s.code, 0);
    const size_t fade_out = check_water_trace(s);
    ASSERT_LT(fade_out, s.lines.size());
    // Many passes ran, and the loop ended on the first order of 15 it saw.
    EXPECT_GT(s.lines[fade_out].retrace - s.lines[s.begin + 66].retrace, 100u);
    ASSERT_GE(s.orders.size(), 3u);
    EXPECT_EQ(s.orders.back(), 15);
    EXPECT_LT(s.orders[s.orders.size() - 2], 15);
}

TEST(WaterEffect, AlreadyAtOrder15StillFadesInRunsOnePassAndFadesOut) {
    const WaterShow s = run_water_show("water-at-15", {{"seek", seek_to_15}, {"run_water_effect", run_water_effect}});
    ASSERT_EQ(s.code, 0);
    const size_t fade_out = check_water_trace(s);
    ASSERT_LT(fade_out, s.lines.size());
    EXPECT_EQ(s.lines[fade_out].retrace, s.lines[s.begin + 66].retrace + 1);
}

TEST(WaterEffect, EscapeEndsItAfterThePassThatSeesIt) {
    const WaterShow s =
        run_water_show("water-escape", {{"run_water_effect", run_water_effect}}, {{1, 150}, {129, 152}});
    ASSERT_EQ(s.code, 0);
    const size_t fade_out = check_water_trace(s);
    ASSERT_LT(fade_out, s.lines.size());
    EXPECT_EQ(s.lines[fade_out].retrace, 150u);
    EXPECT_LT(s.orders.back(), 15);
    ASSERT_EQ(s.keys.size(), 2u);
}

struct FailCase {
    uint64_t fail_alloc;  // counted from the start of the program
    const char* trace;
};

class WaterShortage : public ::testing::TestWithParam<FailCase> {};

TEST_P(WaterShortage, SkipsTheEffectAndKeepsTheShowInStep) {
    HostOptions o = test_options();
    std::ostringstream console;
    o.console = &console;
    o.trace_file = temp_dir("water-shortage") + "/trace.txt";
    // Start-up takes six blocks: module, picture, texture, resources, render, work.
    o.fail_alloc = GetParam().fail_alloc;
    VirtualHost host(o);
    const EffectEntry sequence[] = {{"run_water_effect", run_water_effect}};
    EXPECT_EQ(run_demo(host, sequence), 0);
    std::string events;
    bool in_effect = false;
    for (const std::string& line : read_lines(o.trace_file)) {
        const std::string e = line.substr(line.find(' ') + 1);
        if (e.rfind("effect ", 0) == 0) in_effect = true;
        else if (in_effect) events += e + "\n";
    }
    EXPECT_EQ(events, GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaterShortage,
                         ::testing::Values(FailCase{7, "alloc 128000 fail\nseek 15\nfree\nfree\nfree\nexit 0\n"},
                                           FailCase{8, "alloc 128000 ok\nalloc 128000 fail\nfree\nseek 15\n"
                                                       "free\nfree\nfree\nexit 0\n"}));

}  // namespace
