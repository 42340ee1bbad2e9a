#include "host/sdl/view_scaler.h"

#include <algorithm>
#include <cstring>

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
    columns_ = taps(SCREEN_WIDTH, width, upscale);
    rows_ = taps(SCREEN_HEIGHT, height, upscale);
    lines_.assign(static_cast<size_t>(SCREEN_HEIGHT) * static_cast<size_t>(width), 0);
    line_used_.assign(SCREEN_HEIGHT, 0);
    for (const Tap& r : rows_) {
        line_used_[r.first] = 1;
        if (r.weight) line_used_[r.first + 1u] = 1;
    }
    source_.assign(SCREEN_WIDTH + 1, 0);
}

void ViewScaler::draw(const uint8_t* screen, const uint32_t* colours, uint8_t* pixels, int pitch) {
    const size_t width = static_cast<size_t>(width_);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        if (!line_used_[static_cast<size_t>(y)]) continue;
        const uint8_t* row = screen + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x) source_[static_cast<size_t>(x)] = colours[row[x]];
        source_[SCREEN_WIDTH] = source_[SCREEN_WIDTH - 1];
        uint32_t* line = lines_.data() + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const Tap c = columns_[x];
            const uint32_t a = source_[c.first];
            line[x] = c.weight ? blend(a, source_[c.first + 1u], c.weight) : a;
        }
    }
    for (int y = 0; y < height_; ++y) {
        const Tap r = rows_[static_cast<size_t>(y)];
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
        const uint32_t* a = lines_.data() + size_t{r.first} * width;
        if (!r.weight) {
            std::memcpy(out, a, width * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = a + width;
        for (size_t x = 0; x < width; ++x) out[x] = blend(a[x], b[x], r.weight);
    }
}
