#include "app/play.h"

#include "app/segment.h"
#include "app/show_parts.h"

int play_show(Host& host, const Segment* segment, const HostOptions& options) {
    // One segment alone is not the whole show: it has no timeline to seek in.
    if (!segment) host.set_timeline(show_timeline());
    // --loop: each run after the first begins at the beginning, --start or not.
    // Set once, and again only when the count is done: a viewer may turn it
    // on or off meanwhile (the page's toggle).
    uint64_t loop = 1;
    host.loop_at_end(options.loops != 1);
    for (;;) {
        try {
            return segment ? run_segment(host, *segment, options) : run_demo(host, show_sequence());
        } catch (const ShowRestart& restart) {
            if (restart.loop && ++loop == options.loops) host.loop_at_end(false);
            host.restart(restart.retrace);
        }
    }
}
