// The polygon engine: textured triangle fill, rotation and projection of one
// mesh, depth order, mesh construction, and the object view that the insect
// and the greetings drive. Its data types are in polygon/polygon_state.h
// (Demo holds the engine's state: the insect leaves its view for the greetings;
// the engine takes only the parts it works on).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/compile_time_math.h"
#include "core/screen.h"
#include "polygon/polygon_state.h"

class Host;

// --- triangle fill ---------------------------------------------------------

constexpr int TEXTURE_SIZE = 256;

// Fills the triangle of three consecutive records into the 320 × 200
// `render_buffer`, mapping texels of the 256 × 256 `texture` affinely. The
// corners may come in any order and lie anywhere: nothing is written outside
// the frame and no texel outside the texture is read. u and v are stepped
// across a span as two separate 8.8 values.
void fill_textured_triangle(const TriangleVertex* triangle, uint8_t* render_buffer, const uint8_t* texture);

// --- angles, matrices, transform --------------------------------------------

constexpr int ANGLE_UNITS = 1024;  // one turn
constexpr int SCREEN_CENTRE_X = 160;
constexpr int SCREEN_CENTRE_Y = 100;
constexpr int32_t NEAREST_DEPTH = 5;  // corners nearer than this drop their face

namespace polygon_detail {

constexpr int16_t truncate(long double x) { return static_cast<int16_t>(static_cast<long long>(x)); }

constexpr std::array<int16_t, ANGLE_UNITS> make_sin_table() {
    std::array<int16_t, ANGLE_UNITS> t{};
    for (int i = 0; i < ANGLE_UNITS; ++i) t[static_cast<size_t>(i)] = truncate(ct::scaled_sin(i));
    // Four entries of the table stand apart from the truncated sine.
    t[256] = 1023;
    t[768] = -1023;
    t[916] = -630;
    t[920] = -610;
    return t;
}
constexpr std::array<int16_t, ANGLE_UNITS> make_cos_table() {
    std::array<int16_t, ANGLE_UNITS> t{};
    for (int i = 0; i < ANGLE_UNITS; ++i) t[static_cast<size_t>(i)] = truncate(ct::scaled_sin(i + 256));
    t[512] = -1023;  // so that 1024 appears only at entry 0
    return t;
}

}  // namespace polygon_detail

inline constexpr std::array<int16_t, ANGLE_UNITS> SIN_TABLE = polygon_detail::make_sin_table();
inline constexpr std::array<int16_t, ANGLE_UNITS> COS_TABLE = polygon_detail::make_cos_table();

// Rx(a)·Ry(b)·Rz(c) in 1.10, each row with its product m0·m1.
RotationMatrix build_rotation_matrix(int16_t a, int16_t b, int16_t c);
// m0·x + m1·y + m2·z by two multiplications, in units of 1/1024.
int32_t row_product(const MatrixRow& row, const MeshVertex& v);

// Rotates, projects and culls `object` with the view state of `polygon` (the
// view matrix already built) and appends its visible faces to the draw list.
void transform_object(PolygonState& polygon, const MeshObject& object);
// The lit-sphere shading map into the 256 × 256 `texture`.
void build_light_map(uint8_t* texture);

// --- depth order -----------------------------------------------------------

// Sorts the list's entries by unsigned key, ascending, stable (radix by byte).
void sort_draw_list(DrawList& list);
void draw_sorted_triangles(const DrawList& list, uint8_t* render_buffer, const uint8_t* texture);
void clear_draw_list(DrawList& list);

// --- meshes ----------------------------------------------------------------

constexpr int MAX_MESH_VERTICES = 7000;
constexpr int MAX_MESH_FACES = 7000;
constexpr int MAX_FACE_NORMALS = 14000;

// The eleven requests, in order: sizes in bytes by the buffer plan (counts
// 4 bytes, vectors 16, rotated normals 12, projected vertices 12, texels 4,
// triangles 24, list entries 8), independent of the structs' layout here.
constexpr std::array<uint32_t, 11> MESH_BUFFER_BYTES{
    4 + 16 * MAX_MESH_VERTICES, 4 + 16 * MAX_FACE_NORMALS, 4 + 16 * MAX_MESH_FACES, 16 * MAX_MESH_VERTICES,
    12 * MAX_MESH_VERTICES,     12 * MAX_MESH_VERTICES,    12 * MAX_MESH_VERTICES, 4 * MAX_MESH_VERTICES,
    24 * MAX_MESH_FACES,        8 * MAX_MESH_FACES,        8 * MAX_MESH_FACES};

constexpr char MESH_SHORTAGE_MESSAGE[] = "D\x82sol\x82, il manque de la m\x82moire (?!?)\r\n$";

// An ObjectDescription is the packed little-endian layout: vertex count V,
// V × (x, y, z) signed 16-bit, face count F, F × (i0, i1, i2) unsigned 16-bit;
// `current_description` points at its first byte.
template <size_t V, size_t F>
using ObjectDescription = std::array<uint8_t, 4 + 6 * V + 6 * F>;

template <size_t V, size_t F>
constexpr ObjectDescription<V, F> pack_description(const std::array<std::array<int16_t, 3>, V>& vertices,
                                                   const std::array<std::array<uint16_t, 3>, F>& faces) {
    ObjectDescription<V, F> out{};
    size_t at = 0;
    const auto put = [&out, &at](uint16_t value) {
        out[at++] = static_cast<uint8_t>(value & 0xFF);
        out[at++] = static_cast<uint8_t>(value >> 8);
    };
    put(static_cast<uint16_t>(V));
    for (const auto& v : vertices)
        for (int16_t c : v) put(static_cast<uint16_t>(c));
    put(static_cast<uint16_t>(F));
    for (const auto& f : faces)
        for (uint16_t i : f) put(i);
    return out;
}

// Takes the eleven buffers from the host's allocation stack into `polygon`; a
// shortage ends the program.
void allocate_mesh_buffers(Host& host, PolygonState& polygon);
// Expands the current description into the vertex, face-normal, face and
// vertex-normal lists and the radius.
void build_mesh(PolygonState& polygon);
// The face normals by value as build_mesh lists them: find_or_add gives the
// first equal entry's index, or a new entry's. The list starts empty; `table`
// holds FACE_NORMAL_SLOTS slots.
constexpr uint32_t FACE_NORMAL_SLOTS = 32768;
class FaceNormalIndex {
public:
    FaceNormalIndex(CountedList<MeshVertex>& normals, uint32_t* table);
    uint32_t find_or_add(int32_t x, int32_t y, int32_t z);

private:
    uint32_t* find(int32_t x, int32_t y, int32_t z);
    CountedList<MeshVertex>& normals_;
    uint32_t* slots_;
};
uint32_t integer_sqrt32(uint32_t n);
uint64_t integer_sqrt64(uint64_t n);
// c − (c >> 5): the vertex normals' shrink to about 31/32.
constexpr int32_t shrink_normal_component(int32_t c) { return c - (c >> 5); }
// A sum of face normals scaled to length 1024 (unchanged when zero).
std::array<int32_t, 3> normalise(int32_t x, int32_t y, int32_t z);

// --- the object view -------------------------------------------------------

constexpr int16_t VIEW_ROLL_PER_TICK = 3;

// Builds the view matrix, empties the draw list and draws the object into
// `render_buffer` with `texture`.
void draw_object_view(PolygonState& polygon, uint8_t* render_buffer, const uint8_t* texture);
