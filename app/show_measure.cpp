#include "app/show_measure.h"

#include "app/rehearsal.h"
#include "app/sequence.h"

ShowTimeline measure_timeline(const HostOptions& options) {
    RehearsalHost host(options);
    ShowTimeline timeline;
    run_demo(host, [&](Demo& demo) {
        for (const Segment& s : show_segments()) {
            timeline.parts.push_back({s.name, s.effect.name, demo.host.retrace_count()});
            demo.host.trace_effect(s.effect.name);
            s.effect.run(demo);
        }
    });
    timeline.length = host.retrace_count();
    return timeline;
}
