// The show's fixed sequence of effects.
#pragma once

#include <span>

#include "driver/startup.h"

std::span<const EffectEntry> show_sequence();
