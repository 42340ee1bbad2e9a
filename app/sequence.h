// The show's fixed sequence of segments, and what playing one alone needs.
#pragma once

#include <cstdint>
#include <span>

#include "driver/startup.h"

struct Segment {
    const char* name;  // as --segment takes it
    EffectEntry effect;
    // Where the music is when the segment begins in the show: sought to this
    // order, `lead_in` retraces into it (the fade after the seek of the
    // segment before, or a segment without cue); -1: reached by playing on
    // from start-up (`prepare` moves it).
    int begin_order;
    uint32_t lead_in;
    bool releases_work_arena;  // the segment that frees the WorkArena
    // The state the segments before leave for this one (nullptr: none).
    void (*prepare)(Demo&, const HostOptions&);
};

std::span<const Segment> show_segments();
// The segments' effects in show order.
std::span<const EffectEntry> show_sequence();
