// The show's fixed sequence of segments, and what playing one alone needs.
#pragma once

#include <cstdint>
#include <span>

#include "driver/startup.h"

struct Segment {
    const char* name;  // as --segment takes it
    EffectEntry effect;
    // How it moves the music on until the next segment begins, in the show
    // on the virtual clock: the next segment alone replays these steps of all
    // the segments before it.
    std::span<const MusicStep> leaves;
    bool releases_work_arena;  // the segment that frees the WorkArena
    // The state the segments before leave for this one (nullptr: none).
    void (*prepare)(Demo&, const HostOptions&);
};

std::span<const Segment> show_segments();
// The segments' effects in show order.
std::span<const EffectEntry> show_sequence();
