/*
 * Saves the palette-index screen as a PNG for each retrace inside an inclusive range, widening the
 * colours first; an empty folder name turns it off.
 */
#include "host/frame_files.h"

#include <cstdio>
#include <filesystem>

#include "core/screen.h"
#include "host/colour_table.h"
#include "host/platform.h"
#include "host/png.h"

namespace fs = std::filesystem;

FrameFiles::FrameFiles(const HostOptions& options)
    : dir_(options.frames_dir), first_(options.frames_first), last_(options.frames_last) {
    if (dir_.empty()) return;
    std::error_code ec;
    fs::create_directories(path_of(dir_), ec);
}

void FrameFiles::retrace(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) const {
    if (dir_.empty() || retrace < first_ || retrace > last_) return;
    uint8_t palette[DAC_BYTES];
    dac_rgb(dac, palette);
    char name[32];
    // Zeros pad to six digits, so names sort by retrace up to 999999; larger counts grow longer.
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(retrace));
    write_paletted_png((path_of(dir_) / name).string(), screen, SCREEN_WIDTH, SCREEN_HEIGHT, palette);
}
