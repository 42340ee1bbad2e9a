// The program-wide state: made once by start-up and handed to every effect.
// Each subsystem keeps its persistent state in its own section (one header
// each, plain data only).
#pragma once

#include <array>
#include <cstdint>

#include "driver/palette.h"
#include "host/host.h"

#include "driver/state_cloud_field.h"
#include "driver/state_clouds.h"
#include "driver/state_polygon.h"
#include "driver/state_water.h"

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
    CloudState clouds;
    WaterState water;
};
