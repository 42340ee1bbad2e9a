// Mesh buffers and the expansion of an object description into the lists the
// transform reads.
#include "core/fixed_point.h"
#include "core/wrap.h"
#include "host/host.h"
#include "polygon/polygon.h"

using wrap::mul32;
using wrap::sub32;

namespace {

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

template <typename Entry>
CountedList<Entry> counted_list(uint8_t* block) {
    return {reinterpret_cast<uint32_t*>(block), reinterpret_cast<Entry*>(block + 4)};
}

MeshVertex with_product(int32_t x, int32_t y, int32_t z) { return {x, y, z, mul32(x, y)}; }

// Bit by bit from the top, two bits of n per root bit.
template <typename Unsigned>
Unsigned integer_sqrt(Unsigned n) {
    constexpr int BITS = 8 * sizeof(Unsigned);
    Unsigned root = 0, remainder = 0;
    for (int step = 0; step < BITS / 2; ++step) {
        remainder = static_cast<Unsigned>((remainder << 2) | (n >> (BITS - 2)));
        n = static_cast<Unsigned>(n << 2);
        root = static_cast<Unsigned>(root << 1);
        const Unsigned trial = 2 * root + 1;
        if (trial <= remainder) {
            remainder -= trial;
            root |= 1;
        }
    }
    return root;
}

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

uint32_t integer_sqrt32(uint32_t n) { return integer_sqrt(n); }

// A 64-bit remainder: exact for every input.
uint64_t integer_sqrt64(uint64_t n) { return integer_sqrt(n); }

std::array<int32_t, 3> normalise(int32_t x, int32_t y, int32_t z) {
    const uint64_t squares = static_cast<uint64_t>(int64_t{x} * x) + static_cast<uint64_t>(int64_t{y} * y) +
                             static_cast<uint64_t>(int64_t{z} * z);
    const int64_t length = static_cast<int64_t>(integer_sqrt64(squares));
    if (length == 0) return {x, y, z};
    return {static_cast<int32_t>(int64_t{x} * VIEW_ONE / length), static_cast<int32_t>(int64_t{y} * VIEW_ONE / length),
            static_cast<int32_t>(int64_t{z} * VIEW_ONE / length)};
}

uint32_t find_or_add_face_normal(CountedList<MeshVertex>& normals, int32_t x, int32_t y, int32_t z) {
    const uint32_t count = *normals.count;
    for (uint32_t i = 0; i < count; ++i) {
        const MeshVertex& n = normals.entries[i];
        if (n.x == x && n.y == y && n.z == z) return i;
    }
    normals.entries[count] = with_product(x, y, z);
    *normals.count = count + 1;
    return count;
}

void build_mesh(PolygonState& polygon) {
    MeshObject& mesh = polygon.mesh;
    const uint8_t* d = polygon.current_description;
    *mesh.vertices.count = 0;
    *mesh.face_normals.count = 0;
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
    for (uint32_t i = 0; i < face_count; ++i) {
        const uint8_t* p = f + 2 + 6 * i;
        const int32_t i0 = read16(p), i1 = read16(p + 2), i2 = read16(p + 4);
        const int32_t e1x = sub32(v[i1].x, v[i0].x), e1y = sub32(v[i1].y, v[i0].y), e1z = sub32(v[i1].z, v[i0].z);
        const int32_t e2x = sub32(v[i2].x, v[i0].x), e2y = sub32(v[i2].y, v[i0].y), e2z = sub32(v[i2].z, v[i0].z);
        const std::array<int32_t, 3> n =
            normalise(sub32(mul32(e1y, e2z), mul32(e1z, e2y)), sub32(mul32(e1z, e2x), mul32(e1x, e2z)),
                      sub32(mul32(e1x, e2y), mul32(e1y, e2x)));
        const uint32_t normal = find_or_add_face_normal(mesh.face_normals, n[0], n[1], n[2]);
        mesh.faces.entries[i] = {static_cast<int32_t>(normal), i0, i1, i2};
    }

    // Each vertex: the sum of its faces' normals, to unit length, shrunk.
    const MeshFace* faces = mesh.faces.entries;
    const MeshVertex* normals = mesh.face_normals.entries;
    for (uint32_t k = 0; k < vertex_count; ++k) {
        const int32_t vk = static_cast<int32_t>(k);
        int32_t sx = 0, sy = 0, sz = 0;
        for (uint32_t i = 0; i < face_count; ++i) {
            const MeshFace& face = faces[i];
            if (face.i0 != vk && face.i1 != vk && face.i2 != vk) continue;
            const MeshVertex& n = normals[face.normal];
            sx = wrap::add32(sx, n.x);
            sy = wrap::add32(sy, n.y);
            sz = wrap::add32(sz, n.z);
        }
        const std::array<int32_t, 3> n = normalise(sx, sy, sz);
        mesh.vertex_normals[k] = with_product(shrink_normal_component(n[0]), shrink_normal_component(n[1]),
                                              shrink_normal_component(n[2]));
    }
}
