// The strip and the contact sheet: each moment's picture is the whole show's
// screen at that retrace, although the run draws only what reaches a moment.
#include "tools/show_strip.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/options.h"
#include "app/play.h"
#include "app/show_parts.h"
#include "tests/support.h"

namespace {

// The whole show, every pass drawn, keeping the screens at `retraces`.
class Screens final : public ShowSink {
public:
    Screens(const std::vector<uint64_t>& retraces, std::vector<uint8_t>& rgba) : retraces_(retraces), rgba_(rgba) {}
    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override {
        while (next_ < retraces_.size() && retraces_[next_] <= retrace)
            make_strip_picture(screen, dac, rgba_.data() + next_++ * STRIP_PICTURE_BYTES);
    }
    void audio(const int16_t*, int) override {}
    void finish() override {}

private:
    const std::vector<uint64_t>& retraces_;
    std::vector<uint8_t>& rgba_;
    size_t next_ = 0;
};

HostOptions quiet_options(std::ostringstream& console) {
    HostOptions o = test_options();
    o.console = &console;
    return o;
}

TEST(ShowStrip, EachPictureIsTheWholeShowsScreenAtItsMoment) {
    const uint64_t length = show_timeline().length;
    // One a second (moments closer than a frame stays shown, nearly all drawn)
    // and every 7 s (most passes left undrawn).
    for (const uint32_t every : {1u, 7u}) {
        SCOPED_TRACE("every " + std::to_string(every) + " s");
        std::ostringstream console;
        const HostOptions o = quiet_options(console);
        StripHost strip_host(o, length, every);
        ASSERT_EQ(play_show(strip_host, nullptr, o), 0);
        const ShowStrip& strip = strip_host.strip();
        ASSERT_EQ(strip.retraces.size(), (length * RETRACE_RATE_DENOMINATOR - 1) / RETRACE_RATE_NUMERATOR / every + 1);

        std::vector<uint8_t> expected(strip.rgba.size());
        VirtualHost whole(o, std::make_unique<Screens>(strip.retraces, expected));
        ASSERT_EQ(play_show(whole, nullptr, o), 0);
        for (size_t i = 0; i < strip.retraces.size(); ++i)
            EXPECT_TRUE(std::equal(strip.picture(i), strip.picture(i) + STRIP_PICTURE_BYTES,
                                   expected.begin() + static_cast<std::ptrdiff_t>(i * STRIP_PICTURE_BYTES)))
                << "the picture at " << i * every << " s (retrace " << strip.retraces[i] << ") differs";
    }
}

TEST(ShowStrip, MomentsFallWhereStartPutsTheirTimes) {
    for (const char* time : {"0", "1", "59", "1:40", "2:55"}) {
        std::string a0 = "selva-lumen", a1 = "--start", a2 = time;
        char* argv[] = {a0.data(), a1.data(), a2.data()};
        CommandLine line;
        std::string error;
        ASSERT_TRUE(parse_command_line(3, argv, line, error)) << error;
        const std::string t = time;
        const size_t colon = t.find(':');
        const uint64_t seconds = colon == std::string::npos ? std::stoull(t) : std::stoull(t) * 60 + std::stoull(t.substr(colon + 1));
        EXPECT_EQ(retrace_at_second(seconds), line.host.start_retrace) << time;
    }
}

// A picture is the screen's colours averaged over the area it covers; the
// sheet puts each in its cell with its time under it.
TEST(ShowStrip, PicturesAverageTheScreenAndTheSheetLabelsThem) {
    std::vector<uint8_t> screen(SCREEN_BYTES, 0), dac(768, 0);
    dac[3] = 63;  // colour 1: red
    for (int c = 0; c < SCREEN_WIDTH; c += 2) screen[c] = 1;  // row 0, every other column
    std::vector<uint8_t> rgba(STRIP_PICTURE_BYTES);
    make_strip_picture(screen.data(), dac.data(), rgba.data());
    // Picture row 0 covers screen rows 0 and 2/3 of 1: red over 3 of its 10 thirds.
    EXPECT_EQ(rgba[0], (255 * 3 + 5) / 10);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[4 * STRIP_PICTURE_WIDTH], 0);  // row 1: screen rows 1 (1/3) and 2

    ShowStrip strip;
    strip.every_seconds = 30;
    strip.retraces = {0, retrace_at_second(30), retrace_at_second(60)};
    strip.rgba.assign(3 * STRIP_PICTURE_BYTES, 0);
    std::fill(strip.rgba.begin() + 2 * STRIP_PICTURE_BYTES, strip.rgba.end(), 200);
    const ContactSheet sheet = make_contact_sheet(strip, 2);
    EXPECT_EQ(sheet.width, 4 + 2 * (STRIP_PICTURE_WIDTH + 4));
    EXPECT_GT(sheet.height, 2 * STRIP_PICTURE_HEIGHT);
    // The third picture opens the second row; its label ("1:00") is white.
    const int row_top = (sheet.height - 4) / 2 + 4;
    const auto at = [&](int x, int y) { return sheet.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x))]; };
    EXPECT_EQ(at(4, row_top), 200);
    EXPECT_EQ(at(4 + STRIP_PICTURE_WIDTH - 1, row_top + STRIP_PICTURE_HEIGHT - 1), 200);
    int white = 0;
    for (int y = row_top + STRIP_PICTURE_HEIGHT; y < sheet.height; ++y)
        for (int x = 4; x < 4 + STRIP_PICTURE_WIDTH; ++x) white += at(x, y) == 255;
    EXPECT_GT(white, 20);
}

}  // namespace
