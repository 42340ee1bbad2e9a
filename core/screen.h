// The VGA mode-13h screen: rows of 320 bytes from the top, one palette index
// a pixel. A CRT showed it at 4:3, as 320 × 240 square pixels would be.
#pragma once

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int SCREEN_VIEW_HEIGHT = SCREEN_WIDTH * 3 / 4;
