/*
 * Turns retrace counts into clock text and player moves into target retraces, in integer
 * arithmetic. Both texts with tenths go through tenths_text and differ only in rounding.
 * player_target works from the current part, which it looks up with part_at when the moment names
 * none.
 */
#include "host/timeline.h"

#include <algorithm>
#include <cstdio>

#include "core/timing.h"

namespace {

std::string tenths_text(uint64_t tenths) {
    char text[32];
    std::snprintf(text, sizeof text, "%s.%llu", clock_text(tenths / 10).c_str(),
                  static_cast<unsigned long long>(tenths % 10));
    return text;
}

}  // namespace

std::string clock_text(uint64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string moment_text(uint64_t retrace) {
    return tenths_text(retrace * RETRACE_RATE_DENOMINATOR * 10 / RETRACE_RATE_NUMERATOR);
}

std::string listed_time_text(uint64_t retrace) {
    // Rounded up where moment_text truncates: at 70.086 retraces a second, retrace 701 is 10.002
    // s, listed as 0:10.1 but shown as 0:10.0.
    const uint64_t n = retrace * RETRACE_RATE_DENOMINATOR * 10;
    return tenths_text((n + RETRACE_RATE_NUMERATOR - 1) / RETRACE_RATE_NUMERATOR);
}

const ShowPart* part_at(const ShowTimeline& timeline, uint64_t retrace) {
    const ShowPart* found = nullptr;
    // Starts must ascend, since the last match wins.
    for (const ShowPart& p : timeline.parts)
        if (p.start <= retrace) found = &p;
    return found;
}

std::optional<uint64_t> player_target(PlayerMove move, const ShowTimeline& timeline, const ShowMoment& m) {
    if (timeline.parts.empty() || timeline.length == 0) return std::nullopt;
    const uint64_t last = timeline.length - 1;
    // A given m.part must point into timeline.parts, as the index is its distance from the first
    // element.
    const ShowPart* part = m.part ? m.part : part_at(timeline, m.retrace);
    const size_t index = part ? static_cast<size_t>(part - timeline.parts.data()) : 0;
    switch (move) {
        case PlayerMove::Back:
            return m.retrace > PLAYER_STEP_RETRACES ? m.retrace - PLAYER_STEP_RETRACES : 0;
        case PlayerMove::Forward:
            return std::min(m.retrace + PLAYER_STEP_RETRACES, last);
        case PlayerMove::PartBefore:
            if (!part) return 0;
            // With a grace of 140, a part starting at 1000 restarts from 1140 on; at 1139 the move
            // goes to the part before, if there is one.
            if (m.retrace >= part->start + PLAYER_PART_GRACE_RETRACES || index == 0) return part->start;
            return timeline.parts[index - 1].start;
        case PlayerMove::PartAfter:
            if (!part) return timeline.parts.front().start;
            if (index + 1 >= timeline.parts.size()) return std::nullopt;
            return timeline.parts[index + 1].start;
        case PlayerMove::Beginning:
            return 0;
        case PlayerMove::FrameBack:
            if (m.retrace == 0) return std::nullopt;
            return m.retrace - 1;
        case PlayerMove::FrameOn:
            if (m.retrace >= last) return std::nullopt;
            return m.retrace + 1;
    }
    return std::nullopt;
}
