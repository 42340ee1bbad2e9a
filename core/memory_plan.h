// Sizes of the program-wide blocks of the allocation stack.
#pragma once

#include <cstdint>

#include "core/screen.h"

constexpr uint32_t PICTURE_BUFFER_BYTES = SCREEN_BYTES;
constexpr uint32_t TEXTURE_BLOCK_BYTES = 131072;  // holds the 65,536-aligned TextureBuffer
constexpr uint32_t RENDER_BUFFER_BYTES = SCREEN_BYTES;
constexpr uint32_t WORK_ARENA_BYTES = 716800;
