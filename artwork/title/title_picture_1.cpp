// First title picture: the show's name as a bevelled gold logo over a jungle
// at dusk (violet sky, low gold sun, misty teal hills, palms and leaves in
// silhouette, fireflies). Drawn in float colour at four times the size,
// filtered down and quantised to the first title palette.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "artwork/entries.h"
#include "artwork/title/title_art.h"
#include "core/compile_time_math.h"
#include "effects/title/title_palettes.h"

namespace title_art {
namespace {

// Shapes are set at this scale in a Stencil, averaged to one coverage per pixel and blended into
// the W × H image. The logo uses the same factor for its text mask and distances, so raising it
// costs time and memory quadratically in both places.
constexpr int S = 4;  // supersampling: the stencil has S × S samples a pixel
constexpr int SW = W * S, SH = H * S;
using ct::PI;
// The row where the sky ramp reaches its last key; rows below it keep that colour until the land
// covers them.
constexpr double HORIZON = 132;
// In pixels. Every warm tint taken from sun_glow follows these, but the shifted rims of the palms
// and bushes and the bevel of the logo have fixed directions and do not.
constexpr double SUN_X = 236, SUN_Y = 121, SUN_RADIUS = 11;

struct Image {
    std::vector<Rgb> px = std::vector<Rgb>(static_cast<size_t>(W * H));
    // No bounds check, so callers clip first. Colours are on the palette's own scale, because
    // colour_distance subtracts the one from the other directly.
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y * W + x)]; }
};

// Coverage samples of one shape layer at S × S per pixel.
struct Stencil {
    // A sample is either set or not, so shapes that overlap within one layer merge instead of
    // darkening where they cross. Clear it before each new layer, or the last one is painted
    // again.
    std::vector<uint8_t> s = std::vector<uint8_t>(static_cast<size_t>(SW * SH), 0);
    void clear() { std::fill(s.begin(), s.end(), uint8_t{0}); }
    void set(int x, int y) {
        // Samples off the grid are dropped, which lets shapes hang over the picture's edges.
        if (x >= 0 && y >= 0 && x < SW && y < SH) s[static_cast<size_t>(y * SW + x)] = 1;
    }
    // Returns a share in steps of 1/16: a pixel with 4 of its 16 samples set gives 0.25.
    double coverage(int x, int y) const {
        int n = 0;
        for (int j = 0; j < S; ++j)
            for (int i = 0; i < S; ++i) n += s[static_cast<size_t>((y * S + j) * SW + x * S + i)];
        return n / double(S * S);
    }
    // Everything below the curve top(x) (pixel units).
    void below(const std::function<double(double)>& top) {
        for (int x = 0; x < SW; ++x) {
            const double t = top((x + 0.5) / S) * S;
            // A sample counts when its centre is at or below the curve. With top = 10.2 pixels, t
            // = 40.8 and the first row is ceil(40.3) = 41, whose centre 41.5 lies below the curve,
            // while 40.5 does not.
            for (int y = std::max(0, static_cast<int>(std::ceil(t - 0.5))); y < SH; ++y) set(x, y);
        }
    }
    // A segment with round ends, radius r (pixel units).
    void capsule(double x0, double y0, double x1, double y1, double r) {
        x0 *= S, y0 *= S, x1 *= S, y1 *= S, r *= S;
        const int bx0 = static_cast<int>(std::floor(std::min(x0, x1) - r)), bx1 = static_cast<int>(std::ceil(std::max(x0, x1) + r));
        const int by0 = static_cast<int>(std::floor(std::min(y0, y1) - r)), by1 = static_cast<int>(std::ceil(std::max(y0, y1) + r));
        // The floor on len2 keeps the division below defined for a segment of no length; disc
        // relies on it, as t then becomes 0 and the test is the plain distance from the centre.
        const double dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-9);
        for (int y = std::max(by0, 0); y <= std::min(by1, SH - 1); ++y)
            for (int x = std::max(bx0, 0); x <= std::min(bx1, SW - 1); ++x) {
                const double px = x + 0.5 - x0, py = y + 0.5 - y0;
                // The nearest point on the segment, as a fraction of its length. Clamping to 0..1
                // is what makes the ends round.
                const double t = std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
                const double ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= r * r) set(x, y);
            }
    }
    void disc(double cx, double cy, double r) { capsule(cx, cy, cx, cy, r); }
    // A filled polygon (even-odd), vertices in pixel units.
    void polygon(const std::vector<std::array<double, 2>>& v) {
        double ymin = 1e9, ymax = -1e9;
        for (const auto& p : v) ymin = std::min(ymin, p[1] * S), ymax = std::max(ymax, p[1] * S);
        std::vector<double> xs;
        for (int y = std::max(0, static_cast<int>(ymin)); y <= std::min(SH - 1, static_cast<int>(ymax) + 1); ++y) {
            const double sy = y + 0.5;
            xs.clear();
            for (size_t i = 0; i < v.size(); ++i) {
                const auto& a = v[i];
                const auto& b = v[(i + 1) % v.size()];
                const double ay = a[1] * S, by = b[1] * S;
                // The half-open test counts a vertex lying on the scan line once and skips level
                // edges, so by - ay is never zero here and the crossings come in pairs.
                if ((ay <= sy) != (by <= sy)) xs.push_back(a[0] * S + (sy - ay) / (by - ay) * (b[0] - a[0]) * S);
            }
            std::sort(xs.begin(), xs.end());
            // Each pair of sorted crossings bounds a filled span, again by sample centres:
            // crossings at 3.2 and 6.9 set samples 3 to 6.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = std::max(0, static_cast<int>(std::ceil(xs[i] - 0.5)));
                     x <= std::min(SW - 1, static_cast<int>(std::floor(xs[i + 1] - 0.5))); ++x)
                    set(x, y);
        }
    }
};

// Lays `colour` over the image where the stencil covers it.
void composite(Image& img, const Stencil& st, const std::function<Rgb(int, int)>& colour, double opacity = 1.0) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double c = st.coverage(x, y);
            // `colour` is asked once per touched pixel, in whole pixel coordinates, so only the
            // edges are supersampled. Coverage 0.5 at opacity 0.6 blends in 0.3 of the new colour.
            if (c > 0) img.at(x, y) = mix(img.at(x, y), colour(x, y), c * opacity);
        }
}

// A small deterministic random stream for placing things.
struct Scatter {
    // The seed, then the running state. The same seed repeats the same sequence, so adding or
    // removing a draw moves everything placed after it.
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        // Drops the 8 low bits and scales the other 24, so the result reaches 0 but stays just
        // under 1.
        return (state >> 8) / double(1 << 24);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

// Blends between n evenly spaced keys, n at least 2. With 8 keys, t = 0.5 becomes 3.5, halfway
// between keys 3 and 4.
Rgb key_ramp(const KeyColour* keys, int n, double t) {
    t = std::clamp(t, 0.0, 1.0) * (n - 1);
    // Capping i at n - 2 makes t = 1 land on the last key with f = 1, instead of reading one past
    // it.
    const int i = std::min(static_cast<int>(t), n - 2);
    const double f = t - i;
    return {keys[i].r + (keys[i + 1].r - keys[i].r) * f, keys[i].g + (keys[i + 1].g - keys[i].g) * f,
            keys[i].b + (keys[i + 1].b - keys[i].b) * f};
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    // Level at both ends, so blends start and stop without a visible crease: a quarter of the way
    // gives 0.16, halfway 0.5.
    return t * t * (3 - 2 * t);
}

double sun_glow(double x, double y, double radius) {
    // Stretching dy makes the glow wider than it is tall: at radius 42 it falls to 0.61 either 42
    // pixels sideways or about 26 up.
    const double dx = x - SUN_X, dy = (y - SUN_Y) * 1.6;
    return std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
}

void draw_sky(Image& img) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The exponent holds the upper colours longer: halfway to the horizon the ramp has
            // reached only 0.42.
            const double t = std::pow(std::clamp(y / HORIZON, 0.0, 1.0), 1.25);
            Rgb c = key_ramp(TITLE_SKY_KEYS, 8, t);
            // A wide warm haze first, then a tighter and brighter core over it.
            c = mix(c, Rgb{62, 44, 26}, 0.55 * sun_glow(x, y, 42));
            c = mix(c, Rgb{62, 56, 38}, 0.7 * sun_glow(x, y, 15));
            img.at(x, y) = c;
        }
    // A few faint stars in the zenith.
    Scatter r{7};
    for (int i = 0; i < 18; ++i) {
        const int x = static_cast<int>(r.range(4, 316)), y = static_cast<int>(r.range(2, 34));
        img.at(x, y) = mix(img.at(x, y), Rgb{40, 38, 52}, r.range(0.4, 0.9));
    }
}

void draw_sun_and_streaks(Image& img, Stencil& st) {
    st.clear();
    st.disc(SUN_X, SUN_Y, SUN_RADIUS);
    // The ramp spans the disc's height of 22 pixels, from row 110 to 132. The mountains drawn
    // later hide its lower part.
    composite(img, st, [](int, int y) { return mix(Rgb{62, 62, 50}, Rgb{62, 50, 26}, (y - (SUN_Y - SUN_RADIUS)) / 22.0); });
    // Long thin clouds, lit from below near the sun.
    struct Streak {
        double cx, cy, half, thick;
    };
    const Streak streaks[] = {{100, 86, 64, 1.3}, {246, 95, 70, 1.6}, {168, 104, 52, 1.1}, {52, 111, 44, 1.0}};
    for (const Streak& s : streaks) {
        // Cleared for each streak, or the earlier ones would be blended again at 0.6 and grow
        // denser.
        st.clear();
        std::vector<std::array<double, 2>> poly;
        // The upper edge from left to right; the loop after it comes back along the lower edge, so
        // the outline never crosses itself. Both edges meet at cy where u is -1 or 1, giving
        // pointed ends, and the belly hangs lower than the top rises: 1.3 against 0.78 for the
        // first streak.
        for (int i = 0; i <= 40; ++i) {
            const double u = -1 + i / 20.0;
            poly.push_back({s.cx + u * s.half, s.cy - s.thick * (1 - u * u) * 0.6});
        }
        for (int i = 40; i >= 0; --i) {
            const double u = -1 + i / 20.0;
            poly.push_back({s.cx + u * s.half, s.cy + s.thick * (1 - u * u)});
        }
        st.polygon(poly);
        composite(img, st, [](int x, int y) {
            // The cap holds the mix at the warm colour wherever the glow exceeds 0.625, instead of
            // overshooting it.
            return mix(Rgb{30, 12, 36}, Rgb{58, 32, 30}, std::min(1.0, 1.6 * sun_glow(x, y, 60)));
        }, 0.6);
    }
}

double far_ridge(double x) {
    // The three waves add up to at most 10.2, so the ridge stays between rows 106.8 and 127.2 and
    // always covers the end of the sky ramp.
    return 117 + 6 * std::sin(x * 0.019 + 1.0) + 3 * std::sin(x * 0.052 + 2.3) + 1.2 * std::sin(x * 0.14 + 0.4);
}

// A line of tree crowns: a wavy base with round bumps.
double crowns(double x, double base, double amp, double size, uint32_t seed) {
    // Restarting the stream on each call makes this a pure function of its arguments: every column
    // sees the same crowns, and draw_land can ask again for the edge when it colours the rim.
    Scatter r{seed};
    double top = base + amp * std::sin(x * 0.031 + seed);
    // Starts and ends outside the picture so that crowns can overhang its sides.
    for (double cx = -20; cx < 340; cx += r.range(0.6, 1.1) * size) {
        const double rad = r.range(0.55, 1.0) * size;
        // Both draws happen before x is looked at. Moved inside the test below, they would make
        // the sequence depend on x and tear the outline.
        const double cy = base + amp * std::sin(cx * 0.031 + seed) - r.range(0.2, 0.9) * size;
        const double dx = x - cx;
        // Smaller y is higher, so min keeps the topmost bump. A crown of radius 10 peaks 6 pixels
        // above cy and ends 4 below it at its sides.
        if (std::abs(dx) < rad) top = std::min(top, cy + rad - std::sqrt(rad * rad - dx * dx) - rad * 0.6);
    }
    return top;
}

void draw_land(Image& img, Stencil& st) {
    // Far mountains, hazy violet-teal, warmer near the sun.
    st.clear();
    // From here the layers go from far to near, each mist band laid before the next layer so that
    // it veils only what stands behind.
    st.below(far_ridge);
    composite(img, st, [](int x, int y) {
        const Rgb base = mix(Rgb{18, 18, 34}, Rgb{30, 28, 42}, smoothstep(112, 134, y));
        return mix(base, Rgb{40, 30, 38}, 0.3 * sun_glow(x, y, 40));
    });
    // Mist over their feet.
    for (int y = 118; y < 142; ++y)
        for (int x = 0; x < W; ++x) {
            // Densest at row 130. At the loop's first row, 118, the bell is down to exp(-4), about
            // 0.02, so the band shows no edge.
            const double a = 0.6 * std::exp(-std::pow((y - 130) / 6.0, 2)) * (0.75 + 0.25 * std::sin(x * 0.027 + 1));
            img.at(x, y) = mix(img.at(x, y), mix(Rgb{40, 38, 50}, Rgb{58, 44, 38}, sun_glow(x, y, 50)), a);
        }
    // An old stepped temple on the far side of the valley, half in the mist.
    st.clear();
    // These must stay constexpr: the colouring lambda below uses them without capturing them.
    constexpr double TEMPLE_X = 110, TEMPLE_BASE = 136, TIER = 5.5;
    for (int tier = 0; tier < 5; ++tier) {
        // Each tier is 4.2 narrower per side than the one beneath, whose own sides lean in by 1.2,
        // which leaves a ledge of 3 pixels.
        const double half = 25 - 4.2 * tier, bottom = TEMPLE_BASE - TIER * tier;
        st.polygon({{TEMPLE_X - half, bottom}, {TEMPLE_X + half, bottom}, {TEMPLE_X + half - 1.2, bottom - TIER},
                    {TEMPLE_X - half + 1.2, bottom - TIER}});
    }
    // The top of the last tier, row 108.5; the 5 must match the number of tiers in the loop.
    constexpr double SHRINE = TEMPLE_BASE - 5 * TIER;
    st.polygon({{TEMPLE_X - 4.5, SHRINE}, {TEMPLE_X + 4.5, SHRINE}, {TEMPLE_X + 4.5, SHRINE - 7}, {TEMPLE_X - 4.5, SHRINE - 7}});
    st.polygon({{TEMPLE_X - 6, SHRINE - 7}, {TEMPLE_X + 6, SHRINE - 7}, {TEMPLE_X, SHRINE - 11}});
    composite(img, st, [](int x, int y) {
        // Darker stone above, lost in the mist below; the sun side a little warmer.
        Rgb stone = mix(Rgb{12, 16, 28}, Rgb{28, 32, 42}, smoothstep(110, 138, y));
        if (x > TEMPLE_X + 1) stone = mix(stone, Rgb{40, 30, 34}, 0.3);
        // Step edges catch the light.
        const double step = std::fmod(TEMPLE_BASE - y + 100 * TIER, TIER);
        return y < TEMPLE_BASE - 1 && step > TIER - 1 ? mix(stone, Rgb{44, 36, 34}, 0.4) : stone;
    });
    // The doorway, two columns wide, is written straight into the image, so it has to come after
    // the temple is composited.
    for (int y = static_cast<int>(SHRINE) - 5; y < static_cast<int>(SHRINE); ++y)
        for (int x = static_cast<int>(TEMPLE_X) - 1; x <= static_cast<int>(TEMPLE_X); ++x) img.at(x, y) = Rgb{5, 6, 14};
    // Forest hills: teal crowns with a gold rim toward the sun.
    st.clear();
    st.below([](double x) { return crowns(x, 140, 4, 7, 3); });
    composite(img, st, [](int x, int y) {
        // The arguments must match those given to `below` above, or the rim leaves the edge of the
        // crowns. It fills the top 1.5 pixels and weakens from 0.45 to about 0.17 at 70 pixels
        // from the sun.
        const double rim = y - crowns(x + 0.5, 140, 4, 7, 3) < 1.5 ? 0.45 * std::exp(-std::abs(x - SUN_X) / 70.0) : 0;
        return mix(mix(Rgb{8, 20, 25}, Rgb{5, 14, 18}, smoothstep(132, 160, y)), Rgb{44, 40, 22}, rim);
    });
    for (int y = 140; y < 166; ++y)
        for (int x = 0; x < W; ++x) {
            const double a = 0.45 * std::exp(-std::pow((y - 152) / 5.0, 2)) * (0.7 + 0.3 * std::sin(x * 0.041 + 2.5));
            img.at(x, y) = mix(img.at(x, y), Rgb{22, 32, 38}, a);
        }
    // Near jungle, almost black green.
    st.clear();
    st.below([](double x) { return crowns(x, 166, 5, 10, 11); });
    composite(img, st, [](int, int y) { return mix(Rgb{3, 11, 9}, Rgb{1, 5, 4}, smoothstep(158, 196, y)); });
}

// A frond from (x, y): a spine rising at `angle` and drooping, with
// leaflets hanging off both sides.
void frond(Stencil& st, double x0, double y0, double angle, double len, double droop, double leaflets) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    std::array<double, 2> p{x0, y0};
    constexpr int STEPS = 40;
    for (int i = 1; i <= STEPS; ++i) {
        const double s = i / double(STEPS);
        const double x = x0 + ca * len * s;
        // y grows downward, so a negative sine lifts the spine while the squared term pulls it
        // back. With sine -1 and droop 1 it is a quarter of its scaled length up at the middle and
        // back at its starting height at the tip.
        const double y = y0 + (sa * s + droop * s * s) * len * 0.8;
        st.capsule(p[0], p[1], x, y, 0.75 - 0.35 * s);
        const double dx = x - p[0], dy = y - p[1], dl = std::hypot(dx, dy);
        if (i % 2 == 0) {
            // Leaflets sit on every second step. They are longest about two fifths of the way out
            // and shrink to a stub of about 1 pixel at the tip, where the sine reaches zero.
            const double leaflet = (leaflets * std::sin(PI * (0.15 + 0.85 * s)) + 1.5) * (1 - 0.3 * s);
            for (int side = -1; side <= 1; side += 2) {
                const double nx = -dy / dl * side, ny = dx / dl * side;
                // Out from the spine, back toward its base, and down with their weight.
                double ex = nx * 0.8 - dx / dl * 0.45, ey = ny * 0.8 - dy / dl * 0.45 + 0.55;
                // Normalised so that `leaflet` alone sets the length, whichever way the spine
                // points.
                const double el = std::hypot(ex, ey);
                ex /= el, ey /= el;
                std::array<double, 2> q{x, y};
                for (int k = 1; k <= 4; ++k) {
                    const double t = k / 4.0;
                    // The squared term bends the leaflet downward more and more toward its end.
                    const std::array<double, 2> e{x + ex * leaflet * t, y + ey * leaflet * t + 0.12 * leaflet * t * t};
                    st.capsule(q[0], q[1], e[0], e[1], 0.5 - 0.1 * t);
                    q = e;
                }
            }
        }
        // Moved on last, because the direction of this step is measured from the previous point.
        p = {x, y};
    }
}

// A palm: a curved trunk and arching fronds of hanging leaflets, with a
// faint rim where the low sun catches it.
void draw_palm(Image& img, Stencil& st, double bx, double by, double tx, double ty, double lean, uint32_t seed) {
    st.clear();
    // The control point of a quadratic curve. The trunk passes only half of `lean` away from the
    // straight line: for -16 it bows 8 pixels to the left.
    const double cx = (bx + tx) / 2 + lean, cy = (by + ty) / 2;
    std::array<double, 2> prev{bx, by};
    for (int i = 1; i <= 40; ++i) {
        const double t = i / 40.0;
        const double x = (1 - t) * (1 - t) * bx + 2 * t * (1 - t) * cx + t * t * tx;
        const double y = (1 - t) * (1 - t) * by + 2 * t * (1 - t) * cy + t * t * ty;
        st.capsule(prev[0], prev[1], x, y, 3.0 - 1.4 * t);
        prev = {x, y};
    }
    Scatter r{seed};
    for (int f = 0; f < 9; ++f) {
        // Nine fronds fan out around straight up, 0.4 radians apart, the outermost 1.6 to either
        // side and so about level.
        const double angle = -PI / 2 + (f - 4) * 0.4 + r.range(-0.1, 0.1);
        const double side = std::abs(f - 4) / 4.0;  // outer fronds are longer and hang lower
        frond(st, tx, ty, angle, r.range(30, 38) + 16 * side, r.range(0.3, 0.5) + 0.5 * side, 7);
    }
    for (int c = 0; c < 4; ++c) st.disc(tx + r.range(-2.5, 2.5), ty + r.range(1, 4), 1.8);
    // The rim: the same shape shifted toward the sun, under it.
    Stencil rim;
    // The finished silhouette, moved 3 samples right and 2 up, is under a pixel of offset. The
    // body composited over it leaves only a thin fringe on those sides.
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x)
            if (st.s[static_cast<size_t>(y * SW + x)]) rim.set(x + 3, y - 2);
    composite(img, rim, [](int x, int y) { return mix(Rgb{26, 18, 30}, Rgb{52, 36, 26}, sun_glow(x, y, 90)); }, 0.7);
    composite(img, st, [](int, int y) { return mix(Rgb{2, 8, 8}, Rgb{1, 4, 4}, smoothstep(60, 200, y)); });
}

// A broad leaf from `base` toward `tip`, bent by `bend`, with a lit midrib.
void draw_leaf(Image& img, Stencil& st, double bx, double by, double tx, double ty, double width, double bend) {
    // Base and tip must differ, as the normal divides by this length.
    const double ax = tx - bx, ay = ty - by, len = std::hypot(ax, ay);
    const double nx = -ay / len, ny = ax / len;
    auto axis = [&](double u) {
        // Zero at both ends and exactly `bend` at the middle, along the normal. For the first leaf
        // in draw_foreground, a bend of -10 moves the middle about 6.4 left and 7.6 up.
        const double b = bend * u * (1 - u) * 4;
        return std::array<double, 2>{bx + ax * u + nx * b, by + ay * u + ny * b};
    };
    std::vector<std::array<double, 2>> poly;
    for (int i = 0; i <= 40; ++i) {
        // Half the width at u, closing to a point at both ends, with the widest part nearer the
        // base. The return loop must use the same formula to mirror this side. u has to stay
        // within 0..1, as a negative sine would make pow return NaN.
        const double u = i / 40.0, w = width * std::pow(std::sin(PI * u), 0.7) * (1 - 0.3 * u);
        const auto a = axis(u);
        poly.push_back({a[0] + nx * w, a[1] + ny * w});
    }
    for (int i = 40; i >= 0; --i) {
        const double u = i / 40.0, w = width * std::pow(std::sin(PI * u), 0.7) * (1 - 0.3 * u);
        const auto a = axis(u);
        poly.push_back({a[0] - nx * w, a[1] - ny * w});
    }
    std::vector<std::array<double, 2>> lit = poly;
    // A copy moved up and to the right is painted first; the dark leaf then hides all but a lit
    // sliver.
    for (auto& q : lit) q = {q[0] + 0.7, q[1] - 0.6};
    st.clear();
    st.polygon(lit);
    composite(img, st, [](int, int) { return Rgb{14, 26, 22}; }, 0.8);
    st.clear();
    st.polygon(poly);
    composite(img, st, [](int, int) { return Rgb{1, 6, 4}; });
    st.clear();
    for (int i = 0; i < 30; ++i) {
        const auto a = axis(i / 30.0), b = axis((i + 1) / 30.0);
        st.capsule(a[0], a[1], b[0], b[1], 0.45);
    }
    composite(img, st, [](int, int) { return Rgb{10, 26, 12}; }, 0.8);
}

void draw_foreground(Image& img, Stencil& st) {
    draw_palm(img, st, 14, 205, 44, 82, -16, 5);
    draw_palm(img, st, 312, 205, 281, 92, 18, 9);
    draw_leaf(img, st, -6, 204, 58, 150, 13, -10);
    draw_leaf(img, st, 4, 206, 96, 176, 10, -6);
    draw_leaf(img, st, 326, 204, 258, 156, 13, 10);
    draw_leaf(img, st, 318, 208, 224, 182, 9, 6);
    // Bushes and ferns along the bottom, darkest of all.
    st.clear();
    st.below([](double x) { return crowns(x, 188, 3, 8, 17); });
    // Fern stalks share the stencil with the bushes, so both get one common rim and one flat
    // colour.
    Scatter fr{41};
    for (int f = 0; f < 7; ++f) {
        const double x = fr.range(70, 250);
        for (int k = 0; k < 4; ++k)
            frond(st, x, 202, -PI / 2 + (k - 1.5) * 0.5 + fr.range(-0.1, 0.1), fr.range(18, 30), fr.range(0.6, 1.0), 6);
    }
    Stencil rim;
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x)
            if (st.s[static_cast<size_t>(y * SW + x)]) rim.set(x + 2, y - 2);
    composite(img, rim, [](int, int) { return Rgb{10, 22, 18}; }, 0.8);
    composite(img, st, [](int, int) { return Rgb{1, 4, 3}; });
    // The canopy overhead: a leafy fringe along the top with hanging vines.
    st.clear();
    // A solid strip down to row 3 closes the gaps between leaf discs that fall farther apart than
    // their radii reach.
    st.polygon({{-2, -2}, {322, -2}, {322, 3}, {-2, 3}});
    Scatter r{21};
    for (double x = -4; x < 326; x += r.range(5, 9)) st.disc(x, r.range(0, 4), r.range(2.5, 5));
    for (int v = 0; v < 14; ++v) {
        // Seven vines on each side, leaving the middle of the fringe without any.
        const double x0 = v < 7 ? r.range(0, 44) : r.range(276, 320);
        const double length = r.range(14, 44);
        const double sway = r.range(-6, 6);
        std::array<double, 2> p{x0, 0};
        for (int i = 1; i <= 20; ++i) {
            const double s = i / 20.0;
            const std::array<double, 2> q{x0 + sway * s * s, length * s};
            st.capsule(p[0], p[1], q[0], q[1], 0.45);
            // A small leaf at every fourth point, on alternating sides: right at 4, 12 and 20,
            // left at 8 and 16.
            if (i % 4 == 0) st.disc(q[0] + (i % 8 ? 1.5 : -1.5), q[1], 1.3);
            p = q;
        }
    }
    composite(img, st, [](int, int) { return Rgb{2, 6, 8}; });
}

void draw_birds(Image& img, Stencil& st) {
    st.clear();
    const double birds[][3] = {{196, 84, 1.0}, {208, 90, 0.8}, {188, 93, 0.7}, {219, 95, 0.6}, {204, 99, 0.55}};
    for (const auto& b : birds) {
        // (x, y) is the lowest point, where the two wings meet, and k scales the span of 6.4
        // pixels. The stroke widths are not scaled, so small birds stay visible.
        const double x = b[0], y = b[1], k = b[2];
        st.capsule(x - 3.2 * k, y - 1.4 * k, x - 1.2 * k, y - 1.0 * k, 0.4);
        st.capsule(x - 1.2 * k, y - 1.0 * k, x, y, 0.45);
        st.capsule(x, y, x + 1.2 * k, y - 1.0 * k, 0.45);
        st.capsule(x + 1.2 * k, y - 1.0 * k, x + 3.2 * k, y - 1.4 * k, 0.4);
    }
    composite(img, st, [](int, int) { return Rgb{12, 5, 16}; });
}

void draw_fireflies(Image& img) {
    Scatter r{33};
    for (int i = 0; i < 26; ++i) {
        const double fx = r.range(8, 312), fy = r.range(150, 196);
        // Five by five pixels is enough: a centre outside the window is at least 2.5 away, where
        // the glow is about 0.001.
        for (int y = static_cast<int>(fy) - 2; y <= static_cast<int>(fy) + 2; ++y)
            for (int x = static_cast<int>(fx) - 2; x <= static_cast<int>(fx) + 2; ++x) {
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                const double d2 = (x + 0.5 - fx) * (x + 0.5 - fx) + (y + 0.5 - fy) * (y + 0.5 - fy);
                img.at(x, y) = mix(img.at(x, y), Rgb{62, 58, 26}, std::exp(-d2 / 0.9));
            }
    }
}

// The logo: gold letters with a horizon shine, a bevel lit from the upper
// left, a dark violet outline and a soft drop shadow.
void draw_logo(Image& img, std::vector<uint8_t>& logo) {
    // The largest size whose width leaves a margin either side.
    int size = 44;
    // The loop below lowers the size by one before each retry and stops at the first width of 280
    // pixels or less. Sizes and widths are in samples here, hence the factor S.
    Mask text = render_text(BOLD_SERIF, SHOW_NAME, size * S, 2.0 * S);
    while (text.width > 280 * S) text = render_text(BOLD_SERIF, SHOW_NAME, --size * S, 2.0 * S);
    // Room around the ink for the halo and the shadow.
    constexpr int PAD = 10 * S;
    // The margin has to exceed the halo's reach of 7 pixels, and it also keeps the gradient's
    // neighbour reads inside the mask, since they are made only within 1.4 pixels of the ink.
    Mask padded(text.width + 2 * PAD, text.height + 2 * PAD);
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) padded.ref(x + PAD, y + PAD) = text.at(x, y);
    const Mask sdf = signed_distance(padded);
    // Dividing and multiplying by S rounds down to a whole pixel, as 103 becomes 100, so the
    // mask's samples line up with the pixel grid. The ink's top lands on row 22.
    const int left = (SW - text.width) / 2 / S * S - PAD, top = 22 * S - PAD;
    const double letter_top = PAD, letter_height = text.height;
    auto distance = [&](int hx, int hy) {
        // In pixels, negative inside the letters. Outside the mask 10 stands for "far away",
        // beyond both halo and shadow; the shifted shadow lookup does run off the upper and left
        // sides.
        return hx >= 0 && hy >= 0 && hx < sdf.width && hy < sdf.height ? sdf.at(hx, hy) / S : 10.0;
    };
    const int x0 = left / S, x1 = (left + sdf.width) / S, y0 = top / S, y1 = (top + sdf.height) / S;
    for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(W, x1); ++x) {
            Rgb sum{};
            bool lettered = false;
            for (int j = 0; j < S; ++j)
                for (int i = 0; i < S; ++i) {
                    const int hx = x * S + i - left, hy = y * S + j - top;
                    const double d = distance(hx, hy);
                    // Looks 2.5 pixels left and 3 up, which makes the shadow fall to the lower
                    // right.
                    const double ds = distance(hx - static_cast<int>(2.5 * S), hy - 3 * S);
                    // One sample on a letter or its outline is enough to mark the whole pixel for
                    // the letters' palette choice.
                    lettered = lettered || d < 1.4;
                    Rgb c = img.at(x, y);
                    // Violet halo, then the shadow.
                    const double halo = std::max(0.0, 1.0 - std::max(d, 0.0) / 7.0);
                    c = mix(c, Rgb{30, 12, 44}, 0.35 * halo * halo);
                    // Full strength from 1.2 pixels inside the shifted letters, fading to nothing
                    // 1.8 outside.
                    c = mix(c, Rgb{2, 1, 8}, 0.7 * std::clamp((1.8 - ds) / 3.0, 0.0, 1.0));
                    if (d < 1.4) {
                        Rgb fill;
                        const double v = (hy - letter_top) / letter_height;
                        // v runs from 0 at the ink's top to 1 at its bottom. The sudden change
                        // from gold to dark brown at 0.52 is the horizon line of the shine.
                        if (v < 0.52) fill = mix(Rgb{62, 61, 48}, Rgb{60, 44, 12}, v / 0.52);
                        else fill = mix(Rgb{38, 18, 4}, Rgb{61, 46, 14}, (v - 0.52) / 0.48);
                        // Bevel: the slope near the edge catches or turns from the light.
                        const double gx = (sdf.at(hx + 1, hy) - sdf.at(hx - 1, hy)) / 2;
                        const double gy = (sdf.at(hx, hy + 1) - sdf.at(hx, hy - 1)) / 2;
                        // The distance is flat along the middle of a stroke; the floor avoids
                        // dividing by zero there.
                        const double gl = std::max(std::hypot(gx, gy), 1e-6);
                        // The gradient points out of the letter, so this is 1 on an edge facing
                        // the upper left, about 0.71 on a left edge and -1 toward the lower right.
                        const double lambert = (-gx - gy) / (gl * std::sqrt(2.0));
                        // The bevel is strongest at the edge and gone 1.8 pixels inside it.
                        const double edge = std::clamp(1.0 + d / 1.8, 0.0, 1.0);
                        if (lambert > 0) fill = mix(fill, Rgb{62, 62, 56}, edge * lambert * 0.9);
                        else fill = mix(fill, Rgb{18, 7, 2}, edge * -lambert * 0.8);
                        const Rgb outline{9, 2, 20};
                        const Rgb inner = d < -0.35 ? fill : mix(fill, outline, std::clamp((d + 0.35) / 0.35, 0.0, 1.0));
                        // The outline is solid up to 0.9 and has faded out fully at 1.4, the same
                        // limit as the test above, so no seam shows. Changing one means changing
                        // the other.
                        c = d < 0 ? inner : mix(outline, c, std::clamp((d - 0.9) / 0.5, 0.0, 1.0));
                    }
                    sum.r += c.r, sum.g += c.g, sum.b += c.b;
                }
            // Written only after all samples are summed, so that each of them blends over the same
            // untouched background.
            img.at(x, y) = {sum.r / (S * S), sum.g / (S * S), sum.b / (S * S)};
            if (lettered) logo[static_cast<size_t>(y * W + x)] = 1;
        }

    // The subtitle, small and pale under the name.
    const Mask sub = render_text(ITALIC_SERIF, "une nuit sous la canop\xC3\xA9" "e", 12, 1.0);
    // In whole pixels, unlike the name: the subtitle starts 9 rows below the name's ink. It is not
    // marked in `logo`, so it may take any palette entry that the scenery may.
    const int sl = (W - sub.width) / 2, st = (top + PAD + text.height) / S + 9;
    for (int y = 0; y < sub.height; ++y)
        for (int x = 0; x < sub.width; ++x) {
            if (sl + x < 0 || sl + x >= W || st + y >= H) continue;
            Rgb& c = img.at(sl + x, st + y);
            c = mix(c, Rgb{54, 44, 60}, sub.at(x, y));
        }
}

double colour_distance(const Palette& p, uint8_t e, Rgb c) {
    const double dr = p[3u * e] - c.r, dg = p[3u * e + 1] - c.g, db = p[3u * e + 2] - c.b;
    // Weighted squared difference, with green counting most and blue least; only good for
    // comparing candidates.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

std::vector<uint8_t> write_title_picture_1() {
    Image img;
    Stencil st;
    draw_sky(img);
    draw_sun_and_streaks(img, st);
    // Painted from back to front: the birds belong to the sky and so come before the land, and the
    // fireflies come after the foreground so that they glow over it. The logo goes last, since it
    // blends with whatever lies behind it.
    draw_birds(img, st);
    draw_land(img, st);
    draw_foreground(img, st);
    draw_fireflies(img);
    std::vector<uint8_t> logo(static_cast<size_t>(W * H), 0);
    draw_logo(img, logo);
    std::vector<uint8_t> pixels(static_cast<size_t>(W * H));
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The letters keep to their gold and violet, with the sky behind them.
        if (logo[i]) {
            // One search over both ranges, which requires the violet entries to follow the gold
            // ones directly in the palette.
            const uint8_t a = nearest_entry(TITLE_PALETTE_1, img.px[i], TITLE_GOLD_FIRST, TITLE_GOLD_COUNT + TITLE_VIOLET_COUNT);
            const uint8_t b = nearest_entry(TITLE_PALETTE_1, img.px[i], TITLE_SKY_FIRST, TITLE_SKY_COUNT);
            // Marked pixels include soft edges that are mostly sky, so the better of the two
            // matches wins, and a tie goes to the letters.
            pixels[i] = colour_distance(TITLE_PALETTE_1, a, img.px[i]) <= colour_distance(TITLE_PALETTE_1, b, img.px[i]) ? a : b;
        } else {
            // Starts at entry 1, so entry 0 is never chosen for the scenery.
            pixels[i] = nearest_entry(TITLE_PALETTE_1, img.px[i], 1, 255);
        }
    }
    return picture_file(pixels, TITLE_PALETTE_1);
}

// Initialising this constant is what registers the picture; its value is not read here, but
// without it the picture would not be registered.
const bool registered = register_artwork({"title picture 1", TITLE_PICTURE_1, write_title_picture_1});

}  // namespace
}  // namespace title_art
