/*
 * Pairs the show's segments, by position, with the retraces the build measured, once on the first
 * call.
 */
#include "app/show_parts.h"

#include <cstdint>
#include <iterator>

#include "app/sequence.h"
// Written into the build's folder by make_show_facts.
#include "show_parts.inc"

const ShowTimeline& show_timeline() {
    static const ShowTimeline timeline = [] {
        ShowTimeline t;
        const auto segments = show_segments();
        // Stops at the shorter list; SHOW_PART_ENTERED must be as long as SHOW_PART_STARTS, whose
        // size alone is checked.
        for (size_t i = 0; i < segments.size() && i < std::size(SHOW_PART_STARTS); ++i)
            t.parts.push_back({segments[i].name, segments[i].effect.name, SHOW_PART_STARTS[i], SHOW_PART_ENTERED[i]});
        t.length = SHOW_END_RETRACE;
        return t;
    }();
    return timeline;
}
