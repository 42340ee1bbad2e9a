// How long the show runs on the virtual clock without keys, for the
// recorder's progress (a test holds these to the show).
#pragma once

#include <cstdint>
#include <string_view>

// The retraces of the whole show ("") or of one segment alone; 0 for a
// name that is no segment.
uint64_t show_retraces(std::string_view segment);
