#include "host/sdl/view_scaler.h"

#include <algorithm>
#include <cstring>

#include "core/processor.h"
#include "host/host.h"

namespace {

constexpr int MAX_UPSCALE = 8;
constexpr uint32_t ODD_CHANNELS = 0x00FF00FFu;
constexpr size_t LINE_PAD = 8;  // fill_runs writes up to eight past a part's end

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

// Both ends of the reach never go down from one source pixel to the next.
// A pixel no view pixel reads gets the next one's begin and the last one's
// end, so that the reach of a range is its first begin and its last end.
std::vector<ViewScaler::Reach> ViewScaler::reaches(const std::vector<Tap>& taps, int source) {
    const int target = static_cast<int>(taps.size());
    std::vector<Reach> out(static_cast<size_t>(source), Reach{-1, -1});
    auto reach = [&](int pixel, int i) {
        Reach& r = out[static_cast<size_t>(pixel)];
        if (r.begin < 0) r.begin = i;
        r.end = i + 1;
    };
    for (int i = 0; i < target; ++i) {
        const Tap t = taps[static_cast<size_t>(i)];
        reach(t.first, i);
        if (t.weight) reach(t.first + 1, i);
    }
    int end = 0;
    for (Reach& r : out) {
        if (r.end < 0) r.end = end;
        end = r.end;
    }
    int begin = target;
    for (auto r = out.rbegin(); r != out.rend(); ++r) {
        if (r->begin < 0) r->begin = begin;
        begin = r->begin;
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
    // The first taps never go down from one column to the next.
    run_start_.assign(SCREEN_WIDTH + 1, width);
    for (int x = width - 1; x >= 0; --x) run_start_[column_pixel_[static_cast<size_t>(x)]] = x;
    for (int p = SCREEN_WIDTH - 1; p >= 0; --p)
        run_start_[static_cast<size_t>(p)] = std::min(run_start_[static_cast<size_t>(p)], run_start_[static_cast<size_t>(p) + 1]);
    rows_ = taps(SCREEN_HEIGHT, height, upscale);
    column_reach_ = reaches(columns, SCREEN_WIDTH);
    row_reach_ = reaches(rows_, SCREEN_HEIGHT);
    lines_.assign(2 * (static_cast<size_t>(width) + LINE_PAD), 0);
}

PixelRect ViewScaler::view_of(PixelRect screen_part) const {
    auto span = [](const std::vector<Reach>& reach, int first, int count) {
        const int last = std::min(first + count, static_cast<int>(reach.size())) - 1;
        first = std::max(first, 0);
        if (last < first) return Reach{0, 0};
        return Reach{reach[static_cast<size_t>(first)].begin, reach[static_cast<size_t>(last)].end};
    };
    const Reach x = span(column_reach_, screen_part.x, screen_part.w);
    const Reach y = span(row_reach_, screen_part.y, screen_part.h);
    if (x.begin >= x.end || y.begin >= y.end) return {0, 0, 0, 0};
    return {x.begin, y.begin, x.end - x.begin, y.end - y.begin};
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

// Each screen pixel of [first, last] through the colours into its run of
// columns, eight at a time: what one writes past its run the next run
// writes over, and past the last run the line has a pad of eight. Columns
// before the part may be written too; they are not used. Built twice, as it
// stands and for AVX2 (one store of eight).
[[gnu::always_inline]] inline void fill_runs_of(const uint8_t* row, const uint32_t* colours, const int* run_start,
                                                int first, int last, uint32_t* line) {
    for (int p = first; p <= last; ++p) {
        const uint32_t c = colours[row[p]];
        uint32_t* out = line + run_start[p];
        const int n = run_start[p + 1] - run_start[p];
        for (int k = 0; k < 8; ++k) out[k] = c;
        for (int x = 8; x < n; x += 8)  // views wider than 2,560
            for (int k = 0; k < 8; ++k) out[x + k] = c;
    }
}

#ifdef SELVA_LUMEN_AVX2_BUILDS
__attribute__((target("avx2"))) void fill_runs_avx2(const uint8_t* row, const uint32_t* colours,
                                                    const int* run_start, int first, int last, uint32_t* line) {
    fill_runs_of(row, colours, run_start, first, last, line);
}
#endif

void fill_runs(const uint8_t* row, const uint32_t* colours, const int* run_start, int first, int last, uint32_t* line) {
#ifdef SELVA_LUMEN_AVX2_BUILDS
    if (processor_has_avx2()) {
        fill_runs_avx2(row, colours, run_start, first, last, line);
        return;
    }
#endif
    fill_runs_of(row, colours, run_start, first, last, line);
}

}  // namespace

void ViewScaler::build_line(const uint8_t* row, const uint32_t* colours, uint32_t* line, int begin, int end) const {
    fill_runs(row, colours, run_start_.data(), column_pixel_[static_cast<size_t>(begin)],
              column_pixel_[static_cast<size_t>(end - 1)], line);
    auto b = std::lower_bound(blends_.begin(), blends_.end(), begin,
                              [](const Blend& blend, int x) { return blend.column < x; });
    for (; b != blends_.end() && b->column < end; ++b)
        line[b->column] = blend(colours[row[b->tap.first]], colours[row[b->tap.first + 1u]], b->tap.weight);
}

// Output rows go top to bottom and read screen rows in order, so two scaled
// screen rows at a time (in cache) serve them all.
void ViewScaler::draw(const uint8_t* screen, const uint32_t* colours, uint8_t* pixels, int pitch, PixelRect part) {
    const int x0 = std::max(part.x, 0), x1 = std::min(part.x + part.w, width_);
    const int y0 = std::max(part.y, 0), y1 = std::min(part.y + part.h, height_);
    if (x0 >= x1 || y0 >= y1) return;
    const size_t stride = static_cast<size_t>(width_) + LINE_PAD;
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
    int held[2] = {-1, -1};  // the screen row in each of the two lines
    auto line_of = [&](int y) -> const uint32_t* {
        uint32_t* line = lines_.data() + static_cast<size_t>(y & 1) * stride;
        if (held[y & 1] != y) {
            held[y & 1] = y;
            build_line(screen + y * SCREEN_WIDTH, colours, line, x0, x1);
        }
        return line + x0;
    };
    for (int y = y0; y < y1; ++y) {
        const Tap r = rows_[static_cast<size_t>(y)];
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x0) * 4;
        const uint32_t* a = line_of(r.first);
        if (!r.weight) {
            std::memcpy(out, a, bytes);
            continue;
        }
        const uint32_t* b = line_of(r.first + 1);
        blend_rows(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), r.weight, out, bytes);
    }
}
