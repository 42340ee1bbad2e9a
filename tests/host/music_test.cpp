#include "host/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/sequence.h"
#include "core/audio.h"
#include "driver/cues.h"
#include "tests/host/test_module.h"
#include "tests/support.h"

namespace {

constexpr int TICK_FRAMES = MUSIC_SAMPLE_RATE * 5 / (2 * 125);  // a tick lasts 2.5 / BPM seconds: 880 frames at 125
constexpr int SPEED = 6;
constexpr int ORDER_TICKS = 64 * SPEED;

using Delay = PatternDelay;

struct Player {
    explicit Player(const std::vector<uint8_t>& bytes) { loaded = music.load(bytes.data(), bytes.size()); }
    int tick() { return music.render_tick(out.data()); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    MusicPlayer music;
    bool loaded = false;
    std::vector<int16_t> out = std::vector<int16_t>(2 * MusicPlayer::MAX_TICK_FRAMES);
};

std::string text(MusicPosition p) { return std::to_string(p.order) + ":" + std::to_string(p.row); }
std::string text(int order, int row) { return std::to_string(order) + ":" + std::to_string(row); }

bool any_sound(const std::vector<int16_t>& out, int frames) {
    for (int i = 0; i < 2 * frames; ++i)
        if (out[i] != 0) return true;
    return false;
}

const std::vector<uint8_t> GARBAGE(4000, 0x5A);

struct Effect {
    int order;  // order whose pattern gets it
    int row;
    uint8_t effect, param;
};

// The test module without its note, with effects on channel 1.
std::vector<uint8_t> make_module_with(int orders, const std::vector<Effect>& effects) {
    Module m;
    m.title = "test";
    m.patterns.resize(static_cast<size_t>(orders));
    for (const Effect& e : effects) m.patterns[e.order][e.row][1] = {0, 0, e.effect, e.param};
    for (int i = 0; i < orders; ++i) m.orders.push_back(static_cast<uint8_t>(i));
    return write_module(m);
}

// The test module at tempo 32 .. 255 BPM, one a row from order 0 on
// (unmixed ticks have their lengths worked out from the tempo).
std::vector<uint8_t> every_tempo_module() {
    Module m = test_module(4);
    for (int bpm = 32; bpm <= 255; ++bpm)
        m.patterns[static_cast<size_t>((bpm - 32) / 64)][(bpm - 32) % 64][1] = {0, 0, 0x0F, static_cast<uint8_t>(bpm)};
    return write_module(m);
}

std::string write_music(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string dir = temp_dir(name);
    write_bytes(dir + "/jungle.mod", bytes);
    std::filesystem::copy_file(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin", dir + "/tout.bin");
    return dir;
}

}  // namespace

// The module and the silent clock count alike: row n sounds for six ticks of
// 880 frames with the counter at n + 1, 64 rows an order.
TEST(MusicPlayer, RowCounterReadsRowPlusOneWhileTheRowPlays) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const Case cases[] = {
        {"module", make_test_module(3), true},
        {"garbage", GARBAGE, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(c.bytes);
        EXPECT_EQ(p.loaded, c.loads);
        EXPECT_EQ(p.tick(), 0);  // before start
        EXPECT_EQ(text(p.music.position()), text(0, 0));
        p.music.start();
        EXPECT_EQ(text(p.music.position()), text(0, 0));
        for (int t = 0; t < 2 * ORDER_TICKS + 12; ++t) {
            ASSERT_EQ(p.tick(), TICK_FRAMES) << "tick " << t;
            const int row = t / SPEED;
            ASSERT_EQ(text(p.music.position()), text(row / 64, row % 64 + 1)) << "tick " << t;
            if (!c.loads) {
                ASSERT_FALSE(any_sound(p.out, TICK_FRAMES));
            }
        }
        if (c.loads) {
            EXPECT_TRUE(any_sound(p.out, TICK_FRAMES));
        }
    }
}

// A seek reads (N - 1, 64) until the row playing ends, pattern delay
// included; the next tick is row 0 of order N, and the voices sounding go on.
TEST(MusicPlayer, SeekIsHeldUntilTheNextRowStep) {
    struct Case {
        const char* name;
        bool module;
        std::vector<Delay> delays;
        int ticks_before;  // rendered before the seek
        int order;
        int held;          // ticks still rendered before the jump
    };
    const Case cases[] = {
        {"first tick of a row", true, {}, 7, 2, 5},
        {"last tick of a row", true, {}, 12, 2, 0},
        {"before the first tick", true, {}, 0, 2, 0},
        {"to the order playing", true, {}, 20, 0, 4},
        {"into the next order", true, {}, ORDER_TICKS - 3, 1, 3},
        // Row 2 with EE2 lasts 3 x 6 ticks, 12..29.
        {"during a delayed row", true, {{0, 2, 2, 2}}, 14, 2, 16},
        {"last tick of a delayed row", true, {{0, 2, 2, 2}}, 30, 2, 0},
        // Two delays on a row: the last channel's counts (EE3: 24 ticks, 12..35).
        {"two delays on the row", true, {{0, 2, 0, 1}, {0, 2, 3, 3}}, 13, 2, 23},
        // The delay belongs to the row, not to the row 0 after the jump.
        {"delay ends with its row", true, {{0, 1, 1, 4}}, 8, 1, 28},
        {"silent clock", false, {}, 7, 2, 5},
        {"silent clock, before the first tick", false, {}, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(c.module ? make_test_module(3, c.delays) : GARBAGE);
        ASSERT_EQ(p.loaded, c.module);
        p.music.start();
        p.ticks(c.ticks_before);
        p.music.seek(c.order);
        for (int t = 0; t < c.held; ++t) {
            EXPECT_EQ(text(p.music.position()), text(c.order - 1, 64)) << "held tick " << t;
            p.tick();
        }
        EXPECT_EQ(text(p.music.position()), text(c.order - 1, 64));
        for (int t = 0; t < SPEED; ++t) {
            p.tick();
            EXPECT_EQ(text(p.music.position()), text(c.order, 1)) << "tick " << t << " of row 0";
            if (c.module && c.ticks_before > 0) {
                EXPECT_TRUE(any_sound(p.out, TICK_FRAMES));  // the voices carried on
            }
        }
        p.tick();
        EXPECT_EQ(text(p.music.position()), text(c.order, 2));
    }
}

// libxmp plays only the orders its scan puts in a sequence: in this module
// (found by the fuzzer; long pattern delays and loops) order 21 is in none,
// and libxmp would answer the seek with order 0. The silent clock keeps it.
TEST(MusicPlayer, ASeekLibxmpCannotMakeGoesOnOnTheSilentClock) {
    std::ifstream file(std::string(SELVA_LUMEN_SOURCE_DIR) + "/fuzz/corpus/music/seek-past-sequences.mod", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Player p(bytes);
    ASSERT_TRUE(p.loaded);
    p.music.start();
    p.ticks(149);
    p.music.seek(21);
    int held = 0;
    while (text(p.music.position()) == text(20, 64) && held < 200) {
        p.tick();
        ++held;
    }
    EXPECT_EQ(text(p.music.position()), text(21, 1));
    p.ticks(SPEED);
    EXPECT_EQ(text(p.music.position()), text(21, 2));
}

TEST(MusicPlayer, SongEndWrapsToOrderZeroAndPlays) {
    Player p(make_test_module(2));
    p.music.start();
    p.ticks(2 * ORDER_TICKS);
    EXPECT_EQ(text(p.music.position()), text(1, 64));
    for (int t = 0; t < 2 * SPEED; ++t) {
        ASSERT_EQ(p.tick(), TICK_FRAMES);
        EXPECT_EQ(text(p.music.position()), text(0, 1 + t / SPEED));
        EXPECT_TRUE(any_sound(p.out, TICK_FRAMES));
    }
    // A seek past the song's end goes to order 0 as well.
    p.music.seek(9);
    p.ticks(SPEED);
    EXPECT_EQ(text(p.music.position()), text(0, 1));
}

TEST(MusicPlayer, VolumeScalesTheSamplesByVOver64) {
    const std::vector<uint8_t> bytes = make_test_module(1);
    Player full(bytes), half(bytes), none(bytes);
    half.music.set_volume(32);
    none.music.set_volume(0);
    for (Player* p : {&full, &half, &none}) p->music.start();
    int loud = 0;
    for (int t = 0; t < 20; ++t) {
        const int frames = full.tick();
        ASSERT_EQ(half.tick(), frames);
        ASSERT_EQ(none.tick(), frames);
        for (int i = 0; i < 2 * frames; ++i) {
            ASSERT_EQ(half.out[i], full.out[i] / 2) << "tick " << t << " sample " << i;
            ASSERT_EQ(none.out[i], 0);
            loud += full.out[i] > 1000 || full.out[i] < -1000;
        }
    }
    EXPECT_GT(loud, 1000);
    full.music.set_volume(99);
    EXPECT_EQ(full.music.volume(), 64);
    full.music.set_volume(-3);
    EXPECT_EQ(full.music.volume(), 0);
}

// The width moves the voices between the sides and nothing else: mono at 0,
// the module's hard pan at 100 (channel 0 is a left one), the ticks and what
// both sides hold together the same at every width.
TEST(MusicPlayer, StereoWidthIsTheMixAlone) {
    const std::vector<uint8_t> bytes = make_test_module(1);
    const int widths[] = {0, 35, 70, 100};
    std::vector<std::unique_ptr<Player>> players;
    for (const int w : widths) {
        players.push_back(std::make_unique<Player>(bytes));
        players.back()->music.set_stereo(w);
        players.back()->music.start();
    }
    int64_t right[std::size(widths)] = {};
    int widest_sum_difference = 0;
    for (int t = 0; t < 20; ++t) {
        const int frames = players[0]->tick();
        for (size_t w = 1; w < players.size(); ++w) ASSERT_EQ(players[w]->tick(), frames);
        for (int i = 0; i < frames; ++i) {
            const std::vector<int16_t>& mono = players[0]->out;
            ASSERT_EQ(mono[2 * i], mono[2 * i + 1]) << "tick " << t << " frame " << i;
            ASSERT_EQ(players.back()->out[2 * i + 1], 0) << "tick " << t << " frame " << i;
            for (size_t w = 0; w < players.size(); ++w) {
                const std::vector<int16_t>& o = players[w]->out;
                right[w] += std::abs(o[2 * i + 1]);
                widest_sum_difference = std::max(widest_sum_difference, std::abs((o[2 * i] + o[2 * i + 1]) - (mono[2 * i] + mono[2 * i + 1])));
            }
        }
        for (size_t w = 1; w < players.size(); ++w) ASSERT_EQ(text(players[w]->music.position()), text(players[0]->music.position()));
    }
    EXPECT_GT(right[0], 1000000);
    EXPECT_LT(right[1], right[0]);
    EXPECT_LT(right[2], right[1]);
    EXPECT_EQ(right[3], 0);
    // Both sides together are the mono level (11,520 on the square's top), but
    // for the side volumes' rounding on the interpolated edges.
    EXPECT_LE(widest_sum_difference, 32);
}

// A width changed as the music plays (the page's setting) mixes the ticks
// after it at the new width: once the mixer's click ramp of the tick it came
// at is over, they are those of a player begun at that width.
TEST(MusicPlayer, StereoWidthChangesAsItPlays) {
    const std::vector<uint8_t> bytes = make_test_module(1);
    Player changed(bytes), mono(bytes);
    mono.music.set_stereo(0);
    changed.music.start();
    mono.music.start();
    int wide = 0;
    for (int t = 0; t < 40; ++t) {
        if (t == 10) changed.music.set_stereo(0);
        const int frames = changed.tick();
        ASSERT_EQ(mono.tick(), frames);
        for (int i = 0; i < frames; ++i) {
            if (t < 10) wide += changed.out[2 * i] != changed.out[2 * i + 1];
            if (t > 10) {
                ASSERT_EQ(changed.out[2 * i], mono.out[2 * i]) << "tick " << t << " frame " << i;
                ASSERT_EQ(changed.out[2 * i + 1], mono.out[2 * i + 1]) << "tick " << t << " frame " << i;
            }
        }
    }
    EXPECT_GT(wide, 1000);
}

TEST(MusicPlayer, TwoRendersAreByteIdentical) {
    const std::vector<uint8_t> bytes = make_test_module(3, {{0, 5, 1, 3}});
    auto render = [&] {
        Player p(bytes);
        p.music.start();
        p.music.set_volume(40);
        std::vector<int16_t> all;
        for (int t = 0; t < 500; ++t) {
            if (t == 100) p.music.seek(2);
            const int frames = p.tick();
            all.insert(all.end(), p.out.begin(), p.out.begin() + 2 * frames);
        }
        return all;
    };
    EXPECT_EQ(render(), render());
}

// On the virtual clock the position follows the samples: the tick holding
// sample s is rendered, so row n's counter reads from sample 6 * 880 * n on.
TEST(MusicPlayer, VirtualHostPositionsFollowTheSampleClock) {
    const std::string dir = temp_dir("music-virtual");
    const std::vector<uint8_t> bytes = make_test_module(2);
    write_bytes(dir + "/jungle.mod", bytes);
    HostOptions options = test_options();
    options.data_dir = dir;
    VirtualHost host(options);
    ASSERT_TRUE(host.load_module(0xFF, MusicPlayer::RATE, "jungle.mod"));
    host.install_retrace_timer(1);
    host.start_music();
    EXPECT_EQ(text(host.get_music_position()), text(0, 1));
    while (host.now() < 3 * SPEED * TICK_FRAMES + 100) {
        host.idle();
        const uint64_t row = host.now() / (SPEED * TICK_FRAMES);
        ASSERT_EQ(text(host.get_music_position()), text(0, static_cast<int>(row) + 1)) << "sample " << host.now();
    }
    for (int k = 0; k < 30; ++k) {
        host.wait_for_retrace();
        const uint64_t row = host.now() / (SPEED * TICK_FRAMES);
        ASSERT_EQ(host.now(), retrace_sample(host.retrace_count()));
        ASSERT_EQ(text(host.get_music_position()), text(0, static_cast<int>(row) + 1)) << "sample " << host.now();
    }
}

struct CueCase {
    const char* name;
    int orders;
    std::vector<Effect> effects;
    const char* problem;  // "" = the cues are reached
};

const CueCase CUE_CASES[] = {
    {"length 1", 1, {}, "has 1 orders, the show waits for orders 0 to 42"},
    {"length 3", 3, {}, "has 3 orders"},
    {"length 5", 5, {}, "has 5 orders"},
    {"length 10", 10, {}, "has 10 orders"},
    {"length 42", 42, {}, "has 42 orders"},
    {"jump to 0", 43, {{5, 20, 0x0B, 0}}, "order 5 jumps back to order 0"},
    {"jump to itself", 43, {{30, 63, 0x0B, 30}}, "order 30 jumps back to order 30"},
    {"skips an order", 43, {{6, 0, 0x0B, 8}}, "order 6 skips ahead to order 8"},
    {"speed 0", 43, {{12, 3, 0x0F, 0}}, "order 12 stops the song"},
    {"breaks before row 31 everywhere", 43, {}, "never plays a row from 31 on after order 1"},
    {"plain", 43, {}, ""},
    {"jump to the next order", 43, {{4, 10, 0x0B, 5}}, ""},
    {"jump back after a break", 43, {{7, 2, 0x0D, 0}, {7, 3, 0x0B, 0}}, ""},  // row 3 is never played
    {"jumps back at the last cue", 43, {{42, 0, 0x0B, 0}}, ""},
    {"longer song", 60, {{50, 0, 0x0B, 0}}, ""},
};

TEST(MusicPlayer, RequireCuesFindsEverySongThatNeverReachesOrder42) {
    for (const CueCase& c : CUE_CASES) {
        std::vector<Effect> effects = c.effects;
        if (std::string(c.name) == "breaks before row 31 everywhere")
            for (int o = 0; o < c.orders; ++o) effects.push_back({o, 30, 0x0D, 0});
        Player p(make_module_with(c.orders, effects));
        ASSERT_TRUE(p.loaded) << c.name;
        const std::string problem = p.music.require_cues(MUSIC_LAST_CUE_ORDER, MUSIC_ROW_CUE);
        if (*c.problem) {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
            EXPECT_FALSE(p.music.loaded()) << c.name;
        } else {
            EXPECT_EQ(problem, "") << c.name;
            EXPECT_TRUE(p.music.loaded()) << c.name;
        }
    }
}

// The row cue is the caller's: a song whose patterns all break after row 30
// plays the row a cue of counter 31 waits for, never one of counter 40.
TEST(MusicPlayer, RequireCuesLooksForTheRowCueItIsGiven) {
    std::vector<Effect> breaks;
    for (int o = 0; o <= MUSIC_LAST_CUE_ORDER; ++o) breaks.push_back({o, 30, 0x0D, 0});
    const std::vector<uint8_t> module = make_module_with(MUSIC_LAST_CUE_ORDER + 1, breaks);
    const struct {
        MusicPosition cue;
        const char* problem;
    } cases[] = {
        {{2, 31}, ""},
        {{5, 40}, "never plays a row from 39 on after order 4"},
    };
    for (const auto& c : cases) {
        Player p(module);
        ASSERT_TRUE(p.loaded);
        EXPECT_EQ(p.music.require_cues(MUSIC_LAST_CUE_ORDER, c.cue), c.problem) << c.cue.order << ":" << c.cue.row;
    }
}

// Each of these made the show wait forever (the title's waits cannot be
// skipped); now one line says why and every cue still comes.
TEST(Show, ModulesThatNeverReachTheCuesEndOnTheSilentClock) {
    const struct {
        const char* name;
        std::vector<uint8_t> module;
    } cases[] = {{"short-song", make_module_with(3, {})},
                 {"loops-back", make_module_with(43, {{9, 0, 0x0B, 0}})}};
    for (const auto& c : cases) {
        HostOptions o = test_options();
        o.data_dir = write_music(std::string("cues-") + c.name, c.module);
        const TracedShow r = run_traced_show(c.name, show_sequence(), o);
        EXPECT_EQ(r.code, 0) << c.name;
        EXPECT_NE(r.console.find("Music: jungle.mod "), std::string::npos) << r.console;
        EXPECT_NE(r.console.find("the show keeps time without music.\n"), std::string::npos) << r.console;
        // The last effect began at its order, as on the silent clock.
        size_t water = 0;
        for (const TraceLine& line : r.trace)
            if (line.event.rfind("effect run_water_effect 10 64", 0) == 0) ++water;
        EXPECT_EQ(water, 1u) << c.name;
    }
}

TEST(Show, AModuleThatCannotBeLoadedSaysWhyAndTheShowGoesOn) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"empty", {}, "(the file is empty)"},
        {"garbage", GARBAGE, "(not a module format libxmp knows)"},
        {"truncated", [] { auto m = make_test_module(43); m.resize(1100); return m; }(), "cannot be played ("},
        // Order 5 (byte 952 + 5) past the patterns, which are counted from the orders below 128.
        {"missing pattern", [] { auto m = make_test_module(43); m[957] = 200; return m; }(),
         "(order 5 names pattern 200, which the module lacks)"},
    };
    for (const auto& c : cases) {
        HostOptions o = test_options();
        o.data_dir = write_music(std::string("bad-module-") + c.name, c.bytes);
        const EffectEntry nothing[] = {{"nothing", [](Demo&) {}}};
        const TracedShow r = run_traced_show(c.name, nothing, o);
        EXPECT_EQ(r.code, 0) << c.name;
        EXPECT_NE(r.console.find(std::string("Music: jungle.mod cannot be played ")), std::string::npos) << r.console;
        EXPECT_NE(r.console.find(c.why), std::string::npos) << c.name << ": " << r.console;
        EXPECT_NE(r.console.find("the show goes on without music.\n"), std::string::npos) << r.console;
    }
}

// Unmixed ticks (nothing hears them) keep the length and position of every
// tick, through pattern delays, seeks and the song's end, on a small module
// and on the show's own; heard again, the music sounds.
TEST(MusicPlayer, UnmixedTicksKeepTheTickAndPositionSequence) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int ticks;
        int seek_at;  // tick of a seek to order 1, -1 for none
    };
    const Case cases[] = {
        {"delays and a seek", make_test_module(3, {{0, 2, 1, 2}, {1, 5, 3, 4}}), 3 * ORDER_TICKS, 40},
        {"song end", make_test_module(2), 2 * ORDER_TICKS + 50, -1},
        {"the show's module", read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod"), 60000, 3000},
        {"every tempo", every_tempo_module(), 4 * ORDER_TICKS, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player heard(c.bytes), unheard(c.bytes);
        ASSERT_TRUE(heard.loaded && unheard.loaded);
        unheard.music.set_audible(false);
        heard.music.start();
        unheard.music.start();
        heard.music.set_volume(48);
        unheard.music.set_volume(48);
        bool sound = false;
        for (int t = 0; t < c.ticks; ++t) {
            if (t == c.seek_at) {
                heard.music.seek(1);
                unheard.music.seek(1);
            }
            const int frames = heard.tick();
            ASSERT_EQ(unheard.tick(), frames) << "tick " << t;
            ASSERT_EQ(text(unheard.music.position()), text(heard.music.position())) << "tick " << t;
            ASSERT_FALSE(any_sound(unheard.out, frames)) << "tick " << t;
            sound = sound || any_sound(heard.out, frames);
        }
        EXPECT_TRUE(sound);
        // Heard again from its next start (it was started to mix nothing).
        unheard.music.set_audible(true);
        sound = false;
        for (int t = 0; t < 4 * SPEED; ++t) sound = sound || any_sound(unheard.out, unheard.tick());
        EXPECT_FALSE(sound);
        unheard.music.start();
        for (int t = 0; t < 4 * SPEED; ++t) sound = sound || any_sound(unheard.out, unheard.tick());
        EXPECT_TRUE(sound);
    }
}

namespace {

// The largest |sample| of each stereo frame.
std::vector<int> frame_levels(const int16_t* stereo, int frames) {
    std::vector<int> levels;
    for (int i = 0; i < frames; ++i) levels.push_back(std::max(std::abs(stereo[2 * i]), std::abs(stereo[2 * i + 1])));
    return levels;
}

// Checks that `levels` (ending where playback stopped) fall from about
// `full` to silence along the stop ramp: never above the line, nothing after.
void expect_ramp(const std::vector<int>& levels, int full) {
    const int ramp = MusicPlayer::STOP_RAMP_FRAMES;
    ASSERT_GE(static_cast<int>(levels.size()), ramp);
    const size_t first = levels.size() - static_cast<size_t>(ramp);
    for (int i = 0; i < ramp; ++i) {
        const int bound = full * (ramp - i) / ramp + 1;
        ASSERT_LE(levels[first + static_cast<size_t>(i)], bound) << "ramp frame " << i;
    }
    EXPECT_LE(levels.back(), full / ramp + 1);
}

}  // namespace

// A stop fades the looped square to nothing over 5 ms instead of cutting it
// at full level, at any master volume; then the player is silent.
TEST(MusicPlayer, StopRampsToSilenceInsteadOfClicking) {
    const std::vector<uint8_t> bytes = make_test_module(1);
    for (int volume : {64, 20}) {
        Player p(bytes);
        p.music.start();
        p.music.set_volume(volume);
        p.ticks(10);
        const std::vector<int> before = frame_levels(p.out.data(), TICK_FRAMES);
        const int full = *std::max_element(before.begin(), before.end());
        ASSERT_GT(full, 1000 * volume / 64);
        p.music.stop();
        EXPECT_TRUE(p.music.stopping());
        std::vector<int> levels;
        for (int n; (n = p.tick()) > 0;) {
            const std::vector<int> l = frame_levels(p.out.data(), n);
            levels.insert(levels.end(), l.begin(), l.end());
        }
        EXPECT_EQ(static_cast<int>(levels.size()), MusicPlayer::STOP_RAMP_FRAMES) << volume;
        expect_ramp(levels, full);
        EXPECT_GT(levels.front(), full / 2);  // the ramp starts from where the music stands
        EXPECT_FALSE(p.music.started());
        EXPECT_EQ(p.tick(), 0);
    }
}

// A recording ends with the ramp too: the program's end stops the music
// through the host, which renders the ramp into the sink before it closes.
TEST(MusicPlayer, RecordingEndsWithTheStopRamp) {
    struct Capture : ShowSink {
        std::vector<int16_t>* audio_out;
        bool* finished;
        Capture(std::vector<int16_t>* a, bool* f) : audio_out(a), finished(f) {}
        void frame(uint64_t, const uint8_t*, const uint8_t*) override {}
        void audio(const int16_t* stereo, int frames) override { audio_out->insert(audio_out->end(), stereo, stereo + 2 * frames); }
        void finish() override { *finished = true; }
    };
    const std::string dir = temp_dir("music-stop-ramp");
    write_bytes(dir + "/jungle.mod", make_test_module(2));
    HostOptions options = test_options();
    options.data_dir = dir;
    std::vector<int16_t> audio;
    bool finished = false;
    {
        VirtualHost host(options, std::make_unique<Capture>(&audio, &finished));
        ASSERT_TRUE(host.load_module(0xFF, MusicPlayer::RATE, "jungle.mod"));
        host.install_retrace_timer(1);
        host.start_music();
        for (int k = 0; k < 20; ++k) host.wait_for_retrace();
        try {
            host.exit_program(0);
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 0);
        }
    }
    ASSERT_TRUE(finished);
    const std::vector<int> levels = frame_levels(audio.data(), static_cast<int>(audio.size() / 2));
    const int full = *std::max_element(levels.begin(), levels.end() - MusicPlayer::STOP_RAMP_FRAMES);
    ASSERT_GT(full, 1000);
    expect_ramp(levels, full);
}
