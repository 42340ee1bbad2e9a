#include "artwork/music/jungle.h"

#include <cmath>

// A plain pulse over 43 orders at the module defaults, until the soundtrack
// is composed.
Module compose_jungle() {
    Module m;
    m.title = "jungle";
    ModSample& tick = m.samples[0];
    tick.name = "tick";
    tick.volume = 40;
    tick.data.resize(512);
    for (size_t i = 0; i < tick.data.size(); ++i)
        tick.data[i] = static_cast<int8_t>(std::lround(100.0 * std::sin(double(i) * 0.2) * std::exp(-double(i) / 120.0)));
    ModPattern pattern{};
    for (int r = 0; r < 64; r += 8) pattern[r][0] = {1, mod_period(12), 0, 0};
    m.patterns.push_back(pattern);
    m.orders.assign(43, 0);
    return m;
}

std::vector<uint8_t> compose_jungle_mod() { return write_module(compose_jungle()); }
