#include "effects/greetings/greetings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/sequence.h"
#include "driver/resource.h"
#include "driver/startup.h"
#include "tests/support.h"

namespace {

// --- the text and its surface ------------------------------------------------

// A font whose every texel is its own non-zero value, so that each sampled
// texel can be traced back to its glyph byte.
std::vector<uint8_t> numbered_font() {
    std::vector<uint8_t> font(FONT_BYTES);
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(1 + i % 251);
    return font;
}

std::vector<uint8_t> text_of(const std::vector<std::string>& lines, bool ended = true) {
    std::vector<uint8_t> t;
    for (const std::string& l : lines) {
        t.insert(t.end(), l.begin(), l.end());
        t.push_back(TEXT_LINE_FEED);
    }
    if (ended) t.push_back(TEXT_END);
    return t;
}

// The surface with guard bytes on both sides that must stay untouched.
struct GuardedSurface {
    static constexpr size_t GUARD = 4096;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(TEXT_SURFACE_BYTES + 2 * GUARD, 0xEE);
    GuardedSurface() { std::fill(surface(), surface() + TEXT_SURFACE_BYTES, uint8_t{0}); }
    uint8_t* surface() { return bytes.data() + GUARD; }
    uint8_t at(int row, int column) { return surface()[row * TEXT_SURFACE_WIDTH + column]; }
    bool guards_intact() const {
        return std::all_of(bytes.begin(), bytes.begin() + GUARD, [](uint8_t b) { return b == 0xEE; }) &&
               std::all_of(bytes.end() - GUARD, bytes.end(), [](uint8_t b) { return b == 0xEE; });
    }
};

// What a cell must hold for letter `c` (or nothing, for 0).
void expect_cell(GuardedSurface& s, const std::vector<uint8_t>& font, int line, int column, char c) {
    for (int y = 0; y < TEXT_CELL; ++y)
        for (int x = 0; x < TEXT_CELL; ++x) {
            const uint8_t expected =
                c ? font[static_cast<size_t>((c - 'a') * GLYPH_BYTES + 2 * GLYPH_SIZE * y + 2 * x)] : 0;
            ASSERT_EQ(s.at(TEXT_FIRST_ROW + TEXT_CELL * line + y, TEXT_CELL * column + x), expected)
                << "line " << line << " column " << column << " texel " << y << "," << x;
        }
}

size_t non_zero(GuardedSurface& s) {
    return static_cast<size_t>(std::count_if(s.surface(), s.surface() + TEXT_SURFACE_BYTES, [](uint8_t b) { return b; }));
}

TEST(GreetingsText, IsFiftyFiveLinesOfSixteenLettersOrSpacesEndedBy0xFF) {
    ASSERT_EQ(GREETINGS_TEXT.size(), GREETINGS_LINES * 17 + 1);
    EXPECT_EQ(GREETINGS_TEXT.back(), TEXT_END);
    int blank = 0;
    for (size_t line = 0; line < GREETINGS_LINES; ++line) {
        const uint8_t* l = GREETINGS_TEXT.data() + 17 * line;
        EXPECT_EQ(l[16], TEXT_LINE_FEED) << line;
        bool empty = true;
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(l[i] == ' ' || (l[i] >= 'a' && l[i] <= 'z')) << line << ":" << i;
            empty = empty && l[i] == ' ';
        }
        blank += empty;
        if (line == 0) {
            EXPECT_TRUE(empty);
        }
    }
    EXPECT_EQ(blank, 22);
}

TEST(RenderGreetingsText, SamplesEverySecondTexelOfEverySecondRowIntoTheCells) {
    const std::vector<uint8_t> font = numbered_font();
    GuardedSurface s;
    // Cells already holding something show that the glyph's zeros are copied too.
    std::vector<uint8_t> font_with_zeros = font;
    std::fill(font_with_zeros.begin(), font_with_zeros.begin() + GLYPH_SIZE * 4, uint8_t{0});  // 'a': top rows empty
    std::fill(s.surface() + TEXT_FIRST_ROW * TEXT_SURFACE_WIDTH, s.surface() + (TEXT_FIRST_ROW + 2) * TEXT_SURFACE_WIDTH,
              uint8_t{0x55});
    render_greetings_text(text_of({"az              ", "               b"}), font_with_zeros.data(), s.surface());
    expect_cell(s, font_with_zeros, 0, 0, 'a');
    expect_cell(s, font_with_zeros, 0, 1, 'z');
    expect_cell(s, font_with_zeros, 1, 15, 'b');
    EXPECT_EQ(s.at(TEXT_FIRST_ROW, 0), 0);  // a glyph zero over 0x55
    EXPECT_EQ(s.at(TEXT_FIRST_ROW, 32), 0x55);  // a space's cell is left as it was
    // Three cells less the two zero rows of 'a', and the 0x55 rows beside 'a' and 'z'.
    EXPECT_EQ(non_zero(s), 3u * 256 - 2 * 16 + (2 * TEXT_SURFACE_WIDTH - 2 * 32));
    EXPECT_TRUE(s.guards_intact());
}

struct UnfitCase {
    const char* name;
    std::vector<uint8_t> text;
    // What each line must show (a space: an empty cell); every other texel stays 0.
    std::vector<std::string> lines;
};

class RenderUnfitText : public ::testing::TestWithParam<UnfitCase> {};

TEST_P(RenderUnfitText, DrawsWhatFitsAndNothingOutsideTheSurface) {
    const UnfitCase& c = GetParam();
    const std::vector<uint8_t> font = numbered_font();
    GuardedSurface s;
    render_greetings_text(c.text, font.data(), s.surface());
    size_t letters = 0;
    for (size_t line = 0; line < c.lines.size(); ++line)
        for (size_t column = 0; column < c.lines[line].size(); ++column) {
            const char letter = c.lines[line][column] == ' ' ? 0 : c.lines[line][column];
            expect_cell(s, font, static_cast<int>(line), static_cast<int>(column), letter);
            letters += letter != 0;
        }
    EXPECT_EQ(non_zero(s), letters * 256);
    EXPECT_TRUE(s.guards_intact());
}

std::vector<uint8_t> many_lines(int lines) { return text_of(std::vector<std::string>(static_cast<size_t>(lines), "y               ")); }
std::vector<std::string> y_lines(int lines) { return std::vector<std::string>(static_cast<size_t>(lines), "y"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderUnfitText,
    ::testing::Values(
        UnfitCase{"blank_line", text_of({"                ", "q               "}), {"", "q"}},
        // Unknown bytes leave their cells empty; the letters after them keep their columns.
        UnfitCase{"unknown_bytes", {'A', '!', 0x80, 0xFF, 0x00, 'k', TEXT_LINE_FEED, TEXT_END}, {"     k"}},
        // Characters past the 16th are dropped; the next line starts where it should.
        UnfitCase{"long_line", text_of({"abcdefghijklmnopqrstuvwxyz", "c"}), {"abcdefghijklmnop", "c"}},
        UnfitCase{"eighty_lines", many_lines(80), y_lines(80)},
        UnfitCase{"ninety_lines", many_lines(90), y_lines(80)},
        // The text's end ends it, with or without a line feed.
        UnfitCase{"no_end_byte", text_of({"m", "n"}, false), {"m", "n"}},
        UnfitCase{"cut_mid_line", {'d', 'e'}, {"de"}},
        UnfitCase{"end_byte_stops", {'a', TEXT_LINE_FEED, TEXT_END, 'b', TEXT_LINE_FEED}, {"a"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- the merge -------------------------------------------------------------------

TEST(MergeTextIntoTexture, TextTexelsOverTheBackgroundWhereverTheyAreNotZero) {
    std::vector<uint8_t> window(TEXTURE_TEXELS), background(TEXTURE_TEXELS), texture(TEXTURE_TEXELS, 0xAA);
    for (size_t i = 0; i < TEXTURE_TEXELS; ++i) {
        window[i] = (i % 3 == 0) ? 0 : static_cast<uint8_t>(i % 14 + 1);
        background[i] = static_cast<uint8_t>(100 + i % 100);
    }
    merge_text_into_texture(window.data(), background.data(), texture.data());
    for (size_t i = 0; i < TEXTURE_TEXELS; ++i)
        ASSERT_EQ(texture[i], i % 3 == 0 ? background[i] : window[i]) << i;
}

TEST(MergeTextIntoTexture, WindowAtRow0HoldsNoTextAndAtRow1TheFirstTextRowIsAtTheBottom) {
    const std::vector<uint8_t> font = numbered_font();
    std::vector<uint8_t> surface(TEXT_SURFACE_BYTES, 0), background(TEXTURE_TEXELS, 200), texture(TEXTURE_TEXELS);
    render_greetings_text(text_of({"bbbbbbbbbbbbbbbb"}), font.data(), surface.data());
    merge_text_into_texture(surface.data(), background.data(), texture.data());
    EXPECT_TRUE(std::all_of(texture.begin(), texture.end(), [](uint8_t t) { return t == 200; }));
    merge_text_into_texture(surface.data() + TEXT_SURFACE_WIDTH, background.data(), texture.data());
    EXPECT_TRUE(std::all_of(texture.begin(), texture.begin() + 255 * 256, [](uint8_t t) { return t == 200; }));
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(texture[static_cast<size_t>(255 * 256 + x)], font[static_cast<size_t>(GLYPH_BYTES + 2 * (x % 16))]) << x;
}

TEST(MergeTextIntoTexture, TheRealTextNeverShowsEntry0AndItsBlankLinesShowTheBackground) {
    TestDemo t;
    t.demo.resource_image = t.host.load_file("tout.bin", &t.demo.resource_size);
    std::vector<uint8_t> surface(TEXT_SURFACE_BYTES, 0), texture(TEXTURE_TEXELS);
    render_greetings_text(GREETINGS_TEXT, t.demo.resource_image + GREETINGS_FONT.offset, surface.data());
    const uint8_t* background = t.demo.resource_image + GREETINGS_TEXTURE.offset + TEXTURE_TEXELS_OFFSET;
    // Line 0 is blank: the window whose bottom 16 rows are that line.
    merge_text_into_texture(surface.data() + 16 * TEXT_SURFACE_WIDTH, background, texture.data());
    EXPECT_TRUE(std::equal(texture.begin(), texture.end(), background));
    for (int row = 0; row <= TEXT_LAST_WINDOW_ROW; row += 37) {
        merge_text_into_texture(surface.data() + row * TEXT_SURFACE_WIDTH, background, texture.data());
        ASSERT_EQ(std::count(texture.begin(), texture.end(), 0), 0) << row;
    }
}

// --- the passes ----------------------------------------------------------------

// Every wait covers `watch().retraces_per_wait` retraces; from retrace `order_42_at` on
// the music reads order 42 (41 before it), when that is set.
class GreetingsHost : public WatchedHost {
public:
    explicit GreetingsHost(const HostOptions& options) : WatchedHost(options) {
        watch().on_read = [this](MusicPosition& p) {
            if (order_42_at != UINT64_MAX) p.order = retrace_count() >= order_42_at ? 42 : 41;
        };
    }
    uint64_t order_42_at = UINT64_MAX;
};

// The program-wide buffers and the pebble's mesh on a GreetingsHost, the
// view at its start.
struct GreetingsDemo : TestDemoOn<GreetingsHost> {
    GreetingsDemo() {
        host.install_retrace_timer(1);
        demo.polygon.current_description = GREETINGS_OBJECT.data();
        allocate_mesh_buffers(demo.host, demo.polygon);
        build_mesh(demo.polygon);
        scroll = start_greetings_view(demo);
        host.wait_for_retrace();  // counts from here
    }
    GreetingsScroll scroll;
};

struct ScrollCase {
    uint32_t ticks_per_pass;
    uint64_t passes;
    int16_t final_count;
    int32_t final_row;
    int32_t last_window;  // the start row of the last window merged
};

class GreetingsScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(GreetingsScroll, EndsAtTheFirstTestAtOrBelowZeroWithTheWindowInsideTheSurface) {
    const ScrollCase& c = GetParam();
    GreetingsDemo t;
    t.host.watch().retraces_per_wait = c.ticks_per_pass;
    // Every surface row holds its own number, never 0.
    std::vector<uint8_t> surface(TEXT_SURFACE_BYTES), background(TEXTURE_TEXELS, 0);
    for (int row = 0; row < TEXT_SURFACE_ROWS; ++row)
        std::fill_n(surface.begin() + row * TEXT_SURFACE_WIDTH, TEXT_SURFACE_WIDTH, static_cast<uint8_t>(1 + row % 251));
    const GreetingsScene scene{surface.data(), background.data(), GREETINGS_PALETTE};
    const uint64_t start = t.host.retrace_count();
    EXPECT_FALSE(scroll_greetings(t.demo, scene, t.scroll));
    EXPECT_EQ(t.host.retrace_count() - start, c.passes * c.ticks_per_pass);
    EXPECT_EQ(t.scroll.scroll_count, c.final_count);
    EXPECT_EQ(t.scroll.scroll_row, c.final_row);
    EXPECT_EQ(t.demo.texture_buffer[0], 1 + c.last_window % 251);
    EXPECT_EQ(t.demo.texture_buffer[TEXTURE_TEXELS - 1], 1 + (c.last_window + 255) % 251);
    EXPECT_EQ(t.demo.polygon.view_offset, GREETINGS_START_OFFSET);
}

INSTANTIATE_TEST_SUITE_P(Cases, GreetingsScroll,
                         ::testing::Values(ScrollCase{1, 2560, 0, 1280, 1279}, ScrollCase{2, 1280, 0, 1280, 1279},
                                           ScrollCase{3, 854, -1, 1281, 1279}, ScrollCase{7, 366, -1, 1281, 1277}));

struct RecedeCase {
    uint64_t order_42_after;  // retraces after phase 2 begins
    uint64_t passes;
};

class GreetingsRecession : public ::testing::TestWithParam<RecedeCase> {};

TEST_P(GreetingsRecession, RecedesEightyPerPassUntilOrder42) {
    GreetingsDemo t;
    t.host.order_42_at = t.host.retrace_count() + GetParam().order_42_after;
    const uint64_t start = t.host.retrace_count();
    recede_greetings(t.demo, t.scroll);
    EXPECT_EQ(t.host.retrace_count() - start, GetParam().passes);
    EXPECT_EQ(t.demo.polygon.view_offset[2], GREETINGS_START_OFFSET[2] + 80 * static_cast<int32_t>(GetParam().passes));
}

// Already at 42: exactly one pass.
INSTANTIATE_TEST_SUITE_P(Cases, GreetingsRecession, ::testing::Values(RecedeCase{0, 1}, RecedeCase{1, 1}, RecedeCase{5, 5}));

// --- the whole effect ----------------------------------------------------------

// The events of the last effect of a traced run, from its "effect" line on.
std::vector<TraceLine> from_effect(const TracedShow& r, const std::string& name) {
    auto it = std::find_if(r.trace.rbegin(), r.trace.rend(),
                           [&](const TraceLine& l) { return l.event.rfind("effect " + name + " ", 0) == 0; });
    EXPECT_NE(it, r.trace.rend());
    return {it == r.trace.rend() ? r.trace.end() : std::prev(it.base()), r.trace.end()};
}

// Checks the greetings' own events: its thirteen allocations and palette, no
// event while the passes run, then twelve releases, the 63 fade steps with the
// volume going 63 … 1, and the program's three releases and exit 0; no seek.
// Returns the retrace of the releases.
uint64_t check_greetings_trace(const std::vector<TraceLine>& all) {
    std::vector<TraceLine> e;
    for (const TraceLine& l : all)
        if (l.event.rfind("key ", 0) != 0) e.push_back(l);
    std::vector<std::string> expected = {"alloc 393216 ok"};
    for (uint32_t bytes : MESH_BUFFER_BYTES) expected.push_back("alloc " + std::to_string(bytes) + " ok");
    expected.push_back("palette 0 256");
    for (int i = 0; i < 12; ++i) expected.push_back("free");
    for (int k = 1; k <= 63; ++k) {
        expected.push_back("palette 0 256");
        expected.push_back("volume " + std::to_string(64 - k));
    }
    for (const char* tail : {"free", "free", "free", "exit 0"}) expected.push_back(tail);
    std::vector<std::string> events;
    for (size_t i = 1; i < e.size(); ++i) events.push_back(e[i].event);
    EXPECT_EQ(events, expected);
    if (e.size() < 15 + 12 + 126) return 0;
    const uint64_t released = e[14].retrace;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(e[static_cast<size_t>(14 + i)].retrace, released);
    // One retrace per fade step, each volume after its step's wait.
    for (int k = 1; k <= 63; ++k) EXPECT_EQ(e[static_cast<size_t>(25 + 2 * k)].retrace, released + static_cast<uint64_t>(k));
    return released;
}

TEST(GreetingsEffect, EscapeInTheScrollSkipsTheRecessionAndStillFades) {
    HostOptions o = test_options();
    o.key_events = {{1, 300}, {129, 302}};
    const EffectEntry only[] = {{"run_greetings_effect", run_greetings_effect}};
    const TracedShow r = run_traced_show("greetings-escape", only, o);
    EXPECT_EQ(r.code, 0);
    const std::vector<TraceLine> e = from_effect(r, "run_greetings_effect");
    // The pass whose wait returned at retrace 300 saw it and ended the effect.
    EXPECT_EQ(check_greetings_trace(e), 300u);
}

TEST(GreetingsEffect, ClosesTheWholeShowWithTheFadeAndExit0) {
    const TracedShow r = run_traced_show("greetings-show", show_sequence());
    EXPECT_EQ(r.code, 0);
    EXPECT_STREQ(show_sequence().back().name, "run_greetings_effect");
    const std::vector<TraceLine> e = from_effect(r, "run_greetings_effect");
    ASSERT_FALSE(e.empty());
    const uint64_t released = check_greetings_trace(e);
    // The set-up wait, 2,560 ticks of scroll and at least one receding pass.
    EXPECT_GE(released, e[0].retrace + 1 + 2560 + 1);
}

struct ShortageCase {
    uint64_t fail_alloc;  // start-up takes six blocks
    uint32_t bytes;
};

class GreetingsShortage : public ::testing::TestWithParam<ShortageCase> {};

TEST_P(GreetingsShortage, EndsWithTheMemoryMessageAndCode1) {
    HostOptions o = test_options();
    o.fail_alloc = GetParam().fail_alloc;
    const EffectEntry only[] = {{"run_greetings_effect", run_greetings_effect}};
    const TracedShow r = run_traced_show("greetings-shortage", only, o);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.console.find("Désolé, il manque de la mémoire (?!?)\n"), std::string::npos) << r.console;
    ASSERT_GE(r.trace.size(), 2u);
    EXPECT_EQ(r.trace[r.trace.size() - 2].event, "alloc " + std::to_string(GetParam().bytes) + " fail");
    EXPECT_EQ(r.trace.back().event, "exit 1");
}

INSTANTIATE_TEST_SUITE_P(Cases, GreetingsShortage,
                         ::testing::Values(ShortageCase{7, TEXT_SURFACE_BYTES}, ShortageCase{8, MESH_BUFFER_BYTES[0]},
                                           ShortageCase{18, MESH_BUFFER_BYTES[10]}));

}  // namespace
