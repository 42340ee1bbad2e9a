/*
 * Looks up measured lengths in a fixed table that must follow any change to a segment's timing.
 */
#include "app/show_length.h"

namespace {

struct Length {
    std::string_view segment;
    uint64_t retraces;
};

constexpr Length LENGTHS[] = {
    {"title", 1245}, {"insect", 2135}, {"clouds", 502},     {"water", 1729},
    {"bobs", 3407},  {"dissolve", 500}, {"greetings", 2836},
};

}  // namespace

uint64_t show_retraces(std::string_view segment) {
    uint64_t total = 0;
    for (const Length& l : LENGTHS) {
        if (l.segment == segment) return l.retraces;
        total += l.retraces;
    }
    // An empty name matches no entry, so the loop has summed all seven: 12354 retraces.
    return segment.empty() ? total : 0;
}
