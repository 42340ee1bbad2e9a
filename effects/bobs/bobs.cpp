/*
 * Turns a set of dots, projects them and adds a small disc per dot into a counting buffer that is
 * shown through the palette. A pass of run_bobs_effect shows and clears the buffer, draws the list
 * projected in the pass before, waits for the retrace and lets step_bob_scene move and project the
 * dots for the next pass. The object and its per-point products belong together, so a change of
 * object needs new products before the next transform. The two lists and the buffer live in host
 * blocks that are given back last one first.
 */
#include "effects/bobs/bobs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "core/out_of_line.h"
#include "core/processor.h"
#include "core/wrap.h"
#include "driver/pass.h"
#include "driver/screen.h"
#include "effects/bobs/bob_objects.h"
#include "effects/bobs/bob_tables.h"
#include "polygon/polygon.h"

namespace {

// (a·b) >> 9 on 32-bit values: the bobs' fixed-point product.
constexpr int32_t mul9(int32_t a, int32_t b) { return wrap::sar32(wrap::mul32(a, b), 9); }

// The mask brings an angle of either sign into 0..511, since a turn has 512 steps, a power of two:
// -1 reads entry 511 and 512 reads entry 0.
int32_t cos_of(int angle) { return BOB_COS_TABLE[static_cast<size_t>(angle & (BOB_ANGLE_STEPS - 1))]; }
int32_t sin_of(int angle) { return BOB_SIN_TABLE[static_cast<size_t>(angle & (BOB_ANGLE_STEPS - 1))]; }

// Sixteen bytes added lane by lane, each wrapping on its own.
using ByteLanes = uint8_t __attribute__((vector_size(16)));

// Gives the raw block a typed array to be constructed in; the assert below keeps the block size
// and the array size equal.
struct ScreenPointStore {
    std::array<ScreenPoint, BOB_MAX_POINTS> points;
};
static_assert(sizeof(ScreenPointStore) == SCREEN_POINT_LIST_BYTES);

// The two lists and the BobBuffer, in this order, zeroed. A shortage ends
// the program as the other shortages do.
BobBuffer* take_bob_blocks(Host& host, BobScene& scene) {
    for (ScreenPointList& list : scene.lists) {
        const AllocResult block = host.allocate_block(SCREEN_POINT_LIST_BYTES);
        if (!block.ok) host.quit_with_message(MESH_SHORTAGE_MESSAGE);
        list = {(new (block.address) ScreenPointStore{})->points.data(), 0};
    }
    const AllocResult block = host.allocate_block(BOB_BUFFER_BYTES);
    if (!block.ok) host.quit_with_message(MESH_SHORTAGE_MESSAGE);
    return new (block.address) BobBuffer{};
}

// Frees by position, not by address: the three blocks must still be the host's newest. The list
// pointers and the buffer pointer are stale afterwards until take_bob_blocks runs again.
void release_bob_blocks(Host& host) {
    host.free_last_block();  // BobBuffer
    host.free_last_block();  // second list
    host.free_last_block();  // first list
}

}  // namespace

// Entries are scaled by 512, so each product of two is shifted down by 9 to keep that scale. With
// all angles 0 the cosines are 512 and the sines 0, which gives xx = yy = zz = 512 and zeros
// elsewhere, the identity.
BobRotation build_bob_rotation(int a1, int a2, int a3, int32_t tx, int32_t ty, int32_t tz) {
    const int32_t c1 = cos_of(a1), s1 = sin_of(a1);
    const int32_t c2 = cos_of(a2), s2 = sin_of(a2);
    const int32_t c3 = cos_of(a3), s3 = sin_of(a3);
    BobRotation m{};
    m.xx = mul9(c2, c3);
    m.xy = wrap::add32(mul9(c1, s3), mul9(mul9(s2, s1), c3));
    m.xz = wrap::sub32(mul9(s1, s3), mul9(mul9(c1, s2), c3));
    m.yx = mul9(wrap::neg32(c2), s3);
    m.yy = wrap::sub32(mul9(c1, c3), mul9(mul9(s3, s2), s1));
    m.yz = wrap::add32(mul9(s1, c3), mul9(mul9(s3, s2), c1));
    m.zx = s2;
    m.zy = mul9(wrap::neg32(s1), c2);
    m.zz = mul9(c1, c2);
    // transform_points subtracts k, so the translation goes in negated: a row's own a·b is
    // cancelled and +tx remains.
    m.kx = wrap::sub32(mul9(m.xx, m.xy), tx);
    m.ky = wrap::sub32(mul9(m.yx, m.yy), ty);
    m.kz = wrap::sub32(mul9(m.zx, m.zy), tz);
    return m;
}

void prepare_bob_products(DotObject object, int count, int32_t* products) {
    for (int i = 0; i < count; ++i) {
        const ObjectPoint& p = object[static_cast<size_t>(i)];
        products[i] = mul9(p.x, p.y);
    }
}

namespace {

// (x + b)(y + a) = x·y + a·x + b·y + a·b: with x·y kept per point and a·b
// folded into the translation, two of the three products of a row go.
[[gnu::always_inline]] inline void transform_points(const BobRotation& m, DotObject object, const int32_t* products,
                                                    int count, ObjectPoint* transformed) {
    using wrap::add32, wrap::sub32;
    for (int i = 0; i < count; ++i) {
        const ObjectPoint& p = object[static_cast<size_t>(i)];
        const int32_t t = products[i];
        // Example: the identity with tz = 2200 and the point (10, 20, 30) has t = 200 >> 9 = 0.
        // The x row gives (10 · 532) >> 9 = 10, the z row 0 + 30 - 0 + 2200 = 2230. Each shift
        // floors on its own, so a result may be off by a unit or so.
        const auto row = [&](int32_t a, int32_t b, int32_t c, int32_t k) {
            return sub32(sub32(add32(mul9(add32(p.x, b), add32(p.y, a)), mul9(p.z, c)), t), k);
        };
        transformed[i] = {row(m.xx, m.xy, m.xz, m.kx), row(m.yx, m.yy, m.yz, m.ky), row(m.zx, m.zy, m.zz, m.kz)};
    }
}

// The screen points of a run of points worked out in vector lanes (the
// division too), then those with w ≠ 0 stored in order.
[[gnu::always_inline]] inline void project_points(const ObjectPoint* transformed, int count, ScreenPointList& list) {
    constexpr int RUN = 64;
    int stored = 0;
    for (int first = 0; first < count; first += RUN) {
        const int n = std::min(RUN, count - first);
        std::array<ScreenPoint, RUN> projected;
        for (int i = 0; i < n; ++i) {
            const ObjectPoint& p = transformed[first + i];
            const int32_t w = wrap::add32(1024, p.z);
            // s is 1024 · 1024 / w, and the shift by 10 leaves x · 1024 / w. At z = 2200, w is
            // 3224 and s is 325, so x = 100 lands on (32500 >> 10) + 160 = 191. A w of 0 divides
            // by 1 instead, which keeps the loop free of branches; the loop below drops that
            // point.
            const int32_t s = wrap::div32_in_lanes(1048576, w == 0 ? 1 : w);
            projected[static_cast<size_t>(i)] = {wrap::add32(wrap::sar32(wrap::mul32(p.x, s), 10), 160),
                                                 wrap::add32(wrap::sar32(wrap::mul32(p.y, s), 10), 100)};
        }
        for (int i = 0; i < n; ++i)
            if (transformed[first + i].z != -1024) list.points[stored++] = projected[static_cast<size_t>(i)];
    }
    list.count = stored;
}

}  // namespace

// Both built twice: as they stand and for AVX2, where the compiler's vector
// lanes have 32-bit multiplies.
void transform_bob_points(const BobRotation& m, DotObject object, const int32_t* products, int count,
                          ObjectPoint* transformed) {
    run_best_build(
        [&]() __attribute__((always_inline)) { transform_points(m, object, products, count, transformed); });
}

void project_bob_points(const ObjectPoint* transformed, int count, ScreenPointList& list) {
    run_best_build([&]() __attribute__((always_inline)) { project_points(transformed, count, list); });
}

// Does no bounds test itself. The pixels reach from centre - 1283 to centre + 1282, which the
// limits in draw_bobs keep inside the 64,000 bytes. Window bytes outside the disc add 0 and so
// keep their counts.
void add_bob(BobBuffer& buffer, int32_t centre) {
    uint8_t* const at = buffer.pixels.data() + centre;
    for (const BobRowWindow& row : BOB_ROW_WINDOWS) {
        ByteLanes pixels, ones;
        std::memcpy(&pixels, at + row.offset, sizeof pixels);
        std::memcpy(&ones, row.ones.data(), sizeof ones);
        pixels += ones;
        std::memcpy(at + row.offset, &pixels, sizeof pixels);
    }
}

OUT_OF_LINE void draw_bobs(const ScreenPointList& list, BobBuffer& buffer) {
    for (int i = 0; i < list.count; ++i) {
        const ScreenPoint& p = list.points[i];
        // Row and column merge into one offset before the test, so sx is not checked alone: sx =
        // -10, sy = 50 gives 15990, which is column 310 of row 49.
        const int32_t offset = wrap::add32(wrap::mul32(SCREEN_WIDTH, p.sy), p.sx);
        if (offset > BOB_FIRST_OFFSET_OUT && offset < BOB_LAST_OFFSET_OUT) add_bob(buffer, offset);
    }
}

// The clearing matters as much as the copy: add_bob only adds, so counts left over would pile up
// from frame to frame.
OUT_OF_LINE void present_bob_buffer(uint8_t* screen, BobBuffer& buffer) { copy_and_clear(screen, buffer.pixels.data()); }

OUT_OF_LINE void step_bob_scene(BobScene& scene, const BobStage& stage, uint32_t ticks, bool building_up,
                                bool projected) {
    // Motion goes by ticks, not passes, so a slow frame catches up: 3 ticks of the second stage
    // add 9 to a1 and 330 to tz.
    for (uint32_t i = 0; i < ticks; ++i) {
        scene.a1 = (scene.a1 + stage.da1) & (BOB_ANGLE_STEPS - 1);
        scene.a2 = (scene.a2 + stage.da2) & (BOB_ANGLE_STEPS - 1);
        scene.a3 = (scene.a3 + stage.da3) & (BOB_ANGLE_STEPS - 1);
        scene.tz = wrap::add32(scene.tz, stage.dtz);
    }
    // The swap happens even when nothing is projected; the current list then still holds older
    // points and must not be drawn.
    scene.current ^= 1;
    if (projected) {
        const BobRotation m = build_bob_rotation(scene.a1, scene.a2, scene.a3, 0, 0, scene.tz);
        transform_bob_points(m, scene.object, scene.products.data(), scene.shown_points, scene.transformed.data());
        project_bob_points(scene.transformed.data(), scene.shown_points, scene.lists[static_cast<size_t>(scene.current)]);
    }
    // Grows by one per pass, whatever the ticks, and after the projection, so the new point first
    // appears in the next one.
    if (building_up && scene.shown_points < static_cast<int>(scene.object.size())) ++scene.shown_points;
}

void run_bobs_effect(Demo& demo) {
    Host& host = demo.host;
    BobScene scene;
    scene.object = BOB_FIGURE;
    clear_screen_and_render_buffer(demo);
    Palette palette = BOBS2_PALETTE;  // the fade lowers this copy
    set_palette(demo, 0, 256, palette.data());
    BobBuffer* buffer = take_bob_blocks(host, scene);
    prepare_bob_products(scene.object, static_cast<int>(scene.object.size()), scene.products.data());
    {
        // The first projection, drawn before the first pass shows it.
        const BobRotation m = build_bob_rotation(scene.a1, scene.a2, scene.a3, 0, 0, scene.tz);
        transform_bob_points(m, scene.object, scene.products.data(), scene.shown_points, scene.transformed.data());
        ScreenPointList& list = scene.lists[static_cast<size_t>(scene.current)];
        project_bob_points(scene.transformed.data(), scene.shown_points, list);
        if (!host.frame_unseen()) draw_bobs(list, *buffer);
    }

    for (size_t s = 0; s < BOB_STAGES.size(); ++s) {
        // The build-up starts at 3 points and adds one a pass, so its stage may end before all 303
        // are out; the flight away starts with the whole figure.
        if (s == 1) scene.shown_points = static_cast<int>(scene.object.size());
        if (s == BOB_OUTLINE_STAGE) {
            // Nothing is projected before the next pass: two frames of ground.
            release_bob_blocks(host);
            // a3 and tz are not reset, so the outline goes on from the depth and third angle the
            // figure ended with. The fresh lists have a count of 0, so the next draw adds nothing.
            scene.object = BOB_OUTLINE;
            scene.shown_points = static_cast<int>(scene.object.size());
            scene.a1 = BOB_OUTLINE_A1;
            scene.a2 = 0;
            buffer = take_bob_blocks(host, scene);
            prepare_bob_products(scene.object, scene.shown_points, scene.products.data());
        }
        const BobStage& stage = BOB_STAGES[s];
        bool escape = false;
        for (;;) {
            // Unseen, the buffer is only cleared for the next frame.
            if (host.frame_unseen()) buffer->pixels.fill(0);
            else present_bob_buffer(host.screen(), *buffer);
            // Drawn after the present, so these dots reach the screen one pass later.
            if (!host.frame_unseen()) draw_bobs(scene.lists[static_cast<size_t>(scene.current)], *buffer);
            const uint32_t ticks = host.wait_for_retrace();
            step_bob_scene(scene, stage, ticks, s == 0, !host.frame_unseen());
            // Escape is looked at while held, not as the last key pressed.
            if (escape_held(demo)) {
                escape = true;
                break;
            }
            // The test is >=, so an order that was skipped still ends the stage; a stage already
            // overdue runs a single pass.
            if (music_order(demo) >= stage.end_order) break;
        }
        if (escape) break;
    }

    host.seek_music(seek_order(ShowEffect::Bobs), 0);
    // Works for either object, as an early Escape leaves the figure's three blocks and a full run
    // the outline's three.
    release_bob_blocks(host);
    fade_out(demo, palette);
    host.clear_last_key();
}
