#include "host/sdl/view_scaler.h"

#include <algorithm>
#include <cstring>

#include "core/processor.h"
#include "host/host.h"

namespace {

constexpr int MAX_UPSCALE = 8;
constexpr uint32_t ODD_CHANNELS = 0x00FF00FFu;

// Two packed pixels mixed channel by channel, the even and the odd channels
// two at a time, rounded to nearest.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t even = ((a & ODD_CHANNELS) * keep + (b & ODD_CHANNELS) * weight + 0x00800080u) >> 8;
    const uint32_t odd = ((a >> 8 & ODD_CHANNELS) * keep + (b >> 8 & ODD_CHANNELS) * weight + 0x00800080u) >> 8;
    return (even & ODD_CHANNELS) | (odd & ODD_CHANNELS) << 8;
}

}  // namespace

int ViewScaler::upscale_for(int view_height) {
    return std::clamp((view_height + SCREEN_HEIGHT - 1) / SCREEN_HEIGHT, 1, MAX_UPSCALE);
}

// Target pixel i samples the upscaled image (source × upscale pixels) at
// (i + 1/2) × upscaled / target − 1/2, between two upscaled pixels; each of
// them is a source pixel, often the same one.
std::vector<ViewScaler::Tap> ViewScaler::taps(int source, int target, int upscale) {
    std::vector<Tap> out(static_cast<size_t>(target));
    const int64_t upscaled = int64_t{source} * upscale;
    const int64_t denominator = 2 * int64_t{target};
    for (int i = 0; i < target; ++i) {
        const int64_t numerator = (2 * int64_t{i} + 1) * upscaled - target;  // position × denominator
        int64_t left = 0, weight = 0;
        if (numerator > 0) {
            left = numerator / denominator;
            weight = ((numerator % denominator) * 256 + target) / denominator;  // rounded
        }
        if (left >= upscaled - 1) {
            left = upscaled - 1;
            weight = 0;
        }
        if (weight == 256) {
            ++left;
            weight = 0;
        }
        const int64_t first = left / upscale;
        const bool two = (left + 1) / upscale != first && weight != 0;
        out[static_cast<size_t>(i)] = {static_cast<uint16_t>(first), static_cast<uint16_t>(two ? weight : 0)};
    }
    return out;
}

void ViewScaler::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    const int upscale = upscale_for(height);
    const std::vector<Tap> columns = taps(SCREEN_WIDTH, width, upscale);
    column_pixel_.resize(columns.size());
    blends_.clear();
    for (size_t x = 0; x < columns.size(); ++x) {
        column_pixel_[x] = columns[x].first;
        if (columns[x].weight) blends_.push_back({static_cast<uint16_t>(x), columns[x]});
    }
    rows_ = taps(SCREEN_HEIGHT, height, upscale);
    lines_.assign(2 * static_cast<size_t>(width), 0);
    source_.assign(SCREEN_WIDTH + 1, 0);
}

namespace {

// Byte-wise: each channel mixed alone, in 16 bits (255 × 256 + 128 fits),
// so that the loop vectorises with plain SSE2 already; built twice, as it
// stands and for AVX2.
[[gnu::always_inline]] inline void blend_bytes(const uint8_t* a, const uint8_t* b, uint32_t weight, uint8_t* out,
                                               size_t bytes) {
    const auto keep = static_cast<uint16_t>(256 - weight), take = static_cast<uint16_t>(weight);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(
            (static_cast<uint16_t>(a[i] * keep) + static_cast<uint16_t>(b[i] * take) + 128u) >> 8);
}

#ifdef SELVA_LUMEN_AVX2_BUILDS
__attribute__((target("avx2"))) void blend_bytes_avx2(const uint8_t* a, const uint8_t* b, uint32_t weight,
                                                      uint8_t* out, size_t bytes) {
    blend_bytes(a, b, weight, out, bytes);
}
#endif

void blend_rows(const uint8_t* a, const uint8_t* b, uint32_t weight, uint8_t* out, size_t bytes) {
#ifdef SELVA_LUMEN_AVX2_BUILDS
    if (processor_has_avx2()) {
        blend_bytes_avx2(a, b, weight, out, bytes);
        return;
    }
#endif
    blend_bytes(a, b, weight, out, bytes);
}

}  // namespace

// Output rows go top to bottom and read screen rows in order, so two scaled
// screen rows at a time (in cache) serve them all.
void ViewScaler::draw(const uint8_t* screen, const uint32_t* colours, uint8_t* pixels, int pitch) {
    const size_t width = static_cast<size_t>(width_);
    int held[2] = {-1, -1};  // the screen row in each of the two lines
    auto line_of = [&](int y) -> const uint32_t* {
        uint32_t* line = lines_.data() + static_cast<size_t>(y & 1) * width;
        if (held[y & 1] == y) return line;
        held[y & 1] = y;
        const uint8_t* row = screen + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x) source_[static_cast<size_t>(x)] = colours[row[x]];
        source_[SCREEN_WIDTH] = source_[SCREEN_WIDTH - 1];
        for (size_t x = 0; x < width; ++x) line[x] = source_[column_pixel_[x]];
        for (const Blend& b : blends_)
            line[b.column] = blend(source_[b.tap.first], source_[b.tap.first + 1u], b.tap.weight);
        return line;
    };
    for (int y = 0; y < height_; ++y) {
        const Tap r = rows_[static_cast<size_t>(y)];
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
        const uint32_t* a = line_of(r.first);
        if (!r.weight) {
            std::memcpy(out, a, width * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = line_of(r.first + 1);
        blend_rows(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), r.weight, out,
                   width * sizeof(uint32_t));
    }
}
