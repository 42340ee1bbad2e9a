// The second dissolve texture: the emblem carved in a dark jungle hardwood,
// its sun, rays and rings gilded. A relief (height field) lit from the upper
// left over horizontal grain; the carving keeps the mosaic's layout so the
// dissolve turns stone into wood in place.
#include <algorithm>
#include <cmath>

#include "artwork/dissolve/dissolve_art.h"
#include "artwork/dissolve/texture_common.h"
#include "artwork/entries.h"

namespace dissolve_art {

namespace {

enum class Finish { Wood, Gilt };

struct Relief {
    double height;  // 0 deepest .. 1 highest
    Finish finish;
    double stain = 1.0;  // the wood's shade: the frame darker, the leaves paler
};

double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A half-round moulding between radii r0 and r1.
double moulding(double r, double r0, double r1) { return std::sin(PI * std::clamp((r - r0) / (r1 - r0), 0.0, 1.0)); }

Relief relief(double x, double y) {
    const double r = std::hypot(x, y);
    if (const FramePoint f = frame_at(x, y); f.inside) {
        // The frame stands proud with a rounded inner edge; lozenges sunk in it.
        double h = 0.55 + 0.3 * smooth(0, 4, f.depth);
        if (f.lozenge < LOZENGE_SIZE) h -= 0.3 * smooth(LOZENGE_SIZE, 2.0, f.lozenge);
        return {h, Finish::Wood, 0.78};
    }
    if (r < SUN_RADIUS) {
        double h = 0.55 + 0.45 * std::sqrt(1 - (r / SUN_RADIUS) * (r / SUN_RADIUS));
        h -= 0.18 * (1 - std::min(1.0, std::abs(r - 16.7) / 1.6));  // a cut ring on the dome
        return {h, Finish::Gilt};
    }
    if (r < RING_INNER) {
        // Rays as ridges: highest along their middle, bevelled to the field.
        bool long_ray = false;
        const double inside = ray_inside(x, y, long_ray);
        if (inside > 0) return {0.18 + 0.42 * smooth(0, 2.6, inside), Finish::Gilt};
        return {0.18 - 0.05 * smooth(RING_INNER - 6, RING_INNER, r), Finish::Wood};
    }
    if (r < WREATH_INNER) return {0.45 + 0.3 * moulding(r, RING_INNER, WREATH_INNER), Finish::Gilt};
    if (r < WREATH_OUTER) {
        if (const LeafPoint leaf = wreath_leaf_at(x, y); leaf.shape > 0) {
            const double rib = 0.12 * std::max(0.0, 1 - std::abs(leaf.across) / 0.8);
            return {0.15 + 0.5 * std::sqrt(leaf.shape) - rib, Finish::Wood, 1.3};
        }
        return {0.12, Finish::Wood};
    }
    if (r < RING_OUTER) return {0.45 + 0.3 * moulding(r, WREATH_OUTER, RING_OUTER), Finish::Gilt};
    // The panel, sloping down a little into the medallion.
    return {0.42 + 0.08 * smooth(RING_OUTER, RING_OUTER + 12, r), Finish::Wood};
}

// Horizontal grain: warped growth rings and fine fibres.
double grain(double x, double y) {
    const double warp = 5.0 * fbm(x * 0.015, y * 0.04, 31, 4);
    // Wide, soft rings: the sheet shows the texture squeezed to 5/8 in height.
    const double rings = y * 0.2 + warp + 0.6 * std::sin(x * 0.02);
    const double band = 0.5 + 0.5 * std::sin(rings * 2 * PI * 0.5);
    const double fibre = value_noise(x * 0.08, y * 0.9, 37);
    return 0.65 * band * band + 0.35 * fibre;
}

Rgb carved_colour(double x, double y) {
    constexpr double E = 0.6;             // units for the slope
    constexpr double HEIGHT_SCALE = 7.0;  // units of relief per unit of height
    const Relief c = relief(x, y);
    const double hx = (relief(x + E, y).height - relief(x - E, y).height) * HEIGHT_SCALE / (2 * E);
    const double hy = (relief(x, y + E).height - relief(x, y - E).height) * HEIGHT_SCALE / (2 * E);
    // Light from the upper left, a little above the panel.
    const double n_len = std::sqrt(hx * hx + hy * hy + 1);
    const double nx = -hx / n_len, ny = -hy / n_len, nz = 1 / n_len;
    const double lx = -0.55, ly = -0.55, lz = 0.63;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double hollow = 0.55 + 0.45 * c.height;  // deep cuts gather shadow
    if (c.finish == Finish::Gilt) {
        // Gold leaf: worn to the wood in the hollows, bright where the light glances.
        const double rz = 2 * diffuse * nz - lz;
        const double specular = std::pow(std::max(0.0, rz), 12.0);
        const double t = 0.28 + 0.5 * diffuse * hollow + 0.35 * specular + 0.06 * (grain(x, y) - 0.5);
        return ramp_at(GOLD, t);
    }
    const double g = grain(x, y);
    const double t = (0.30 + 0.28 * g) * (0.45 + 0.75 * diffuse) * hollow * c.stain + 0.04;
    return ramp_at(WOOD, t * 1.35);
}

std::vector<uint8_t> write_carved_wood_record() { return write_texture_record(draw_carved_wood_texture()); }

const bool registered = register_artwork({"second dissolve texture", DISSOLVE_TEXTURE_2, write_carved_wood_record});

}  // namespace

std::vector<uint8_t> draw_carved_wood_texture() { return render_texture(carved_colour); }

}  // namespace dissolve_art
