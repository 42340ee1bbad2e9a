// Mesh buffers and the expansion of an object description into the lists the
// transform reads.
#include <algorithm>
#include <cmath>

#include "core/fixed_point.h"
#include "core/wrap.h"
#include "host/host.h"
#include "polygon/polygon.h"

using wrap::mul32;
using wrap::sub32;

namespace {

// Joins the bytes low first, so p needs no alignment and the host's byte order does not matter.
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The count fills the first 4 bytes and the entries follow directly, which is the leading 4 in the
// first three MESH_BUFFER_BYTES sizes.
template <typename Entry>
CountedList<Entry> counted_list(uint8_t* block) {
    return {reinterpret_cast<uint32_t*>(block), reinterpret_cast<Entry*>(block + 4)};
}

// Keeping x·y with the vector lets m0·x + m1·y be had as (m0 + y)(m1 + x) − m0·m1 − x·y, with one
// multiplication per row. Whoever changes x or y must renew the product.
MeshVertex with_product(int32_t x, int32_t y, int32_t z) { return {x, y, z, mul32(x, y)}; }

// A double's square root is correctly rounded, so it never reaches the next
// integer for an exact input below 2^52 (its distance to it exceeds half an
// ulp): truncated, it is the integer root.
constexpr uint64_t EXACT_DOUBLE_LIMIT = uint64_t{1} << 52;

static_assert(FACE_NORMAL_SLOTS * sizeof(uint32_t) <= MESH_BUFFER_BYTES[8] && MAX_MESH_FACES < FACE_NORMAL_SLOTS / 2);

}  // namespace

void allocate_mesh_buffers(Host& host, PolygonState& p) {
    std::array<uint8_t*, MESH_BUFFER_BYTES.size()> blocks{};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const AllocResult r = host.allocate_block(MESH_BUFFER_BYTES[i]);
        if (!r.ok) host.quit_with_message(MESH_SHORTAGE_MESSAGE);
        blocks[i] = r.address;
    }
    p.mesh.vertices = counted_list<MeshVertex>(blocks[0]);
    p.mesh.face_normals = counted_list<MeshVertex>(blocks[1]);
    p.mesh.faces = counted_list<MeshFace>(blocks[2]);
    p.mesh.vertex_normals = reinterpret_cast<MeshVertex*>(blocks[3]);
    p.work.rotated_face_normals = reinterpret_cast<ViewVertex*>(blocks[4]);
    p.work.projected = reinterpret_cast<ProjectedVertex*>(blocks[5]);
    p.work.view_vertices = reinterpret_cast<ViewVertex*>(blocks[6]);
    p.work.texels = reinterpret_cast<TexelCoordinate*>(blocks[7]);
    p.draw_list.triangles = reinterpret_cast<TriangleVertex*>(blocks[8]);
    p.draw_list.entries = reinterpret_cast<DrawListEntry*>(blocks[9]);
    p.draw_list.scratch = reinterpret_cast<DrawListEntry*>(blocks[10]);
    clear_draw_list(p.draw_list);
}

uint32_t integer_sqrt32(uint32_t n) { return static_cast<uint32_t>(std::sqrt(static_cast<double>(n))); }

uint64_t integer_sqrt64(uint64_t n) {
    if (n < EXACT_DOUBLE_LIMIT) return static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    // The input rounded to a double: the root within one or two of the
    // integer root, then stepped onto it (the largest root is 2^32 − 1).
    constexpr uint64_t LARGEST = 0xFFFFFFFFu;
    uint64_t r = std::min(static_cast<uint64_t>(std::sqrt(static_cast<double>(n))), LARGEST);
    while (r * r > n) --r;
    while (r < LARGEST && (r + 1) * (r + 1) <= n) ++r;
    return r;
}

std::array<int32_t, 3> normalise(int32_t x, int32_t y, int32_t z) {
    // Each square is at most 2^62, so the sum of three can pass the signed 64-bit range but fits
    // the unsigned one.
    const uint64_t squares = static_cast<uint64_t>(int64_t{x} * x) + static_cast<uint64_t>(int64_t{y} * y) +
                             static_cast<uint64_t>(int64_t{z} * z);
    const int64_t length = static_cast<int64_t>(integer_sqrt64(squares));
    // A zero vector, as from a face whose corners lie on one line, would otherwise divide by zero.
    if (length == 0) return {x, y, z};
    // The quotients round toward zero: (3, 4, 0) has length 5 and becomes (614, 819, 0).
    return {static_cast<int32_t>(int64_t{x} * VIEW_ONE / length), static_cast<int32_t>(int64_t{y} * VIEW_ONE / length),
            static_cast<int32_t>(int64_t{z} * VIEW_ONE / length)};
}

// Open addressing over list indexes + 1 (0 = free).
FaceNormalIndex::FaceNormalIndex(CountedList<MeshVertex>& normals, uint32_t* table) : normals_(normals), slots_(table) {
    *normals_.count = 0;
    std::fill_n(slots_, FACE_NORMAL_SLOTS, 0u);
}

uint32_t FaceNormalIndex::find_or_add(int32_t x, int32_t y, int32_t z) {
    uint32_t* slot = find(x, y, z);
    if (*slot == 0) {
        const uint32_t count = *normals_.count;
        normals_.entries[count] = with_product(x, y, z);
        *normals_.count = count + 1;
        *slot = count + 1;
    }
    return *slot - 1;
}

uint32_t* FaceNormalIndex::find(int32_t x, int32_t y, int32_t z) {
    const auto u = [](int32_t c) { return static_cast<uint32_t>(c); };
    const uint32_t h = (u(x) * 0x9E3779B1u) ^ (u(y) * 0x85EBCA77u) ^ (u(z) * 0xC2B2AE3Du);
    for (uint32_t i = h ^ (h >> 16);; ++i) {
        uint32_t* slot = slots_ + i % FACE_NORMAL_SLOTS;
        if (*slot == 0) return slot;
        const MeshVertex& n = normals_.entries[*slot - 1];
        if (n.x == x && n.y == y && n.z == z) return slot;
    }
}

void build_mesh(PolygonState& polygon) {
    MeshObject& mesh = polygon.mesh;
    const uint8_t* d = polygon.current_description;
    *mesh.vertices.count = 0;
    *mesh.faces.count = 0;

    const uint32_t vertex_count = read16(d);
    *mesh.vertices.count = vertex_count;
    uint32_t radius = 0;
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const uint8_t* p = d + 2 + 6 * i;
        const int32_t x = static_cast<int16_t>(read16(p));
        const int32_t y = static_cast<int16_t>(read16(p + 2));
        const int32_t z = static_cast<int16_t>(read16(p + 4));
        mesh.vertices.entries[i] = with_product(x, y, z);
        const uint32_t distance =
            integer_sqrt32(static_cast<uint32_t>(x * x) + static_cast<uint32_t>(y * y) + static_cast<uint32_t>(z * z));
        if (distance > radius) radius = distance;
    }
    mesh.radius = static_cast<int32_t>(radius);

    const uint8_t* f = d + 2 + 6 * vertex_count;
    const uint32_t face_count = read16(f);
    *mesh.faces.count = face_count;
    const MeshVertex* v = mesh.vertices.entries;
    // The index lives in the triangle buffer, which nothing reads before the
    // first frame's transform fills it.
    FaceNormalIndex normal_index(mesh.face_normals, reinterpret_cast<uint32_t*>(polygon.draw_list.triangles));
    for (uint32_t i = 0; i < face_count; ++i) {
        const uint8_t* p = f + 2 + 6 * i;
        const int32_t i0 = read16(p), i1 = read16(p + 2), i2 = read16(p + 4);
        const int32_t e1x = sub32(v[i1].x, v[i0].x), e1y = sub32(v[i1].y, v[i0].y), e1z = sub32(v[i1].z, v[i0].z);
        const int32_t e2x = sub32(v[i2].x, v[i0].x), e2y = sub32(v[i2].y, v[i0].y), e2z = sub32(v[i2].z, v[i0].z);
        const std::array<int32_t, 3> n =
            normalise(sub32(mul32(e1y, e2z), mul32(e1z, e2y)), sub32(mul32(e1z, e2x), mul32(e1x, e2z)),
                      sub32(mul32(e1x, e2y), mul32(e1y, e2x)));
        const uint32_t normal = normal_index.find_or_add(n[0], n[1], n[2]);
        mesh.faces.entries[i] = {static_cast<int32_t>(normal), i0, i1, i2};
    }

    // Each vertex: the sum of its faces' normals (each face once, whichever
    // of its corners it is), to unit length, shrunk. The sums wrap, so the
    // order they are added in does not matter: one pass over the faces.
    MeshVertex* sums = mesh.vertex_normals;
    for (uint32_t k = 0; k < vertex_count; ++k) sums[k] = {0, 0, 0, 0};
    const MeshFace* faces = mesh.faces.entries;
    const MeshVertex* normals = mesh.face_normals.entries;
    const auto add_normal = [&](int32_t k, const MeshVertex& n) {
        MeshVertex& s = sums[k];
        s.x = wrap::add32(s.x, n.x);
        s.y = wrap::add32(s.y, n.y);
        s.z = wrap::add32(s.z, n.z);
    };
    for (uint32_t i = 0; i < face_count; ++i) {
        const MeshFace& face = faces[i];
        const MeshVertex& n = normals[face.normal];
        // Corners that name no vertex of the list have no normal to take it.
        const auto listed = [&](int32_t k) { return static_cast<uint32_t>(k) < vertex_count; };
        if (listed(face.i0)) add_normal(face.i0, n);
        if (listed(face.i1) && face.i1 != face.i0) add_normal(face.i1, n);
        if (listed(face.i2) && face.i2 != face.i0 && face.i2 != face.i1) add_normal(face.i2, n);
    }
    for (uint32_t k = 0; k < vertex_count; ++k) {
        const std::array<int32_t, 3> n = normalise(sums[k].x, sums[k].y, sums[k].z);
        sums[k] = with_product(shrink_normal_component(n[0]), shrink_normal_component(n[1]),
                               shrink_normal_component(n[2]));
    }
}
