#include "driver/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/memory_plan.h"

namespace {

constexpr char RENDER_BUFFER_SHORTAGE[] = " Pas assez de memoire pour reserver le buffer video...\r\n$";

// Going through memcpy lets the address have any alignment.
inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Whole frames at a and b share no byte: the order of the groups then does
// not show, and the copies can go as whole-buffer moves.
inline bool apart(const uint8_t* a, const uint8_t* b) {
    // Compared as integers, because ordering pointers into different buffers has no defined
    // result. Buffers that just touch count as apart.
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x + SCREEN_BYTES <= y || y + SCREEN_BYTES <= x;
}

}  // namespace

void init_screen(Demo& demo) {
    demo.host.set_mode_13h();
    const AllocResult block = demo.host.allocate_block(RENDER_BUFFER_BYTES);
    // The lines below use the address unchecked, so they rely on this call not returning.
    if (!block.ok) demo.host.quit_with_message(RENDER_BUFFER_SHORTAGE);
    demo.render_buffer = block.address;
    std::memset(demo.render_buffer, 0, RENDER_BUFFER_BYTES);
}

void set_palette(Demo& demo, uint8_t first, int count, const uint8_t* rgb) {
    demo.host.write_dac(first, rgb, count);
}

void show_picture(Demo& demo) { std::memcpy(demo.host.screen(), demo.picture_buffer, SCREEN_BYTES); }

// The frame moves in 32-bit groups from the last group down to the first,
// the copy out and the refill in one pass.
void copy_and_refill(uint8_t* screen, uint8_t* render, const uint8_t* picture) {
    // memcpy needs buffers that do not overlap, so every pair is tested. The screen must receive
    // the old frame before the picture replaces it.
    if (apart(screen, render) && apart(render, picture) && apart(screen, picture)) {
        std::memcpy(screen, render, SCREEN_BYTES);
        std::memcpy(render, picture, SCREEN_BYTES);
        return;
    }
    // With overlapping buffers the group order decides the result. Were `screen` 4 bytes below
    // `render`, the group stored at i would land in render's group i - 4, the next one read.
    for (int i = SCREEN_BYTES - 4; i >= 0; i -= 4) {
        store32(screen + i, load32(render + i));
        store32(render + i, load32(picture + i));
    }
}

void copy_and_clear(uint8_t* screen, uint8_t* render) {
    if (apart(screen, render)) {
        std::memcpy(screen, render, SCREEN_BYTES);
        std::memset(render, 0, SCREEN_BYTES);
        return;
    }
    for (int i = SCREEN_BYTES - 4; i >= 0; i -= 4) {
        store32(screen + i, load32(render + i));
        store32(render + i, 0);
    }
}

void double_and_clear(uint8_t* screen, uint8_t* source) {
    for (int r = 0; r < 100; ++r) {
        uint8_t* row = source + r * 160;
        uint8_t* out0 = screen + (2 * r) * SCREEN_WIDTH;
        uint8_t* out1 = out0 + SCREEN_WIDTH;
        for (int c = 0; c < 160; c += 4) {
            // Four source pixels become eight screen bytes on each of two rows.
            const uint64_t four = load32(row + c);
            // Spreads the pixels apart, then doubles each: 0x44332211 becomes 0x0000443300002211,
            // then 0x0044003300220011, and finally 0x4444333322221111. `four` is 64 bits wide so
            // that the shift by 16 loses nothing.
            uint64_t spread = (four | four << 16) & 0x0000FFFF0000FFFFull;
            spread = (spread | spread << 8) & 0x00FF00FF00FF00FFull;
            const uint64_t eight = spread | spread << 8;
            std::memcpy(out0 + 2 * c, &eight, 8);
            std::memcpy(out1 + 2 * c, &eight, 8);
            store32(row + c, 0);
        }
    }
}

// A present nobody sees leaves the screen as it is: a later one, before the
// seek's moment, writes all of it. The buffer is still made ready for the
// next frame (drawn into it, or refilled unseen again).
void present_with_background(Demo& demo) {
    uint8_t* screen = demo.host.screen();
    if (demo.host.frame_unseen() && apart(demo.render_buffer, demo.picture_buffer) && apart(screen, demo.render_buffer))
        std::memcpy(demo.render_buffer, demo.picture_buffer, SCREEN_BYTES);
    else
        copy_and_refill(screen, demo.render_buffer, demo.picture_buffer);
}

void present_and_clear(Demo& demo) {
    if (demo.host.frame_unseen() && apart(demo.host.screen(), demo.render_buffer))
        std::memset(demo.render_buffer, 0, SCREEN_BYTES);
    else
        copy_and_clear(demo.host.screen(), demo.render_buffer);
}

void present_doubled(Demo& demo, uint8_t* source) {
    if (demo.host.frame_unseen()) std::memset(source, 0, SCREEN_BYTES / 4);
    else double_and_clear(demo.host.screen(), source);
}

void clear_screen_and_render_buffer(Demo& demo) {
    std::memset(demo.host.screen(), 0, SCREEN_BYTES);
    std::memset(demo.render_buffer, 0, SCREEN_BYTES);
}

namespace {

// Lowers the caller's palette in place, so it is all 0 afterwards and must be refilled before
// reuse. A component of 20 reaches 0 at step 20 and stays there; 63 steps are enough for any 6-bit
// value. The volume runs from 63 down to 1.
void fade_down(Demo& demo, Palette& palette, bool with_music) {
    for (int k = 1; k <= FADE_STEPS; ++k) {
        for (uint8_t& c : palette) c = c > 0 ? static_cast<uint8_t>(c - 1) : 0;
        set_palette(demo, 0, 256, palette.data());
        demo.host.wait_for_retrace();
        if (with_music) demo.host.set_music_volume(64 - k);
    }
}

}  // namespace

void fade_out(Demo& demo, Palette& palette) { fade_down(demo, palette, false); }

void fade_out_with_music(Demo& demo, Palette& palette) { fade_down(demo, palette, true); }

namespace {

void fade_up(Demo& demo, const Palette& target, bool with_music) {
    Palette& fade = demo.fade_palette;
    // `target` must not be demo.fade_palette itself, since this would wipe it before the first
    // step.
    fade.fill(0);
    for (int k = 1; k <= FADE_STEPS; ++k) {
        // The upload comes before the raise, so the first step shows black and step k shows a
        // palette raised k - 1 times, the same number the volume is set to.
        set_palette(demo, 0, 256, fade.data());
        demo.host.wait_for_retrace();
        for (size_t i = 0; i < fade.size(); ++i)
            if (fade[i] < target[i]) ++fade[i];
        if (with_music) demo.host.set_music_volume(k - 1);
    }
}

}  // namespace

void fade_in(Demo& demo, const Palette& target) { fade_up(demo, target, false); }

void fade_in_with_music(Demo& demo, const Palette& target) { fade_up(demo, target, true); }
