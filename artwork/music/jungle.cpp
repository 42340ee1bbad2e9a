/*
 * Builds the module, instruments first and song second, then serialises it to bytes through
 * write_module.
 */
#include "artwork/music/jungle.h"

#include "artwork/music/instruments.h"
#include "artwork/music/song.h"

Module compose_jungle() {
    Module m;
    m.title = "jungle";
    jungle::add_instruments(m);
    jungle::add_song(m);
    return m;
}

std::vector<uint8_t> compose_jungle_mod() { return write_module(compose_jungle()); }
