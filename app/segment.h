// Playing one segment of the show alone (--segment NAME).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/sequence.h"

// The show's clock up to the end of the insect fly-by, on the virtual clock:
// the insect's first FrameTicks (every retrace since the title's fade) and
// the ticks it runs in all (they leave its last spin for the greetings).
struct ShowClock {
    uint32_t insect_first_ticks = 1;
    uint64_t insect_ticks = 0;
};

// Runs the title and the insect's waits, without drawing, on a virtual host
// of its own that finds the data as `options` says.
ShowClock rehearse_show_clock(const HostOptions& options);

// nullptr when there is no segment of that name.
const Segment* find_segment(std::string_view name);
// "title, insect, ...", in show order.
std::string segment_names();

// Start-up, the music where the segment begins in the show and the state it
// needs, the segment, then the program's usual end; returns the exit code.
int run_segment(Host& host, const Segment& segment, const HostOptions& options);
