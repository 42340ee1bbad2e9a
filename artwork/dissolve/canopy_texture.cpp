// The third dissolve texture: looking up through the jungle canopy at dusk.
// A round gap where the emblem's sun was, the sky glowing gold in its middle
// through rose to violet; layers of leaves round it, far ones dark teal, near
// ones green and lit through from the gap, with a few branches across.
#include <algorithm>
#include <cmath>
#include <random>

#include "artwork/dissolve/dissolve_art.h"
#include "artwork/dissolve/texture_common.h"
#include "artwork/entries.h"

namespace dissolve_art {

namespace {

constexpr double GAP_RADIUS = 50;

Rgb clear_sky(double r);

Rgb sky(double x, double y) {
    const double r = std::hypot(x, y);
    // Thin clouds drawn out sideways, lit warm near the glow.
    const double streak = fbm(x * 0.018, y * 0.07, 51, 4);
    const double cloud = std::clamp((streak - 0.5) * 3.5, 0.0, 1.0);
    const Rgb clear = clear_sky(r);
    return mix(clear, clear_sky(std::max(0.0, r - 14)), cloud * 0.8);
}

Rgb clear_sky(double r) {
    // Gold in the middle, then the dusk ramp, then violet.
    if (r < 14) return ramp_at(GOLD, 0.97 - 0.12 * r / 14);
    if (r < 30) return mix(ramp_at(GOLD, 0.85), ramp_at(DUSK, 1.0), (r - 14) / 16);
    if (r < 55) return ramp_at(DUSK, 1.0 - (r - 30) / 25);
    if (r < 80) return mix(ramp_at(DUSK, 0.0), ramp_at(VIOLET, 0.38), (r - 55) / 25);
    return ramp_at(VIOLET, std::max(0.2, 0.38 - (r - 80) / 200));
}

struct Leaf {
    double x, y, angle, half_length, half_width;
    double depth;  // 0 far .. 1 near
    int seed;
};

struct Branch {
    double x0, y0, x1, y1, bend, width;
};

class Canvas {
public:
    Canvas() : samples_(static_cast<size_t>(SAMPLE_SIDE) * SAMPLE_SIDE) {
        for (int j = 0; j < SAMPLE_SIDE; ++j)
            for (int i = 0; i < SAMPLE_SIDE; ++i) at(i, j) = sky(sample_x(i), sample_y(j));
    }

    // Calls paint(x, y, c) for every sample within the box round (x, y).
    template <typename Paint>
    void over(double cx, double cy, double reach, Paint&& paint) {
        const int i0 = std::max(0, index_x(cx - reach)), i1 = std::min(SAMPLE_SIDE - 1, index_x(cx + reach) + 1);
        const int j0 = std::max(0, index_y(cy - reach)), j1 = std::min(SAMPLE_SIDE - 1, index_y(cy + reach) + 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) paint(sample_x(i), sample_y(j), at(i, j));
    }

    const std::vector<Rgb>& samples() const { return samples_; }

private:
    static int index_x(double x) { return static_cast<int>(std::floor((x / UNITS_PER_TEXEL_X + VISIBLE_CENTRE) * SUBSAMPLES)); }
    static int index_y(double y) { return static_cast<int>(std::floor((y / UNITS_PER_TEXEL_Y + VISIBLE_CENTRE) * SUBSAMPLES)); }
    Rgb& at(int i, int j) { return samples_[static_cast<size_t>(j * SAMPLE_SIDE + i)]; }

    std::vector<Rgb> samples_;
};

void draw_leaf(Canvas& canvas, const Leaf& leaf) {
    const double ca = std::cos(leaf.angle), sa = std::sin(leaf.angle);
    const double r = std::hypot(leaf.x, leaf.y);
    // Light comes through from the gap: leaves near it glow, far out they are dark.
    const double through = std::clamp(1 - (r - GAP_RADIUS * 0.7) / 80, 0.0, 1.0);
    const double tint = hash2(leaf.seed, 1, 41);
    const Rgb shadow = mix(ramp_at(TEAL, 0.08 + 0.1 * leaf.depth), ramp_at(LEAF, 0.12 + 0.12 * leaf.depth), leaf.depth);
    const Rgb lit = mix(ramp_at(LEAF, 0.6 + 0.3 * tint), ramp_at(TEAL, 0.62), 0.25 * (1 - tint));
    Rgb body = mix(shadow, lit, std::pow(through, 1.3) * (0.45 + 0.55 * leaf.depth));
    // The far layers sink into the violet mist of the dusk.
    body = mix(body, ramp_at(VIOLET, 0.3), 0.35 * std::max(0.0, 0.35 - leaf.depth) / 0.35);
    // Towards the gap (the light), the rim catches gold.
    const double toward_x = -leaf.x / std::max(r, 1.0), toward_y = -leaf.y / std::max(r, 1.0);
    canvas.over(leaf.x, leaf.y, leaf.half_length + 1, [&](double x, double y, Rgb& c) {
        const double dx = x - leaf.x, dy = y - leaf.y;
        const double along = dx * ca + dy * sa, across = -dx * sa + dy * ca;
        const double s = leaf_shape(along, across, leaf.half_length, leaf.half_width);
        if (s <= 0) return;
        Rgb k = scale(body, 0.8 + 0.3 * s);
        const double veins = std::abs(std::sin((along * 0.9 + std::abs(across) * 1.4)));
        if (std::abs(across) < 0.45) k = scale(k, 0.7);                     // midrib
        else if (veins < 0.12 && s > 0.2) k = scale(k, 0.9);                // side veins
        const double facing = (dx * toward_x + dy * toward_y) / leaf.half_length;
        if (s < 0.35 && facing > 0.05) k = mix(k, ramp_at(GOLD, 0.75), 0.8 * through * (1 - s / 0.35));
        c = k;
    });
}

void draw_branch(Canvas& canvas, const Branch& b) {
    const double mx = (b.x0 + b.x1) / 2 - (b.y1 - b.y0) * b.bend, my = (b.y0 + b.y1) / 2 + (b.x1 - b.x0) * b.bend;
    constexpr int STEPS = 90;
    for (int k = 0; k <= STEPS; ++k) {
        const double t = static_cast<double>(k) / STEPS;
        const double px = (1 - t) * (1 - t) * b.x0 + 2 * t * (1 - t) * mx + t * t * b.x1;
        const double py = (1 - t) * (1 - t) * b.y0 + 2 * t * (1 - t) * my + t * t * b.y1;
        const double w = b.width * (1 - 0.7 * t);
        canvas.over(px, py, w + 1, [&](double x, double y, Rgb& c) {
            const double d = std::hypot(x - px, y - py);
            if (d >= w) return;
            // Bark in silhouette, a thin warm edge where it faces the light.
            c = (d > w * 0.7 && (x - px) * px + (y - py) * py < 0) ? ramp_at(WOOD, 0.3) : ramp_at(WOOD, 0.06);
        });
    }
}

std::vector<uint8_t> canopy_texels() {
    Canvas canvas;
    std::mt19937 rng(1993);
    // Not uniform_real_distribution: its results differ between libraries.
    const auto unit = [](std::mt19937& g) { return static_cast<double>(g() >> 8) / 16777216.0; };
    std::vector<Leaf> leaves;
    // The canopy fills the whole texture (the sheet shows the upper left 241
    // texels; the rest wraps unseen), thick at the edges, thinning at the gap.
    while (leaves.size() < 1400) {
        const double x = -150 + 320 * unit(rng), y = -95 + 200 * unit(rng);
        const double r = std::hypot(x, y);
        const double edge = GAP_RADIUS + 12 * std::sin(std::atan2(y, x) * 5 + 1.3) + 8 * std::sin(std::atan2(y, x) * 3);
        const double keep = std::clamp((r - edge + 14) / 40, 0.0, 1.0);
        if (unit(rng) > keep) continue;
        const double depth = unit(rng);
        // Tips point into the gap, as leaves at the ends of twigs reaching for it.
        const double angle = std::atan2(-y, -x) + (unit(rng) - 0.5) * 1.6;
        const double half_length = 5 + 7 * depth + 3 * unit(rng);
        leaves.push_back({x, y, angle, half_length, half_length * (0.34 + 0.1 * unit(rng)), depth,
                          static_cast<int>(leaves.size())});
    }
    std::stable_sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) { return a.depth < b.depth; });
    const Branch branches[] = {{-150, -80, -40, -30, 0.12, 5.0}, {160, 70, 45, 22, -0.1, 5.5},
                               {150, -90, 50, -35, 0.15, 4.4},   {-160, 85, -55, 30, -0.12, 4.8}};
    size_t next = 0;
    // Branches among the middle layers: far leaves behind them, near ones in front.
    for (; next < leaves.size() && leaves[next].depth < 0.45; ++next) draw_leaf(canvas, leaves[next]);
    for (const Branch& b : branches) draw_branch(canvas, b);
    for (; next < leaves.size(); ++next) draw_leaf(canvas, leaves[next]);
    return texels_from_samples(canvas.samples());
}

std::vector<uint8_t> write_canopy_record() { return write_texture_record(draw_canopy_texture()); }

const bool registered = register_artwork({"third dissolve texture", DISSOLVE_TEXTURE_3, write_canopy_record});

}  // namespace

std::vector<uint8_t> draw_canopy_texture() { return canopy_texels(); }

}  // namespace dissolve_art
