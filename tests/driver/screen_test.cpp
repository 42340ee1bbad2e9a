/*
 * Checks the frame operations byte for byte against results worked out in the tests, and the
 * palette fades against the host's retrace count, colour table and trace. The copying tests work
 * on plain memory, while the clearing of both buffers and the fades need a TestDemo with its host.
 * Each operation empties or replaces its source, so a test saves or models the old content before
 * the call and compares afterwards.
 */
#include "driver/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "tests/support.h"

namespace {

// Buffers with a guard on both sides, to show the operations stay inside.
struct Guarded {
    static constexpr size_t GUARD = 64;
    // The block is n + 128 bytes: 64 guard bytes of 0xEE, n bytes of fill, then 64 more guard
    // bytes.
    explicit Guarded(size_t n, uint8_t fill) : bytes(n + 2 * GUARD, 0xEE) {
        std::fill(bytes.begin() + GUARD, bytes.end() - GUARD, fill);
    }
    uint8_t* data() { return bytes.data() + GUARD; }
    bool guards_intact() const {
        return std::all_of(bytes.begin(), bytes.begin() + GUARD, [](uint8_t b) { return b == 0xEE; }) &&
               std::all_of(bytes.end() - GUARD, bytes.end(), [](uint8_t b) { return b == 0xEE; });
    }
    std::vector<uint8_t> bytes;
};

// Seed 3 gives 3, 10, 17 and so on. As 7 is odd, the values repeat only after 256 bytes, so a copy
// that is off by a few bytes does not match.
void fill_pattern(uint8_t* p, size_t n, uint8_t seed) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 7 + seed);
}

TEST(Presents, CopyThenRefillOrClearWithinTheFrame) {
    Guarded screen(SCREEN_BYTES, 1), render(SCREEN_BYTES, 0), picture(SCREEN_BYTES, 0);
    fill_pattern(render.data(), SCREEN_BYTES, 3);
    fill_pattern(picture.data(), SCREEN_BYTES, 5);
    // Kept aside because the refill overwrites the render buffer.
    std::vector<uint8_t> drawn(render.data(), render.data() + SCREEN_BYTES);

    copy_and_refill(screen.data(), render.data(), picture.data());
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), screen.data()));
    EXPECT_TRUE(std::equal(picture.data(), picture.data() + SCREEN_BYTES, render.data()));

    // The render buffer holds the picture since the refill, so the picture is what must reach the
    // screen now.
    copy_and_clear(screen.data(), render.data());
    EXPECT_TRUE(std::equal(picture.data(), picture.data() + SCREEN_BYTES, screen.data()));
    EXPECT_TRUE(std::all_of(render.data(), render.data() + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(screen.guards_intact() && render.guards_intact() && picture.guards_intact());
}

// Frames that share bytes still move a group of four at a time from the
// last down, each group copied out before it is refilled or cleared.
TEST(Presents, OverlappingFramesMoveGroupByGroupFromTheLast) {
    // The shifts put the screen one group after or before the render buffer, one byte off so that
    // groups straddle each other, and far enough that only the last 8 bytes overlap.
    for (const std::ptrdiff_t shift : {4, -4, 1, SCREEN_BYTES - 8})
        for (const bool refill : {true, false}) {
            std::vector<uint8_t> memory(3 * SCREEN_BYTES);
            fill_pattern(memory.data(), memory.size(), 11);
            // The render buffer is the middle one of three frames, which leaves room for a
            // negative shift. The picture starts halfway into it, so a refill can read bytes that
            // earlier groups have already changed.
            const std::ptrdiff_t r = SCREEN_BYTES, s = r + shift, p = r + SCREEN_BYTES / 2;
            std::vector<uint8_t> expected = memory;
            for (std::ptrdiff_t i = SCREEN_BYTES - 4; i >= 0; i -= 4) {
                uint32_t group = 0;
                // With a shift of 1 the groups are not aligned, so memcpy moves them instead of a
                // uint32_t pointer.
                std::memcpy(&group, &expected[r + i], 4);
                std::memcpy(&expected[s + i], &group, 4);
                group = 0;
                // Read after the screen write, so that a picture byte just overwritten is taken in
                // its new state. Without a refill the group stays 0 and the next copy clears.
                if (refill) std::memcpy(&group, &expected[p + i], 4);
                std::memcpy(&expected[r + i], &group, 4);
            }
            if (refill)
                copy_and_refill(&memory[s], &memory[r], &memory[p]);
            else
                copy_and_clear(&memory[s], &memory[r]);
            // Comparing the whole block also catches a write outside the frames.
            EXPECT_EQ(memory, expected) << "shift " << shift << (refill ? ", refilled" : ", cleared");
        }
}

TEST(Presents, DoubledCoversTheScreenAndEmptiesTheSource) {
    Guarded screen(SCREEN_BYTES, 9), source(160 * 100, 0);
    fill_pattern(source.data(), 160 * 100, 1);
    std::vector<uint8_t> original(source.data(), source.data() + 160 * 100);
    double_and_clear(screen.data(), source.data());
    // Each source byte covers two by two pixels: x = 5, y = 3 must show byte 1 * 160 + 2 = 162.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            ASSERT_EQ(screen.data()[y * 320 + x], original[(y / 2) * 160 + x / 2]) << x << "," << y;
    EXPECT_EQ(screen.data()[198 * 320 + 318], original[99 * 160 + 159]);
    EXPECT_EQ(screen.data()[199 * 320 + 319], original[99 * 160 + 159]);
    EXPECT_TRUE(std::all_of(source.data(), source.data() + 160 * 100, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(screen.guards_intact() && source.guards_intact());
}

TEST(Presents, ClearScreenAndRenderBuffer) {
    TestDemo t;
    // Both buffers start at 7, so neither can pass by having been zero already.
    std::fill(t.host.screen(), t.host.screen() + SCREEN_BYTES, 7);
    std::fill(t.demo.render_buffer, t.demo.render_buffer + SCREEN_BYTES, 7);
    clear_screen_and_render_buffer(t.demo);
    EXPECT_TRUE(std::all_of(t.host.screen(), t.host.screen() + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(t.demo.render_buffer, t.demo.render_buffer + SCREEN_BYTES, [](uint8_t b) { return b == 0; }));
}

TEST(Fades, OutTakes63RetracesAndEndsBlackEvenFromBlack) {
    for (const uint8_t start : {uint8_t{0}, uint8_t{40}, uint8_t{63}}) {
        TestDemo t;
        t.host.install_retrace_timer(1);
        Palette p;
        p.fill(start);
        const uint64_t before = t.host.retrace_count();
        fade_out(t.demo, p);
        // The length does not depend on the colours: a black palette takes 63 retraces too. The
        // cast to int makes the message print a number, not a character.
        EXPECT_EQ(t.host.retrace_count() - before, 63u) << int(start);
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t c) { return c == 0; }));
        EXPECT_TRUE(std::all_of(t.host.dac(), t.host.dac() + 768, [](uint8_t c) { return c == 0; }));
    }
}

TEST(Fades, A64ShowsAs0ThenAs63AndEndsAt1) {
    TestDemo t;
    Palette p{};
    p[0] = 64;
    t.host.write_dac(0, p.data(), 256);
    EXPECT_EQ(t.host.dac()[0], 0);  // the colour table keeps the low 6 bits
    fade_out(t.demo, p);
    // Sixty-three steps down by one leave 64 at 1, not at 0.
    EXPECT_EQ(p[0], 1);
}

TEST(Fades, WithMusicLowersTheVolumeTo1) {
    const std::string dir = temp_dir("fade-music");
    HostOptions o = test_options();
    o.trace_file = dir + "/trace.txt";
    {
        // The demo lives only in this block, so it is gone before its trace file is read back.
        TestDemo t(o);
        Palette p;
        p.fill(30);
        fade_out_with_music(t.demo, p);
    }
    std::vector<int> volumes;
    for (const std::string& line : read_lines(o.trace_file)) {
        // The text " volume " is 8 characters long, so the number starts at + 8.
        const size_t at = line.find(" volume ");
        if (at != std::string::npos) volumes.push_back(std::stoi(line.substr(at + 8)));
    }
    // One volume per step, from 63 down to 1, though the colours start at 30. The assertion also
    // keeps front() and back() off an empty list.
    ASSERT_EQ(volumes.size(), 63u);
    EXPECT_EQ(volumes.front(), 63);
    EXPECT_EQ(volumes.back(), 1);
}

TEST(Fades, InReachesATargetOf62ExactlyAnd63ShowsAs62) {
    TestDemo t;
    Palette target;
    // The entries run through 0 to 63 again and again, so every possible level is tried.
    for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<uint8_t>(i % 64);
    const uint64_t before = t.host.retrace_count();
    fade_in(t.demo, target);
    EXPECT_EQ(t.host.retrace_count() - before, 63u);
    // A target of 10 must end at exactly 10, while 63 stops at 62.
    for (size_t i = 0; i < target.size(); ++i)
        ASSERT_EQ(t.host.dac()[i], std::min<uint8_t>(target[i], 62)) << i;
}

}  // namespace
