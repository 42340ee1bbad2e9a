// Persistent state of the polygon code (part of Demo).
#pragma once

#include <cstdint>

struct PolygonState {};
