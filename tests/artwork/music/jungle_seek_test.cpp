// The built jungle.mod against the cuts the whole show makes on the virtual
// clock: the table of seeks, and the balance of the show's sound.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/sequence.h"
#include "core/timing.h"
#include "driver/cues.h"
#include "effects/greetings/greetings.h"
#include "tools/seek_probe.h"
#include "tests/support.h"

namespace {

struct ShowProbe : SeekProbeHost {
    explicit ShowProbe(const HostOptions& options)
        : SeekProbeHost(options, read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod")) {}
};

struct ProbedShow {
    int code = -1;
    std::vector<TraceLine> trace;
    std::vector<SeekRecord> seeks;
    double left_db = 0.0, right_db = 0.0;
};

const ProbedShow& probed_show() {
    static const ProbedShow result = [] {
        ProbedShow p;
        const TracedShow show = run_traced_show<ShowProbe>("jungle-seeks", show_sequence(), test_options(),
                                                           [&](ShowProbe& host) {
                                                               p.seeks = host.seeks();
                                                               double l = 0.0, r = 0.0;
                                                               const std::vector<int16_t>& a = host.audio();
                                                               for (size_t i = 0; i + 1 < a.size(); i += 2) {
                                                                   l += double(a[i]) * a[i];
                                                                   r += double(a[i + 1]) * a[i + 1];
                                                               }
                                                               p.left_db = 10.0 * std::log10(l);
                                                               p.right_db = 10.0 * std::log10(r);
                                                           });
        p.code = show.code;
        p.trace = show.trace;
        return p;
    }();
    return result;
}

enum class Cut {
    REPLAY,  // the effect ends on reaching the order and seeks it
    JUMP,    // the effect ends by its own length and seeks ahead
};

struct ExpectedSeek {
    const char* what;
    int from_order, to_order;
    Cut cut;
    int max_replayed;  // rows heard twice (a replay)
};

// The show's seeks in order. A replay must strike nothing on the rows it
// plays again; a jump must land on a bar line (within a row) with the new
// order covering the old voices.
// The orders are the cue sheet's: the flight's path ends in the order the
// insect's seek began.
const ExpectedSeek SEEKS[] = {
    {"insect end", end_order(ShowEffect::Insect), seek_order(ShowEffect::Insect), Cut::REPLAY, 1},
    {"flight's path end", seek_order(ShowEffect::Insect), seek_order(ShowEffect::Clouds), Cut::JUMP, 0},
    {"water's fade", end_order(ShowEffect::Water), seek_order(ShowEffect::Water), Cut::REPLAY, 12},
    {"bobs' end", end_order(ShowEffect::Bobs), seek_order(ShowEffect::Bobs), Cut::REPLAY, 1},
};

TEST(JungleSeeks, EveryCutOfTheShowIsComposedFor) {
    const ProbedShow& show = probed_show();
    ASSERT_EQ(show.code, 0);
    ASSERT_EQ(show.seeks.size(), std::size(SEEKS));
    for (size_t i = 0; i < show.seeks.size(); ++i) {
        const SeekRecord& s = show.seeks[i];
        const ExpectedSeek& e = SEEKS[i];
        SCOPED_TRACE(e.what);
        EXPECT_EQ(s.from_order, e.from_order);
        EXPECT_EQ(s.to_order, e.to_order);
        ASSERT_TRUE(s.applied);
        if (e.cut == Cut::REPLAY) {
            EXPECT_GE(s.replayed, 1);
            EXPECT_LE(s.replayed, e.max_replayed);
            EXPECT_EQ(s.struck_db, SeekProbeHost::SILENCE_DB) << "the replayed rows strike notes again";
        } else {
            EXPECT_EQ(s.replayed, 0);
            EXPECT_LE(std::abs(s.bar_offset), 1);
            EXPECT_GT(s.struck_db, -40.0) << "the new order's first row is empty";
            EXPECT_LE(s.ring_db, s.after_db - 30.0) << "old voices ring over the new order";
        }
    }
}

// Each segment begins in the section composed for it (a seek still waiting
// for its row step counts as its order), and the music leaves the greetings'
// pebble a short recession after the scroll before the closing chord.
TEST(JungleSeeks, EverySegmentBeginsInItsSection) {
    const ProbedShow& show = probed_show();
    ASSERT_EQ(show.code, 0);
    struct Segment {
        const char* effect;
        int first_order, last_order;
    };
    // Where the cue sheet sends the music; the greetings begin after the
    // dissolve's 500 passes, two orders on.
    const int dissolve = seek_order(ShowEffect::Bobs);
    const Segment segments[] = {
        {"run_title_sequence", 0, 0},
        {"run_insect_effect", end_order(ShowEffect::Title), end_order(ShowEffect::Title)},
        {"run_cloud_flight", seek_order(ShowEffect::Insect), seek_order(ShowEffect::Insect)},
        {"run_water_effect", seek_order(ShowEffect::Clouds), seek_order(ShowEffect::Clouds)},
        {"run_bobs_effect", seek_order(ShowEffect::Water), seek_order(ShowEffect::Water)},
        {"run_texture_dissolve", dissolve, dissolve},
        {"run_greetings_effect", dissolve + 2, dissolve + 2},
    };
    uint64_t greetings = 0, fade = 0;
    size_t seen = 0;
    for (const TraceLine& line : show.trace) {
        std::istringstream in(line.event);
        std::string event, name;
        int order = 0, row = 0;
        in >> event;
        if (event == "volume" && greetings && !fade) fade = line.retrace;
        if (event != "effect") continue;
        in >> name >> order >> row;
        if (row == 64) ++order;  // the seek lands at the next row step
        ASSERT_LT(seen, std::size(segments));
        const Segment& s = segments[seen++];
        EXPECT_EQ(name, s.effect);
        EXPECT_GE(order, s.first_order) << name;
        EXPECT_LE(order, s.last_order) << name;
        if (name == "run_greetings_effect") greetings = line.retrace;
    }
    EXPECT_EQ(seen, std::size(segments));
    // The scroll: one wait, then a text row every two retraces.
    const double recession = double(fade) - double(greetings + 1 + GREETINGS_TICKS_PER_ROW * GREETINGS_SCROLL_STEPS);
    EXPECT_GE(recession / RETRACES_PER_SECOND, 2.0);
    EXPECT_LE(recession / RETRACES_PER_SECOND, 4.0);
}

TEST(JungleSeeks, TheShowSoundsAsLoudOnTheLeftAsOnTheRight) {
    const ProbedShow& show = probed_show();
    ASSERT_EQ(show.code, 0);
    EXPECT_NEAR(show.left_db, show.right_db, 0.5);
}

}  // namespace
