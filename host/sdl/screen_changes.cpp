#include "host/sdl/screen_changes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
static_assert(SCREEN_WIDTH % 8 == 0 && SCREEN_HEIGHT % CHANGE_BAND_ROWS == 0);

// Columns [begin, end) of one row; empty when begin == end.
struct Span {
    int begin = 0, end = 0;
    bool empty() const { return begin == end; }
    void add(Span s) {
        if (s.empty()) return;
        if (empty()) *this = s;
        else *this = {std::min(begin, s.begin), std::max(end, s.end)};
    }
};

inline uint64_t load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// From the first to past the last byte where two rows differ, eight at a time.
Span row_difference(const uint8_t* a, const uint8_t* b) {
    int begin = 0;
    for (;; begin += 8) {
        if (begin == SCREEN_WIDTH) return {};
        if (const uint64_t d = load8(a + begin) ^ load8(b + begin)) {
            begin += std::countr_zero(d) / 8;
            break;
        }
    }
    int end = SCREEN_WIDTH;
    for (;; end -= 8)
        if (const uint64_t d = load8(a + end - 8) ^ load8(b + end - 8)) return {begin, end - std::countl_zero(d) / 8};
}

// From the first to past the last pixel whose colour is one of `changed`.
Span colour_difference(const uint8_t* row, const bool* changed) {
    int begin = 0;
    while (begin < SCREEN_WIDTH && !changed[row[begin]]) ++begin;
    if (begin == SCREEN_WIDTH) return {};
    int end = SCREEN_WIDTH;
    while (!changed[row[end - 1]]) --end;
    return {begin, end};
}

}  // namespace

int find_screen_changes(const uint8_t* before, const uint8_t* after, const uint32_t* colours_before,
                        const uint32_t* colours_after, PixelRect* parts) {
    bool changed[256];
    int colours_changed = 0;
    for (int i = 0; i < 256; ++i) colours_changed += changed[i] = colours_before[i] != colours_after[i];
    int count = 0;
    for (int band = 0; band < SCREEN_HEIGHT; band += CHANGE_BAND_ROWS) {
        Span columns;
        int top = -1, bottom = -1;
        for (int y = band; y < band + CHANGE_BAND_ROWS; ++y) {
            const size_t at = static_cast<size_t>(y) * SCREEN_WIDTH;
            Span s;
            if (colours_changed == 256) {
                s = {0, SCREEN_WIDTH};  // every pixel's colour changed
            } else {
                s = row_difference(before + at, after + at);
                // Where the row has changed all across, its colours need no look.
                if (colours_changed && (s.begin > 0 || s.end < SCREEN_WIDTH)) s.add(colour_difference(after + at, changed));
            }
            if (s.empty()) continue;
            columns.add(s);
            if (top < 0) top = y;
            bottom = y + 1;
        }
        if (top < 0) continue;
        const PixelRect part{columns.begin, top, columns.end - columns.begin, bottom - top};
        // A band that goes on from the last part with the same columns joins it.
        if (count > 0 && parts[count - 1].y + parts[count - 1].h == part.y && parts[count - 1].x == part.x &&
            parts[count - 1].w == part.w)
            parts[count - 1].h += part.h;
        else
            parts[count++] = part;
    }
    return count;
}
