// The show's music, composed in code.
#pragma once

#include <cstdint>
#include <vector>

#include "artwork/music/mod_writer.h"

Module compose_jungle();
std::vector<uint8_t> compose_jungle_mod();
