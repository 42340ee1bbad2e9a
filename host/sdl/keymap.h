// SDL keys as the PC keyboard controller reported them: set-1 scan codes.
#pragma once

#include <SDL.h>

#include <cstdint>

// The set-1 make code of a key (extended keys without their 0xE0 prefix, as
// a handler that ignores the prefix sees them); 0 for keys with none.
uint8_t set1_scan_code(SDL_Scancode key);

// The key's KeyboardEvent.code name ("ArrowLeft"), for the player's keys
// (host/player_keys.h); "" for the others.
const char* dom_key_code(SDL_Scancode key);
