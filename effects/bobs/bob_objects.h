// The two dot objects of the bobs, the program's own artwork.
#pragma once

#include <array>

#include "effects/bobs/bobs.h"

constexpr int BOB_FIGURE_POINTS = 303;
constexpr int BOB_OUTLINE_LAYER_POINTS = 506;
constexpr int BOB_OUTLINE_POINTS = 2 * BOB_OUTLINE_LAYER_POINTS;
constexpr int32_t BOB_OUTLINE_LAYER_Y = 20;  // the layers at y = -20 and +20

// A gibbon hanging by one long arm from a branch, the other reaching out to
// the viewer. Its big face sits round the origin, where the figure turns
// and where alone the close start has room on screen, so it is stored
// first: eyes, muzzle, the rim of the face, ears, skull; then the
// reaching arm and hand, the body slice by slice, legs, tail, the hanging
// arm and the branch out at the bounds.
extern const std::array<ObjectPoint, BOB_FIGURE_POINTS> BOB_FIGURE;
// A palm frond drawn as one line in the x-z plane: a stalk, the rib and seven
// pairs of pointed leaflets swept towards the tip; 506 points at y = -20,
// the same 506 at y = +20.
extern const std::array<ObjectPoint, BOB_OUTLINE_POINTS> BOB_OUTLINE;
