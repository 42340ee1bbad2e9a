/*
 * Tests the cloud flight at three levels: whole runs on a virtual host, single frames drawn from a
 * hand-made field, and the helpers that place a layer and draw a sprite. The whole runs rest on a
 * made-up resource in which each sprite position encodes its record number, so one lit pixel tells
 * which step was drawn on the canvas and which one reached the screen. A pass presents the picture
 * drawn by the pass before it, so the two differ by one step, and the expected counts of retraces
 * and records follow from that.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "driver/resource.h"
#include "effects/clouds/clouds.h"
#include "tests/support.h"

namespace {

// Far above the 32 that the class 1 layers add up to at the centre, so a sprite pixel cannot be
// mistaken for cloud.
constexpr uint8_t SPRITE_COLOUR = 200;

// Stores v as four bytes, lowest first. The cast to unsigned makes the shift of a negative value
// well defined: -1 becomes four bytes of 0xFF.
void put32(std::vector<uint8_t>& image, uint32_t at, int32_t v) {
    for (int b = 0; b < 4; ++b) image[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
}

// A virtual host running the flight on its own data: every cell of the
// arena holds class 1, a one-pixel sprite at layer 0 whose position spells
// its record number (record j at canvas column j % 160, row j / 160).
struct Flight {
    explicit Flight(HostOptions o = test_options()) : t(o), resource(RESOURCE_IMAGE_MIN_SIZE, 0) {
        t.host.install_retrace_timer(1);
        t.host.install_keyboard_handler(1);
        t.host.start_music();
        // Each image is a width and a height of 16 bits, low byte first, then the pixels. All
        // images get the same single pixel, so the result does not depend on which one is picked.
        for (uint32_t offset : SPRITE_IMAGE_OFFSETS) {
            const uint8_t one_pixel[5] = {1, 0, 1, 0, SPRITE_COLOUR};
            std::memcpy(resource.data() + offset, one_pixel, 5);
        }
        for (int32_t j = 0; j <= 500; ++j) {
            put32(resource, CAMERA_PATH.offset + 8 * j, 0);
            put32(resource, CAMERA_PATH.offset + 8 * j + 4, -1);
            // Sprite positions count from the canvas centre, column 80 and row 50, so subtracting
            // these puts record j exactly at canvas index j. Record 499 has x = 19 - 80 and y = 3
            // - 50, which is column 19, row 3, index 3 * 160 + 19 = 499.
            put32(resource, SPRITE_PATH.offset + 12 * j, j % 160 - 80);
            put32(resource, SPRITE_PATH.offset + 12 * j + 4, j / 160 - 50);
            put32(resource, SPRITE_PATH.offset + 12 * j + 8, 0);
        }
        t.demo.resource_image = resource.data();
        t.demo.resource_size = RESOURCE_IMAGE_MIN_SIZE;
        t.demo.work_arena = t.host.allocate_block(WORK_ARENA_BYTES).address;
        std::memset(t.demo.work_arena, 1, WORK_ARENA_BYTES);
    }
    uint8_t screen_pixel(int column, int row) { return t.host.screen()[row * 320 + column]; }
    // The record whose sprite the screen shows, -1 for none.
    int shown_record() {
        // The 160 x 100 canvas fills the 320 x 200 screen with doubled pixels, so the upper left
        // pixel of each 2 x 2 block is enough to look at.
        for (int j = 0; j < 500; ++j)
            if (screen_pixel(2 * (j % 160), 2 * (j / 160)) == SPRITE_COLOUR) return j;
        return -1;
    }
    // Reads the canvas instead of the screen: the step drawn last, whether or not it was
    // presented.
    int drawn_record() {
        for (int j = 0; j < 500; ++j)
            if (state.canvas.pixels[j] == SPRITE_COLOUR) return j;
        return -1;
    }
    TestDemo t;
    CloudState state;
    std::vector<uint8_t> resource;
};

TEST(CloudFlight, EndsByThePathAfter500FramesWithTheLastOnePresented) {
    Flight f;
    const size_t blocks = f.t.host.allocation_stack().blocks_held();
    const uint64_t retraces = f.t.host.retrace_count();
    run_cloud_flight(f.t.demo, f.state);
    const CloudState& s = f.state;
    EXPECT_EQ(s.k, 500);
    // 500 camera records of 8 bytes and 500 sprite records of 12 bytes have been consumed.
    EXPECT_EQ(s.camera_path_position, 4000u);
    EXPECT_EQ(s.sprite_path_position, 6000u);
    // The set-up wait, 500 drawing passes and the pass that only presents.
    EXPECT_EQ(f.t.host.retrace_count() - retraces, 502u);
    EXPECT_EQ(f.shown_record(), 499);
    EXPECT_EQ(f.screen_pixel(160, 100), 32);  // all 32 layers of class 1 meet at the centre
    // The closing pass draws nothing after presenting step 499, so the canvas is left empty.
    for (uint8_t p : s.canvas.pixels) ASSERT_EQ(p, 0);
    // The flight itself releases the arena that the fixture allocated, hence one block fewer than
    // before the run.
    EXPECT_EQ(f.t.host.allocation_stack().blocks_held(), blocks - 1);
    EXPECT_EQ(f.t.demo.work_arena, nullptr);
    EXPECT_EQ(f.t.host.last_key(), 0);
    const MusicPosition after = f.t.host.get_music_position();
    EXPECT_EQ(after.order, 10);  // order 11 pending, from row 0
    EXPECT_EQ(after.row, 64);
}

struct EndCase {
    const char* name;
    bool stale_escape;   // last_key still 1 from the effect before
    uint64_t escape_at;  // retrace of an Escape press, 0 = none
    bool cue;            // the music sent to order 11 beforehand
    int32_t k;           // expected step at the end, 0 = any
};

class CloudFlightEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(CloudFlightEnd, EndsAfterDrawingAFrameThatIsNeverShown) {
    const EndCase& c = GetParam();
    HostOptions o = test_options();
    // Code 1 is the press and 129 the release. The release comes two retraces later, so the key is
    // still down when the pass at the press retrace looks at it.
    if (c.escape_at) o.key_events = {{1, c.escape_at}, {129, c.escape_at + 2}};
    Flight f(o);
    if (c.stale_escape) f.t.host.keyboard_event(1);
    if (c.cue) f.t.host.seek_music(11, 0);
    const size_t blocks = f.t.host.allocation_stack().blocks_held();
    run_cloud_flight(f.t.demo, f.state);
    const int32_t k = f.state.k;
    if (c.k) {
        EXPECT_EQ(k, c.k);
    }
    // Shows that the run was cut short and did not simply reach the end of the path.
    EXPECT_LT(k, 500);
    // With Escape at retrace 102, pass 100 is the last: k ends at 101, the canvas holds record 100
    // and the screen still shows record 99.
    EXPECT_EQ(f.drawn_record(), k - 1);
    EXPECT_EQ(f.shown_record(), k - 2);  // -1: the first present shows an empty picture
    EXPECT_EQ(f.t.host.last_key(), 0);
    EXPECT_EQ(f.t.host.allocation_stack().blocks_held(), blocks - 1);
    const MusicPosition after = f.t.host.get_music_position();
    EXPECT_EQ(after.order, 10);
    EXPECT_EQ(after.row, 64);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudFlightEnd,
                         ::testing::Values(EndCase{"stale_escape", true, 0, false, 1},
                                           // Retrace 1 is the set-up wait, pass j waits for retrace j + 2.
                                           EndCase{"escape", false, 102, false, 101},
                                           EndCase{"music_cue", false, 0, true, 0}),
                         [](const auto& param_info) { return param_info.param.name; });

// The field's layout: empty slices 0..36 (36 is generated frame 0, empty)
// and 500..535, cloud everywhere between.
struct FieldFrame : ::testing::Test {
    FieldFrame() : arena(WORK_ARENA_BYTES, 0), resource(RESOURCE_IMAGE_MIN_SIZE, 0) {
        std::memset(arena.data() + 37 * 700, 1, (500 - 37) * 700);
        t.demo.work_arena = arena.data();
        state.camera_x = 0;
        state.camera_y = 35;
        // Layer -1 selects no sprite image, so the rows found lit come from cloud alone.
        state.sprite_layer = -1;
    }
    std::vector<int> drawn_rows(int32_t k) {
        state.canvas = LayerCanvas{};
        draw_cloud_frame(t.demo, state, k);
        std::vector<int> rows;
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < 160; ++c)
                if (state.canvas.pixels[r * 160 + c]) {
                    rows.push_back(r);
                    break;
                }
        return rows;
    }
    TestDemo t;
    CloudState state;
    std::vector<uint8_t> arena;
    std::vector<uint8_t> resource;
};

// The pairs 4 and 5, 499 and 500 pin both ends of the field: a frame reads ahead of its own step,
// so cloud starting at slice 37 already shows at step 5, while step 500 finds only empty slices.
TEST_F(FieldFrame, FlightBeginsAndEndsInClearSky) {
    EXPECT_TRUE(drawn_rows(1).empty());
    EXPECT_TRUE(drawn_rows(4).empty());
    // The first cloud reaches the farthest layer's six lower source rows (rows 62..69).
    EXPECT_EQ(drawn_rows(5), (std::vector<int>{62, 63, 64, 65, 66, 67, 68, 69}));
    EXPECT_FALSE(drawn_rows(499).empty());
    EXPECT_TRUE(drawn_rows(500).empty());
}

TEST_F(FieldFrame, ExtremeCameraPositionsStayInsideTheArena) {
    // With every cell set to cloud, any read that landed inside the arena would light a pixel, so
    // an empty picture means that none did.
    std::fill(arena.begin(), arena.end(), uint8_t{1});
    const int32_t cases[][2] = {{INT32_MIN, 35}, {INT32_MAX, 35}, {0, INT32_MIN}, {0, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    for (const auto& c : cases) {
        state.camera_x = c[0];
        state.camera_y = c[1];
        const std::vector<int> rows = drawn_rows(1);
        if (c[1] == 35) {
            EXPECT_TRUE(rows.empty()) << c[0];  // every read lies before the arena and gives 0
        }
    }
}

TEST(CloudLayerView, PerLayerValuesWithTheCameraCentred) {
    struct Row {
        int32_t layer, scale;
        bool path_a;
        int32_t w, step;
    };
    // Layers 22 and 23 lie on either side of the path A limit, with scales 25 and 24.
    const Row rows[] = {{0, 72, true, 873813, 5461},    {6, 48, true, 1381191, 8632},
                        {22, 25, true, 2734199, 17088}, {23, 24, false, 2818762, 17617},
                        {31, 20, false, 3495266, 21845}};
    for (const Row& r : rows) {
        const LayerView v = layer_view(r.layer, 0, 35);
        EXPECT_EQ(v.scale, r.scale) << r.layer;
        EXPECT_EQ(v.scale >= LAYER_PATH_A_MIN_SCALE, r.path_a) << r.layer;
        EXPECT_EQ(v.w, r.w) << r.layer;
        EXPECT_EQ(v.w / 160, r.step) << r.layer;
        EXPECT_EQ(v.y0, 50) << r.layer;
    }
    EXPECT_EQ(layer_view(31, 0, 35).x0, 546127);
    // The window is centred on column 35 of the 70-cell row, in 16.16 fixed point: 35 * 65536 -
    // 873813 / 2 = 1856854.
    EXPECT_EQ(layer_view(0, 0, 35).x0, 1856854);
    // A camera 36 units off centre moves the nearest layer by the full 36 rows, 50 - 36 = 14.
    // Farther layers move less; on layer 31 one unit is under a row, and rounding down would give
    // 49 there.
    EXPECT_EQ(layer_view(0, 0, -1).y0, 14);
    EXPECT_EQ(layer_view(31, 0, 34).y0, 50);  // -12 / 43 truncates toward zero
}

TEST(SpriteImageTable, LimitsTheLayerTo17AndDrawsNoneOutside0To31) {
    std::vector<uint8_t> resource(RESOURCE_IMAGE_MIN_SIZE);
    const SpriteImageTable table = make_sprite_image_table(resource.data());
    const struct {
        int32_t layer;
        int64_t offset;  // -1: no sprite
    } cases[] = {{0, 0x5B575},  {1, 0x5C81E},  {2, 0x5D785},  {3, 0x5E49D},    {4, 0x5E49D},  {5, 0x5EFD8},
                 {6, 0x5EFD8},  {7, 0x5F85B},  {9, 0x5F85B},  {10, 0x5FED1},   {12, 0x5FED1}, {13, 0x603BB},
                 {16, 0x603BB}, {17, 0x60762}, {24, 0x60762}, {31, 0x60762},   {-1, -1},      {32, -1},
                 {INT32_MIN, -1}, {INT32_MAX, -1}};
    for (const auto& c : cases) {
        const std::span<const uint8_t> image = sprite_image_for_layer(table, c.layer);
        // An empty span is mapped to -1 first, because its pointer need not belong to the resource
        // and must not be subtracted.
        EXPECT_EQ(image.empty() ? -1 : image.data() - resource.data(), c.offset) << "layer " << c.layer;
    }
}

TEST(DrawSprite, ReplacesOnlyNonZeroPixelsAndClipsToTheCanvas) {
    // 3 × 2 image: 5 0 6 / 7 8 9.
    const uint8_t image[] = {3, 0, 2, 0, 5, 0, 6, 7, 8, 9};
    const struct {
        int32_t x, y;
        std::vector<int> set;  // canvas index, value pairs
    } cases[] = {
        {0, 0, {50 * 160 + 80, 5, 50 * 160 + 82, 6, 51 * 160 + 80, 7, 51 * 160 + 81, 8, 51 * 160 + 82, 9}},
        {-81, -51, {0, 8, 1, 9}},                  // top-left corner: only the lower right pixels
        {78, 49, {99 * 160 + 158, 5}},            // bottom-right corner: the 0 pixel and the rest fall out
        {-83, 0, {}},                              // wholly left of the canvas
        {INT32_MAX, INT32_MIN, {}},
    };
    for (const auto& c : cases) {
        LayerCanvas canvas;
        // A background of 1 makes a wrongly written 0 pixel visible, as at canvas column 159 in
        // the bottom-right case.
        canvas.pixels.fill(1);
        draw_sprite(canvas, image, c.x, c.y);
        LayerCanvas expected;
        expected.pixels.fill(1);
        for (size_t i = 0; i < c.set.size(); i += 2) expected.pixels[c.set[i]] = static_cast<uint8_t>(c.set[i + 1]);
        EXPECT_EQ(canvas.pixels, expected.pixels) << c.x << ", " << c.y;
    }
}

TEST(DrawSprite, DrawsNothingOfAnImageThatDoesNotFitItsRoom) {
    // The room holds a 2 × 2 image; the headers claim more than that.
    const struct {
        uint8_t header[4];
        bool drawn;
    } cases[] = {
        {{2, 0, 2, 0}, true},
        {{1, 0, 4, 0}, true},
        {{2, 0, 3, 0}, false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, false},
        {{5, 0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> room(c.header, c.header + 4);
        room.insert(room.end(), {3, 3, 3, 3});
        LayerCanvas canvas;
        // The room has four bytes after the header, so 2 x 2 and 1 x 4 fit, while 5 x 1 is one
        // byte too long. 65535 x 65535 does not fit a signed 32-bit product; wrapped to a negative
        // number it would pass a plain size comparison.
        draw_sprite(canvas, room, 0, 0);
        EXPECT_EQ(canvas.pixels[50 * 160 + 80] == 3, c.drawn) << int(c.header[0]) << " x " << int(c.header[2]);
    }
    LayerCanvas canvas;
    draw_sprite(canvas, std::span<const uint8_t>(), 0, 0);  // no room at all
    EXPECT_EQ(canvas.pixels[50 * 160 + 80], 0);
}

}  // namespace
