#include "app/segment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "app/rehearsal.h"
#include "driver/pass.h"
#include "driver/screen.h"
#include "effects/insect/insect.h"
#include "effects/title/title.h"

namespace {

// Where the title's fade leaves the music volume (0, 1, ..., 62 with its steps).
constexpr int TITLE_END_VOLUME = FADE_STEPS - 1;

}  // namespace

ShowClock rehearse_show_clock(const HostOptions& options) {
    RehearsalHost host(options);
    ShowClock clock;
    run_demo(host, [&clock](Demo& demo) {
        // The cloud field costs no retraces on the virtual clock.
        run_title_sequence(demo, [](Demo&) {});
        clock.insect_first_ticks = demo.host.wait_for_retrace();
        clock.insect_ticks = clock.insect_first_ticks;
        while (music_order(demo) != INSECT_END_ORDER) clock.insect_ticks += demo.host.wait_for_retrace();
    });
    return clock;
}

const Segment* find_segment(std::string_view name) {
    // In any case, as the page takes it.
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (const Segment& s : show_segments())
        if (std::equal(name.begin(), name.end(), s.name, s.name + std::strlen(s.name), same)) return &s;
    return nullptr;
}

std::string segment_names() {
    std::string names;
    for (const Segment& s : show_segments()) names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names;
}

int run_segment(Host& host, const Segment& segment, const HostOptions& options) {
    const auto segments = show_segments();
    // The subtraction needs a reference into show_segments() itself, as find_segment gives; a
    // copied Segment would yield a meaningless index.
    const size_t index = static_cast<size_t>(&segment - segments.data());
    size_t arena_owner = segments.size();
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].releases_work_arena) arena_owner = i;
    return run_demo(host, [&](Demo& demo) {
        // Blocks are freed last-first: the WorkArena goes before a later
        // segment takes its own, as in the show.
        if (index > arena_owner) host.free_last_block();
        if (index > 0) {
            std::vector<MusicStep> steps;
            // Clouds, at index 2, replays the title's steps and then the insect's.
            for (size_t i = 0; i < index; ++i) steps.insert(steps.end(), segments[i].leaves.begin(), segments[i].leaves.end());
            host.set_music_volume(TITLE_END_VOLUME);
            host.replay_music(steps);
        }
        if (segment.prepare) segment.prepare(demo, options);
        host.trace_effect(segment.effect.name);
        segment.effect.run(demo);
        // Clouds releases the arena itself. Earlier segments end before that point, so it is freed
        // for them here.
        if (index < arena_owner) host.free_last_block();
    });
}
