// Persistent state of the clouds code (part of Demo).
#pragma once

#include <cstdint>

struct CloudState {};
