// The built jungle.mod played from order 0 at 44,000 Hz through the host's
// player, tick by tick: the show's cue durations, the peak and the silences.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "driver/cues.h"
#include "host/music.h"
#include "tests/support.h"

namespace {

constexpr int ORDERS = MUSIC_LAST_CUE_ORDER + 1;

struct Playback {
    std::vector<double> start = std::vector<double>(ORDERS + 1, -1.0);  // seconds; [43] = song end
    int peak = 0;                     // largest |sample| at volume 64
    double longest_quiet = 0.0;       // below -50 dBFS, from the start until the last order begins
    std::vector<double> energy = std::vector<double>(ORDERS, 0.0);  // sum of squares, both channels
    std::vector<double> samples = std::vector<double>(ORDERS, 0.0);
};

const Playback& playback() {
    static const Playback result = [] {
        Playback p;
        const std::vector<uint8_t> mod = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod");
        MusicPlayer player;
        if (!player.load(mod.data(), mod.size())) return p;
        player.start();
        std::vector<int16_t> tick(2 * MusicPlayer::MAX_TICK_FRAMES);
        const double quiet_level = 32768.0 * std::pow(10.0, -50.0 / 20.0);
        long frames = 0;
        double quiet = 0.0;
        int last_order = -1;
        for (int guard = 0; guard < 100000; ++guard) {
            const int n = player.render_tick(tick.data());
            const int order = player.position().order;
            if (order < last_order) break;  // wrapped to order 0: the song's end
            if (order != last_order) p.start[static_cast<size_t>(order)] = double(frames) / MusicPlayer::RATE;
            last_order = order;
            double energy = 0.0;
            for (int i = 0; i < 2 * n; ++i) {
                const int v = tick[static_cast<size_t>(i)];
                p.peak = std::max(p.peak, std::abs(v));
                energy += double(v) * v;
            }
            p.energy[static_cast<size_t>(order)] += energy;
            p.samples[static_cast<size_t>(order)] += 2.0 * n;
            // Quietness is judged tick by tick (about 15 ms).
            if (order < MUSIC_LAST_CUE_ORDER && std::sqrt(energy / (2 * n)) < quiet_level) {
                quiet += double(n) / MusicPlayer::RATE;
                p.longest_quiet = std::max(p.longest_quiet, quiet);
            } else {
                quiet = 0.0;
            }
            frames += n;
        }
        p.start[ORDERS] = double(frames) / MusicPlayer::RATE;
        return p;
    }();
    return result;
}

double seconds(int first, int after_last) {
    return playback().start[static_cast<size_t>(after_last)] - playback().start[static_cast<size_t>(first)];
}
double retraces(int order) { return seconds(order, order + 1) * RETRACES_PER_SECOND; }

TEST(JungleCues, EveryOrderPlaysOnceInOrder) {
    for (int order = 0; order <= ORDERS; ++order) {
        EXPECT_GE(playback().start[static_cast<size_t>(order)], 0.0) << "order " << order << " never started";
        if (order > 0) {
            EXPECT_GT(seconds(order - 1, order), 0.0) << order;
        }
    }
}

TEST(JungleCues, OrderDurationsMeetTheCueSheet) {
    struct Span {
        int first, last;
        double min_s, max_s;
    };
    // The spans between the show's cues (driver/cues.h).
    const int title_build = cue_order(ShowEffect::Title, 0), insect = end_order(ShowEffect::Title);
    const int clouds = seek_order(ShowEffect::Insect), water = seek_order(ShowEffect::Clouds);
    const int bobs = seek_order(ShowEffect::Water), dissolve = seek_order(ShowEffect::Bobs);
    const std::array<int, 6> stage = cue_orders<6>(ShowEffect::Bobs);
    const int closing = end_order(ShowEffect::Greetings);
    const Span sheet[] = {
        {0, title_build - 1, 10.0, 16.0},     // first title picture
        {title_build, insect - 1, 5.0, 8.0},  // second and third pictures
        {insect, clouds - 1, 25.0, 35.0},     // insect fly-by
        {clouds, water - 1, 8.1, 1e9},        // cloud flight: the insect's fade and the 500 frames (563 retraces) end before the cue
        {water, bobs - 1, 20.0, 35.0},        // water
        {bobs, stage[0] - 1, 12.0, 25.0},     // bobs build-up and turning
        {stage[1], stage[2] - 1, 3.0, 8.0},   // the figure turns far away
        {stage[3], stage[4] - 1, 2.5, 5.0},   // the outline drifts away
        {stage[4], stage[5] - 1, 8.0, 20.0},  // the outline turns
        {dissolve, closing - 1, 46.5, 48.5},  // the bobs' fade, 500 dissolve passes, the 2,560-retrace scroll
                                              // (44.6 s together), then 2-4 s of the pebble receding
        {closing, closing, 2.0, 1e9},         // the closing fade
    };
    for (const Span& s : sheet) {
        const double d = seconds(s.first, s.last + 1);
        EXPECT_GE(d, s.min_s) << "orders " << s.first << "-" << s.last;
        EXPECT_LE(d, s.max_s) << "orders " << s.first << "-" << s.last;
    }
}

TEST(JungleCues, TheBobFigureReturnsNearItsStartDepth) {
    // It flies away while the order of its first stage's cue plays, and
    // comes back while that of its third's.
    const std::array<int, 6> stage = cue_orders<6>(ShowEffect::Bobs);
    const double away = retraces(stage[0]), back = retraces(stage[2]);
    const double far = 2200.0 + 110.0 * away;
    EXPECT_GE(far, 20000.0);
    EXPECT_LE(far, 45000.0);
    EXPECT_LE(std::fabs(110.0 * away - 120.0 * back), 600.0);
}

// RMS level of some orders together, dBFS.
double level_db(std::initializer_list<int> orders) {
    double e = 0.0, n = 0.0;
    for (int o : orders) {
        e += playback().energy[static_cast<size_t>(o)];
        n += playback().samples[static_cast<size_t>(o)];
    }
    return 10.0 * std::log10(e / n / (32768.0 * 32768.0));
}

TEST(JungleCues, BreakdownsSitSixDecibelsBelowTheFullSections) {
    const double full = level_db({3, 4, 5, 6, 16, 17, 22, 23, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41});
    struct Breakdown {
        const char* name;
        std::initializer_list<int> orders;
    };
    const Breakdown breakdowns[] = {
        {"clouds", {7}}, {"water", {11, 12, 13, 14}}, {"the figure far away", {19}}, {"dissolve", {24, 25, 26}}};
    for (const Breakdown& b : breakdowns) {
        for (int order : b.orders) EXPECT_LE(level_db({order}), full - 6.0) << b.name << ", order " << order;
    }
}

TEST(JungleCues, PeaksStayOneDecibelBelowFullScale) {
    ASSERT_GT(playback().peak, 0);
    EXPECT_LE(20.0 * std::log10(playback().peak / 32768.0), -1.0);
}

TEST(JungleCues, NoSilenceLongerThanTwoSecondsBeforeTheLastOrder) {
    ASSERT_GT(playback().start[MUSIC_LAST_CUE_ORDER], 0.0);
    EXPECT_LE(playback().longest_quiet, 2.0);
}

}  // namespace
