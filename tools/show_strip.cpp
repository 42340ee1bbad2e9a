/*
 * Shrinks the show's screen to small pictures at evenly spaced moments and lays them out as one
 * labelled sheet. The host's constructor fixes the moments and the buffer size before the run;
 * frames delivered to the sink then fill the pictures whose moments have come. The sink's index of
 * the next moment is shared with the host, which tells from it which frames need no drawing. The
 * strip is then turned into an RGB image and written as a PNG.
 */
#include "tools/show_strip.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/screen.h"
#include "core/timing.h"
#include "host/png.h"

uint64_t retrace_at_second(uint64_t seconds) {
    const uint64_t n = seconds * RETRACE_RATE_NUMERATOR;
    // Rounded up in whole numbers, so the retrace never falls before its second; no remainder adds
    // nothing, which keeps second 0 at retrace 0.
    return n / RETRACE_RATE_DENOMINATOR + (n % RETRACE_RATE_DENOMINATOR ? 1 : 0);
}

void make_strip_picture(const uint8_t* screen, const uint8_t* dac, uint8_t* rgba) {
    static_assert(SCREEN_WIDTH == 2 * STRIP_PICTURE_WIDTH && 3 * SCREEN_HEIGHT == 5 * STRIP_PICTURE_HEIGHT);
    std::array<uint8_t, 768> colours;
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = dac_to_8bit(dac[i] & 0x3F);
    for (int y = 0; y < STRIP_PICTURE_HEIGHT; ++y) {
        // The picture row covers screen rows [5y/3, 5(y+1)/3), in thirds of a row.
        const int top = 5 * y, bottom = 5 * y + 5;
        for (int x = 0; x < STRIP_PICTURE_WIDTH; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int r = top / 3; r * 3 < bottom; ++r) {
                // Thirds of screen row r inside the span. For y = 1 the span is 5 to 10: rows 1, 2
                // and 3 weigh 1, 3 and 1. The weights add up to 5, and two columns make the 10
                // divided by below.
                const int weight = std::min(bottom, 3 * r + 3) - std::max(top, 3 * r);
                for (int c = 2 * x; c < 2 * x + 2; ++c) {
                    const uint8_t* colour = &colours[3 * size_t{screen[r * SCREEN_WIDTH + c]}];
                    for (int k = 0; k < 3; ++k) sum[k] += static_cast<uint32_t>(weight) * colour[k];
                }
            }
            uint8_t* out = rgba + 4 * (y * STRIP_PICTURE_WIDTH + x);
            // Ten thirds of a pixel in all, rounded.
            for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((sum[k] + 5) / 10);
            out[3] = 255;
        }
    }
}

namespace {

// Without a listener the music is not mixed, as with --fast: the pictures need none.
class SilentBackend final : public VirtualBackend {
public:
    using VirtualBackend::VirtualBackend;
    bool music_heard() const override { return false; }
    std::string sound_description() override { return "Sound: none (virtual clock), the music plays silently."; }
};

}  // namespace

struct StripHost::Sink final : ShowSink {
    ShowStrip strip;
    size_t next = 0;  // the moment whose picture comes next

    void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override {
        // The first frame at or after a moment supplies its picture; the loop lets one frame serve
        // several moments if retraces were passed over.
        while (next < strip.retraces.size() && strip.retraces[next] <= retrace)
            make_strip_picture(screen, dac, strip.rgba.data() + next++ * STRIP_PICTURE_BYTES);
    }
    void audio(const int16_t*, int) override {}
    void finish() override {}
};

StripHost::StripHost(const HostOptions& options, uint64_t length, uint32_t every_seconds)
    : StripHost(options, [&] {
          auto sink = std::make_unique<Sink>();
          // An interval of 0 would keep the loop below at second 0 for ever.
          sink->strip.every_seconds = std::clamp<uint32_t>(every_seconds, 1, MAX_STRIP_EVERY_SECONDS);
          for (uint64_t s = 0;; s += sink->strip.every_seconds) {
              const uint64_t r = retrace_at_second(s);
              if (r >= length) break;
              sink->strip.retraces.push_back(r);
          }
          // Sized once for all moments; one the show never reaches keeps its zeros, which the
          // sheet shows as black.
          sink->strip.rgba.assign(sink->strip.retraces.size() * STRIP_PICTURE_BYTES, 0);
          return sink;
      }()) {}

StripHost::StripHost(const HostOptions& options, std::unique_ptr<Sink> sink)
    : StripHost(options, sink.get(), std::move(sink)) {}

// Taking the owner by rvalue reference lets the delegating call read sink.get() safely in either
// argument order: nothing is moved until the base is built here. sink_ only observes.
StripHost::StripHost(const HostOptions& options, Sink* sink, std::unique_ptr<Sink>&& owned)
    : VirtualHost(options, std::make_unique<SilentBackend>(std::move(owned))), sink_(sink) {}

StripHost::~StripHost() = default;

bool StripHost::frame_unseen() const {
    const std::vector<uint64_t>& moments = sink_->strip.retraces;
    // A moment exactly FRAME_SHOWN_RETRACES ahead still gets its frame drawn; once no moment is
    // left, every frame is unseen.
    return sink_->next >= moments.size() || moments[sink_->next] > retrace_count() + FRAME_SHOWN_RETRACES;
}

const ShowStrip& StripHost::strip() const { return sink_->strip; }

namespace {

// Digits and the colon, 3 × 5 pixels, a row a byte (bit 2 the left column).
constexpr std::array<std::array<uint8_t, 5>, 11> GLYPHS{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0},
}};
constexpr int GLYPH_SCALE = 2;
// Three glyph columns and a blank one, scaled.
constexpr int GLYPH_ADVANCE = 4 * GLYPH_SCALE;
constexpr int LABEL_HEIGHT = 5 * GLYPH_SCALE + 6;
constexpr int GAP = 4;

void draw_label(ContactSheet& sheet, int left, int top, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Anything but a colon is taken for a digit, so the text may hold only what time_label
        // produces.
        const auto& glyph = GLYPHS[ch == ':' ? 10 : static_cast<size_t>(ch - '0')];
        for (int gy = 0; gy < 5 * GLYPH_SCALE; ++gy)
            for (int gx = 0; gx < 3 * GLYPH_SCALE; ++gx) {
                if (!(glyph[static_cast<size_t>(gy / GLYPH_SCALE)] >> (2 - gx / GLYPH_SCALE) & 1)) continue;
                const int x = left + static_cast<int>(i) * GLYPH_ADVANCE + gx, y = top + gy;
                // Without this, an x past the right edge would land in the next row.
                if (x < 0 || x >= sheet.width || y < 0 || y >= sheet.height) continue;
                std::memset(&sheet.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x))],
                            0xFF, 3);
            }
    }
}

// Minutes are not folded into hours: 3725 seconds read "62:05".
std::string time_label(uint64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

}  // namespace

ContactSheet make_contact_sheet(const ShowStrip& strip, int columns) {
    ContactSheet sheet;
    const int count = static_cast<int>(strip.retraces.size());
    // The outer max keeps an empty strip from dividing by zero below; it yields one column and no
    // rows.
    columns = std::max(1, std::min(columns, count));
    // Rounded up for a part-filled last row: 25 pictures in 10 columns take 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int cell_width = STRIP_PICTURE_WIDTH + GAP, cell_height = STRIP_PICTURE_HEIGHT + LABEL_HEIGHT;
    sheet.width = GAP + columns * cell_width;
    sheet.height = GAP + rows * cell_height;
    // A dark grey ground, so that the show's black reads as a picture.
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 3, 0x30);
    for (int i = 0; i < count; ++i) {
        const int left = GAP + (i % columns) * cell_width, top = GAP + (i / columns) * cell_height;
        const uint8_t* picture = strip.picture(static_cast<size_t>(i));
        for (int y = 0; y < STRIP_PICTURE_HEIGHT; ++y)
            for (int x = 0; x < STRIP_PICTURE_WIDTH; ++x) {
                const uint8_t* in = picture + 4 * (y * STRIP_PICTURE_WIDTH + x);
                uint8_t* out = &sheet.rgb[3 * (static_cast<size_t>(top + y) * static_cast<size_t>(sheet.width) +
                                               static_cast<size_t>(left + x))];
                // Three of the four bytes: the sheet has no alpha.
                std::memcpy(out, in, 3);
            }
        draw_label(sheet, left, top + STRIP_PICTURE_HEIGHT + 3, time_label(uint64_t{strip.every_seconds} * static_cast<uint64_t>(i)));
    }
    return sheet;
}

bool write_contact_sheet(const std::string& path, const ShowStrip& strip) {
    const ContactSheet sheet = make_contact_sheet(strip);
    return write_rgb_png(path, sheet.rgb.data(), sheet.width, sheet.height);
}
