// What the command line asks of the host: the back end, the outputs, the
// data lookup, the memory, scripted keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/audio.h"

struct KeyEvent {
    uint8_t code;      // raw set-1 code: make, or make | 0x80 for a release
    uint64_t retrace;  // retrace count at which it arrives
};

// A data file held in memory (a libretro core carries its data inside it).
struct MemoryFile {
    std::string name;
    const uint8_t* data;
    size_t size;
};

struct HostOptions {
    bool fast = false;             // virtual clock, no window, no audio device
    std::string record_file;       // virtual clock; video (or wav + frames) of the show
    std::string frames_dir;        // paletted PNG of the screen at each retrace
    uint64_t frames_first = 0;
    uint64_t frames_last = UINT64_MAX;
    std::string trace_file;
    std::vector<KeyEvent> key_events;
    uint64_t memory = 16u << 20;
    uint64_t memory_needed = 0;    // what the show holds at most, for the message when memory runs short
    uint64_t fail_alloc = 0;       // 0 = none; N = the N-th block request fails
    std::string data_dir;
    std::vector<MemoryFile> memory_files;  // looked for by name before any folder
    std::string exe_dir;
    bool fullscreen = false;
    int scale = 0;                 // 0 = largest integer scale that fits
    std::string segment;           // "" = the whole show; else one segment's name
    uint64_t start_retrace = 0;    // --start: the show begins at this retrace of the whole show
    int record_width = 0;          // 0 = the recorder's default (an exact multiple of 320 × 200)
    int record_height = 0;
    bool record_lossless = false;  // --record without loss (320 × 200 unless a size is given)
    uint64_t loops = 1;            // --loop: the show played this many times, 0 for ever
    int stereo = DEFAULT_STEREO_PERCENT;  // --stereo: the mixer's width, 0 (mono) to 100
    std::string contact_sheet_file;   // the whole show as a grid of its moments (PNG)
    uint32_t contact_sheet_every = 1; // seconds between them
    std::ostream* console = nullptr;  // defaults to std::cout
};

// The most memory the allocation stack can have: what 32-bit addresses reach.
constexpr uint64_t MAX_MEMORY_BYTES = uint64_t{1} << 32;

