/*
 * Checks how a strip of cells, 70 to a row, is stretched into 160-pixel lines, and how 16 such
 * rows become a band added into a 160 by 100 canvas. build_scaler_program turns a view width and
 * left edge into runs of pixels that share a cell, and run_scaler_program applies those runs to
 * one row of the strip. The expected values come from plain per-pixel arithmetic, which both
 * drawing paths must match as well. A column outside its row reads the neighbouring row; a
 * position outside the whole strip reads 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/clouds/clouds.h"

namespace {

struct ExpectedRun {
    int32_t index;
    int first;
    int count;
};

// Expands a program into the source index of each of the 160 pixels.
std::vector<int32_t> pixel_indices(const ScalerProgram& p) {
    // The runs are laid end to end by count alone and `first` is ignored, so a wrong `first` is
    // caught just by the some_runs check.
    std::vector<int32_t> out;
    for (int l = 0; l < p.load_count; ++l)
        for (int j = 0; j < p.loads[l].count; ++j) out.push_back(p.loads[l].index);
    return out;
}

struct ProgramCase {
    const char* name;
    // Both count 65536 to a cell: x0 546127 is 8.33 cells, so pixel 0 shows cell 8.
    int32_t w, x0;
    int loads;
    std::vector<ExpectedRun> some_runs;  // runs that must appear as given
};

class ScalerProgramCase : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ScalerProgramCase, MapsEachPixelExactlyAndLoadsOncePerRun) {
    const ProgramCase& c = GetParam();
    const ScalerProgram p = build_scaler_program(c.w, c.x0, ScalerMode::Store);
    EXPECT_EQ(p.load_count, c.loads);
    const std::vector<int32_t> indices = pixel_indices(p);
    ASSERT_EQ(indices.size(), 160u);
    // The dropped remainder matters to the run lengths: 873813 / 160 gives 5461, and 12 * 5461 =
    // 65532 stays just short of a cell.
    const int64_t step = c.w / 160;
    for (int i = 0; i < 160; ++i) {
        const int64_t position = int64_t{c.x0} + i * step;
        // C++ division rounds towards zero, so negative positions need their own floor: -32768
        // gives -(98303 / 65536) = -1, where plain division would give 0.
        EXPECT_EQ(indices[i], position >= 0 ? position / 65536 : -((-position + 65535) / 65536)) << "pixel " << i;
    }
    // Neighbouring runs of one cell must be merged. As positions rise from pixel to pixel, this
    // also means an index has a single run, which the search below relies on.
    for (int l = 1; l < p.load_count; ++l) EXPECT_NE(p.loads[l].index, p.loads[l - 1].index);
    for (const ExpectedRun& run : c.some_runs) {
        bool found = false;
        for (int l = 0; l < p.load_count; ++l)
            if (p.loads[l].index == run.index)
                found = p.loads[l].first == run.first && p.loads[l].count == run.count;
        EXPECT_TRUE(found) << "run of cell " << run.index;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, ScalerProgramCase,
    ::testing::Values(
        // Farthest layer, camera centred: runs of three, pixel 159 alone.
        ProgramCase{"farthest", 3495266, 546127, 54, {{8, 0, 3}, {9, 3, 3}, {60, 156, 3}, {61, 159, 1}}},
        // Nearest layer, camera centred: 9 pixels, runs of 12, the last 7.
        ProgramCase{"nearest", 873813, 1856854, 14, {{28, 0, 9}, {29, 9, 12}, {40, 141, 12}, {41, 153, 7}}},
        // Half a cell left of the row: pixel 0 reads index -1.
        ProgramCase{"left_of_row", 873813, -32768, 14, {{-1, 0, 7}, {0, 7, 12}}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(ScalerProgram, ReadsTheNeighbouringRowsOfTheStripAndZeroOutsideIt) {
    std::vector<uint8_t> strip(3 * 70);
    // There are 210 cells, so each value fits a byte and equals its own offset.
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i);
    const ScalerProgram p = build_scaler_program(873813, -32768, ScalerMode::Store);
    uint8_t out[160];
    run_scaler_program(p, strip, 70, out);
    EXPECT_EQ(out[0], 69);  // the last cell of the previous row
    EXPECT_EQ(out[7], 70);
    run_scaler_program(p, strip, 0, out);
    EXPECT_EQ(out[0], 0);  // before the strip
    // This 0 is a real cell, strip[0], unlike the one at pixel 0.
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[159], 12);
    // Past the end of the strip.
    const ScalerProgram far = build_scaler_program(873813, 60 << 16, ScalerMode::Store);
    // Pixel 0 reads 140 + 60 = 200; pixel 159 lies 13 cells further on, at 213, beyond the last
    // offset 209.
    run_scaler_program(far, strip, 140, out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[159], 0);
}

TEST(ScalerProgram, BlocksHoldEveryPixelsCellForEveryLayerAndNarrowerViewsGoRunByRun) {
    // The widest view needs the extra 400 bytes: from x0 1856854 it ends at cell 346, and 210 +
    // 346 = 556 is still inside the 610.
    std::vector<uint8_t> strip(3 * 70 + 400);
    // The factor 7 is odd, so any 256 cells in a row have different values and reading a nearby
    // wrong cell shows.
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i * 7 + 3);
    // The show's layers (blocks) and views that step more than a cell a pixel (runs).
    std::vector<std::pair<int32_t, bool>> widths;
    for (int layer = 0; layer < LAYER_COUNT; ++layer)
        widths.push_back({NEAREST_VIEW_WIDTH + layer * VIEW_WIDTH_PER_LAYER, true});
    widths.push_back({160 * (2 << 16), false});
    for (const auto& [w, fit] : widths) {
        // -70000 starts at cell -2, so with row 0 the first pixels lie before the strip.
        for (const int32_t x0 : {-70000, 0, 12345, 546127, 1856854}) {
            const ScalerProgram p = build_scaler_program(w, x0, ScalerMode::Store);
            ASSERT_EQ(p.blocks_fit, fit) << w;
            const std::vector<int32_t> indices = pixel_indices(p);
            for (const int64_t row : {int64_t{0}, int64_t{70}, int64_t{210}}) {
                uint8_t out[160];
                run_scaler_program(p, strip, row, out);
                for (int i = 0; i < 160; ++i) {
                    const int64_t at = row + indices[static_cast<size_t>(i)];
                    ASSERT_EQ(out[i], at >= 0 && at < static_cast<int64_t>(strip.size()) ? strip[at] : 0)
                        << w << " " << x0 << " " << row << " pixel " << i;
                }
            }
        }
    }
}

TEST(ScalerProgram, AddModeAddsPerPixelModulo256) {
    const std::vector<uint8_t> strip(70, 2);
    const ScalerProgram p = build_scaler_program(873813, 0, ScalerMode::Add);
    uint8_t out[160];
    // 255 + 2 wraps to 1. If the carry leaked into the next pixel, its 3 would become 4.
    for (int i = 0; i < 160; ++i) out[i] = static_cast<uint8_t>(i % 2 ? 255 : 1);
    run_scaler_program(p, strip, 0, out);
    for (int i = 0; i < 160; ++i) EXPECT_EQ(out[i], i % 2 ? 1 : 3) << i;
}

struct HeightCase {
    int32_t scale;
    std::vector<int32_t> heights;
};

// Row r ends at floor((r + 1) * scale / 16), and its height is the distance from the previous end.
// Scale 25 has ends 1, 3, 4, 6, hence heights 1, 2, 1, 2. The last end is the scale itself, so the
// sum must equal it.
TEST(LayerRowHeights, FollowTheSixteenBitAccumulator) {
    const HeightCase cases[] = {
        {72, {4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5}},
        {20, {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2}},
        {48, std::vector<int32_t>(16, 3)},
        {32, std::vector<int32_t>(16, 2)},
        {25, {1, 2, 1, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 1, 2, 2}},
        {24, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
        {21, {1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2}},
    };
    for (const HeightCase& c : cases) {
        const auto h = layer_row_heights(c.scale);
        EXPECT_EQ(std::vector<int32_t>(h.begin(), h.end()), c.heights) << "scale " << c.scale;
        int32_t sum = 0;
        for (int32_t v : h) sum += v;
        EXPECT_EQ(sum, c.scale);
    }
}

// The layer as the mapping defines it, pixel by pixel.
void reference_layer(LayerCanvas& canvas, const std::vector<uint8_t>& strip, int64_t source, int32_t w, int32_t x0,
                     int32_t scale, int32_t y0) {
    const auto heights = layer_row_heights(scale);
    int64_t row = y0;
    for (int r = 0; r < 16; ++r) {
        // `row` advances in the loop header, so lines skipped above the canvas still use up their
        // share of the band.
        for (int t = 0; t < heights[r]; ++t, ++row) {
            if (row < 0 || row >= 100) continue;
            for (int i = 0; i < 160; ++i) {
                // The shift rounds down for negative positions too: -100000 gives cell -2.
                const int64_t s = (int64_t{x0} + i * int64_t{w / 160}) >> 16;
                const int64_t at = source + 70 * r + s;
                const uint8_t v = at >= 0 && at < static_cast<int64_t>(strip.size()) ? strip[at] : 0;
                uint8_t& p = canvas.pixels[row * 160 + i];
                p = static_cast<uint8_t>(p + v);
            }
        }
    }
}

// y0 comes before x0 here, while draw_layer takes x0 first. Both are int32_t, so a swapped pair
// would still compile.
struct LayerCase {
    int32_t scale, y0, x0;
};

TEST(DrawLayer, BothPathsGiveTheMappedPictureAndNothingOutsideTheVisibleRows) {
    // Cells of 0..2 as in the field, a few large ones to make sums wrap.
    std::vector<uint8_t> strip(40 * 700);
    // The fixed seed makes the strip the same on each run.
    uint32_t r = 1;
    for (uint8_t& c : strip) {
        r = r * 1103515245u + 12345u;
        const uint32_t v = (r >> 16) % 64;
        c = static_cast<uint8_t>(v < 3 ? v : v == 63 ? 200 : 0);
    }
    // The y0 values cover the clipping: -71 with scale 72 leaves only the last line, 99 only the
    // first, and 100 and -200 leave nothing.
    const LayerCase cases[] = {
        {72, 50, 1856854}, {66, -30, 1000000}, {48, 20, -100000}, {32, 90, 5000000},
        {25, 0, 546127},   {24, -10, 546127},  {20, 99, 3000000}, {72, -71, 0},
        {20, 50, -32768},  {57, 100, 0},       {36, -200, 0},     {41, 1, 300000},
    };
    for (const LayerCase& c : cases) {
        // Gives each height the width of its layer: scale 72 yields layer 0, and scale 20 yields
        // 31 with width 3495266, the farthest case above.
        const int layer = 869 / c.scale - 12;
        const int32_t w = 873813 + layer * 84563;
        // Starting inside the strip leaves real cells on both sides, so columns such as -2 or 76
        // read data and not 0.
        const int64_t source = 700 * 5;
        LayerCanvas expected, path_a, path_b, automatic;
        // Starting values 250 to 255 and 0 to 4 make even small cells wrap, and show up any write
        // outside the band.
        for (size_t i = 0; i < expected.pixels.size(); ++i) expected.pixels[i] = static_cast<uint8_t>(250 + i % 11);
        path_a = path_b = automatic = expected;
        reference_layer(expected, strip, source, w, c.x0, c.scale, c.y0);
        draw_layer(path_a, strip, source, w, c.x0, c.scale, c.y0, LayerPath::ScaleAndReplicate);
        draw_layer(path_b, strip, source, w, c.x0, c.scale, c.y0, LayerPath::AddDirect);
        draw_layer(automatic, strip, source, w, c.x0, c.scale, c.y0);
        EXPECT_EQ(path_a.pixels, expected.pixels) << "scale " << c.scale << " y0 " << c.y0;
        EXPECT_EQ(path_b.pixels, expected.pixels) << "scale " << c.scale << " y0 " << c.y0;
        EXPECT_EQ(automatic.pixels, expected.pixels) << "scale " << c.scale << " y0 " << c.y0;
    }
}

TEST(DrawLayer, ABandPastTheTopShowsOnlyItsLowerRows) {
    // Source row r holds r + 1 everywhere; scale 32 gives two canvas rows each.
    std::vector<uint8_t> strip(16 * 70);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 70; ++c) strip[r * 70 + c] = static_cast<uint8_t>(r + 1);
    LayerCanvas canvas;
    draw_layer(canvas, strip, 0, 873813, 0, 32, -5);
    // Rows -5..26: picture row 0 is the second row of source row 2.
    EXPECT_EQ(canvas.pixels[0], 3);
    // Source row 3 covers picture rows 1 and 2.
    EXPECT_EQ(canvas.pixels[1 * 160 + 159], 4);
    EXPECT_EQ(canvas.pixels[26 * 160], 16);
    EXPECT_EQ(canvas.pixels[27 * 160], 0);
    LayerCanvas bottom;
    draw_layer(bottom, strip, 0, 873813, 0, 32, 90);
    EXPECT_EQ(bottom.pixels[89 * 160], 0);
    EXPECT_EQ(bottom.pixels[90 * 160], 1);
    // Ten of the 32 lines fit, so the last visible one belongs to source row 4.
    EXPECT_EQ(bottom.pixels[99 * 160 + 159], 5);
}

}  // namespace
