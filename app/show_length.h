// How long the show runs on the virtual clock without keys, for the
// recorder's progress, and the memory it holds at most, for the message when
// memory runs short (a test holds these to the show).
#pragma once

#include <cstdint>
#include <string_view>

// The retraces of the whole show ("") or of one segment alone; 0 for a
// name that is no segment.
uint64_t show_retraces(std::string_view segment);

// The most the whole show holds at once, blocks rounded to 4 KiB, with the
// data the build makes.
constexpr uint64_t SHOW_MEMORY_BYTES = 2924544;
