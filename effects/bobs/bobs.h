// The bobs: dot objects turned, moved in depth and projected in fixed point;
// every dot adds a small disc to a counting buffer whose values index the
// bobs2 colour ramp, so crowded places glow.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/screen.h"
#include "driver/cues.h"
#include "driver/state.h"

// Object units; x to the right, y downwards, z into the screen.
struct ObjectPoint {
    int32_t x, y, z;
};
using DotObject = std::span<const ObjectPoint>;

constexpr int BOB_MAX_POINTS = 5000;

struct ScreenPoint {
    int32_t sx, sy;
};
constexpr uint32_t SCREEN_POINT_LIST_BYTES = BOB_MAX_POINTS * sizeof(ScreenPoint);
static_assert(SCREEN_POINT_LIST_BYTES == 40000);

// 320 × 200 counts, row-major: how many bobs cover each pixel, modulo 256.
struct BobBuffer {
    std::array<uint8_t, SCREEN_BYTES> pixels;
};
constexpr uint32_t BOB_BUFFER_BYTES = sizeof(BobBuffer);
static_assert(BOB_BUFFER_BYTES == SCREEN_BYTES);

// The points live in a 40,000-byte block; the count beside it.
struct ScreenPointList {
    ScreenPoint* points = nullptr;
    int count = 0;
};

// Nine entries scaled by 512 and the folded translation.
struct BobRotation {
    int32_t xx, xy, xz, yx, yy, yz, zx, zy, zz;
    int32_t kx, ky, kz;
};

// Angles are indices 0..511 into the bob tables.
BobRotation build_bob_rotation(int a1, int a2, int a3, int32_t tx, int32_t ty, int32_t tz);
// t = (x·y) >> 9 for the first `count` points.
void prepare_bob_products(DotObject object, int count, int32_t* products);
// Rotates and translates the first `count` points with six products each.
void transform_bob_points(const BobRotation& m, DotObject object, const int32_t* products, int count,
                          ObjectPoint* transformed);
// Perspective from an eye at Z = -1024 onto the screen centre; a point with
// w = 0 is dropped, one behind the eye comes out mirrored.
void project_bob_points(const ObjectPoint* transformed, int count, ScreenPointList& list);

// The only bounds test of a bob: its centre offset must lie strictly between.
constexpr int32_t BOB_FIRST_OFFSET_OUT = 1920;
constexpr int32_t BOB_LAST_OFFSET_OUT = 62080;

// Raises the 76 pixels around `centre` by one each, modulo 256.
void add_bob(BobBuffer& buffer, int32_t centre);
void draw_bobs(const ScreenPointList& list, BobBuffer& buffer);
// The buffer to the screen and cleared, in one pass.
void present_bob_buffer(uint8_t* screen, BobBuffer& buffer);

// --- the effect --------------------------------------------------------------

struct BobStage {
    int end_order;          // runs until the music order reaches this
    int da1, da2, da3;      // per tick
    int32_t dtz;            // per tick
};
// The stages end on the bobs' order cues of the cue sheet.
inline constexpr std::array<int, 6> BOB_STAGE_ORDERS = cue_orders<6>(ShowEffect::Bobs);
inline constexpr std::array<BobStage, 6> BOB_STAGES{{
    {BOB_STAGE_ORDERS[0], 3, 2, 1, 0},     // the figure builds up, close
    {BOB_STAGE_ORDERS[1], 3, 2, 1, 110},   // flies away
    {BOB_STAGE_ORDERS[2], 3, 2, 1, 0},     // turns far off
    {BOB_STAGE_ORDERS[3], 3, 2, 1, -120},  // comes back
    {BOB_STAGE_ORDERS[4], 2, 3, 3, 37},    // the outline, drifting away
    {BOB_STAGE_ORDERS[5], 1, 1, 3, 0},
}};
constexpr int BOB_OUTLINE_STAGE = 4;  // the object changes before it
constexpr int BOB_END_ORDER = end_order(ShowEffect::Bobs);
constexpr int BOB_FIRST_SHOWN_POINTS = 3;
constexpr int32_t BOB_START_DEPTH = 2200;
constexpr int BOB_OUTLINE_A1 = 256;  // half a turn

// What the passes work on. The per-point stores are sized for the largest
// object so that nothing is allocated per pass.
struct BobScene {
    DotObject object;
    int shown_points = BOB_FIRST_SHOWN_POINTS;
    int a1 = 0, a2 = 0, a3 = 0;
    int32_t tz = BOB_START_DEPTH;
    std::array<ScreenPointList, 2> lists{};
    int current = 0;  // the list projected last
    std::array<int32_t, BOB_MAX_POINTS> products{};
    std::array<ObjectPoint, BOB_MAX_POINTS> transformed{};
};

// The middle of a pass after its wait: `ticks` steps of the stage's angles
// and depth, the rotation, the transform, the lists swapped and the new
// projection; in the build-up one more point shown. Unprojected when the
// frame is not drawn: only the drawing reads the points.
void step_bob_scene(BobScene& scene, const BobStage& stage, uint32_t ticks, bool building_up, bool projected = true);

void run_bobs_effect(Demo& demo);
