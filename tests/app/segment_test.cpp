#include "app/segment.h"

#include <gtest/gtest.h>

#include <map>

#include "app/show_length.h"
#include "tools/recorder.h"
#include "tests/show_capture.h"
#include "tests/support.h"

namespace {

struct ShowRun {
    int code = -1;
    std::vector<TraceLine> trace;
    std::map<uint64_t, uint64_t> frames;
};

// The whole show (segment == nullptr) or one segment, on the virtual clock.
ShowRun run_show(const std::string& name, const Segment* segment) {
    ShowRun r;
    const std::string dir = temp_dir(name);
    HostOptions options = test_options();
    std::ostringstream console;
    options.console = &console;
    options.trace_file = dir + "/trace.txt";
    {
        VirtualHost host(options, std::make_unique<ShowCapture>(r.frames));
        r.code = segment ? run_segment(host, *segment, options) : run_demo(host, show_sequence());
    }
    r.trace = read_trace(options.trace_file);
    return r;
}

// Retraces at which the named effect begins and the next effect (or the end) comes.
std::pair<uint64_t, uint64_t> span_of(const std::vector<TraceLine>& trace, const std::string& entry) {
    uint64_t begin = UINT64_MAX;
    for (const TraceLine& line : trace) {
        const bool effect = line.event.rfind("effect ", 0) == 0;
        if (begin == UINT64_MAX && effect && line.event.rfind("effect " + entry + " ", 0) == 0) begin = line.retrace;
        else if (begin != UINT64_MAX && (effect || line.event.rfind("exit", 0) == 0)) return {begin, line.retrace};
    }
    return {begin, UINT64_MAX};
}

class SegmentTest : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() { show_ = new ShowRun(run_show("segment-show", nullptr)); }
    static void TearDownTestSuite() {
        delete show_;
        show_ = nullptr;
    }
    static ShowRun* show_;
};
ShowRun* SegmentTest::show_ = nullptr;

// A segment alone shows the frames the whole show has for it, to its last
// fade: its music replayed to where the show has it, to the tick, so every cue
// comes on the same pass. Its first pass presents what the segments before
// left, so the frames are compared from the picture of its second pass on.
TEST_P(SegmentTest, ShowsTheFramesOfTheWholeShow) {
    const Segment& segment = show_segments()[GetParam()];
    SCOPED_TRACE(segment.name);
    ASSERT_EQ(show_->code, 0);
    const ShowRun alone = run_show(std::string("segment-") + segment.name, &segment);
    EXPECT_EQ(alone.code, 0);

    const auto [show_begin, show_end] = span_of(show_->trace, segment.effect.name);
    const auto [begin, end] = span_of(alone.trace, segment.effect.name);
    ASSERT_NE(show_begin, UINT64_MAX);
    ASSERT_NE(begin, UINT64_MAX);
    const uint64_t show_length = show_end - show_begin;
    const uint64_t length = end - begin;
    EXPECT_EQ(show_length, length);
    // The recorder's progress knows these lengths.
    ASSERT_FALSE(alone.trace.empty());
    EXPECT_EQ(alone.trace.back().retrace, show_retraces(segment.name));
    EXPECT_EQ(show_->trace.back().retrace, show_retraces(""));

    // Pass p shows its picture at retrace begin + p + 1.
    const uint64_t first = GetParam() == 0 ? 1 : 3;
    uint64_t compared = 0;
    for (uint64_t k = first; k <= std::min(show_length, length); ++k) {
        ASSERT_TRUE(show_->frames.count(show_begin + k) && alone.frames.count(begin + k)) << k;
        ASSERT_EQ(show_->frames.at(show_begin + k), alone.frames.at(begin + k))
            << "first difference " << k << " retraces into the segment (of " << length << ")";
        ++compared;
    }
    EXPECT_GT(compared, 100u);

    // Before it, only start-up and the preparation: no other effect ran.
    size_t effects = 0;
    for (const TraceLine& line : alone.trace) effects += line.event.rfind("effect ", 0) == 0;
    EXPECT_EQ(effects, 1u);
}

// What the message for a memory shortage says the show needs.
TEST(ShowMemory, IsTheMostTheWholeShowHolds) {
    const ShowRun show = run_show("show-memory", nullptr);
    uint64_t held = 0, peak = 0;
    std::vector<uint64_t> blocks;
    for (const TraceLine& line : show.trace) {
        if (line.event.rfind("alloc ", 0) == 0 && line.event.ends_with(" ok")) {
            blocks.push_back(AllocationStack::rounded(std::stoull(line.event.substr(6))));
            held += blocks.back();
            peak = std::max(peak, held);
        } else if (line.event == "free" && !blocks.empty()) {
            held -= blocks.back();
            blocks.pop_back();
        }
    }
    EXPECT_EQ(peak, SHOW_MEMORY_BYTES);
}

INSTANTIATE_TEST_SUITE_P(EverySegment, SegmentTest, ::testing::Range<size_t>(0, show_segments().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             return std::string(show_segments()[param.param].name);
                         });

TEST(SegmentNames, AreFoundInShowOrder) {
    EXPECT_EQ(find_segment("nothing"), nullptr);
    EXPECT_EQ(find_segment(""), nullptr);
    std::string names;
    for (const Segment& s : show_segments()) {
        EXPECT_EQ(find_segment(s.name), &s);
        names += (names.empty() ? "" : ", ") + std::string(s.name);
    }
    EXPECT_EQ(segment_names(), names);
    EXPECT_EQ(segment_names(), "title, insect, clouds, water, bobs, dissolve, greetings");
}

}  // namespace

namespace {

// The built program with one segment and the other options together, as a
// user would run it: a video with one frame a retrace, the frames asked for,
// the trace of that segment alone.
TEST(SegmentProgram, RecordsFramesAndTracesOneSegment) {
    const std::string dir = temp_dir("segment-program");
    const std::string video = dir + "/clouds.mkv";
    std::string console;
    ASSERT_TRUE(run_program({SELVA_LUMEN_EXECUTABLE, "--segment", "clouds", "--record", video, "--record-size", "640x400",
                             "--frames", dir + "/frames:1-3", "--trace", dir + "/trace.txt", "--data", SELVA_LUMEN_BUILD_DIR},
                            &console))
        << console;
    const std::vector<TraceLine> trace = read_trace(dir + "/trace.txt");
    ASSERT_FALSE(trace.empty());
    std::vector<std::string> effects;
    for (const TraceLine& line : trace)
        if (line.event.rfind("effect ", 0) == 0) effects.push_back(line.event);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].rfind("effect run_cloud_flight 7 ", 0), 0u) << effects[0];
    EXPECT_EQ(trace.back().event, "exit 0");
    for (const char* frame : {"000001.png", "000002.png", "000003.png"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/frames/" + frame)) << frame;
    EXPECT_FALSE(std::filesystem::exists(dir + "/frames/000004.png"));

    if (find_program("ffprobe").empty()) GTEST_SKIP() << "no ffmpeg: the recording is a WAV and PNG frames";
    std::string out;
    ASSERT_TRUE(run_program({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                             "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", video},
                            &out));
    EXPECT_EQ(out, "width=640\nheight=400\nnb_read_frames=" + std::to_string(trace.back().retrace + 1) + "\n");
}

}  // namespace
