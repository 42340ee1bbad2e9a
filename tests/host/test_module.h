// The small module the music tests play: orders 0..n-1 each play their own
// pattern; order 0 starts a looped square on channel 0 that sounds through the
// whole song, and the other patterns hold no notes, so only voices carried
// across a jump sound there.
#pragma once

#include <cstdint>
#include <vector>

#include "artwork/music/mod_writer.h"

// A pattern delay (EEx) put on one row and channel.
struct PatternDelay {
    int order;  // order whose pattern gets it
    int row;
    int channel;
    int amount;
};

inline Module test_module(int orders, const std::vector<PatternDelay>& delays = {}) {
    Module m;
    m.title = "test";
    ModSample& s = m.samples[0];
    s.name = "square";
    s.data.resize(64);
    for (size_t i = 0; i < s.data.size(); ++i) s.data[i] = static_cast<int8_t>(i < 32 ? 90 : -90);
    s.loop_start = 0;
    s.loop_length = 64;
    m.patterns.resize(static_cast<size_t>(orders));
    m.patterns[0][0][0] = {1, mod_period(12), 0, 0};
    for (const PatternDelay& d : delays)
        m.patterns[d.order][d.row][d.channel] = {0, 0, 0x0E, static_cast<uint8_t>(0xE0 | d.amount)};
    for (int i = 0; i < orders; ++i) m.orders.push_back(static_cast<uint8_t>(i));
    return m;
}

inline std::vector<uint8_t> make_test_module(int orders, const std::vector<PatternDelay>& delays = {}) {
    return write_module(test_module(orders, delays));
}
