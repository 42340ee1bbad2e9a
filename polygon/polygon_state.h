// The polygon engine's types and its persistent state (part of Demo): the
// one object and view, the mesh buffers taken from the allocation stack and
// the draw list. Plain data only; the operations are in polygon/polygon.h.
#pragma once

#include <array>
#include <cstdint>

// One corner of a triangle for the fill: screen position and texel position.
struct TriangleVertex {
    int16_t x, y, u, v;
};

// x, y, z and the stored product x·y (for the two-multiplication rotation).
struct MeshVertex {
    int32_t x, y, z, xy;
};

struct MeshFace {
    int32_t normal;  // index into the face-normal list
    int32_t i0, i1, i2;
};

// m0, m1, m2 in 1.10 fixed point; p = m0·m1, unshifted.
struct MatrixRow {
    int32_t m0, m1, m2, p;
};

struct RotationMatrix {
    std::array<MatrixRow, 3> rows;
};

struct ViewVertex {
    int32_t x, y, z;
};

struct ProjectedVertex {
    int16_t x, y;
    int32_t z;
};

struct TexelCoordinate {
    uint16_t u, v;
};

// The triangle is an index into the triangle area, not an address, so that an
// entry keeps the 8 bytes the buffer plan gives it.
struct DrawListEntry {
    uint32_t key;
    uint32_t triangle;
};

// A buffer that begins with its 32-bit entry count.
template <typename Entry>
struct CountedList {
    uint32_t* count = nullptr;
    Entry* entries = nullptr;
};

struct MeshObject {
    std::array<int32_t, 3> position{};
    int32_t radius = 0;
    CountedList<MeshVertex> vertices;
    CountedList<MeshVertex> face_normals;
    CountedList<MeshFace> faces;
    MeshVertex* vertex_normals = nullptr;  // as many as vertices
};

// The per-frame work buffers written by the transform and the sort.
struct MeshWork {
    ViewVertex* rotated_face_normals = nullptr;
    ProjectedVertex* projected = nullptr;
    ViewVertex* view_vertices = nullptr;
    TexelCoordinate* texels = nullptr;
};

struct DrawList {
    TriangleVertex* triangles = nullptr;  // three records per triangle
    DrawListEntry* entries = nullptr;
    DrawListEntry* scratch = nullptr;
    uint32_t count = 0;
    uint32_t triangle_write = 0;  // next free triangle of the area
};

struct PolygonState {
    std::array<int16_t, 3> view_angles{};
    std::array<int32_t, 3> view_offset{};
    RotationMatrix view_matrix{};
    std::array<int16_t, 3> object_angles{};
    RotationMatrix object_matrix{};
    std::array<int16_t, 3> spin_angles{-1756, 0, -1500};

    const uint8_t* current_description = nullptr;  // set by each effect before it builds its object
    MeshObject mesh;
    MeshWork work;
    DrawList draw_list;
};
