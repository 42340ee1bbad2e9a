/*
 * Builds the text for --help and --version as plain strings and leaves the printing to the caller.
 * The help joins three sources: the option table, the fixed list of keys, and the show's timeline,
 * so changed options or part times appear without an edit here.
 */
#include "app/help.h"

#include "app/options.h"
#include "app/show_parts.h"

#ifndef SELVA_LUMEN_VERSION
#define SELVA_LUMEN_VERSION "unknown"
#endif
#ifndef SELVA_LUMEN_PROGRAM_NAME
#define SELVA_LUMEN_PROGRAM_NAME "selva-lumen"
#endif

std::string program_help() {
    std::string parts;
    for (const ShowPart& p : show_timeline().parts) {
        std::string line = "  " + p.name;
        // Pads or cuts to 25 characters, the width of the "(the end)" row below. After the two
        // leading spaces a part name has 22 characters before it touches its time, and from the
        // 24th on it is cut.
        line.resize(25, ' ');
        parts += line + listed_time_text(p.start) + "\n";
    }
    return "Usage: " SELVA_LUMEN_PROGRAM_NAME " [options]\n" + options_help() +
           "\n"
           "Keys in the window:\n"
           "  Escape                 skip the running segment (the music moves on with it);\n"
           "                         pressed in the title, it is seen by the insect,\n"
           "                         which ends after its first pass (as designed)\n"
           "  Space                  pause, and play on\n"
           "  Left, Right            10 seconds back, on\n"
           "  Page Up, Page Down     the part before (this one's start first), the next part\n"
           "  Home                   back to the beginning\n"
           "  . and ,                a frame on, a frame back (pausing first)\n"
           "  Alt+Enter              full screen on or off (keypad Enter too)\n"
           "  F12                    save a screenshot (PNG, as the window shows it)\n"
           "  closing the window     ends the show at once\n"
           "\n"
           "The parts, in show order, and where each begins (for --segment and --start):\n" +
           parts + "  (the end)              " + listed_time_text(show_timeline().length) +
           "\n"
           "\n"
           "With no display, name a recording: " SELVA_LUMEN_PROGRAM_NAME " --record show.mkv (or show.wav).\n";
}

// The program name must be a string literal, since it is joined to the space by literal
// concatenation.
std::string program_version() { return std::string(SELVA_LUMEN_PROGRAM_NAME " ") + SELVA_LUMEN_VERSION + "\n"; }

std::string program_name() { return SELVA_LUMEN_PROGRAM_NAME; }
