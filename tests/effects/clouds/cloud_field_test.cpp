#include "effects/clouds/cloud_field.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <span>
#include <vector>

#include "tests/support.h"

namespace {


uint32_t crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::span<const uint8_t> slice(const uint8_t* field, int s) {
    return {field + static_cast<size_t>(s) * CLOUD_SLICE_BYTES, static_cast<size_t>(CLOUD_SLICE_BYTES)};
}

int count_class(std::span<const uint8_t> cells, uint8_t c) {
    int n = 0;
    for (uint8_t v : cells) n += v == c;
    return n;
}

// One whole generation into a WorkArena full of garbage, shared by the tests.
class CloudFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        t = new TestDemo();
        t->demo.work_arena = t->host.allocate_block(WORK_ARENA_BYTES).address;
        std::memset(t->demo.work_arena, 0xA5, WORK_ARENA_BYTES);
        generate_cloud_field(t->demo);
    }
    static void TearDownTestSuite() {
        delete t;
        t = nullptr;
    }
    static const uint8_t* field() { return t->demo.work_arena; }
    static TestDemo* t;
};
TestDemo* CloudFieldTest::t = nullptr;

}  // namespace

TEST(CloudRandomByte, FirstEightBytesFromTheSeed) {
    CloudFieldState state;
    ASSERT_EQ(state.random, CLOUD_SEED);
    const std::array<uint8_t, 8> expected = {0x1E, 0x6A, 0x2C, 0x48, 0xBE, 0x95, 0x7D, 0xB0};
    for (uint8_t e : expected) EXPECT_EQ(cloud_random_byte(state), e);
}

TEST_F(CloudFieldTest, EmptySlicesAndFrameZeroAreClear) {
    std::vector<int> empty;
    for (int s = 0; s <= CLOUD_EMPTY_SLICES; ++s) empty.push_back(s);  // slice 36 is frame 0
    for (int s = CLOUD_EMPTY_SLICES + CLOUD_GENERATED_SLICES; s < CLOUD_FIELD_SLICES; ++s) empty.push_back(s);
    for (int s : empty) EXPECT_EQ(count_class(slice(field(), s), 0), CLOUD_SLICE_BYTES) << "slice " << s;
    // Nothing beyond the field is touched.
    EXPECT_EQ(field()[CLOUD_FIELD_BYTES], 0xA5);
}

TEST_F(CloudFieldTest, GeneratedSlicesHaveTheirChecksum) {
    const size_t first = size_t{CLOUD_EMPTY_SLICES} * CLOUD_SLICE_BYTES;
    EXPECT_EQ(crc32({field() + first, size_t{CLOUD_GENERATED_SLICES} * CLOUD_SLICE_BYTES}), 0xF4047B9Du);
}

TEST_F(CloudFieldTest, ClassCountsPerFrame) {
    std::map<int, int> dense;
    int last_cloud = -1;
    for (int k = 0; k < CLOUD_GENERATED_SLICES; ++k) {
        const auto cells = slice(field(), CLOUD_EMPTY_SLICES + k);
        if (count_class(cells, 1) > 0) last_cloud = k;
        if (const int n = count_class(cells, 2)) dense[k] = n;
        EXPECT_EQ(count_class(cells, 0) + count_class(cells, 1) + count_class(cells, 2), CLOUD_SLICE_BYTES);
    }
    EXPECT_EQ(count_class(slice(field(), CLOUD_EMPTY_SLICES + 1), 1), 1);
    EXPECT_EQ(last_cloud, 456);
    int total = 0;
    std::vector<int> frames;
    for (auto [k, n] : dense) {
        frames.push_back(k);
        total += n;
    }
    EXPECT_EQ(frames, (std::vector<int>{277, 295, 309, 313, 320, 344, 365}));
    EXPECT_EQ(total, 10);
}

TEST(CloudFieldFrames, DensityRisesToOneHundredThenFalls) {
    // Density after frame k, in 8.8.
    const std::map<int, uint16_t> expected = {
        {0, 10 * 256 + 75}, {1, 10 * 256 + 150}, {2, 10 * 256 + 225}, {306, 99 * 256 + 241},
        {307, 100 * 256 + 60}, {308, 99 * 256 + 157}, {463, 3 * 256 + 88},
    };
    CloudFieldState state;
    std::array<uint8_t, CLOUD_SLICE_BYTES> out{};
    int lowest = 255;
    for (int k = 0; k < CLOUD_GENERATED_SLICES; ++k) {
        generate_cloud_frame(state, out.data());
        lowest = std::min(lowest, state.density >> 8);
        if (auto e = expected.find(k); e != expected.end()) {
            EXPECT_EQ(state.density, e->second) << "frame " << k;
        }
    }
    EXPECT_EQ(lowest, 3);  // never wraps below 0
}

TEST(CloudFieldFrames, StateCarriesOverWithoutReset) {
    // The grids, density and register are never reset: a second run continues
    // the register instead of repeating the first field.
    TestDemo t;
    t.demo.work_arena = t.host.allocate_block(WORK_ARENA_BYTES).address;
    generate_cloud_field(t.demo);
    std::vector<uint8_t> first(t.demo.work_arena, t.demo.work_arena + CLOUD_FIELD_BYTES);
    const uint32_t register_after = t.demo.cloud_field.random;
    EXPECT_NE(register_after, CLOUD_SEED);
    generate_cloud_field(t.demo);
    EXPECT_NE(std::vector<uint8_t>(t.demo.work_arena, t.demo.work_arena + CLOUD_FIELD_BYTES), first);
}

TEST(SmoothHeatGrid, NeighboursFollowTheLinearIndex) {
    struct Case {
        int hot;                  // the one cell set to 200
        std::vector<int> warmed;  // cells that receive 200 / 4
    };
    const Case cases[] = {
        {69, {68, 70, 139}},            // end of row 0: its right neighbour is row 1's first cell
        {70, {0, 69, 71, 140}},         // start of row 1: its left neighbour is row 0's last cell
        {0, {1, 70}},                   // first cell: nothing before it, nothing above
        {699, {629, 698}},              // last cell: nothing after it, nothing below
        {355, {285, 354, 356, 425}},    // interior
    };
    for (const Case& c : cases) {
        HeatGrid in, out;
        in.cells[static_cast<size_t>(c.hot)] = 200;
        out.cells.fill(7);
        smooth_heat_grid(in, out);
        for (int i = 0; i < HEAT_GRID_CELLS; ++i) {
            const bool warm = std::find(c.warmed.begin(), c.warmed.end(), i) != c.warmed.end();
            ASSERT_EQ(out.cells[static_cast<size_t>(i)], warm ? 50 : 0) << "hot " << c.hot << " cell " << i;
        }
    }
    // The sum needs more than eight bits: four 255s give 255, not a wrapped value.
    HeatGrid full, out;
    full.cells.fill(255);
    smooth_heat_grid(full, out);
    EXPECT_EQ(out.cells[355], 255);
    EXPECT_EQ(out.cells[0], (255 + 255) / 4);
}
