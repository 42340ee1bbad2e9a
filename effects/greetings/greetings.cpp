#include "effects/greetings/greetings.h"

#include <algorithm>
#include <cstring>

#include "core/wrap.h"
#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"

void render_greetings_text(std::span<const uint8_t> text, const uint8_t* font, uint8_t* surface) {
    size_t at = 0;
    for (int line = 0; line < TEXT_MAX_LINES && at < text.size() && text[at] != TEXT_END; ++line) {
        uint8_t* line_start = surface + (TEXT_FIRST_ROW + TEXT_CELL * line) * TEXT_SURFACE_WIDTH;
        for (int column = 0; at < text.size(); ++column) {
            const uint8_t c = text[at++];
            if (c == TEXT_LINE_FEED) break;
            if (column >= TEXT_LINE_CHARACTERS || c < 'a' || c > 'z') continue;  // cut, or an empty cell
            const uint8_t* glyph = font + (c - 'a') * GLYPH_BYTES;
            uint8_t* cell = line_start + TEXT_CELL * column;
            for (int y = 0; y < TEXT_CELL; ++y)
                for (int x = 0; x < TEXT_CELL; ++x) cell[y * TEXT_SURFACE_WIDTH + x] = glyph[2 * GLYPH_SIZE * y + 2 * x];
        }
    }
}

void merge_text_into_texture(const uint8_t* window, const uint8_t* background, uint8_t* texture) {
    for (size_t i = 0; i < TEXTURE_TEXELS; ++i) texture[i] = window[i] ? window[i] : background[i];
}

void run_greetings_effect(Demo& demo) {
    Host& host = demo.host;
    PolygonState& p = demo.polygon;

    decode_picture(demo, GREETINGS_BACKGROUND);
    const uint8_t* font = demo.resource_image + GREETINGS_FONT.offset;
    const uint8_t* record_palette = texture_palette(demo, GREETINGS_TEXTURE);
    const uint8_t* background = texture_texels(demo, GREETINGS_TEXTURE);
    Palette palette = GREETINGS_PALETTE;
    std::memcpy(palette.data() + 3 * TEXTURE_FIRST_ENTRY, record_palette + 3 * TEXTURE_FIRST_ENTRY,
                3 * (TEXTURE_LAST_ENTRY - TEXTURE_FIRST_ENTRY + 1));

    const AllocResult surface_block = host.allocate_block(TEXT_SURFACE_BYTES);
    if (!surface_block.ok) host.quit_with_message(MESH_SHORTAGE_MESSAGE);
    uint8_t* surface = surface_block.address;
    std::memset(surface, 0, TEXT_SURFACE_BYTES);

    p.current_description = GREETINGS_OBJECT.data();
    allocate_mesh_buffers(demo);
    build_mesh(p);
    render_greetings_text(GREETINGS_TEXT, font, surface);

    clear_screen_and_render_buffer(demo);
    set_palette(demo, 0, 256, palette.data());
    host.wait_for_retrace();  // its ticks are not counted: the first pass counts from here

    p.view_offset = GREETINGS_START_OFFSET;
    p.view_angles = {0, 0, 0};
    // The pebble starts face on, whatever spin the insect left.
    p.spin_angles = GREETINGS_START_SPIN;
    p.object_angles = GREETINGS_START_SPIN;
    host.last_key = 0;
    p.scroll = {0, GREETINGS_SCROLL_STEPS, 2};

    bool escaped = false;
    for (;;) {
        // The window's start never passes the surface's last full window, even
        // if a pathologically long pass wrapped the 16-bit count.
        const int32_t row = std::clamp(p.scroll.scroll_row, 0, TEXT_LAST_WINDOW_ROW);
        merge_text_into_texture(surface + row * TEXT_SURFACE_WIDTH, background, demo.texture_buffer);
        step_object_view(demo);
        if (escape_pressed(demo)) {
            escaped = true;
            break;
        }
        if (p.scroll.scroll_count <= 0) break;
    }
    while (!escaped) {
        step_object_view(demo);
        p.view_offset[2] = wrap::add32(p.view_offset[2], GREETINGS_RECEDE_PER_PASS);
        if (escape_pressed(demo) || music_order(demo) > GREETINGS_LAST_ORDER) break;
    }

    host.last_key = 0;
    for (size_t i = 0; i < MESH_BUFFER_BYTES.size(); ++i) host.free_last_block();
    host.free_last_block();  // the TextSurface
    fade_out_with_music(demo, palette);
}
