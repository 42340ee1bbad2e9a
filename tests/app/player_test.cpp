// The player on the virtual clock: a show begun at a moment (--start) or
// moved by a seek shows and plays from its landing exactly what the whole
// show does from there, frame by frame and sample by sample.
#include "app/play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/show_parts.h"
#include "core/timing.h"
#include "tests/show_capture.h"
#include "tests/support.h"

namespace {

struct Recorded {
    int code = -1;
    std::map<uint64_t, uint64_t> frames;
    std::vector<int16_t> sound;
    std::vector<TraceLine> trace;
};

struct Seek {
    uint64_t at, to;  // asked for in the first poll at or after retrace `at`
};

// The virtual back end, asked by a viewer for seeks.
class SeekingBackend : public VirtualBackend {
public:
    SeekingBackend(std::unique_ptr<ShowSink> sink, std::vector<Seek> seeks)
        : VirtualBackend(std::move(sink)), seeks_(std::move(seeks)) {}
    void start(BackendHost& host) override {
        host_ = &host;
        VirtualBackend::start(host);
    }
    void poll_events() override {
        if (next_ < seeks_.size() && host_->retrace_count() >= seeks_[next_].at) host_->request(PlayerRequest::seek_to(seeks_[next_++].to));
    }

private:
    BackendHost* host_ = nullptr;
    std::vector<Seek> seeks_;
    size_t next_ = 0;
};

// The whole show, or one begun at `start`, or one with seeks.
Recorded record(const std::string& name, uint64_t start = 0, std::vector<Seek> seeks = {}) {
    Recorded r;
    const std::string dir = temp_dir(name);
    HostOptions options = test_options();
    std::ostringstream console;
    options.console = &console;
    options.trace_file = dir + "/trace.txt";
    options.start_retrace = start;
    auto sink = std::make_unique<ShowCapture>(r.frames, &r.sound);
    {
        std::unique_ptr<Host> host;
        if (!seeks.empty()) host = std::make_unique<Host>(options, std::make_unique<SeekingBackend>(std::move(sink), seeks));
        else host = std::make_unique<VirtualHost>(options, std::move(sink));
        r.code = play_show(*host, nullptr, options);
    }
    r.trace = read_trace(options.trace_file);
    return r;
}

const Recorded& whole_show() {
    static const Recorded whole = record("player-whole");
    return whole;
}

// From its landing at `landing` on, `r` is the whole show: every frame, the
// sound from that retrace's sample, the trace.
void expect_whole_show_from(const Recorded& r, uint64_t landing) {
    const Recorded& whole = whole_show();
    EXPECT_EQ(r.code, 0);
    std::map<uint64_t, uint64_t> expected(whole.frames.lower_bound(landing), whole.frames.end());
    std::map<uint64_t, uint64_t> got(r.frames.lower_bound(landing), r.frames.end());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.begin()->first, landing);
    EXPECT_TRUE(got == expected) << got.size() << " frames from " << landing << ", " << expected.size() << " expected";
    // The sound from the landing's sample: the end of what was recorded.
    const size_t from = 2 * retrace_sample(landing);
    ASSERT_LE(from, whole.sound.size());
    const size_t tail = whole.sound.size() - from;
    ASSERT_GE(r.sound.size(), tail);
    EXPECT_TRUE(std::equal(whole.sound.begin() + static_cast<std::ptrdiff_t>(from), whole.sound.end(),
                           r.sound.end() - static_cast<std::ptrdiff_t>(tail)))
        << "the sound after retrace " << landing << " differs";
    std::vector<std::string> expected_trace, got_trace;
    for (const TraceLine& l : whole.trace)
        if (l.retrace >= landing) expected_trace.push_back(std::to_string(l.retrace) + " " + l.event);
    // The trace says what the run did: after a seek back, it goes on from the landing.
    size_t last_run = 0;
    for (size_t i = 1; i < r.trace.size(); ++i)
        if (r.trace[i].retrace < r.trace[i - 1].retrace) last_run = i;
    for (size_t i = last_run; i < r.trace.size(); ++i)
        if (r.trace[i].retrace >= landing) got_trace.push_back(std::to_string(r.trace[i].retrace) + " " + r.trace[i].event);
    const auto differ = std::mismatch(got_trace.begin(), got_trace.end(), expected_trace.begin(), expected_trace.end());
    EXPECT_TRUE(differ.first == got_trace.end() && differ.second == expected_trace.end())
        << "the trace differs at \"" << (differ.first == got_trace.end() ? "(its end)" : *differ.first)
        << "\", the whole show has \"" << (differ.second == expected_trace.end() ? "(its end)" : *differ.second) << "\"";
}

TEST(Player, StartingAtAMomentIsTheWholeShowFromThere) {
    const ShowTimeline& t = show_timeline();
    const struct {
        const char* where;
        uint64_t retrace;
    } moments[] = {
        {"in the title's wait for its second picture", 400},
        {"mid-insect", t.parts[1].start + 1000},
        {"the first retrace of the water", t.parts[3].start},
        {"the last second", t.length - 70},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.where);
        const Recorded r = record("player-start", m.retrace);
        // Nothing before the moment is shown, heard or traced.
        EXPECT_EQ(r.frames.begin()->first, m.retrace);
        EXPECT_EQ(r.sound.size(), whole_show().sound.size() - 2 * retrace_sample(m.retrace));
        expect_whole_show_from(r, m.retrace);
    }
}

TEST(Player, ASeekLandsOnTheWholeShowsMoment) {
    const ShowTimeline& t = show_timeline();
    const struct {
        const char* how;
        std::vector<Seek> seeks;
    } cases[] = {
        {"on, from the start again", {{300, 2100}}},
        {"back, from the start again", {{5000, 1500}}},
        {"to a part's start", {{800, t.parts[4].start}}},
        {"on again as the first lands: on from there", {{300, 1000}, {1000, 2100}}},
        {"back to the beginning", {{2000, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const Recorded r = record("player-seek", 0, c.seeks);
        const uint64_t to = c.seeks.back().to;
        if (to == 0) {
            // The beginning: the whole show again, from its start-up.
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.frames.rbegin()->second, whole_show().frames.rbegin()->second);
            EXPECT_EQ(r.frames.size(), whole_show().frames.size());
        } else {
            expect_whole_show_from(r, to);
        }
    }
}

TEST(Player, MovesGoWhereAPlayersKeysDo) {
    const ShowTimeline& t = show_timeline();
    const uint64_t water = t.parts[3].start;
    const auto at = [&](uint64_t retrace) {
        ShowMoment m;
        m.retrace = retrace;
        m.part = part_at(t, retrace);
        return m;
    };
    const struct {
        PlayerMove move;
        uint64_t from;
        std::optional<uint64_t> to;
    } cases[] = {
        {PlayerMove::Forward, 100, 100 + PLAYER_STEP_RETRACES},
        {PlayerMove::Forward, t.length - 10, t.length - 1},  // clamped to the show's last retrace
        {PlayerMove::Back, 1000, 1000 - PLAYER_STEP_RETRACES},
        {PlayerMove::Back, 100, 0},
        {PlayerMove::PartAfter, water + 5, t.parts[4].start},
        {PlayerMove::PartAfter, t.parts.back().start + 5, std::nullopt},  // no part after the last
        {PlayerMove::PartBefore, water + 1000, water},                   // this part's start first
        {PlayerMove::PartBefore, water + 10, t.parts[2].start},          // just begun: the one before
        {PlayerMove::PartBefore, 10, 0},
        {PlayerMove::Beginning, 5000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(player_target(c.move, t, at(c.from)), c.to) << static_cast<int>(c.move) << " from " << c.from;
    EXPECT_EQ(player_target(PlayerMove::Forward, ShowTimeline{}, at(100)), std::nullopt);
}

}  // namespace
