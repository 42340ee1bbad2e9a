#include "tools/seek_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "artwork/music/mod_writer.h"
#include "driver/cues.h"
#include "core/audio.h"
#include "tests/host/test_module.h"
#include "tests/support.h"

namespace {

// Orders of 64 rows, as many as the show's cues need (start-up drops a
// shorter song). Order 0 starts a looped square on channel 0 that
// nothing stops but the note cut on row 0 of order 4: any other order hears
// it only as a voice carried over a cut. Row 0 of order 1 strikes a short
// burst on channel 1.
std::vector<uint8_t> ringing_module() {
    Module m = test_module(MUSIC_LAST_CUE_ORDER + 1);
    m.title = "probe";
    ModSample& burst = m.samples[1];
    burst.name = "burst";
    burst.data.assign(400, 0);
    for (size_t i = 2; i < burst.data.size(); ++i) burst.data[i] = static_cast<int8_t>(i % 32 < 16 ? 100 : -100);
    m.patterns[1][0][1] = {2, mod_period(12), 0, 0};
    m.patterns[4][0][0] = {0, 0, 0x0E, 0xC0};
    return write_module(m);
}

void wait_for(Host& host, int order, int row_counter) {
    for (;;) {
        const MusicPosition p = host.get_music_position();
        if (p.order == order && p.row >= row_counter) return;
        host.wait_for_retrace();
    }
}

// Three cuts: row 0 of order 1 heard twice, a jump on a bar line with the
// square ringing over a silent order, a jump mid-bar into the note cut.
void three_cuts(Demo& demo) {
    Host& host = demo.host;
    host.set_music_volume(64);
    wait_for(host, 1, 1);
    host.seek_music(1, 0);
    wait_for(host, 1, 16);
    host.seek_music(3, 0);
    wait_for(host, 3, 9);
    host.seek_music(4, 0);
    wait_for(host, 4, 12);
}

struct RingingProbe : SeekProbeHost {
    explicit RingingProbe(const HostOptions& options) : SeekProbeHost(options, ringing_module()) {}
};

constexpr EffectEntry THREE_CUTS[] = {{"three_cuts", three_cuts}};

TEST(SeekProbe, MeasuresWhereEachCutFallsAndWhatRingsOverIt) {
    const std::string dir = temp_dir("seek-probe");
    const std::vector<uint8_t> module = ringing_module();
    write_bytes(dir + "/jungle.mod", module);
    std::filesystem::copy_file(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin", dir + "/tout.bin");
    HostOptions options = test_options();
    options.data_dir = dir;
    std::vector<SeekRecord> seeks;
    std::vector<int> rows;
    const TracedShow show = run_traced_show<RingingProbe>(
        "seek-probe-run", THREE_CUTS, options, [&](RingingProbe& host) {
            seeks = host.seeks();
            rows = host.order_rows();
        });
    ASSERT_EQ(show.code, 0) << show.console;
    EXPECT_EQ(rows, std::vector<int>(MUSIC_LAST_CUE_ORDER + 1, 64));

    struct Expected {
        int from_order, from_row, from_played, to_order, replayed, skipped, bar_offset;
    };
    const Expected table[] = {
        {1, 0, 1, 1, 1, 0, 1},
        {1, 15, 16, 3, 0, 48 + 64, 0},
        {3, 8, 9, 4, 0, 55, -7},
    };
    ASSERT_EQ(seeks.size(), std::size(table));
    for (size_t i = 0; i < seeks.size(); ++i) {
        const SeekRecord& s = seeks[i];
        const Expected& e = table[i];
        SCOPED_TRACE("seek " + std::to_string(i));
        EXPECT_TRUE(s.applied);
        EXPECT_EQ(s.from_order, e.from_order);
        EXPECT_EQ(s.from_row, e.from_row);
        EXPECT_EQ(s.from_played, e.from_played);
        EXPECT_EQ(s.to_order, e.to_order);
        EXPECT_EQ(s.replayed, e.replayed);
        EXPECT_EQ(s.skipped, e.skipped);
        EXPECT_EQ(s.bar_offset, e.bar_offset);
        // Only the carried square sounds: steady across the first two cuts.
        EXPECT_GT(s.before_db, -30.0);
    }
    // The replay strikes the burst again; rows 0 of orders 3 and 4 strike nothing.
    EXPECT_GT(seeks[0].struck_db, -30.0);
    EXPECT_EQ(seeks[1].struck_db, SeekProbeHost::SILENCE_DB);
    EXPECT_EQ(seeks[2].struck_db, SeekProbeHost::SILENCE_DB);
    // Order 3 started afresh is silent, so the show's square is all
    // that differs; order 4 cuts it on its first tick (the mixer's anti-click
    // ramp leaves a few milliseconds of it).
    EXPECT_NEAR(seeks[1].cut_db, seeks[1].before_db, 1.0);
    EXPECT_EQ(seeks[1].after_db, SeekProbeHost::SILENCE_DB);
    EXPECT_NEAR(seeks[1].ring_db, seeks[1].before_db, 1.0);
    EXPECT_LT(seeks[2].cut_db, seeks[2].before_db - 20.0);
    EXPECT_LT(seeks[2].ring_db, seeks[2].before_db - 25.0);
}

}  // namespace
