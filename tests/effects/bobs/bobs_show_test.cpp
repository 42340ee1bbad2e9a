// The bobs effect in a show on the virtual clock: its stages, the switch of
// objects, Escape and the shortages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "effects/bobs/bobs.h"
#include "tests/support.h"

namespace {

// Records the music order at every read and, for each retrace, how many
// screen bytes are lit (not the ground, 0) and the area of the box round them.
class WatchingHost : public WatchedHost {
public:
    explicit WatchingHost(const HostOptions& options) : WatchedHost(options) {
        watch().on_read = [this](MusicPosition& p) { reads.push_back({retrace_count(), p.order}); };
        watch().after_wait = [this] { count_lit(); };
    }
    struct Read {
        uint64_t retrace;
        int order;
    };
    std::vector<Read> reads;
    std::map<uint64_t, int> lit;
    std::map<uint64_t, int> spread;

private:
    void count_lit() {
        int count = 0, x0 = SCREEN_WIDTH, x1 = -1, y0 = SCREEN_HEIGHT, y1 = -1;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (screen()[y * SCREEN_WIDTH + x] != 0) {
                    ++count;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        lit[retrace_count()] = count;
        spread[retrace_count()] = count ? (x1 - x0 + 1) * (y1 - y0 + 1) : 0;
    }
};

struct BobsShow {
    int code = -1;
    std::string console;
    std::vector<TraceLine> lines;  // from the effect's start, keys left out
    std::vector<WatchingHost::Read> reads;
    std::map<uint64_t, int> lit;
    std::map<uint64_t, int> spread;
    uint8_t last_key = 0xFF;

    uint64_t start() const { return lines.at(1).retrace; }  // the palette, before the first wait
    std::vector<std::string> events() const {
        std::vector<std::string> e;
        for (size_t i = 1; i < lines.size(); ++i) e.push_back(lines[i].event);
        return e;
    }
    // The retrace of the first line after index `from` that is `event`.
    uint64_t retrace_of(const std::string& event, size_t from = 0) const {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].event == event) return lines[i].retrace;
        return UINT64_MAX;
    }
    uint64_t first_read(int order, uint64_t after = 0) const {
        for (const auto& r : reads)
            if (r.retrace > after && r.order >= order) return r.retrace;
        return UINT64_MAX;
    }
};

template <int ORDER>
void seek_to(Demo& demo) {
    demo.host.seek_music(ORDER, 0);
}

BobsShow run_bobs_show(const std::string& name, void (*seek)(Demo&), std::vector<KeyEvent> keys = {},
                       uint64_t fail_alloc = 0) {
    HostOptions o = test_options();
    o.key_events = std::move(keys);
    o.fail_alloc = fail_alloc;
    const EffectEntry sequence[] = {{"seek", seek}, {"run_bobs_effect", run_bobs_effect}};
    BobsShow show;
    const TracedShow run = run_traced_show<WatchingHost>(name, sequence, o, [&](WatchingHost& host) {
        show.reads = host.reads;
        show.lit = host.lit;
        show.spread = host.spread;
        show.last_key = host.last_key();
    });
    show.code = run.code;
    show.console = run.console;
    bool in_effect = false;
    for (const TraceLine& t : run.trace) {
        if (t.event.rfind("effect run_bobs_effect", 0) == 0) in_effect = true;
        if (in_effect && t.event.rfind("key ", 0) != 0) show.lines.push_back(t);
    }
    return show;
}

std::vector<std::string> expected_events(bool switched) {
    std::vector<std::string> e = {"palette 0 256", "alloc 40000 ok", "alloc 40000 ok", "alloc 64000 ok"};
    if (switched)
        for (const char* s : {"free", "free", "free", "alloc 40000 ok", "alloc 40000 ok", "alloc 64000 ok"})
            e.push_back(s);
    for (const char* s : {"seek 24", "free", "free", "free"}) e.push_back(s);
    for (int i = 0; i < 63; ++i) e.push_back("palette 0 256");
    for (const char* s : {"free", "free", "free", "exit 0"}) e.push_back(s);  // the program's end
    return e;
}

double mean_spread(const BobsShow& s, int order) {
    double sum = 0;
    int n = 0;
    for (const auto& r : s.reads)
        if (r.order == order && r.retrace > s.start()) sum += s.spread.at(r.retrace), ++n;
    return n ? sum / n : -1;
}

TEST(BobsEffect, RunsItsStagesSwitchesAtOrder21AndEndsAtOrder24) {
    const BobsShow s = run_bobs_show("bobs-stages", seek_to<17>);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.events(), expected_events(true));
    // The switch follows the first pass that sees order 21, the end the first
    // that sees 24 after it; the fade takes 63 retraces.
    const uint64_t switched = s.retrace_of("free");
    EXPECT_EQ(switched, s.first_read(21));
    const uint64_t end = s.retrace_of("seek 24");
    EXPECT_EQ(end, s.first_read(24, switched));
    EXPECT_EQ(s.lines.at(s.lines.size() - 4).retrace, end + 63);
    // Close, the figure spreads over the screen; it flies away and turns
    // small (order 19), then comes back.
    EXPECT_GT(mean_spread(s, 17), 3 * mean_spread(s, 19));
    EXPECT_GT(s.spread.at(switched), 3 * mean_spread(s, 19));
    EXPECT_EQ(s.last_key, 0);
}

TEST(BobsEffect, WithTheMusicFarAheadEveryStageRunsOnePass) {
    const BobsShow s = run_bobs_show("bobs-ahead", seek_to<30>);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.events(), expected_events(true));
    const uint64_t r0 = s.start();
    EXPECT_EQ(s.retrace_of("free"), r0 + 4);
    EXPECT_EQ(s.retrace_of("seek 24"), r0 + 6);
    // The first projection shows at the first pass; after the switch two
    // frames of ground only.
    for (uint64_t k = 1; k <= 4; ++k) EXPECT_GT(s.lit.at(r0 + k), 0) << k;
    EXPECT_EQ(s.lit.at(r0 + 5), 0);
    EXPECT_EQ(s.lit.at(r0 + 6), 0);
}

struct EscapeCase {
    const char* name;
    bool ahead;          // the music far ahead (one pass a stage) or at order 17
    uint64_t press;      // retraces after the effect's start
    bool release;        // released at the same retrace, before the pass looks
    bool switched;
    uint64_t ends_after; // the seek, retraces after the start
};

class BobsEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(BobsEscape, EndsOnlyWhileHeldAtTheEndOfAPass) {
    const EscapeCase& c = GetParam();
    const uint64_t r0 = run_bobs_show(std::string(c.name) + "-probe", seek_to<30>).start();
    std::vector<KeyEvent> keys = {{1, r0 + c.press}};
    if (c.release) keys.push_back({129, r0 + c.press});
    const BobsShow s = run_bobs_show(c.name, c.ahead ? seek_to<30> : seek_to<17>, keys);
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(s.start(), r0);
    EXPECT_EQ(s.events(), expected_events(c.switched));
    EXPECT_EQ(s.retrace_of("seek 24"), r0 + c.ends_after);
    EXPECT_EQ(s.last_key, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BobsEscape,
                         ::testing::Values(EscapeCase{"held_in_the_build_up", false, 100, false, false, 100},
                                           EscapeCase{"held_after_the_switch", true, 5, false, true, 5},
                                           EscapeCase{"short_press_not_seen", true, 2, true, true, 6}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct ShortageCase {
    const char* name;
    bool ahead;
    uint64_t fail_alloc;  // counted from the program's start: start-up takes six
    const char* failed;
    bool switched;
};

class BobsShortage : public ::testing::TestWithParam<ShortageCase> {};

TEST_P(BobsShortage, EndsWithTheMessageAndCode1) {
    const ShortageCase& c = GetParam();
    const BobsShow s = run_bobs_show(c.name, c.ahead ? seek_to<30> : seek_to<17>, {}, c.fail_alloc);
    EXPECT_EQ(s.code, 1);
    EXPECT_NE(s.console.find("Désolé, il manque de la mémoire (?!?)\n"), std::string::npos) << s.console;
    const std::vector<std::string> e = s.events();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e.back(), "exit 1");
    EXPECT_EQ(e[e.size() - 2], c.failed);
    EXPECT_EQ(std::count(e.begin(), e.end(), "free"), c.switched ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BobsShortage,
                         ::testing::Values(ShortageCase{"first_list", false, 7, "alloc 40000 fail", false},
                                           ShortageCase{"bob_buffer", false, 9, "alloc 64000 fail", false},
                                           ShortageCase{"list_at_the_switch", true, 10, "alloc 40000 fail", true},
                                           ShortageCase{"buffer_at_the_switch", true, 12, "alloc 64000 fail", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
