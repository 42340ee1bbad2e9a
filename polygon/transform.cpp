// Rotation matrices, the object transform with its culling, and the light map.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/fixed_point.h"
#include "core/processor.h"
#include "core/wrap.h"
#include "polygon/polygon.h"

using wrap::add32;
using wrap::mul32;
using wrap::sub32;

namespace {

// A product of two 1.10 values has 20 fraction bits; a rotated unit normal
// (or the light's unit vector times a sphere point) shifted by this spans
// -128..128 texels.
constexpr int NORMAL_TO_TEXEL_SHIFT = 2 * VIEW_FRACTION_BITS - 7;
constexpr int32_t TEXEL_CENTRE = 128;

// The shift floors, so a negative product moves away from zero: -1 · 1 gives -1, not 0.
constexpr int32_t shifted_product(int32_t a, int32_t b) { return mul32(a, b) >> VIEW_FRACTION_BITS; }

MatrixRow make_row(int32_t m0, int32_t m1, int32_t m2) { return {m0, m1, m2, mul32(m0, m1)}; }

// Plain three-term product (the object's centre has no stored x·y).
int32_t plain_product(const MatrixRow& r, const std::array<int32_t, 3>& p) {
    return add32(add32(mul32(r.m0, p[0]), mul32(r.m1, p[1])), mul32(r.m2, p[2]));
}

}  // namespace

RotationMatrix build_rotation_matrix(int16_t a, int16_t b, int16_t c) {
    // Masking keeps any angle inside the 1024-entry tables, negative ones included: -3 becomes
    // 1021.
    const auto angle = [](int16_t x) { return static_cast<size_t>(x & (ANGLE_UNITS - 1)); };
    const int32_t ca = COS_TABLE[angle(a)], sa = SIN_TABLE[angle(a)];
    const int32_t cb = COS_TABLE[angle(b)], sb = SIN_TABLE[angle(b)];
    const int32_t cc = COS_TABLE[angle(c)], sc = SIN_TABLE[angle(c)];
    const int32_t sasb = shifted_product(sa, sb), casb = shifted_product(ca, sb);
    RotationMatrix m;
    // cb is negated before the product is shifted. Negating the shifted result instead would round
    // the other way and change some entries by one.
    m.rows[0] = make_row(shifted_product(cb, cc), shifted_product(-cb, sc), sb);
    m.rows[1] = make_row(add32(shifted_product(sasb, cc), shifted_product(ca, sc)),
                         sub32(shifted_product(ca, cc), shifted_product(sasb, sc)), shifted_product(-sa, cb));
    m.rows[2] = make_row(sub32(shifted_product(sa, sc), shifted_product(casb, cc)),
                         add32(shifted_product(sa, cc), shifted_product(casb, sc)), shifted_product(ca, cb));
    return m;
}

int32_t row_product(const MatrixRow& r, const MeshVertex& v) {
    // (x + m1)(y + m0) expands to m0·x + m1·y + x·y + m0·m1, and the last two terms are stored
    // ready to subtract. With m0 = 2, m1 = 3, x = 5, y = 7: 8 · 9 − 6 − 35 = 31 = 10 + 21.
    // Wrapping cancels out, but v.xy and r.p must match their factors exactly.
    const int32_t pair = mul32(add32(v.x, r.m1), add32(v.y, r.m0));
    return add32(sub32(sub32(pair, r.p), v.xy), mul32(r.m2, v.z));
}

namespace {

// The transform's body, built twice: as it stands and for AVX2, where the
// compiler vectorises the normal and texel loops with 32-bit multiplies.
[[gnu::always_inline]] inline void transform(PolygonState& polygon, const MeshObject& object) {
    const RotationMatrix& view = polygon.view_matrix;
    std::array<int32_t, 3> p{};
    for (size_t k = 0; k < 3; ++k) p[k] = add32(object.position[k], polygon.view_offset[k]);
    // cx and cy keep their ten fraction bits while cz drops them, so dividing by depth also
    // applies the projection scale of 1024: an offset of 10 at depth 100 gives 10240 / 100 = 102
    // pixels.
    const int32_t cx = plain_product(view.rows[0], p);
    const int32_t cy = plain_product(view.rows[1], p);
    const int32_t cz = plain_product(view.rows[2], p) >> VIEW_FRACTION_BITS;

    // The whole object against the near limit and the screen, by its sphere.
    const int32_t radius = static_cast<int16_t>(object.radius);
    if (add32(cz, radius) < -1000) return;
    // The floor of 16 keeps the divisor positive for a centre at or behind the eye.
    const int32_t dc = std::max(cz, int32_t{16});
    const int32_t scx = add32(wrap::div32(cx, dc), SCREEN_CENTRE_X);
    const int32_t scy = add32(wrap::div32(cy, dc), SCREEN_CENTRE_Y);
    const int32_t r = wrap::div32(mul32(radius, VIEW_ONE), dc);
    // The sphere's screen box must touch the frame. Radius 100 at depth 1000 gives r = 102, so a
    // centre at x = 430 is rejected, its left edge being at 328.
    if (add32(scx, r) < 0 || sub32(scx, r) > SCREEN_WIDTH - 1 || add32(scy, r) < 0 ||
        sub32(scy, r) > SCREEN_HEIGHT - 1)
        return;

    // Built only once the object has passed the tests; a rejected object leaves the previous
    // matrix in the state.
    polygon.object_matrix =
        build_rotation_matrix(polygon.object_angles[0], polygon.object_angles[1], polygon.object_angles[2]);
    const MatrixRow &m0 = polygon.object_matrix.rows[0], &m1 = polygon.object_matrix.rows[1],
                    &m2 = polygon.object_matrix.rows[2];
    MeshWork& work = polygon.work;

    const uint32_t vertex_count = *object.vertices.count;
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const MeshVertex& v = object.vertices.entries[i];
        const int32_t x = add32(row_product(m0, v), cx);
        const int32_t y = add32(row_product(m1, v), cy);
        const int32_t z = add32(row_product(m2, v) >> VIEW_FRACTION_BITS, cz);
        work.view_vertices[i] = {x >> VIEW_FRACTION_BITS, y >> VIEW_FRACTION_BITS, z};
        // Only the divisor is clamped. The true z is stored with the projected point, because the
        // face loop needs it to recognise corners that are too near.
        const int32_t d = std::max(z, NEAREST_DEPTH);
        work.projected[i] = {static_cast<int16_t>(add32(wrap::div32_in_lanes(x, d), scx)),
                             static_cast<int16_t>(add32(wrap::div32_in_lanes(y, d), scy)), z};
    }

    const uint32_t normal_count = *object.face_normals.count;
    for (uint32_t i = 0; i < normal_count; ++i) {
        const MeshVertex& n = object.face_normals.entries[i];
        work.rotated_face_normals[i] = {row_product(m0, n) >> VIEW_FRACTION_BITS, row_product(m1, n) >> VIEW_FRACTION_BITS,
                                        row_product(m2, n) >> VIEW_FRACTION_BITS};
    }

    // The rotated vertex normal's x and y, seen from 128, pick the texel.
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const MeshVertex& n = object.vertex_normals[i];
        // The centre is 128 texels at the product's scale, added before the shift. A full-length
        // normal component, shrunk from 1024 to 992, lands on texel 252 or 4; unshrunk, 1024 would
        // reach 256 and the mask would wrap it to 0.
        constexpr int32_t centre = TEXEL_CENTRE << NORMAL_TO_TEXEL_SHIFT;
        work.texels[i] = {static_cast<uint16_t>((add32(row_product(m0, n), centre) >> NORMAL_TO_TEXEL_SHIFT) & 0xFF),
                          static_cast<uint16_t>((add32(row_product(m1, n), centre) >> NORMAL_TO_TEXEL_SHIFT) & 0xFF)};
    }

    DrawList& list = polygon.draw_list;
    const uint32_t face_count = *object.faces.count;
    for (uint32_t f = 0; f < face_count; ++f) {
        const MeshFace& face = object.faces.entries[f];
        const ViewVertex& n = work.rotated_face_normals[face.normal];
        const ViewVertex& v = work.view_vertices[face.i0];
        // The eye is at the origin, so the corner's position is also the line of sight, and a
        // positive product means the face points away. The sum is 64-bit because 1024 times a
        // large coordinate can exceed 32 bits. A zero normal gives 0 and the face stays.
        const int64_t facing = int64_t{n.x} * v.x + int64_t{n.y} * v.y + int64_t{n.z} * v.z;
        if (facing > 0) continue;

        // The corners go straight into the next free triangle, which is claimed only when
        // triangle_write advances below. A face dropped as too near is simply overwritten by the
        // next one.
        TriangleVertex* t = list.triangles + 3 * size_t{list.triangle_write};
        const int32_t corners[3] = {face.i0, face.i1, face.i2};
        bool too_near = false;
        int32_t depth_sum = 0;
        for (int k = 0; k < 3; ++k) {
            const ProjectedVertex& pv = work.projected[corners[k]];
            const TexelCoordinate& tc = work.texels[corners[k]];
            t[k] = {pv.x, pv.y, static_cast<int16_t>(tc.u), static_cast<int16_t>(tc.v)};
            if (pv.z < NEAREST_DEPTH) too_near = true;
            depth_sum = add32(depth_sum, pv.z);
        }
        if (too_near) continue;
        // Negating the depth sum makes the ascending unsigned sort put the farthest face first:
        // sums 3000 and 300 become 2^32 − 3000 and 2^32 − 300. Nearer faces are then drawn over
        // farther ones.
        list.entries[list.count] = {static_cast<uint32_t>(wrap::neg32(depth_sum)), list.triangle_write};
        ++list.triangle_write;
        ++list.count;
    }
}

}  // namespace

void transform_object(PolygonState& polygon, const MeshObject& object) {
    // The lambda and the body are both forced inline, so the loops are compiled with the
    // instruction set of the build that calls them.
    run_best_build([&]() __attribute__((always_inline)) { transform(polygon, object); });
}

void build_light_map(uint8_t* texture) {
    for (int32_t j = 0; j < TEXTURE_SIZE; ++j) {
        for (int32_t i = 0; i < TEXTURE_SIZE; ++i) {
            // The texel's point on the unit sphere in 1.10, lit from the upper left.
            const int32_t x = (i - TEXEL_CENTRE) * 8, y = (j - TEXEL_CENTRE) * 8;
            const int32_t rr = x * x + y * y;
            // Texels outside the disc keep what the buffer held. The corner texel has rr =
            // 2097152, above the limit of 1048576; texel (0, 128) equals it and is written with z
            // = 0. The test also keeps the root's argument from going negative.
            if (rr > VIEW_ONE * VIEW_ONE) continue;
            const int32_t z = static_cast<int32_t>(integer_sqrt32(static_cast<uint32_t>(VIEW_ONE * VIEW_ONE - rr)));
            // The light vector (-187, -374, 934) is about 1024 long, so the result peaks at 127;
            // the centre texel gets 116. Points turned away from the light come out negative and
            // are stored modulo 256.
            texture[j * TEXTURE_SIZE + i] = static_cast<uint8_t>((934 * z - 187 * x - 374 * y) >> NORMAL_TO_TEXEL_SHIFT);
        }
    }
}

void clear_draw_list(DrawList& list) {
    // Only the counters are reset. The transform appends, so this has to run before each frame's
    // transform or the previous frame's faces stay in the list.
    list.count = 0;
    list.triangle_write = 0;
}

void sort_draw_list(DrawList& list) {
    const uint32_t n = list.count;
    // The passes below read from[0], which needs at least one entry.
    if (n == 0) return;
    // All four byte histograms in one read of the keys.
    std::array<std::array<uint32_t, 256>, 4> counts{};
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t key = list.entries[i].key;
        // The counts stay valid for every pass, since reordering entries does not change how often
        // a byte value occurs.
        for (int pass = 0; pass < 4; ++pass) ++counts[pass][(key >> (8 * pass)) & 0xFF];
    }
    DrawListEntry* from = list.entries;
    DrawListEntry* to = list.scratch;
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 8 * pass;
        std::array<uint32_t, 256>& start = counts[pass];
        // A byte every key shares leaves a stable pass's order as it is.
        if (start[(from[0].key >> shift) & 0xFF] == n) continue;
        uint32_t position = 0;
        // Turns counts into first positions: 2, 0, 3 become 0, 2, 2.
        for (uint32_t& s : start) {
            const uint32_t c = s;
            s = position;
            position += c;
        }
        // Reading in order and advancing each start keeps entries with equal bytes in sequence,
        // which preserves the order set by the lower bytes.
        for (uint32_t i = 0; i < n; ++i) to[start[(from[i].key >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // Skipped passes do not swap, so the result may end in either buffer; an odd number of
    // executed passes leaves it in scratch, and it is copied back to entries.
    if (from != list.entries) std::copy(from, from + n, list.entries);
}
