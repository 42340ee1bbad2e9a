// Persistent state of the water code (part of Demo).
#pragma once

#include <cstdint>

struct WaterState {};
