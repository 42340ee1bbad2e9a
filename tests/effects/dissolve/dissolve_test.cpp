#include "effects/dissolve/dissolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/compile_time_math.h"
#include "driver/resource.h"
#include "tests/support.h"

namespace {

constexpr uint8_t UNTOUCHED = 0xEE;

TEST(WaveTable, OnePeriodOfTheClippedSine) {
    EXPECT_EQ(WAVE_TABLE[0], 9);
    EXPECT_EQ(WAVE_TABLE[256], 17);
    EXPECT_EQ(WAVE_TABLE[512], 9);
    EXPECT_EQ(WAVE_TABLE[768], 0);
    constexpr long double PI = ct::PI_LONG;
    for (int i = 0; i < WAVE_UNITS; ++i) {
        const long double s = 9.0L + 9.0L * std::sin(2.0L * PI * i / WAVE_UNITS);
        const int expected = std::min(17, static_cast<int>(std::floor(s + 1e-12L)));
        ASSERT_EQ(WAVE_TABLE[static_cast<size_t>(i)], expected) << i;
    }
}

// Copies from a source of 0xAB into zeros: how many texels are still 0.
struct DissolveCase {
    int calls;
    int untouched;
};

class DissolveTexels : public ::testing::TestWithParam<DissolveCase> {};

TEST_P(DissolveTexels, ScattersStride101AndCoversEveryTexelAfter109Frames) {
    const DissolveCase& c = GetParam();
    std::vector<uint8_t> texture(TEXTURE_TEXELS, 0), source(TEXTURE_TEXELS, 0xAB);
    uint16_t position = 0;
    for (int k = 0; k < c.calls; ++k) dissolve_texels(texture.data(), source.data(), position);
    EXPECT_EQ(std::count(texture.begin(), texture.end(), 0), c.untouched);
    EXPECT_EQ(position, static_cast<uint16_t>(c.calls * DISSOLVE_TEXELS_PER_FRAME * DISSOLVE_STRIDE));
    if (c.calls == 1) {
        // Consecutive copies land 101 texels apart, from the position on.
        EXPECT_EQ(texture[0], 0xAB);
        EXPECT_EQ(texture[1], 0);
        EXPECT_EQ(texture[101], 0xAB);
        EXPECT_EQ(texture[601 * 101], 0xAB);
        EXPECT_EQ(texture[602 * 101], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DissolveTexels,
                         ::testing::Values(DissolveCase{1, 65536 - 602}, DissolveCase{108, 520}, DissolveCase{109, 0},
                                           DissolveCase{200, 0}));

// The wave state through the phases as the effect runs them, with empty
// textures (the copies do not matter here).
struct PhaseRun {
    std::vector<WaveState> after;  // the state after each frame, all phases
    std::vector<WaveMesh> meshes;
};

PhaseRun run_phases(const std::array<int, 3>& frames) {
    std::vector<uint8_t> texture(TEXTURE_TEXELS, 0), source(TEXTURE_TEXELS, 0);
    DissolveState state;
    PhaseRun run;
    for (size_t p = 0; p < DISSOLVE_PHASES.size(); ++p) {
        state.position = 0;
        for (int f = 0; f < frames[p]; ++f) {
            step_dissolve_phase(state, DISSOLVE_PHASES[p], texture.data(), source.data());
            build_wave_mesh(state.wave, state.mesh);
            run.after.push_back(state.wave);
            run.meshes.push_back(state.mesh);
        }
    }
    return run;
}

// The first frame (counted from 1) of [first, last) at whose end `value` is
// `target`, and it stays so to `last`; 0 if never.
template <typename Value>
int frames_to_reach(const PhaseRun& run, size_t first, size_t last, Value value, int target) {
    int reached = 0;
    for (size_t i = first; i < last; ++i) {
        if (value(run.after[i]) != target) {
            reached = 0;
        } else if (reached == 0) {
            reached = static_cast<int>(i - first + 1);
        }
    }
    return reached;
}

TEST(WaveSteps, MoveOneEntryAFrameToEachPhasesTargets) {
    const PhaseRun run = run_phases({100, 200, 200});
    const auto x = [](const WaveState& w) { return w.step_x; };
    const auto y = [](const WaveState& w) { return w.step_y; };
    // The first phase leaves the steps alone; its first frame uses bases 32 and 151.
    EXPECT_EQ(run.after[0].base_x, 32);
    EXPECT_EQ(run.after[0].base_y, 151);
    EXPECT_EQ(run.after[99].step_x, 48);
    EXPECT_EQ(run.after[99].step_y, 96);
    EXPECT_EQ(frames_to_reach(run, 100, 300, x, 135), 87);
    EXPECT_EQ(frames_to_reach(run, 100, 300, y, 42), 54);
    EXPECT_EQ(frames_to_reach(run, 300, 500, x, 80), 55);
    EXPECT_EQ(frames_to_reach(run, 300, 500, y, 120), 78);
    // The bases go on turning: 500 frames of 32 and 23 entries.
    EXPECT_EQ(run.after[499].base_x, (500 * 32) % 1024);
    EXPECT_EQ(run.after[499].base_y, (128 + 500 * 23) % 1024);
}

TEST(WaveSteps, AShortenedPhaseHandsItsStepsOnToTheNext) {
    // Phase 2 cut after 10 frames: phase 3 starts from 58 / 86.
    const PhaseRun run = run_phases({1, 10, 200});
    EXPECT_EQ(run.after[10].step_x, 58);
    EXPECT_EQ(run.after[10].step_y, 86);
    EXPECT_EQ(frames_to_reach(run, 11, 211, [](const WaveState& w) { return w.step_x; }, 80), 22);
    EXPECT_EQ(frames_to_reach(run, 11, 211, [](const WaveState& w) { return w.step_y; }, 120), 34);
}

TEST(WaveMesh, PointsRideTheDiagonalWavesAndStayWhereNoClipIsNeeded) {
    const PhaseRun run = run_phases({100, 200, 200});
    int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
    for (const WaveMesh& mesh : run.meshes)
        for (int r = 0; r < MESH_ROWS; ++r)
            for (int c = 0; c < MESH_COLUMNS; ++c) {
                const MeshPoint& p = mesh.at(r, c);
                min_x = std::min<int>(min_x, p.x);
                max_x = std::max<int>(max_x, p.x);
                min_y = std::min<int>(min_y, p.y);
                max_y = std::max<int>(max_y, p.y);
                // The displacement depends on r + c alone.
                const int d = r + c, r0 = std::min(d, MESH_ROWS - 1), c0 = d - r0;
                ASSERT_EQ(p.x - 12 * c, mesh.at(r0, c0).x - 12 * c0);
                ASSERT_EQ(p.y - 10 * r, mesh.at(r0, c0).y - 10 * r0);
            }
    EXPECT_EQ(min_x, 5);
    EXPECT_EQ(max_x, 310);
    EXPECT_EQ(min_y, 10);
    EXPECT_EQ(max_y, 177);
    // The first frame's corner point: bases 32 and 151.
    EXPECT_EQ(run.meshes[0].at(0, 0).x, 5 + WAVE_TABLE[32]);
    EXPECT_EQ(run.meshes[0].at(0, 0).y, 10 + WAVE_TABLE[151]);
    EXPECT_EQ(run.meshes[0].at(15, 24).x, 5 + 288 + WAVE_TABLE[(32 + 39 * 48) % 1024]);
}

// The sheet at rest: every point on its grid.
WaveMesh flat_mesh() {
    WaveMesh mesh{};
    for (int r = 0; r < MESH_ROWS; ++r)
        for (int c = 0; c < MESH_COLUMNS; ++c)
            mesh.at(r, c) = {static_cast<int16_t>(5 + 12 * c), static_cast<int16_t>(10 + 10 * r)};
    return mesh;
}

TEST(DrawWaveMesh, MapsTenTexelsAcrossAndSixteenDownPerCellAndCoversTheSheet) {
    // One texture naming each texel's cell column, one its cell row.
    std::vector<uint8_t> columns(TEXTURE_TEXELS), rows(TEXTURE_TEXELS);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) {
            columns[static_cast<size_t>(v * 256 + u)] = static_cast<uint8_t>(u / 10);
            rows[static_cast<size_t>(v * 256 + u)] = static_cast<uint8_t>(v / 16);
        }
    const WaveMesh mesh = flat_mesh();
    std::vector<uint8_t> by_column(SCREEN_BYTES, UNTOUCHED), by_row(SCREEN_BYTES, UNTOUCHED);
    draw_wave_mesh(mesh, by_column.data(), columns.data());
    draw_wave_mesh(mesh, by_row.data(), rows.data());
    for (int r = 0; r < SHEET_ROWS; ++r)
        for (int c = 0; c < SHEET_COLUMNS; ++c) {
            // A pixel inside each of the cell's two triangles.
            for (const auto& [dx, dy] : {std::pair{3, 7}, std::pair{9, 3}}) {
                const size_t at = static_cast<size_t>((10 + 10 * r + dy) * SCREEN_WIDTH + 5 + 12 * c + dx);
                ASSERT_EQ(by_column[at], c) << r << "," << c;
                ASSERT_EQ(by_row[at], r) << r << "," << c;
            }
        }
    // Every pixel of the sheet, both edges included, and nothing else.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const bool sheet = x >= 5 && x <= 5 + 288 && y >= 10 && y <= 10 + 150;
            ASSERT_EQ(by_column[static_cast<size_t>(y * SCREEN_WIDTH + x)] != UNTOUCHED, sheet) << x << "," << y;
        }
}

// --- the effect on a host -----------------------------------------------------

// A virtual host that lets a test look at each retrace as it is waited for.
class WatchingHost : public WatchedHost {
public:
    explicit WatchingHost(const HostOptions& options) : WatchedHost(options) {
        watch().after_wait = [this] {
            if (on_wait) on_wait();
        };
    }
    std::function<void()> on_wait;
};

// A resource image whose three textures are flat: texels 1, 2 and 3. Only
// the first palette is meant to be used; the others are white.
std::vector<uint8_t> flat_texture_image() {
    std::vector<uint8_t> image(RESOURCE_IMAGE_MIN_SIZE, 0);
    const ResourceEntry textures[] = {DISSOLVE_TEXTURE_1, DISSOLVE_TEXTURE_2, DISSOLVE_TEXTURE_3};
    for (int t = 0; t < 3; ++t) {
        uint8_t* record = image.data() + textures[t].offset;
        for (int i = 0; i < 768; ++i)
            record[TEXTURE_PALETTE_OFFSET + i] = static_cast<uint8_t>(t == 0 ? (i * 7) % 64 : 63);
        std::memset(record + TEXTURE_TEXELS_OFFSET, t + 1, TEXTURE_TEXELS);
    }
    return image;
}

HostOptions dissolve_options(std::vector<KeyEvent> keys, const std::string& trace_file) {
    HostOptions o = test_options();
    o.key_events = std::move(keys);
    o.trace_file = trace_file;
    return o;
}

// The effect alone on a fresh host, with the program-wide buffers as
// start-up takes them and a trace of its own.
struct DissolveRun {
    explicit DissolveRun(std::vector<uint8_t> resource, std::vector<KeyEvent> keys = {},
                         const std::string& name = "dissolve")
        : trace_file(temp_dir(name) + "/trace.txt"),
          image(std::move(resource)),
          setup(dissolve_options(std::move(keys), trace_file)),
          host(setup.host),
          demo(setup.demo) {
        host.install_retrace_timer(1);
        host.install_keyboard_handler(1);
        demo.resource_image = image.data();
        demo.resource_size = static_cast<uint32_t>(image.size());
        std::memset(demo.render_buffer, UNTOUCHED, SCREEN_BYTES);
        std::memset(host.screen(), UNTOUCHED, SCREEN_BYTES);
    }

    // Runs the effect; returns the events it traced.
    std::vector<std::string> run() {
        host.keyboard_event(77);
        std::fflush(nullptr);
        const size_t before = read_lines(trace_file).size();
        run_texture_dissolve(demo);
        waits = host.retrace_count();
        std::fflush(nullptr);
        const std::vector<std::string> lines = read_lines(trace_file);
        std::vector<std::string> events;
        for (size_t i = before; i < lines.size(); ++i) events.push_back(lines[i].substr(lines[i].find(' ') + 1));
        return events;
    }

    int count_in_screen(uint8_t value) {
        const uint8_t* s = host.screen();
        return static_cast<int>(std::count(s, s + SCREEN_BYTES, value));
    }
    int count_in_texture(uint8_t value) const {
        return static_cast<int>(std::count(demo.texture_buffer, demo.texture_buffer + TEXTURE_TEXELS, value));
    }

    std::string trace_file;
    std::vector<uint8_t> image;
    TestDemoOn<WatchingHost> setup;
    WatchingHost& host;
    Demo& demo;
    uint64_t waits = 0;
};

// The frame drawn after `frames` frames of the three phases, with `texture`.
std::vector<uint8_t> expected_frame(const std::array<int, 3>& frames, const std::vector<uint8_t>& texture) {
    const PhaseRun run = run_phases(frames);
    std::vector<uint8_t> frame(SCREEN_BYTES, 0);
    draw_wave_mesh(run.meshes.back(), frame.data(), texture.data());
    return frame;
}

std::vector<uint8_t> flat(uint8_t texel) { return std::vector<uint8_t>(TEXTURE_TEXELS, texel); }

TEST(TextureDissolve, BlackFirstThenTheSheetAndTheLastFrameNeverShown) {
    DissolveRun r(flat_texture_image());
    std::vector<int> shown;  // sheet pixels on the screen at each wait
    r.host.on_wait = [&] { shown.push_back(SCREEN_BYTES - r.count_in_screen(0)); };
    const std::vector<std::string> events = r.run();
    // 500 frames, one wait each; the palette once and nothing else traced:
    // no seek, no allocation or release, and last_key left alone.
    EXPECT_EQ(r.waits, 500u);
    EXPECT_EQ(events, std::vector<std::string>{"palette 0 256"});
    EXPECT_EQ(r.host.last_key(), 77);
    EXPECT_EQ(std::memcmp(r.host.dac(), r.image.data() + DISSOLVE_TEXTURE_1.offset + TEXTURE_PALETTE_OFFSET, 768), 0);
    // The screen is cleared at the start; the first present shows the
    // cleared RenderBuffer, the second the first sheet.
    ASSERT_EQ(shown.size(), 500u);
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[1], 0);
    for (size_t w = 2; w < shown.size(); ++w) ASSERT_GT(shown[w], 20000) << w;
    // The screen keeps frame 499; frame 500 stays in the RenderBuffer.
    const std::vector<uint8_t> frame_499 = expected_frame({100, 200, 199}, flat(3));
    const std::vector<uint8_t> frame_500 = expected_frame({100, 200, 200}, flat(3));
    ASSERT_NE(frame_499, frame_500);
    EXPECT_EQ(std::memcmp(r.host.screen(), frame_499.data(), SCREEN_BYTES), 0);
    EXPECT_EQ(std::memcmp(r.demo.render_buffer, frame_500.data(), SCREEN_BYTES), 0);
    EXPECT_EQ(r.count_in_texture(3), 65536);
}

TEST(TextureDissolve, EachPhaseDissolvesFullyAfter109Frames) {
    DissolveRun r(flat_texture_image());
    std::vector<std::array<int, 4>> texels;  // texels 0..3 at each wait
    r.host.on_wait = [&] {
        texels.push_back({r.count_in_texture(0), r.count_in_texture(1), r.count_in_texture(2), r.count_in_texture(3)});
    };
    r.run();
    ASSERT_EQ(texels.size(), 500u);
    // A frame's copies come before its wait: wait k of a phase sees k frames'.
    EXPECT_EQ(texels[99], (std::array<int, 4>{0, 65536, 0, 0}));
    EXPECT_EQ(texels[100], (std::array<int, 4>{0, 65536 - 602, 602, 0}));
    EXPECT_EQ(texels[100 + 107], (std::array<int, 4>{0, 520, 65016, 0}));
    EXPECT_EQ(texels[100 + 108], (std::array<int, 4>{0, 0, 65536, 0}));
    EXPECT_EQ(texels[299], (std::array<int, 4>{0, 0, 65536, 0}));
    EXPECT_EQ(texels[300 + 107], (std::array<int, 4>{0, 0, 520, 65016}));
    EXPECT_EQ(texels[300 + 108], (std::array<int, 4>{0, 0, 0, 65536}));
}

struct EscapeCase {
    const char* name;
    std::vector<KeyEvent> keys;
    uint64_t waits;
};

class TextureDissolveEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TextureDissolveEscape, EndsThePhaseWhoseCheckSeesEscapeOnThePort) {
    DissolveRun r(flat_texture_image(), GetParam().keys, std::string("dissolve-") + GetParam().name);
    r.run();
    EXPECT_EQ(r.waits, GetParam().waits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureDissolveEscape,
    ::testing::Values(
        EscapeCase{"none", {}, 500},
        // Seen after frame 50: phase 1 ends; released before phase 2 checks.
        EscapeCase{"phase1", {{1, 50}, {129, 51}}, 50 + 200 + 200},
        EscapeCase{"phase2", {{1, 150}, {129, 151}}, 100 + 50 + 200},
        // Still down at the next check: it ends that phase too.
        EscapeCase{"two_checks", {{1, 50}, {129, 52}}, 50 + 1 + 200},
        // A phase's last frame is not checked.
        EscapeCase{"last_frame", {{1, 100}, {129, 101}}, 500},
        // Released, or followed by another key, before the check.
        EscapeCase{"released", {{1, 50}, {129, 50}}, 500},
        EscapeCase{"other_key", {{1, 50}, {57, 50}}, 500}),
    [](const ::testing::TestParamInfo<EscapeCase>& p) { return std::string(p.param.name); });

TEST(TextureDissolve, EscapeHeldRunsOneFrameOfEachPhase) {
    DissolveRun r(flat_texture_image(), {{1, 1}}, "dissolve-held");
    std::vector<int> of_texture_2;
    r.host.on_wait = [&] { of_texture_2.push_back(r.count_in_texture(2)); };
    r.run();
    // Three frames drawn, the first two shown (after the black one).
    EXPECT_EQ(r.waits, 3u);
    EXPECT_EQ(of_texture_2, (std::vector<int>{0, 602, 0}));  // phase 3's copies land on the same texels
    EXPECT_EQ(r.count_in_texture(3), 602);
    EXPECT_EQ(r.count_in_texture(1), 65536 - 602);
    // The screen keeps phase 2's frame, drawn over its first copies.
    std::vector<uint8_t> texture = flat(1);
    for (int k = 0; k < DISSOLVE_TEXELS_PER_FRAME; ++k) texture[static_cast<size_t>(k * DISSOLVE_STRIDE)] = 2;
    const std::vector<uint8_t> phase_2_frame = expected_frame({1, 1, 0}, texture);
    EXPECT_EQ(std::memcmp(r.host.screen(), phase_2_frame.data(), SCREEN_BYTES), 0);
}

TEST(TextureDissolve, EndsOnTheThirdPictureOfTheBuiltResources) {
    DissolveRun r(read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin"));
    ASSERT_GE(r.image.size(), RESOURCE_IMAGE_MIN_SIZE);
    r.run();
    EXPECT_EQ(std::memcmp(r.demo.texture_buffer, texture_texels(r.demo, DISSOLVE_TEXTURE_3), TEXTURE_TEXELS), 0);
    EXPECT_EQ(std::memcmp(r.host.dac(), texture_palette(r.demo, DISSOLVE_TEXTURE_1), 768), 0);
}

}  // namespace
