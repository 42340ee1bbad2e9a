// The two dot objects of the bobs, the program's own artwork.
#pragma once

#include <array>

#include "effects/bobs/bobs.h"

constexpr int BOB_FIGURE_POINTS = 303;
constexpr int BOB_OUTLINE_LAYER_POINTS = 506;
constexpr int BOB_OUTLINE_POINTS = 2 * BOB_OUTLINE_LAYER_POINTS;
constexpr int32_t BOB_OUTLINE_LAYER_Y = 20;  // the layers at y = -20 and +20

// A leaping dancer, arms raised, legs split front to back; stored piece by
// piece (torso, head, arms, legs), each piece ring after ring, so that it
// builds up from the waist, where it turns about, outwards.
extern const std::array<ObjectPoint, BOB_FIGURE_POINTS> BOB_FIGURE;
// A palm frond drawn as one line in the x-z plane: a stalk, the rib and seven
// pairs of pointed leaflets swept towards the tip; 506 points at y = -20,
// the same 506 at y = +20.
extern const std::array<ObjectPoint, BOB_OUTLINE_POINTS> BOB_OUTLINE;
