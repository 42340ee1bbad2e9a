#include "effects/greetings/greetings.h"

#include <algorithm>
#include <cstring>

#include "core/out_of_line.h"
#include "core/wrap.h"
#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"

// Every glyph the text can pick lies inside the font's room.
static_assert(FONT_BYTES <= GREETINGS_FONT.room);

void render_greetings_text(std::span<const uint8_t> text, const uint8_t* font, uint8_t* surface) {
    size_t at = 0;
    for (int line = 0; line < TEXT_MAX_LINES && at < text.size() && text[at] != TEXT_END; ++line) {
        uint8_t* line_start = surface + (TEXT_FIRST_ROW + TEXT_CELL * line) * TEXT_SURFACE_WIDTH;
        for (int column = 0; at < text.size(); ++column) {
            const uint8_t c = text[at++];
            if (c == TEXT_LINE_FEED) break;
            if (column >= TEXT_LINE_CHARACTERS || c < 'a' || c > 'z') continue;  // cut, or an empty cell
            // For 'c' the glyph starts at byte 2048; cell texel x = 3, y = 2 then reads glyph byte
            // 134, which is row 4, column 6.
            const uint8_t* glyph = font + (c - 'a') * GLYPH_BYTES;
            uint8_t* cell = line_start + TEXT_CELL * column;
            for (int y = 0; y < TEXT_CELL; ++y)
                for (int x = 0; x < TEXT_CELL; ++x) cell[y * TEXT_SURFACE_WIDTH + x] = glyph[2 * GLYPH_SIZE * y + 2 * x];
        }
    }
}

OUT_OF_LINE void merge_text_into_texture(const uint8_t* window, const uint8_t* background, uint8_t* texture) {
    // The test as a mask, so that the loop runs 16 or 32 texels at a time.
    for (size_t i = 0; i < TEXTURE_TEXELS; ++i) {
        const uint8_t w = window[i];
        // An empty window texel gives -1, hence mask 0xFF, and the background passes; any other
        // value gives mask 0 and w stands alone.
        const uint8_t keep_background = static_cast<uint8_t>(-static_cast<int>(w == 0));
        texture[i] = static_cast<uint8_t>(w | (background[i] & keep_background));
    }
}

GreetingsScene prepare_greetings(Demo& demo) {
    Host& host = demo.host;
    GreetingsScene scene;
    decode_picture(demo, GREETINGS_BACKGROUND);
    std::memcpy(scene.palette.data() + 3 * TEXTURE_FIRST_ENTRY,
                texture_palette(demo, GREETINGS_TEXTURE) + 3 * TEXTURE_FIRST_ENTRY,
                3 * (TEXTURE_LAST_ENTRY - TEXTURE_FIRST_ENTRY + 1));
    scene.background = texture_texels(demo, GREETINGS_TEXTURE);

    const AllocResult surface = host.allocate_block(TEXT_SURFACE_BYTES);
    if (!surface.ok) host.quit_with_message(MESH_SHORTAGE_MESSAGE);
    scene.surface = surface.address;
    std::memset(scene.surface, 0, TEXT_SURFACE_BYTES);

    demo.polygon.current_description = GREETINGS_OBJECT.data();
    allocate_mesh_buffers(demo.host, demo.polygon);
    build_mesh(demo.polygon);
    return scene;
}

GreetingsScroll start_greetings_view(Demo& demo) {
    PolygonState& p = demo.polygon;
    p.view_offset = GREETINGS_START_OFFSET;
    p.view_angles = {0, 0, 0};
    // The pebble starts face on, whatever spin the insect left.
    p.spin_angles = GREETINGS_START_SPIN;
    p.object_angles = GREETINGS_START_SPIN;
    demo.host.clear_last_key();
    return GreetingsScroll{};
}

void step_object_view(Demo& demo, GreetingsScroll& scroll) {
    PolygonState& p = demo.polygon;
    const uint32_t n = demo.host.wait_for_retrace();
    present_with_background(demo);
    for (uint32_t i = 0; i < n; ++i) {
        p.view_angles[2] = wrap::add16(p.view_angles[2], VIEW_ROLL_PER_TICK);
        p.spin_angles[0] = wrap::add16(p.spin_angles[0], 1);
        p.object_angles = p.spin_angles;
        scroll.scroll_countdown -= 1;
        if (scroll.scroll_countdown <= 0) {
            scroll.scroll_row += 1;
            scroll.scroll_count = wrap::sub16(scroll.scroll_count, 1);
            scroll.scroll_countdown = GREETINGS_TICKS_PER_ROW;
        }
    }
    if (!demo.host.frame_unseen()) draw_object_view(demo.polygon, demo.render_buffer, demo.texture_buffer);
}

bool scroll_greetings(Demo& demo, const GreetingsScene& scene, GreetingsScroll& scroll) {
    // The window row the texture holds: nothing else writes the texture, so
    // a pass on the same row (the window moves every other tick) keeps it.
    int32_t merged_row = -1;
    for (;;) {
        // The window never starts past the surface's last full window, even
        // if a pathologically long pass wrapped the 16-bit count.
        const int32_t row = std::clamp(scroll.scroll_row, 0, TEXT_LAST_WINDOW_ROW);
        if (row != merged_row) {
            merge_text_into_texture(scene.surface + row * TEXT_SURFACE_WIDTH, scene.background, demo.texture_buffer);
            merged_row = row;
        }
        step_object_view(demo, scroll);
        if (escape_pressed(demo)) return true;
        if (scroll.scroll_count <= 0) return false;
    }
}

void recede_greetings(Demo& demo, GreetingsScroll& scroll) {
    PolygonState& p = demo.polygon;
    for (;;) {
        // Nothing is merged in this phase: the texture keeps the last window while the scroll
        // values run on unused.
        step_object_view(demo, scroll);
        p.view_offset[2] = wrap::add32(p.view_offset[2], GREETINGS_RECEDE_PER_PASS);
        if (escape_pressed(demo) || music_order(demo) > GREETINGS_LAST_ORDER) return;
    }
}

void run_greetings_effect(Demo& demo) {
    Host& host = demo.host;
    GreetingsScene scene = prepare_greetings(demo);
    render_greetings_text(GREETINGS_TEXT, demo.resource_image + GREETINGS_FONT.offset, scene.surface);
    clear_screen_and_render_buffer(demo);
    set_palette(demo, 0, 256, scene.palette.data());
    host.wait_for_retrace();  // its ticks are not used: the first pass counts from here
    GreetingsScroll scroll = start_greetings_view(demo);

    if (!scroll_greetings(demo, scene, scroll)) recede_greetings(demo, scroll);

    host.clear_last_key();
    for (size_t i = 0; i < MESH_BUFFER_BYTES.size(); ++i) host.free_last_block();
    host.free_last_block();  // the TextSurface
    fade_out_with_music(demo, scene.palette);
}
