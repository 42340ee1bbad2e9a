// The program-wide state: made once by start-up and handed to every effect.
// Only what crosses effects lives here: the start-up buffers, the cloud field
// generator's state (run by the title, its field flown by the cloud flight)
// and the polygon engine's object and view (the insect leaves them for the
// greetings). An effect's own state lives in its folder.
#pragma once

#include <cstdint>

#include "driver/palette.h"
#include "driver/state_cloud_field.h"
#include "polygon/polygon_state.h"
#include "host/host.h"

struct Demo {
    explicit Demo(Host& h) : host(h) {}

    Host& host;

    uint8_t* resource_image = nullptr;
    uint32_t resource_size = 0;
    uint8_t* picture_buffer = nullptr;
    uint8_t* texture_block = nullptr;
    uint8_t* texture_buffer = nullptr;  // 65,536-aligned, inside texture_block
    uint8_t* render_buffer = nullptr;
    uint8_t* work_arena = nullptr;
    Palette fade_palette{};

    PolygonState polygon;
    CloudFieldState cloud_field;
};
