// The first dissolve texture: the show's emblem laid in mosaic. A golden sun
// with twelve rays on a violet field, a wreath of leaves between two gold
// lines, a teal field of square tesserae and a violet frame with gold
// lozenges. The medallion's tesserae follow its rings, the field's a grid.
#include <algorithm>
#include <cmath>

#include "artwork/dissolve/dissolve_art.h"
#include "artwork/dissolve/texture_common.h"
#include "artwork/entries.h"

namespace dissolve_art {

namespace {

constexpr double TILE = 5.6;        // tessera pitch
constexpr double GROUT = 0.55;      // half the joint
constexpr double RING_PITCH = 4.3;  // tesserae rings of the medallion, finer than the field
constexpr double RING_TILE = 4.6;

// The cartoon the mosaicist lays to: the colour wanted at (x, y).
Rgb cartoon(double x, double y) {
    const double r = std::hypot(x, y);
    if (const FramePoint f = frame_at(x, y); f.inside) {
        // Frame: a gold line inside, lozenges along the middle of the band.
        if (f.depth < 3.2) return ramp_at(GOLD, 0.72);
        if (f.lozenge < LOZENGE_SIZE) return ramp_at(GOLD, 0.6);
        return ramp_at(VIOLET, 0.22 + 0.05 * std::sin((x + y) * 0.45));
    }
    if (r < SUN_RADIUS) {
        if (r > 15.5 && r < 18) return ramp_at(GOLD, 0.52);
        return ramp_at(GOLD, 0.98 - 0.3 * r / SUN_RADIUS);
    }
    if (r < RING_INNER) {
        bool long_ray = false;
        if (ray_inside(x, y, long_ray) > 0) return ramp_at(GOLD, long_ray ? 0.74 : 0.64);
        // The field glows violet near the sun.
        return ramp_at(VIOLET, 0.30 + 0.16 * std::clamp((RING_INNER - r) / 30, 0.0, 1.0));
    }
    if (r < WREATH_INNER) return ramp_at(GOLD, 0.76);
    if (r < WREATH_OUTER) {
        if (const LeafPoint leaf = wreath_leaf_at(x, y); leaf.shape > 0) return ramp_at(LEAF, 0.42 + 0.35 * leaf.shape);
        return ramp_at(TEAL, 0.16);
    }
    if (r < RING_OUTER) return ramp_at(GOLD, 0.76);
    // The field, a little darker in the medallion's shadow.
    const double shade = std::clamp((r - RING_OUTER) / 8, 0.0, 1.0);
    return ramp_at(TEAL, 0.30 + 0.17 * shade + 0.12 * (fbm(x * 0.03, y * 0.03, 11, 3) - 0.5));
}

struct Tessera {
    double cx, cy;          // its middle
    double edge;            // distance from the nearest joint (< 0 in the grout)
    double light;           // bevel: > 0 towards the upper left
    int id;
};

Tessera tessera_at(double x, double y) {
    const double r = std::hypot(x, y);
    if (r < RING_OUTER + 0.8 && std::abs(x) <= FRAME_X && std::abs(y) <= FRAME_Y) {
        // Rings of tesserae following the medallion; the innermost is one disc.
        const int ring = static_cast<int>(r / RING_PITCH);
        const double r0 = ring * RING_PITCH, r1 = r0 + RING_PITCH, rm = (r0 + r1) / 2;
        if (ring == 0) return {0, 0, r1 - r - GROUT, -(x + y) / TILE, 0};
        const int count = static_cast<int>(std::lround(2 * PI * rm / RING_TILE));
        const double offset = hash2(ring, 7, 3);  // rings do not line up
        const double slot = (std::atan2(y, x) + PI) / (2 * PI) * count + offset;
        const double js = std::floor(slot), frac = slot - js;
        const double phi = (js + 0.5 - offset) / count * 2 * PI - PI;
        const double along = std::min(frac, 1 - frac) * 2 * PI * rm / count;
        const double radial = std::min(r - r0, r1 - r);
        const double cx = rm * std::cos(phi), cy = rm * std::sin(phi);
        const int j = static_cast<int>(js) % count;
        return {cx, cy, std::min(along, radial) - GROUT, -((x - cx) + (y - cy)) / TILE, ring * 1000 + j};
    }
    // The field: a grid, each row shifted a little as laid by hand.
    const int gy = static_cast<int>(std::floor(y / TILE));
    const double shift = (hash2(gy, 1, 5) - 0.5) * 0.8;
    const int gx = static_cast<int>(std::floor(x / TILE + shift));
    const double x0 = (gx - shift) * TILE, y0 = gy * TILE;
    const double inset = 0.25 * hash2(gx, gy, 9);
    const double edge = std::min({x - x0, x0 + TILE - x, y - y0, y0 + TILE - y}) - GROUT - inset;
    const double cx = x0 + TILE / 2, cy = y0 + TILE / 2;
    return {cx, cy, edge, -((x - cx) + (y - cy)) / TILE, 100000 + gy * 997 + gx};
}

Rgb mosaic_colour(double x, double y) {
    const Tessera t = tessera_at(x, y);
    if (t.edge < 0) {
        // Grout: warm dark stone, a little uneven.
        return ramp_at(STONE, 0.22 + 0.1 * value_noise(x * 0.7, y * 0.7, 21));
    }
    // A stone takes the colour most of it lies in: of five points across it,
    // the one nearest their mean.
    const double k = 0.3 * TILE;
    const Rgb picks[5] = {cartoon(t.cx, t.cy), cartoon(t.cx - k, t.cy - k), cartoon(t.cx + k, t.cy - k),
                          cartoon(t.cx - k, t.cy + k), cartoon(t.cx + k, t.cy + k)};
    Rgb m{0, 0, 0};
    for (const Rgb& p : picks) m = {m.r + p.r / 5, m.g + p.g / 5, m.b + p.b / 5};
    Rgb base = picks[0];
    double best = 1e9;
    for (const Rgb& p : picks) {
        const double d = (p.r - m.r) * (p.r - m.r) + (p.g - m.g) * (p.g - m.g) + (p.b - m.b) * (p.b - m.b);
        if (d < best - 1e-9) {
            best = d;
            base = p;
        }
    }
    // Each stone a touch lighter or darker, its edges catching the light.
    const double jitter = 0.86 + 0.22 * hash2(t.id, 3, 13);
    const double bevel = 1 + 0.16 * std::clamp(t.light, -1.0, 1.0) - (t.edge < 0.6 ? 0.12 : 0.0);
    return scale(base, jitter * bevel);
}

std::vector<uint8_t> write_mosaic_record() { return write_texture_record(draw_mosaic_texture()); }

const bool registered = register_artwork({"first dissolve texture", DISSOLVE_TEXTURE_1, write_mosaic_record});

}  // namespace

std::vector<uint8_t> draw_mosaic_texture() { return render_texture(mosaic_colour); }

}  // namespace dissolve_art
