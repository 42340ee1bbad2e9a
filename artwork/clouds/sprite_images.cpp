/*
 * Draws a dragonfly seen from above as nine palette-indexed images of falling size and registers a
 * writer for each. The insect is a function of position rather than a stored bitmap, so every
 * image is sampled afresh at its own size. That size follows from the nearest layer an image
 * serves, then shrinks until header and pixels fit the bytes reserved for it. The sprite path
 * centres the dragonfly with the same layer-to-image choice and sizes, so changing either moves
 * the flight as well.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "artwork/clouds/cloud_art.h"
#include "artwork/entries.h"
#include "effects/clouds/clouds.h"

namespace {

constexpr int IMAGE_COUNT = 9;
// The nearest layer each image serves, as the flight's table assigns them.
constexpr int NEAREST_LAYER[IMAGE_COUNT] = {0, 1, 2, 3, 5, 7, 10, 13, 17};
constexpr int FIRST_LAYER_OF_IMAGE[IMAGE_COUNT + 1] = {0, 1, 2, 3, 5, 7, 10, 13, 17, 32};
constexpr double ASPECT = 1.6;         // width over height of the largest image
constexpr double LARGEST_WIDTH = 86;   // at layer 0, scale 72
constexpr double PIXEL_ASPECT = 1.2;   // a doubled pixel of 320 × 200 shown at 4:3 is this much taller
constexpr int SUPERSAMPLE = 4;

// Bytes from this image's offset to the next one's; the last image ends at the camera path. The
// offsets must ascend, since the unsigned subtraction would wrap.
uint32_t room(int image) {
    const uint32_t next = image + 1 < IMAGE_COUNT ? SPRITE_IMAGE_OFFSETS[image + 1] : CAMERA_PATH.offset;
    return next - SPRITE_IMAGE_OFFSETS[image];
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Root and tip of the wing's axis on the u > 0 side; the other side comes from mirroring.
struct Wing {
    double root_u, root_v, tip_u, tip_v, half_width;
};
constexpr Wing WINGS[] = {
    {0.07, -0.30, 0.98, -0.40, 0.105},  // forewing
    {0.07, -0.21, 0.90, -0.04, 0.125},  // hindwing
};

// The shade the dragonfly shows at (u, v), top view with the head up; u
// runs -1..1 across the span, v downwards in the same units. `pixel` is
// the size of one image pixel in these units, so that the fine lines keep
// at least a pixel's width in every image.
std::optional<SpriteShade> dragonfly(double u, double v, double pixel) {
    const double line = std::max(0.018, 0.9 * pixel);
    std::optional<SpriteShade> shade;
    for (const Wing& w : WINGS) {
        const double au = std::abs(u);  // the wings are mirrored
        const double du = w.tip_u - w.root_u, dv = w.tip_v - w.root_v;
        const double length2 = du * du + dv * dv, length = std::sqrt(length2);
        const double t = ((au - w.root_u) * du + (v - w.root_v) * dv) / length2;
        const double d = ((au - w.root_u) * dv - (v - w.root_v) * du) / length;  // > 0 behind the leading edge
        if (t < 0 || t > 1) continue;
        // An ellipse along the axis, narrowed towards the root: at t = 0.15 the forewing's
        // half-width is 0.105 * 0.714 * 0.675, about 0.051.
        const double half = w.half_width * std::sqrt(std::max(0.0, 1 - (2 * t - 1) * (2 * t - 1))) *
                            (0.35 + 0.65 * smoothstep(0, 0.3, t));
        const double centre = w.half_width * 0.15 * std::sin(3.14159 * t);  // a slight sweep back
        const double across = d - centre;
        if (std::abs(across) > half) continue;
        shade = WING;
        // Where the wing is narrower than the line, half - line is negative and the whole width
        // turns to vein, so thin ends stay dark.
        const bool edge = std::abs(across) > half - line;
        const bool leading_vein = std::abs(across + half * 0.55) < line * 0.6;
        const bool middle_vein = std::abs(across - half * 0.1) < line * 0.45 && t > 0.15 && t < 0.8;
        const bool stigma = t > 0.8 && t < 0.88 && across < -half * 0.2;
        if (edge || leading_vein || middle_vein || stigma) shade = VEIN;
    }
    // Abdomen: a tapering rod of segments.
    if (v > -0.16 && v < 0.72) {
        const double s = (v + 0.16) / 0.88;
        // The half-width falls from 0.05 to 0.026, and the last 6 % of the length takes off up to
        // 0.018 more, leaving 0.008 at the tip.
        const double half = 0.05 - 0.024 * s + (s > 0.94 ? -0.3 * (s - 0.94) : 0);
        if (std::abs(u) < half) {
            // A joint every 0.1 of v; the bound on s drops the one at the very start.
            const bool joint = std::fmod(v + 0.16, 0.1) < std::max(0.012, 0.6 * pixel) && s > 0.08;
            shade = !joint && u > -half * 0.7 && u < -half * 0.05 ? BODY_LIGHT : BODY_DARK;
        }
    }
    auto in_ellipse = [&](double cu, double cv, double ru, double rv) {
        const double a = (u - cu) / ru, b = (v - cv) / rv;
        return a * a + b * b <= 1;
    };
    // Parts are painted back to front, each overwriting the shade so far: wings, abdomen, thorax,
    // head, eyes. Reordering them changes what hides what.
    if (in_ellipse(0, -0.25, 0.085, 0.125)) {
        shade = in_ellipse(-0.025, -0.28, 0.045, 0.065) ? BODY_LIGHT : BODY_DARK;
        if (in_ellipse(-0.035, -0.31, 0.014, 0.018)) shade = GLINT;
    }
    if (in_ellipse(0, -0.385, 0.07, 0.05)) shade = BODY_DARK;
    for (double side : {-1.0, 1.0}) {
        if (in_ellipse(0.052 * side, -0.41, 0.052, 0.05)) {
            shade = EYE;
            // The offset is not multiplied by side, so both eyes glint on their left, like the
            // thorax.
            if (in_ellipse(0.052 * side - 0.017, -0.428, 0.016, 0.016)) shade = GLINT;
        }
    }
    return shade;
}

}  // namespace

// Layer 4 gives image 3, which serves 3 and 4; layers from 17 on all share image 8.
int sprite_image_for(int layer) {
    int image = 0;
    while (image + 1 < IMAGE_COUNT && layer >= FIRST_LAYER_OF_IMAGE[image + 1]) ++image;
    return image;
}

SpriteSize sprite_image_size(int image) {
    const double f = (869.0 / (12 + NEAREST_LAYER[image])) / 72.0;
    int w = static_cast<int>(std::lround(LARGEST_WIDTH * f));
    int h = static_cast<int>(std::lround(LARGEST_WIDTH * f / ASPECT));
    const int pixels = static_cast<int>(room(image)) - static_cast<int>(SPRITE_IMAGE_HEADER_BYTES);
    // Trims whichever side is too long for the aspect: 86 × 54 loses a row first, as 86 is not
    // above 86.4, then a column. The room must be at least the header's size, or the loop has
    // nowhere to stop.
    while (w * h > pixels) {
        if (w > ASPECT * h) --w;
        else --h;
    }
    return {w, h};
}

std::vector<uint8_t> write_sprite_image(int image) {
    const SpriteSize size = sprite_image_size(image);
    std::vector<uint8_t> out(SPRITE_IMAGE_HEADER_BYTES + static_cast<size_t>(size.width * size.height), 0);
    // Width, then height, as 16-bit values with the low byte first.
    out[0] = static_cast<uint8_t>(size.width);
    out[1] = static_cast<uint8_t>(size.width >> 8);
    out[2] = static_cast<uint8_t>(size.height);
    out[3] = static_cast<uint8_t>(size.height >> 8);
    const double pixel = 2.0 / size.width;
    // Rows step further in v than columns do in u, which cancels the tall pixels. At 86 × 54, v
    // spans about ±0.75, enough for the abdomen's end at 0.72.
    const double v_scale = pixel * PIXEL_ASPECT;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Area filter: count the shades of a 4 × 4 grid of samples.
            double weight[SPRITE_SHADES] = {};
            int covered = 0;
            for (int sy = 0; sy < SUPERSAMPLE; ++sy)
                for (int sx = 0; sx < SUPERSAMPLE; ++sx) {
                    const double u = (x + (sx + 0.5) / SUPERSAMPLE) * pixel - 1;
                    const double v = (y + (sy + 0.5) / SUPERSAMPLE - size.height / 2.0) * v_scale;
                    if (const auto s = dragonfly(u, v, pixel)) {
                        ++covered;
                        // Fine detail keeps its place in the small images.
                        weight[*s] += *s == GLINT ? 3 : *s == EYE ? 2 : *s == VEIN ? 1.4 : 1;
                    }
                }
            // Counts samples unweighted: 6 of 16 leave the pixel at 0, 7 keep it. The weights only
            // choose the shade, so 5 vein samples (7.0) beat 6 of wing.
            if (covered * 5 < 2 * SUPERSAMPLE * SUPERSAMPLE) continue;  // under 40 %: transparent
            const int best = static_cast<int>(std::max_element(weight, weight + SPRITE_SHADES) - weight);
            // This is the first entry of the shade's ramp, where the palette holds the colour with
            // no cloud in front.
            out[SPRITE_IMAGE_HEADER_BYTES + static_cast<size_t>(y * size.width + x)] =
                sprite_colour(static_cast<SpriteShade>(best));
        }
    return out;
}

namespace {

// The registered writers take no arguments, so the image number is fixed as a template argument.
template <int I>
std::vector<uint8_t> write_image() {
    return write_sprite_image(I);
}

// Registration happens while this array is initialised. The three indices in a row must agree, or
// an image is written into another's room.
const bool registered[IMAGE_COUNT] = {
    register_artwork({"sprite image 0", {SPRITE_IMAGE_OFFSETS[0], room(0)}, write_image<0>}),
    register_artwork({"sprite image 1", {SPRITE_IMAGE_OFFSETS[1], room(1)}, write_image<1>}),
    register_artwork({"sprite image 2", {SPRITE_IMAGE_OFFSETS[2], room(2)}, write_image<2>}),
    register_artwork({"sprite image 3", {SPRITE_IMAGE_OFFSETS[3], room(3)}, write_image<3>}),
    register_artwork({"sprite image 4", {SPRITE_IMAGE_OFFSETS[4], room(4)}, write_image<4>}),
    register_artwork({"sprite image 5", {SPRITE_IMAGE_OFFSETS[5], room(5)}, write_image<5>}),
    register_artwork({"sprite image 6", {SPRITE_IMAGE_OFFSETS[6], room(6)}, write_image<6>}),
    register_artwork({"sprite image 7", {SPRITE_IMAGE_OFFSETS[7], room(7)}, write_image<7>}),
    register_artwork({"sprite image 8", {SPRITE_IMAGE_OFFSETS[8], room(8)}, write_image<8>}),
};

}  // namespace
