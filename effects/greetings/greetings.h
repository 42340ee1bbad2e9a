// The greetings: the text, rendered once into a tall surface, scrolls through
// the texture of a turning pebble; then the pebble recedes until order 42 and
// picture and music fade out together. The show's last effect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/cues.h"
#include "driver/state.h"
#include "polygon/polygon.h"

// The surface the whole text is rendered into: 256 texels wide, 1,536 rows;
// rows 0..255 stay empty so that the text enters from the window's bottom.
constexpr int TEXT_SURFACE_WIDTH = 256;
constexpr int TEXT_SURFACE_ROWS = 1536;
constexpr uint32_t TEXT_SURFACE_BYTES = TEXT_SURFACE_WIDTH * TEXT_SURFACE_ROWS;
constexpr int TEXT_FIRST_ROW = 256;
constexpr int TEXT_CELL = 16;            // a character's cell in the surface, square
constexpr int TEXT_LINE_CHARACTERS = 16;  // TEXT_SURFACE_WIDTH / TEXT_CELL
constexpr int TEXT_MAX_LINES = 80;        // (TEXT_SURFACE_ROWS - TEXT_FIRST_ROW) / TEXT_CELL
constexpr int TEXT_WINDOW_ROWS = 256;     // the window merged into the texture
constexpr int TEXT_LAST_WINDOW_ROW = TEXT_SURFACE_ROWS - TEXT_WINDOW_ROWS;
constexpr uint8_t TEXT_END = 0xFF;
constexpr uint8_t TEXT_LINE_FEED = 0x0A;

// The font: glyphs of 'a'..'z', 32 × 32 palette indices each, 0 transparent.
constexpr int GLYPH_SIZE = 32;
constexpr int GLYPH_BYTES = GLYPH_SIZE * GLYPH_SIZE;
constexpr int GLYPH_COUNT = 26;
constexpr uint32_t FONT_BYTES = GLYPH_COUNT * GLYPH_BYTES;

// Palette entries the font may use: golds 1..7, violets 8..14.
constexpr int FONT_FIRST_ENTRY = 1;
constexpr int FONT_GOLD_LAST = 7;
constexpr int FONT_LAST_ENTRY = 14;
// Entries 15..254 come from the background texture record.
constexpr int TEXTURE_FIRST_ENTRY = 15;
constexpr int TEXTURE_LAST_ENTRY = 254;

constexpr Palette make_greetings_palette() {
    constexpr uint8_t FIXED[16][3] = {{0, 0, 0},    {56, 56, 0},   {48, 48, 0},   {40, 40, 0},
                                      {30, 30, 0},  {20, 20, 8},   {30, 30, 15},  {42, 40, 20},
                                      {32, 16, 32}, {16, 24, 40},  {16, 16, 40},  {0, 16, 32},
                                      {8, 8, 32},   {0, 0, 24},    {0, 0, 16},    {63, 63, 63}};
    Palette p{};
    for (size_t i = 0; i < 15; ++i)
        for (size_t k = 0; k < 3; ++k) p[3 * i + k] = FIXED[i][k];
    for (size_t k = 0; k < 3; ++k) p[3 * 255 + k] = FIXED[15][k];
    return p;
}
// Entries 0..14 and 255 fixed; 15..254 are replaced from the texture record
// at the effect's start.
inline constexpr Palette GREETINGS_PALETTE = make_greetings_palette();

// Lines of exactly 16 characters (space, 'a'..'z') each ended by a line
// feed; a 0xFF at the start of a line ends the text.
constexpr size_t GREETINGS_LINES = 55;
namespace greetings_detail {
inline constexpr char TEXT[] =
    "                \n"
    "   greetings    \n"
    "    from the    \n"
    " jungle at dusk \n"
    "                \n"
    "                \n"
    "                \n"
    "  to the demo   \n"
    "     scene      \n"
    "                \n"
    " to the coders  \n"
    " pixel artists  \n"
    "  and trackers  \n"
    "                \n"
    "                \n"
    " to every party \n"
    " hall and every \n"
    "   late night   \n"
    "at the keyboard \n"
    "                \n"
    "                \n"
    "to all who keep \n"
    "  old machines  \n"
    "    running     \n"
    "                \n"
    "                \n"
    "  to the rain   \n"
    " the moths and  \n"
    " the fireflies  \n"
    "  of the night  \n"
    "                \n"
    "                \n"
    "                \n"
    "  to everyone   \n"
    "    watching    \n"
    " thank you for  \n"
    "   staying to   \n"
    "    the end     \n"
    "                \n"
    "                \n"
    "    may your    \n"
    " palettes glow  \n"
    "    and your    \n"
    "    modules     \n"
    "   never stop   \n"
    "                \n"
    "                \n"
    "   the jungle   \n"
    "   sleeps now   \n"
    "                \n"
    "                \n"
    "   good night   \n"
    "                \n"
    "                \n"
    "  see you soon  \n"
    "\xFF";
constexpr size_t TEXT_BYTES = sizeof TEXT - 1;  // without the literal's own 0
static_assert(TEXT_BYTES == GREETINGS_LINES * (TEXT_LINE_CHARACTERS + 1) + 1);
constexpr std::array<uint8_t, TEXT_BYTES> text_bytes() {
    std::array<uint8_t, TEXT_BYTES> out{};
    for (size_t i = 0; i < TEXT_BYTES; ++i) out[i] = static_cast<uint8_t>(TEXT[i]);
    return out;
}
}  // namespace greetings_detail
inline constexpr std::array<uint8_t, greetings_detail::TEXT_BYTES> GREETINGS_TEXT = greetings_detail::text_bytes();

// The pebble: 514 vertices, 1,024 faces, a closed, slightly irregular
// flattened ellipsoid within ±181 / ±184 / ±102, wound outward.
constexpr size_t GREETINGS_VERTICES = 514;
constexpr size_t GREETINGS_FACES = 1024;
extern const ObjectDescription<GREETINGS_VERTICES, GREETINGS_FACES> GREETINGS_OBJECT;

constexpr std::array<int32_t, 3> GREETINGS_START_OFFSET{25, -20, 1400};
constexpr std::array<int16_t, 3> GREETINGS_START_SPIN{0, 512, 0};
// The text window moves a row every GREETINGS_TICKS_PER_ROW retraces, for
// GREETINGS_SCROLL_STEPS rows.
constexpr int16_t GREETINGS_SCROLL_STEPS = 1280;
constexpr int32_t GREETINGS_TICKS_PER_ROW = 2;
constexpr int32_t GREETINGS_RECEDE_PER_PASS = 80;
constexpr int GREETINGS_LAST_ORDER = end_order(ShowEffect::Greetings) - 1;  // phase 2 runs while the order is at most this

// Draws `text` into the zeroed TEXT_SURFACE_BYTES of `surface` with the
// glyphs of `font` (FONT_BYTES): every letter a 16 × 16 cell of every second
// texel of every second row of its glyph, zeros included. Text that does not
// fit is cut, never written outside the surface: any other byte inside a
// line leaves its cell empty, characters past the 16th of a line are
// dropped, lines past the 80th are not drawn, and the end of `text` ends it
// as a 0xFF at the start of a line does.
void render_greetings_text(std::span<const uint8_t> text, const uint8_t* font, uint8_t* surface);

// TextureBuffer[i] := window[i] where that is not 0, else background[i], for
// the 65,536 texels of a 256 × 256 window (`window` is the surface from the
// window's first row on).
void merge_text_into_texture(const uint8_t* window, const uint8_t* background, uint8_t* texture);

// What the passes work with, made by prepare_greetings.
struct GreetingsScene {
    uint8_t* surface = nullptr;            // the TextSurface, TEXT_SURFACE_BYTES
    const uint8_t* background = nullptr;   // the texture record's 65,536 texels
    Palette palette = GREETINGS_PALETTE;   // entries 15..254 from the record; faded at the end
};

// The background picture decoded, the palette completed, the TextSurface
// taken and cleared, the pebble's mesh built. A shortage of the TextSurface
// or of a mesh buffer ends the program with the memory message (code 1).
GreetingsScene prepare_greetings(Demo& demo);
// The text window's place in the surface and the rows still to go.
struct GreetingsScroll {
    int32_t scroll_row = 0;
    int16_t scroll_count = GREETINGS_SCROLL_STEPS;
    int32_t scroll_countdown = GREETINGS_TICKS_PER_ROW;
};

// The start values of the view; `last_key` := 0. Returns the scroll's start.
GreetingsScroll start_greetings_view(Demo& demo);
// One pass of the object view: wait, present, n ticks of roll, first spin
// and scroll, then the drawing.
void step_object_view(Demo& demo, GreetingsScroll& scroll);
// Phase 1: merge, step, until the row steps are done; true when Escape ended it.
bool scroll_greetings(Demo& demo, const GreetingsScene& scene, GreetingsScroll& scroll);
// Phase 2: step and recede, until order 42 or Escape.
void recede_greetings(Demo& demo, GreetingsScroll& scroll);

void run_greetings_effect(Demo& demo);
