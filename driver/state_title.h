// Persistent state of the title code (part of Demo).
#pragma once

#include <cstdint>

struct TitleState {};
