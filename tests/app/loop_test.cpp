// --loop on the virtual clock: every loop is the whole show again, as a fresh
// run has it (trace, frames, sound), the first from --start when one is
// given, and one segment loops alone; the heap the loops leave stays flat.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/play.h"
#include "app/segment.h"
#include "core/timing.h"
#include "host/virtual/virtual_host.h"
#include "tests/support.h"

namespace {

struct Frame {
    uint64_t retrace, hash;
    bool operator==(const Frame&) const = default;
};

// One run of the program's loop: what each loop showed and played, and the
// heap in use as each loop after the first began.
struct Loops {
    int code = -1;
    std::vector<std::vector<Frame>> frames;
    std::vector<int16_t> sound;  // all loops'
    std::vector<std::vector<TraceLine>> trace;
    std::vector<size_t> heap;
};

class LoopCapture : public ShowSink {
public:
    explicit LoopCapture(Loops& loops) : loops_(loops) {}
    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override {
        // A retrace count lower than the last one: the next loop has begun.
        if (loops_.frames.empty() || retrace <= loops_.frames.back().back().retrace) {
            if (!loops_.frames.empty()) loops_.heap.push_back(mallinfo2().uordblks);
            loops_.frames.emplace_back();
        }
        uint64_t h = 14695981039346656037ull;
        for (size_t i = 0; i < SCREEN_BYTES; ++i) h = (h ^ screen[i]) * 1099511628211ull;
        for (size_t i = 0; i < DAC_BYTES; ++i) h = (h ^ dac[i]) * 1099511628211ull;
        loops_.frames.back().push_back({retrace, h});
    }
    void audio(const int16_t* stereo, int frames) override {
        loops_.sound.insert(loops_.sound.end(), stereo, stereo + 2 * frames);
    }
    void finish() override {}

private:
    Loops& loops_;
};

Loops play(const std::string& name, uint64_t loops, uint64_t start = 0, const char* segment = nullptr) {
    Loops r;
    const std::string dir = temp_dir(name);
    HostOptions options = test_options();
    std::ostringstream console;
    options.console = &console;
    options.trace_file = dir + "/trace.txt";
    options.loops = loops;
    options.start_retrace = start;
    {
        VirtualHost host(options, std::make_unique<LoopCapture>(r));
        r.code = play_show(host, segment ? find_segment(segment) : nullptr, options);
    }
    // The trace split where each loop ends ("loop", the last one "exit 0").
    r.trace.emplace_back();
    for (const TraceLine& line : read_trace(options.trace_file)) {
        r.trace.back().push_back(line);
        if (line.event == "loop") r.trace.emplace_back();
    }
    return r;
}

// Each loop of `looped` is `once`'s run, loop `from` on (the loops before it began elsewhere).
void expect_each_loop_is(const Loops& looped, const Loops& once, uint64_t loops, size_t from = 0) {
    EXPECT_EQ(looped.code, 0);
    ASSERT_EQ(looped.frames.size(), loops);
    ASSERT_EQ(looped.trace.size(), loops);
    const size_t length = once.sound.size();
    ASSERT_GE(looped.sound.size(), (loops - from) * length);
    // The loops' sound, counted from the end: the first may have begun at --start.
    const size_t first = looped.sound.size() - (loops - from) * length;
    if (from == 0) {
        EXPECT_EQ(first, 0u);
    }
    std::vector<TraceLine> ended_by_loop = once.trace[0];
    ended_by_loop.back().event = "loop";
    for (size_t i = from; i < loops; ++i) {
        SCOPED_TRACE("loop " + std::to_string(i + 1));
        EXPECT_EQ(looped.trace[i], i + 1 < loops ? ended_by_loop : once.trace[0]);
        EXPECT_TRUE(looped.frames[i] == once.frames[0]);
        const auto begin = looped.sound.begin() + static_cast<std::ptrdiff_t>(first + (i - from) * length);
        EXPECT_TRUE(std::equal(once.sound.begin(), once.sound.end(), begin));
    }
}

TEST(Loop, EveryLoopIsTheWholeShowAsAFreshRunHasItAndTheHeapStaysFlat) {
    const Loops once = play("loop-once", 1);
    ASSERT_EQ(once.frames.size(), 1u);
    EXPECT_EQ(once.trace[0].back().event, "exit 0");
    const Loops looped = play("loop-4", 4);
    expect_each_loop_is(looped, once, 4);
    ASSERT_EQ(looped.heap.size(), 3u);
    // What loop 2 found in use, loops 3 and 4 find too (the run's state is made afresh).
    EXPECT_EQ(looped.heap[1], looped.heap[0]);
    EXPECT_EQ(looped.heap[2], looped.heap[0]);
}

TEST(Loop, TheFirstLoopBeginsAtStartAndTheOthersAtTheBeginning) {
    const Loops once = play("loop-once-whole", 1);
    const uint64_t start = 9000;
    const Loops looped = play("loop-from-start", 3, start);
    expect_each_loop_is(looped, once, 3, 1);
    ASSERT_FALSE(looped.frames[0].empty());
    EXPECT_EQ(looped.frames[0].front().retrace, start);  // the landing
    EXPECT_EQ(looped.trace[0].front().retrace, start);
}

TEST(Loop, OneSegmentLoopsAlone) {
    const Loops once = play("loop-water-once", 1, 0, "water");
    const Loops looped = play("loop-water", 3, 0, "water");
    expect_each_loop_is(looped, once, 3);
}

}  // namespace
