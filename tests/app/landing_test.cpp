// Landings with the drawing nobody sees left out on the way (Host::frame_unseen):
// the show begun at a moment shows, colours, plays and traces from there what
// the whole show does. The moments: every part's first and last retraces,
// every cue of the cue sheet, and 300 seeded random retraces (in shards, so
// that CTest spreads them over the processors).
#include "app/play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "app/show_parts.h"
#include "core/timing.h"
#include "driver/cues.h"
#include "tests/show_capture.h"
#include "tests/support.h"

namespace {

// How long after a landing the run goes on, compared: longer than
// any frame stays on the screen, so that a frame or state left wrong by a
// skipped drawing would show.
constexpr uint64_t AFTER_LANDING = 2 * FRAME_SHOWN_RETRACES;
constexpr int RANDOM_LANDINGS = 300;
constexpr int SHARDS = 6;

struct ShowRun {
    std::map<uint64_t, uint64_t> frames;  // retrace → hash of the screen and colour table shown
    std::vector<int16_t> sound;
    std::vector<TraceLine> trace;
    std::vector<std::pair<uint64_t, MusicPosition>> reads;  // every music position the show read
};

// The virtual back end, closed by the viewer at retrace `stop` (never for
// 0), keeping the music positions the show reads.
class WatchingBackend : public VirtualBackend {
public:
    WatchingBackend(std::unique_ptr<ShowSink> sink, uint64_t stop, ShowRun& run)
        : VirtualBackend(std::move(sink)), stop_(stop), run_(run) {}
    void start(BackendHost& host) override {
        host_ = &host;
        VirtualBackend::start(host);
    }
    void poll_events() override {
        if (stop_ && host_->retrace_count() >= stop_) host_->close();
    }
    MusicPosition heard_position() override {
        const MusicPosition p = VirtualBackend::heard_position();
        run_.reads.emplace_back(host_->retrace_count(), p);
        return p;
    }

private:
    uint64_t stop_;
    ShowRun& run_;
    BackendHost* host_ = nullptr;
};

ShowRun run_show(uint64_t start, uint64_t stop) {
    ShowRun r;
    const std::string dir = temp_dir("landing");
    HostOptions options = test_options();
    std::ostringstream console;
    options.console = &console;
    options.trace_file = dir + "/trace.txt";
    options.start_retrace = start;
    {
        Host host(options, std::make_unique<WatchingBackend>(std::make_unique<ShowCapture>(r.frames, &r.sound), stop, r));
        EXPECT_EQ(play_show(host, nullptr, options), 0);
    }
    r.trace = read_trace(options.trace_file);
    return r;
}

const ShowRun& whole_show() {
    static const ShowRun whole = run_show(0, 0);
    return whole;
}

std::vector<std::string> trace_between(const std::vector<TraceLine>& trace, uint64_t from, uint64_t to) {
    std::vector<std::string> lines;
    for (const TraceLine& l : trace)
        if (l.retrace >= from && l.retrace < to) lines.push_back(std::to_string(l.retrace) + " " + l.event);
    return lines;
}

// The show begun at `landing` and run on to `stop` (its end for 0) shows
// the whole show's frames, plays its sound and traces its events.
void expect_landing(uint64_t landing, uint64_t stop) {
    SCOPED_TRACE("landing at retrace " + std::to_string(landing));
    const ShowRun& whole = whole_show();
    if (stop >= show_timeline().length) stop = 0;
    const ShowRun r = run_show(landing, stop);
    const uint64_t end = stop ? std::min(stop, whole.frames.rbegin()->first) : whole.frames.rbegin()->first;
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(r.frames.begin()->first, landing);
    int differing = 0;
    uint64_t first_differing = 0;
    for (uint64_t k = landing; k <= end; ++k) {
        const auto got = r.frames.find(k), expected = whole.frames.find(k);
        if (expected == whole.frames.end()) continue;  // the whole show has no picture there either
        if (got == r.frames.end() || got->second != expected->second) {
            if (differing++ == 0) first_differing = k;
        }
    }
    EXPECT_EQ(differing, 0) << "frames differ from retrace " << first_differing;
    // The sound from the landing's sample up to the stop (a stop ramps the music out).
    const size_t from = 2 * retrace_sample(landing);
    const size_t length = stop ? 2 * (retrace_sample(stop) - retrace_sample(landing)) : whole.sound.size() - from;
    ASSERT_LE(from + length, whole.sound.size());
    ASSERT_GE(r.sound.size(), length);
    EXPECT_TRUE(std::equal(r.sound.begin(), r.sound.begin() + static_cast<std::ptrdiff_t>(length),
                           whole.sound.begin() + static_cast<std::ptrdiff_t>(from)))
        << "the sound after the landing differs";
    const uint64_t trace_end = stop ? stop : UINT64_MAX;
    EXPECT_EQ(trace_between(r.trace, landing, trace_end), trace_between(whole.trace, landing, trace_end));
}

// The first retrace at which the show reads a position past `cue`.
uint64_t cue_retrace(const ShowRun& whole, const ShowCue& cue) {
    for (const auto& [retrace, p] : whole.reads) {
        const bool reached = cue.kind == CueKind::PollRow ? p.order == cue.order && p.row >= cue.row : p.order >= cue.order;
        if (reached) return retrace;
    }
    return 0;
}

TEST(Landing, AtEveryPartsFirstAndLastRetraces) {
    const ShowTimeline& t = show_timeline();
    std::set<uint64_t> moments;
    for (size_t i = 0; i < t.parts.size(); ++i) {
        moments.insert(std::max<uint64_t>(t.parts[i].start, 1));
        moments.insert((i + 1 < t.parts.size() ? t.parts[i + 1].start : t.length) - 1);
    }
    for (const uint64_t m : moments) expect_landing(m, m + AFTER_LANDING);
}

TEST(Landing, AtEveryCue) {
    const ShowRun& whole = whole_show();
    std::set<uint64_t> moments;
    for (const ShowCue& cue : SHOW_CUES) {
        if (cue.kind != CueKind::PollOrder && cue.kind != CueKind::PassOrder && cue.kind != CueKind::PollRow) continue;
        const uint64_t at = cue_retrace(whole, cue);
        ASSERT_GT(at, 0u) << "no read reaches order " << int{cue.order};
        // The pass that takes the cue, and the frames around it.
        for (const uint64_t m : {at - 1, at, at + 1, at + 2}) moments.insert(m);
    }
    for (const uint64_t m : moments) expect_landing(m, m + AFTER_LANDING);
}

class RandomLandings : public testing::TestWithParam<int> {};

TEST_P(RandomLandings, AreTheWholeShows) {
    const uint64_t length = show_timeline().length;
    std::mt19937_64 random(40);
    std::uniform_int_distribution<uint64_t> retrace(1, length - 1);
    for (int i = 0; i < RANDOM_LANDINGS; ++i) {
        const uint64_t m = retrace(random);
        if (i % SHARDS == GetParam()) expect_landing(m, m + AFTER_LANDING);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomLandings, testing::Range(0, SHARDS));

}  // namespace
