// A Demo with the mesh buffers taken, and small hand-made descriptions.
#pragma once

#include <array>
#include <vector>

#include "polygon/polygon.h"
#include "tests/support.h"

struct DescriptionData {
    std::vector<std::array<int16_t, 3>> vertices;
    std::vector<std::array<uint16_t, 3>> faces;

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        const auto put = [&out](uint16_t v) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        put(static_cast<uint16_t>(vertices.size()));
        for (const auto& v : vertices)
            for (int16_t c : v) put(static_cast<uint16_t>(c));
        put(static_cast<uint16_t>(faces.size()));
        for (const auto& f : faces)
            for (uint16_t i : f) put(i);
        return out;
    }
};

struct MeshDemo : TestDemo {
    explicit MeshDemo(HostOptions options = test_options()) : TestDemo(options) { allocate_mesh_buffers(demo.host, demo.polygon); }
    PolygonState& polygon() { return demo.polygon; }
    // Builds `d` (kept alive here) as the current description.
    void build(const DescriptionData& d) {
        bytes = d.bytes();
        demo.polygon.current_description = bytes.data();
        build_mesh(demo.polygon);
    }
    // One frame's transform with the view matrix from the view angles.
    void transform() {
        PolygonState& p = demo.polygon;
        p.view_matrix = build_rotation_matrix(p.view_angles[0], p.view_angles[1], p.view_angles[2]);
        clear_draw_list(p.draw_list);
        transform_object(p, p.mesh);
    }
    std::vector<uint8_t> bytes;
};
