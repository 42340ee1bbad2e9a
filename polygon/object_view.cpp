// The object view: one frame of the current object with the view state.
#include "polygon/polygon.h"

void draw_object_view(PolygonState& p, uint8_t* render_buffer, const uint8_t* texture) {
    p.view_matrix = build_rotation_matrix(p.view_angles[0], p.view_angles[1], p.view_angles[2]);
    clear_draw_list(p.draw_list);
    transform_object(p, p.mesh);
    sort_draw_list(p.draw_list);
    draw_sorted_triangles(p.draw_list, render_buffer, texture);
}
