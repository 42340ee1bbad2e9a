// Writes what the web page needs to know of the show, from the program's own
// definitions, as a script (show-facts.js): the page and its workers load it
// before anything else, so that no figure is restated in JavaScript.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/audio.h"
#include "core/screen.h"
#include "core/timing.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_show_facts OUT.js\n";
        return 2;
    }
    char retrace_ms[32];
    std::snprintf(retrace_ms, sizeof retrace_ms, "%.17g", RETRACE_SECONDS * 1000.0);
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by the build from the program's definitions (app/make_show_facts.cpp).\n"
        << "self.SELVA_LUMEN_FACTS = {\n"
        << "  sampleRate: " << MUSIC_SAMPLE_RATE << ",\n"
        << "  retraceMs: " << retrace_ms << ",\n"
        << "  longestTickFrames: " << MUSIC_MAX_TICK_FRAMES << ",\n"
        << "  screenWidth: " << SCREEN_WIDTH << ",\n"
        << "  screenHeight: " << SCREEN_HEIGHT << ",\n"
        << "};\n";
    out.close();
    if (!out) {
        std::cerr << "make_show_facts: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
