// PCX files for the picture entries: 128-byte header, run-length body of
// 320-byte rows in one plane, 0x0C and the 256-colour palette after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `pixels` is 320 × 200 indices; `palette` 768 6-bit components.
std::vector<uint8_t> encode_pcx(const std::vector<uint8_t>& pixels, const uint8_t* palette);
// The size of the run-length body alone (for planning a picture).
size_t pcx_body_size(const std::vector<uint8_t>& pixels);
