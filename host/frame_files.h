// --frames DIR[:FIRST-LAST]: the screen as shown at each retrace of the
// range, one 8-bit paletted PNG a retrace named by its count (000123.png).
#pragma once

#include <cstdint>
#include <string>

#include "host/host_options.h"

class FrameFiles {
public:
    // Makes the folder; writes nothing when the options name none.
    explicit FrameFiles(const HostOptions& options);
    // Retrace `retrace` happened with this screen and colour table.
    void retrace(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) const;

private:
    std::string dir_;
    uint64_t first_, last_;
};
