// Persistent state of the cloud field generator (part of Demo).
#pragma once

#include <cstdint>

struct CloudFieldState {};
