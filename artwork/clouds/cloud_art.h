// The cloud flight's data: its palette, the flying dragonfly's nine images
// and the two recorded paths. The palette layout ties the three together.
#pragma once

#include <cstdint>
#include <vector>

// Entries 0..64: the sky (0) warming into cloud as the layers' classes add up.
constexpr int CLOUD_RAMP_ENTRIES = 65;
// The sprite's colours: each shade s starts a ramp at SPRITE_SHADE_BASE +
// SPRITE_SHADE_RAMP * s; entry j of it is that colour seen through clouds
// summing j in front of it (the nearer layers add their classes to it).
constexpr int SPRITE_SHADE_BASE = CLOUD_RAMP_ENTRIES;
constexpr int SPRITE_SHADE_RAMP = 31;
constexpr int SPRITE_SHADES = 6;
// The deepest layer the sprite flies at: the clouds in front of it sum to
// at most about this much, which the shade ramps cover.
constexpr int SPRITE_DEEPEST_LAYER = 27;

enum SpriteShade : uint8_t { BODY_DARK, BODY_LIGHT, WING, VEIN, EYE, GLINT };

uint8_t sprite_colour(SpriteShade shade);

struct SpriteSize {
    int width, height;
};
// The size of image i (0 largest), chosen for the nearest layer that uses it
// and cut to fit its room.
SpriteSize sprite_image_size(int image);
// The image that sprite layer L shows (as the flight's table picks it).
int sprite_image_for(int layer);

std::vector<uint8_t> write_cloud_palette();
std::vector<uint8_t> write_sprite_image(int image);
std::vector<uint8_t> write_camera_path();
std::vector<uint8_t> write_sprite_path();
