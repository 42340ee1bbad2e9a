/*
 * Checks the title sequence by running it between two probe entries, with a generator passed in
 * that can be made to end late. The entry before it lets time pass, and the one after it records
 * what the title left behind. The generator and the last entry report through one global record,
 * while the trace file supplies the retrace of each palette upload and volume change. The tests
 * combine both to check the fade-in, the moments when the second and third pictures appear, and
 * the key left pending.
 */
#include "effects/title/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "driver/resource.h"
#include "driver/startup.h"
#include "effects/title/title_palettes.h"
#include "effects/clouds/cloud_field.h"
#include "tests/support.h"

namespace {

// What the probes saw, for the test to check after the run (the entries of a
// sequence are plain function pointers, so the probes report here).
struct Observed {
    int generator_calls = 0;
    uint64_t generator_start = 0, generator_end = 0;  // retrace counts
    MusicPosition generator_end_position{};
    // 768 bytes, three for each of 256 entries, copied before the generator does any work or
    // waiting.
    std::vector<uint8_t> dac_while_generating;
    std::vector<uint8_t> screen_while_generating;
    MusicPosition return_position{};
    uint64_t return_retrace = 0;
    std::vector<uint8_t> screen_on_return, dac_on_return;
    uint8_t last_key_on_return = 0;
};
// run_title clears this before its run, so a test must read it before starting another one.
Observed observed;

// None calls the real generator; the others generate nothing and only idle until the music has
// passed a point: order 2 row 5, order 2 row 40, or order 3 row 3.
enum class Delay { None, UntilOrder2, UntilRow31OfOrder2, UntilOrder3 };

// A stand-in for the generator that takes as long as the case asks.
template <Delay D>
void slow_generator(Demo& demo) {
    Host& h = demo.host;
    ++observed.generator_calls;
    observed.generator_start = h.retrace_count();
    observed.dac_while_generating.assign(h.dac(), h.dac() + 768);
    observed.screen_while_generating.assign(h.screen(), h.screen() + SCREEN_BYTES);
    if constexpr (D == Delay::None) generate_cloud_field(demo);
    // Order and row are tested on one reading of the position. In the second case the row bound of
    // 40 lies beyond row 31, so the title's own row wait is already over when the generator
    // returns.
    auto done = [](MusicPosition p) {
        switch (D) {
            case Delay::None: return true;
            case Delay::UntilOrder2: return p.order >= 2 && p.row >= 5;
            case Delay::UntilRow31OfOrder2: return p.order >= 2 && p.row >= 40;
            case Delay::UntilOrder3: return p.order >= 3 && p.row >= 3;
        }
        return true;
    };
    while (!done(h.get_music_position())) h.idle();
    observed.generator_end = h.retrace_count();
    observed.generator_end_position = h.get_music_position();
}

// Makes the title's first FrameTicks large.
void pause_before(Demo& demo) {
    // Long enough for the fade test to find the first upload later than retrace 10.
    for (int i = 0; i < 300; ++i) demo.host.idle();
}

// Runs as the entry right after the title, so the screen, palette, key and time it copies are
// those the title ended with.
void after_title(Demo& demo) {
    Host& h = demo.host;
    observed.return_position = h.get_music_position();
    observed.return_retrace = h.retrace_count();
    observed.screen_on_return.assign(h.screen(), h.screen() + SCREEN_BYTES);
    observed.dac_on_return.assign(h.dac(), h.dac() + 768);
    observed.last_key_on_return = h.last_key();
}

struct Event {
    uint64_t retrace;
    std::string what;
};

// Returns the title's own events, without the "effect" lines and without what the entries before
// and after it caused.
std::vector<Event> run_title(const std::string& name, void (*title)(Demo&), HostOptions o = test_options()) {
    observed = Observed{};
    const std::string dir = temp_dir(name);
    o.trace_file = dir + "/trace.txt";
    std::ostringstream console;
    o.console = &console;
    const EffectEntry sequence[] = {{"pause", pause_before}, {"run_title_sequence", title}, {"after", after_title}};
    {
        // The inner block destroys the host before the trace file is read back, while the console
        // stream it writes to is still alive.
        VirtualHost host(o);
        EXPECT_EQ(run_demo(host, sequence), 0);
    }
    std::vector<Event> events;
    bool in_title = false;
    for (const std::string& line : read_lines(o.trace_file)) {
        // A line is the retrace, a space and the event: "120 palette 0 256" splits into 120 and
        // "palette 0 256".
        const size_t space = line.find(' ');
        Event e{std::stoull(line.substr(0, space)), line.substr(space + 1)};
        // Each "effect" line switches the collecting on or off, so it stops again when the entry
        // after the title starts.
        if (e.what.rfind("effect ", 0) == 0) in_title = e.what.rfind("effect run_title_sequence", 0) == 0;
        else if (in_title) events.push_back(e);
    }
    return events;
}

std::vector<Event> matching(const std::vector<Event>& events, const std::string& prefix) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.what.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

// The expected picture goes through the same decoder with the entry's room as its limit, so a
// comparison shows which picture is on screen, not whether decoding is right.
std::vector<uint8_t> decoded(const ResourceEntry& entry) {
    const std::vector<uint8_t> image = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
    std::vector<uint8_t> pixels(SCREEN_BYTES);
    decode_picture(image.data() + entry.offset, image.data() + entry.offset + entry.room, pixels.data());
    return pixels;
}

}  // namespace

TEST(TitlePalettes, FirstStaysBelow63AndGreysFollowTheirPermutation) {
    EXPECT_LE(*std::max_element(TITLE_PALETTE_1.begin(), TITLE_PALETTE_1.end()), 62);
    EXPECT_EQ(TITLE_PALETTE_2, TITLE_PALETTE_3);
    const uint8_t levels[10] = {0, 35, 21, 56, 14, 42, 7, 28, 63, 49};
    // Three equal bytes make a grey, so bytes 3 to 5 are levels[1] = 35. The ten levels are the
    // multiples of 7 from 0 to 63, each used once, and from byte 30 on everything is black.
    for (size_t i = 0; i < 768; ++i) EXPECT_EQ(TITLE_PALETTE_2[i], i < 30 ? levels[i / 3] : 0) << "byte " << i;
}

TEST(TitleSequence, FadesInOverSixtyThreeRetracesWithTheVolume) {
    const std::vector<Event> events = run_title("title-fade", [](Demo& d) { run_title_sequence(d, slow_generator<Delay::None>); });
    const std::vector<Event> palettes = matching(events, "palette 0 256");
    const std::vector<Event> volumes = matching(events, "volume ");
    // 63 uploads for the fade and one each for the second and third pictures.
    ASSERT_EQ(palettes.size(), 63u + 2u);
    ASSERT_EQ(volumes.size(), 63u);
    // One upload a retrace, each volume one retrace after its upload, although
    // the first wait reported many retraces.
    for (size_t k = 0; k < 63; ++k) {
        // If the first upload is at retrace 50, upload k is at 50 + k and its volume at 51 + k, so
        // the last volume comes at retrace 113.
        EXPECT_EQ(palettes[k].retrace, palettes[0].retrace + k);
        EXPECT_EQ(volumes[k].what, "volume " + std::to_string(k));
        EXPECT_EQ(volumes[k].retrace, palettes[k].retrace + 1);
    }
    EXPECT_GT(palettes[0].retrace, 10u);  // the pause was counted

    // The last upload showed the first palette exactly, over the first picture.
    EXPECT_EQ(observed.generator_calls, 1);
    // The generator must not start before the fade is complete, and no retrace may be lost between
    // the two.
    EXPECT_EQ(observed.generator_start, volumes.back().retrace);
    EXPECT_EQ(observed.dac_while_generating, std::vector<uint8_t>(TITLE_PALETTE_1.begin(), TITLE_PALETTE_1.end()));
    EXPECT_EQ(observed.screen_while_generating, decoded(TITLE_PICTURE_1));

    // Returns as order 3 begins, on the third picture with its palette.
    EXPECT_EQ(observed.return_position.order, 3);
    EXPECT_EQ(observed.return_position.row, 1);
    EXPECT_EQ(observed.screen_on_return, decoded(TITLE_PICTURE_3));
    EXPECT_EQ(observed.dac_on_return, std::vector<uint8_t>(TITLE_PALETTE_3.begin(), TITLE_PALETTE_3.end()));
    EXPECT_EQ(events.size(), 63u + 63u + 2u);  // nothing else: no seek, no release
}

TEST(TitleSequence, PicturesFollowAtOnceWhenTheGeneratorEndsLate) {
    struct Case {
        const char* name;
        void (*title)(Demo&);
        // Whether that picture's palette is uploaded on the very retrace at which the generator
        // ended.
        bool second_at_once, third_at_once;
    };
    const Case cases[] = {
        {"title-late-order2", [](Demo& d) { run_title_sequence(d, slow_generator<Delay::UntilOrder2>); }, true, false},
        {"title-late-row31", [](Demo& d) { run_title_sequence(d, slow_generator<Delay::UntilRow31OfOrder2>); }, true,
         true},
        // Past order 3 already: the row wait does not look at the order, so
        // the third picture waits for row 31 of order 3 and the title ends with it.
        {"title-late-order3", [](Demo& d) { run_title_sequence(d, slow_generator<Delay::UntilOrder3>); }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run has to come first, since the record read below is filled by it.
        const std::vector<Event> palettes = matching(run_title(c.name, c.title), "palette 0 256");
        ASSERT_EQ(palettes.size(), 65u);
        const uint64_t end = observed.generator_end;
        // Indices 0 to 62 are the fade, 63 and 64 the second and third pictures. Comparing with
        // the flag checks both ways: where it is false, the upload must fall on another retrace.
        EXPECT_EQ(palettes[63].retrace == end, c.second_at_once);
        EXPECT_EQ(palettes[64].retrace == end, c.third_at_once);
        if (observed.generator_end_position.order >= 3) {
            // With order 3 already reached, nothing is left to wait for after the third picture,
            // so the title returns on the retrace of its upload.
            EXPECT_EQ(observed.return_retrace, palettes[64].retrace);
            EXPECT_EQ(observed.return_position.order, 3);
            EXPECT_EQ(observed.return_position.row, 32);
        } else {
            EXPECT_EQ(observed.return_position.order, 3);
            EXPECT_EQ(observed.return_position.row, 1);
        }
        EXPECT_EQ(observed.screen_on_return, decoded(TITLE_PICTURE_3));
    }
}

TEST(TitleSequence, EscapeIsLeftForTheNextEffect) {
    HostOptions o = test_options();
    // 1 is the key going down and 129, which is 1 + 128, the same key coming up.
    o.key_events = {{1, 20}, {129, 25}};
    run_title("title-escape", [](Demo& d) { run_title_sequence(d, slow_generator<Delay::None>); }, o);
    EXPECT_EQ(observed.return_position.order, 3);
    // The title runs its full length despite the key, and the release has not replaced the press,
    // so the next effect can still see it.
    EXPECT_EQ(observed.last_key_on_return, 1);
}
