// The insect fly-by: the lit insect tumbles in front of the jungle picture,
// approaching and circling the screen centre, until order 7 or Escape.
#pragma once

#include <array>
#include <cstdint>

#include "driver/cues.h"
#include "driver/state.h"

constexpr int INSECT_END_ORDER = end_order(ShowEffect::Insect);
constexpr std::array<int32_t, 3> INSECT_START_OFFSET{500, -400, 35000};

// The insect's packed object description (see ObjectDescription).
extern const uint8_t* const INSECT_DESCRIPTION;

// One retrace tick of the fly-by: roll, approach, spin.
void advance_insect_tick(PolygonState& polygon);
void run_insect_effect(Demo& demo);
